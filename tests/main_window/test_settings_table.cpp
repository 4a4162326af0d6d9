// The settings table against the names, defaults and ranges the program has
// always kept, and every stored value through a real store file: a renamed
// name, a changed default or a value the settings class forgets shows here.
#include "FakeTimer.h"
#include "StoredSettings.h"
#include "browsing/DefaultSites.h"
#include "main_window/ParameterFields.h"
#include "main_window/Settings.h"
#include "main_window/SettingsTable.h"
#include "main_window/StartDefaults.h"
#include "store/RegDocument.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

using namespace SettingsTable;

namespace {

constexpr std::int32_t HKCU = CWinReestr::HKEY_CURRENT_USER;
constexpr std::int32_t HKCC = CWinReestr::HKEY_CURRENT_CONFIG;

const QString kSettings = QStringLiteral("Software\\Kelboro\\Tavrin\\Settings");

QString configHome() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kelboro/Tavrin/");
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray fixture(const char* name) {
    return readAll(qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR") +
                   QStringLiteral("/tests/main_window/data/") + QString::fromLatin1(name));
}

MainWindowState defaults() {
    MainWindowState s;
    SetStartDefaults(s);
    return s;
}

// The state field of the parameter stored under `stored`; NaN for none.
double parameterOf(const MainWindowState& s, const QString& stored) {
    if (stored == QLatin1String("Time Delay"))
        return s.DelayTicks;
    if (stored == QLatin1String("Speed"))
        return s.MouseSpeed;
    if (stored == QLatin1String("Randomise"))
        return s.RandomizeLevel;
    if (stored == QLatin1String("Browse time"))
        return s.BrowseTime;
    return std::numeric_limits<double>::quiet_NaN();
}

// A field's rule run as the start-up runs it, on the empty field, with the
// nested runs that writing back into the field causes.
void runStartUpRule(const QString& stored, MainWindowState& s) {
    FakeTimer tmMover;
    auto rule = [&](const QString& text) {
        if (stored == QLatin1String("Time Delay"))
            return ParameterFields::edDelay_Change(text, s, tmMover);
        if (stored == QLatin1String("Speed"))
            return ParameterFields::edSpeed_Change(text, s);
        return ParameterFields::edBrowseTime_Change(text, s);
    };
    QString shown;
    std::optional<QString> write = rule(shown).writeBack;
    for (int nested = 0; write && *write != shown && nested < 10; ++nested) {
        shown = *write;
        write = rule(shown).writeBack;
    }
}

// The slider's range as the main window's layout gives it.
std::pair<int, int> sliderRange() {
    QFile ui(qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR") +
             QStringLiteral("/resources/frmMain.ui"));
    if (!ui.open(QIODevice::ReadOnly))
        return {-1, -1};
    QXmlStreamReader xml(&ui);
    bool inSlider = false;
    QString property;
    std::pair<int, int> range{-1, -1};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("widget"))
            inSlider = xml.attributes().value("name") == QLatin1String("slRandomize");
        else if (inSlider && xml.isStartElement() && xml.name() == QLatin1String("property"))
            property = xml.attributes().value("name").toString();
        else if (inSlider && xml.isStartElement() && xml.name() == QLatin1String("number")) {
            const int value = xml.readElementText().toInt();
            if (property == QLatin1String("minimum"))
                range.first = value;
            else if (property == QLatin1String("maximum"))
                range.second = value;
        }
    }
    return range;
}

} // namespace

class TestSettingsTable : public QObject {
    Q_OBJECT
    std::unique_ptr<StoredSettings::PrivateConfigHome> home_;
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() { home_ = std::make_unique<StoredSettings::PrivateConfigHome>(); }

    // Every stored value's place and name, as the store files of every
    // earlier version hold them.
    void names_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("root");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("form");
        const QString display = QStringLiteral("Display\\Settings");
        QTest::newRow("Time Delay") << 0 << HKCU << kSettings << "Time Delay" << int(Form::Tenths);
        QTest::newRow("Speed") << 1 << HKCU << kSettings << "Speed" << int(Form::Number);
        QTest::newRow("Randomise") << 2 << HKCU << kSettings << "Randomise" << int(Form::Number);
        QTest::newRow("Browse time")
            << 3 << HKCU << kSettings << "Browse time" << int(Form::Number);
        QTest::newRow("Sites") << 4 << HKCU << kSettings << "Sites" << int(Form::SiteList);
        QTest::newRow("Resolution")
            << 5 << HKCC << display << "Resolution" << int(Form::ScreenSize);
        QTest::newRow("Pointer Token")
            << 6 << HKCU << kSettings << "Pointer Token" << int(Form::Token);
    }
    void names() {
        QFETCH(int, index);
        QFETCH(int, root);
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(int, form);
        QCOMPARE(std::size(kAll), std::size_t(7));
        const Value& value = kAll[index];
        QCOMPARE(value.key.root, root);
        QCOMPARE(keyPath(value), key);
        QCOMPARE(SettingsTable::name(value), name);
        QCOMPARE(int(value.form), form);
    }

    // The store compares names without regard to case: two values of one key
    // whose names differ only so would be one value.
    void namesAreDistinctInTheStore() {
        QSet<QString> seen;
        for (const Value& value : kAll) {
            const QString id = (keyPath(value) + u'\n' + name(value)).toCaseFolded();
            QVERIFY2(!seen.contains(id), qPrintable(name(value)));
            seen.insert(id);
        }
    }

    // What each parameter is when nothing is stored, and what a stored value
    // outside its range becomes once the start-up has loaded it and its
    // field's rule has run.
    void defaultsAndRanges_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("fallback");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("loaded");
        QTest::newRow("delay: nothing stored") << "Time Delay" << 1.0 << "" << 1.0;
        QTest::newRow("delay: 0 becomes one tenth") << "Time Delay" << 1.0 << "0" << 1.0;
        QTest::newRow("delay: negative") << "Time Delay" << 1.0 << "-7" << 1.0;
        QTest::newRow("delay: in range") << "Time Delay" << 1.0 << "25" << 25.0;
        QTest::newRow("speed: nothing stored") << "Speed" << 3.0 << "" << 3.0;
        QTest::newRow("speed: negative becomes 0") << "Speed" << 3.0 << "-4" << 0.0;
        QTest::newRow("speed: read back whole") << "Speed" << 3.0 << "2.5" << 2.0;
        QTest::newRow("browse: nothing stored") << "Browse time" << 10.0 << "" << 10.0;
        QTest::newRow("browse: 0 is off") << "Browse time" << 10.0 << "0" << -1.0;
        QTest::newRow("browse: off") << "Browse time" << 10.0 << "-1" << -1.0;
        QTest::newRow("browse: in range") << "Browse time" << 10.0 << "5" << 5.0;
    }
    void defaultsAndRanges() {
        QFETCH(QString, name);
        QFETCH(double, fallback);
        QFETCH(QString, stored);
        QFETCH(double, loaded);
        QCOMPARE(parameterOf(defaults(), name), fallback);
        if (!stored.isEmpty())
            StoredSettings::put(name, stored);
        MainWindowState s = defaults();
        Settings().LoadSettings(s);
        runStartUpRule(name, s);
        QCOMPARE(parameterOf(s, name), loaded);
    }

    // The level has no field: the slider holds it to its range, which is
    // the table's; a stored level outside it loads as it is.
    void randomiseIsTheSlidersRange() {
        QCOMPARE(parameterOf(defaults(), QStringLiteral("Randomise")), 200.0);
        QCOMPARE(sliderRange(), std::make_pair(int(Randomise.minimum), int(Randomise.maximum)));
        QCOMPARE(sliderRange(), std::make_pair(0, 1000));
        StoredSettings::put(QStringLiteral("Randomise"), QStringLiteral("1500"));
        MainWindowState s = defaults();
        Settings().LoadSettings(s);
        QCOMPARE(s.RandomizeLevel, 1500.0);
    }

    // Each value the program writes lands under its name in the store file
    // and comes back from it; the screen size, which it only reads, comes
    // from the display settings' file.
    void everyValueRoundTripsThroughTheStoreFile() {
        MainWindowState s = defaults();
        s.DelayTicks = 25;
        s.MouseSpeed = 7;
        s.RandomizeLevel = 321;
        s.BrowseTime = 42;
        s.SiteList = QStringList{"http://a.example/", "de/f", ""};
        Settings::SaveSettings(s);
        Settings::savePointerToken(QStringLiteral("token of the desktop"));
        QVERIFY(CWinReestr().SetKeyValue(HKCC, QStringLiteral("Display\\Settings"),
                                         QStringLiteral("Resolution"), QStringLiteral("1024,768")));

        const RegDocument user = RegDocument::parse(readAll(configHome() + "user.reg"));
        const RegKey* key = user.findKey(kSettings);
        QVERIFY(key);
        const QList<std::pair<QString, QByteArray>> expected = {
            {"Time Delay", "25"},
            {"Speed", "7"},
            {"Randomise", "321"},
            {"Browse time", "42"},
            {"Sites", "17/http://a.example/4/de/f0/"},
            {"Pointer Token", "token of the desktop"}};
        QCOMPARE(key->values.size(), expected.size());
        for (const auto& [name, data] : expected) {
            const RegValue* value = key->findValue(name);
            QVERIFY2(value, qPrintable(name));
            QCOMPARE(value->name, name); // the case as written, too
            QCOMPARE(value->type, RegDocument::kString);
            QCOMPARE(value->data, data);
        }

        MainWindowState back;
        const Settings stored = Settings::atStartUp();
        stored.LoadSettings(back);
        stored.LoadSiteList(back.SiteList);
        Settings::ReadScreenSize(back);
        QCOMPARE(back.DelayTicks, 25);
        QCOMPARE(back.MouseSpeed, 7.0);
        QCOMPARE(back.RandomizeLevel, 321.0);
        QCOMPARE(back.BrowseTime, 42.0);
        QCOMPARE(back.SiteList, s.SiteList);
        QCOMPARE(back.ScreenWidth, 1024);
        QCOMPARE(back.ScreenHeight, 768);
        QCOMPARE(Settings::loadPointerToken(), QString("token of the desktop"));

        // An empty token removes the value; nothing else goes with it.
        Settings::savePointerToken(QString());
        QCOMPARE(StoredSettings::get(QStringLiteral("Pointer Token")), QString());
        const RegDocument after = RegDocument::parse(readAll(configHome() + "user.reg"));
        QCOMPARE(after.findKey(kSettings)->values.size(), expected.size() - 1);
    }

    // A first start, a token handed out and a close, under a locale with a
    // decimal comma: the store file holds, byte for byte, what the program
    // has always written.
    void storeFileBytesAsEver() {
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        MainWindowState s = defaults();
        const Settings stored = Settings::atStartUp();
        stored.LoadSettings(s);
        stored.LoadSiteList(s.SiteList);
        QStringList builtIn;
        SetDefaultSites(builtIn);
        QCOMPARE(s.SiteList, builtIn);
        QCOMPARE(readAll(configHome() + "user.reg"), fixture("settings_first_start.reg"));

        Settings::savePointerToken(QStringLiteral("tok\"en"));
        s.DelayTicks = 25;
        s.MouseSpeed = 3.25;
        s.RandomizeLevel = 999;
        s.BrowseTime = -1;
        s.SiteList = QStringList{"abc", "de/f", ""};
        Settings::SaveSettings(s);
        QCOMPARE(readAll(configHome() + "user.reg"), fixture("settings_after_close.reg"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsTable)
#include "test_settings_table.moc"
