// The stored parameters and the screen size, on a real store file in a
// private config folder.
#include "HeldStoreLock.h"
#include "StoredSettings.h"
#include "main_window/Settings.h"
#include "main_window/StartDefaults.h"
#include "store/CWinReestr.h"
#include "store/RegDocument.h"
#include "store/StoreStartUp.h"

#include <QtTest>

namespace {

// Gives a state filled by SetStartDefaults: delay 1, speed 3, randomise 200 and browse time 10.
// Tests load over it, so a field that still holds its default shows that nothing usable was
// stored.
MainWindowState defaults() {
    MainWindowState s;
    SetStartDefaults(s);
    return s;
}

// Plain function pointers, so tests write and read values by name only. The tests look these
// values up in the store under StoredSettings::key().
const auto store = StoredSettings::put;
const auto stored = StoredSettings::get;

// The environment is read at each call, not once, because the config folder can change from one
// test to the next.
QString userFile() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Kelboro/Tavrin/user.reg";
}

// A file that cannot be opened gives an empty array, the same as an empty file does.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data fills a table. The tests share only home_, which stands for the config folder the store
// file lives in.
class TestSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<StoredSettings::PrivateConfigHome> home_;
private slots:
    // The C locale fixes the decimal point whatever machine runs the tests. Tests that set another
    // default locale put this one back through a scope guard.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    // Qt Test calls this before each test function and again before each data row, so a value
    // stored by one row is not there for the next.
    void init() { home_ = std::make_unique<StoredSettings::PrivateConfigHome>(); }

    void readStoredNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("whole") << "25" << 25 << true;
        // Halves go to the even neighbour. It takes this row to show it: rounding half up would
        // also turn 3.5 into 4, but would turn 2.5 into 3.
        QTest::newRow("2.5 to even") << "2.5" << 2 << true;
        QTest::newRow("3.5 to even") << "3.5" << 4 << true;
        QTest::newRow("minus one") << "-1" << -1 << true;
        // Empty text yields no value rather than 0, so a caller can tell it from a stored zero.
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("word") << "fast" << 0 << false;
        // A 32-bit int ends at 2147483647. A larger number is refused, neither wrapped nor cut to
        // the limit.
        QTest::newRow("beyond 32 bits") << "3000000000" << 0 << false;
    }
    void readStoredNumber() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, ok);
        const auto got = Settings::readStoredNumber(text);
        // QCOMPARE leaves the function on a mismatch, so the dereference below is reached only
        // when a value is present.
        QCOMPARE(got.has_value(), ok);
        if (ok)
            QCOMPARE(*got, value);
    }

    void nothingStoredKeepsDefaults() {
        MainWindowState s = defaults();
        // LoadSettings changes a field only when it finds a usable stored value, so the state must
        // carry its defaults beforehand.
        Settings().LoadSettings(s);
        QCOMPARE(s.DelayTicks, 1);
        QCOMPARE(s.MouseSpeed, 3.0);
        QCOMPARE(s.RandomizeLevel, 200.0);
        QCOMPARE(s.BrowseTime, 10.0);
    }

    // The unreadable speed stands among good values: it must keep its default of 3 without
    // stopping the others from loading. The randomise text 3.5 arrives as 4, by the same rounding
    // to even as in readStoredNumber.
    void loadsEachValueOnItsOwn() {
        store(QStringLiteral("Time Delay"), QStringLiteral("25"));
        store(QStringLiteral("Speed"), QStringLiteral("not a number"));
        store(QStringLiteral("Browse time"), QStringLiteral("-1"));
        store(QStringLiteral("Randomise"), QStringLiteral("3.5"));
        MainWindowState s = defaults();
        Settings().LoadSettings(s);
        QCOMPARE(s.DelayTicks, 25);
        QCOMPARE(s.MouseSpeed, 3.0);
        QCOMPARE(s.BrowseTime, -1.0);
        QCOMPARE(s.RandomizeLevel, 4.0);
    }

    void savesTheNumberForms() {
        MainWindowState s = defaults();
        // Whole doubles are stored without a decimal part, so 3.0 becomes "3". A fraction is kept
        // in the text, as 3.1 shows further down.
        Settings::SaveSettings(s);
        QCOMPARE(stored("Time Delay"), QStringLiteral("1"));
        QCOMPARE(stored("Speed"), QStringLiteral("3"));
        QCOMPARE(stored("Randomise"), QStringLiteral("200"));
        QCOMPARE(stored("Browse time"), QStringLiteral("10"));

        s.DelayTicks = 25;
        s.MouseSpeed = 3.1;
        s.BrowseTime = -1;
        Settings::SaveSettings(s);
        QCOMPARE(stored("Time Delay"), QStringLiteral("25"));
        QCOMPARE(stored("Speed"), QStringLiteral("3.1"));
        QCOMPARE(stored("Browse time"), QStringLiteral("-1"));

        MainWindowState back = defaults();
        Settings().LoadSettings(back);
        QCOMPARE(back.DelayTicks, 25);
        QCOMPARE(back.MouseSpeed, 3.0); // the fraction does not survive a restart
    }

    // A store file made large by a value of the user's own is read, once, at
    // start-up; the close then writes the settings into it and keeps the
    // user's value as it was.
    void largeStoreKeepsEverything() {
        store(QStringLiteral("Speed"), QStringLiteral("7"));
        // Each site is stored as its length, a slash and its text: 3/abc, then 4/de/f. The length
        // says where an entry ends, so the slash inside de/f is not taken for a separator.
        store(QStringLiteral("Sites"), QStringLiteral("3/abc4/de/f"));
        const QString big(17 * 1024 * 1024, u'b');
        QVERIFY(
            CWinReestr().SetKeyValue(CWinReestr::HKEY_CURRENT_USER, "Software\\Mine", "big", big));
        QVERIFY(QFileInfo(userFile()).size() > 17 * 1024 * 1024);

        MainWindowState s = defaults();
        // One Settings object, built on the opened store, serves both the numbers and the site
        // list.
        const Settings start(openUserStore(StoredSettings::key()));
        start.LoadSettings(s);
        start.LoadSiteList(s.SiteList);
        QCOMPARE(s.MouseSpeed, 7.0);
        QCOMPARE(s.SiteList, QStringList({"abc", "de/f"}));

        s.MouseSpeed = 8;
        // The save is static and does not go through the start object. It also writes the loaded
        // list back, which must give the same text again.
        Settings::SaveSettings(s);
        QCOMPARE(stored(QStringLiteral("Speed")), QString("8"));
        QCOMPARE(stored(QStringLiteral("Sites")), QString("3/abc4/de/f"));
        QString mine;
        CWinReestr().GetKeyValue(CWinReestr::HKEY_CURRENT_USER, "Software\\Mine", "big", mine);
        QVERIFY(mine == big);
        const QDir dir = QFileInfo(userFile()).dir();
        // Only the store and its lock file may remain, so no temporary file or unsaved copy is
        // left behind. QDir sorts by name, which gives the order expected here.
        QCOMPARE(dir.entryList({"user.reg*"}, QDir::Files),
                 QStringList({"user.reg", "user.reg.lock"}));
    }

    // Another process holds the store's lock, as a stuck writer would. The
    // shut-down waits once, for all five values, then leaves the store as it
    // was and keeps the values in one copy beside it, the same values once.
    void saveWithTheLockHeldKeepsTheValuesBeside() {
        store(QStringLiteral("Speed"), QStringLiteral("7"));
        // The speed of 7 has to be stored before the lock is taken. These bytes then show that
        // neither save touched the file.
        const QByteArray before = readAll(userFile());
        HeldStoreLock lock(userFile());
        QVERIFY(lock.held());
        MainWindowState s = defaults();
        s.DelayTicks = 25;
        s.SiteList = QStringList{"abc", "de/f"};
        // Each close says once where it kept them.
        for (int close = 0; close < 2; ++close)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^The settings could not be saved; they are "
                                                    "kept in .*/user\\.reg\\.unsaved-"));
        // Each ignoreMessage above uses up one warning and fails the test if it never comes. With
        // this line a third such warning fails too, so the two closes must warn exactly twice.
        QTest::failOnWarning(QRegularExpression("could not be saved"));
        for (int close = 0; close < 2; ++close)
            Settings::SaveSettings(s);
        QCOMPARE(readAll(userFile()), before);
        const QDir dir = QFileInfo(userFile()).dir();
        // The part of the name after "unsaved-" is not fixed, so the copy is found by pattern. Two
        // saves of the same values must still leave one file.
        const QStringList copies = dir.entryList({"user.reg.unsaved-*"}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        const RegDocument kept = RegDocument::parse(readAll(dir.filePath(copies[0])));
        const RegKey* key = kept.findKey(StoredSettings::key());
        QVERIFY(key);
        // The copy holds the state being saved, not a mix with the store: Speed is the default 3,
        // although the store has 7. Values left at their defaults are kept as well.
        const QList<std::pair<QString, QByteArray>> expected = {{"Time Delay", "25"},
                                                                {"Speed", "3"},
                                                                {"Randomise", "200"},
                                                                {"Browse time", "10"},
                                                                {"Sites", "3/abc4/de/f"}};
        for (const auto& [name, text] : expected) {
            // findValue gives null for a missing name, so this check has to come before the data
            // is read.
            QVERIFY2(key->findValue(name), qPrintable(name));
            QCOMPARE(key->findValue(name)->data, text);
        }

        // The next start, with the lock free, comes back with these values.
        lock.release();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("taken back from"));
        MainWindowState back = defaults();
        // Opening the store is what takes the kept values back, so it must follow the release of
        // the lock.
        const Settings start(openUserStore(StoredSettings::key()));
        start.LoadSettings(back);
        start.LoadSiteList(back.SiteList);
        QCOMPARE(back.DelayTicks, 25);
        // The kept 3 has replaced the stored 7.
        QCOMPARE(back.MouseSpeed, 3.0);
        QCOMPARE(back.SiteList, s.SiteList);
        // Once its values are taken back, the copy is removed, so a later start does not apply
        // them again.
        QCOMPARE(dir.entryList({"user.reg.unsaved-*"}, QDir::Files), QStringList());
    }

    // A speed kept aside under a held lock outlives the runs after it: one
    // that starts while the lock is still held (and shows the stored speed),
    // its close, which saves that speed again once the lock is free, and the
    // pointer token written meanwhile. The next start takes it back.
    void keptSpeedOutlivesTheRunsAfterIt() {
        store(QStringLiteral("Speed"), QStringLiteral("5"));
        // Declared outside the block because this run starts under the lock but closes after the
        // block has released it.
        MainWindowState second = defaults();
        {
            HeldStoreLock lock(userFile());
            QVERIFY(lock.held());
            MainWindowState first = defaults();
            first.MouseSpeed = 27;
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("could not be saved; they are kept"));
            Settings::SaveSettings(first);
            // With the lock still held, this start cannot take the kept 27 back. It loads the
            // stored 5 and must leave the copy where it is.
            Settings(openUserStore(StoredSettings::key())).LoadSettings(second);
            QCOMPARE(second.MouseSpeed, 5.0);
        }
        // This writes to the same store while the copy waits beside it. The token must still be
        // there after the speed is taken back.
        Settings::StoredPointerToken().save(QStringLiteral("token"));
        // This saves the 5 the run was shown, which is no new choice of speed, so it must not
        // count as newer than the kept 27.
        Settings::SaveSettings(second);
        QCOMPARE(stored(QStringLiteral("Speed")), QString("5"));

        // The message must end in a colon and Speed alone, so the copy's other values, such as the
        // delay, may not be listed as taken back.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("taken back from .*: Speed$"));
        MainWindowState third = defaults();
        Settings(openUserStore(StoredSettings::key())).LoadSettings(third);
        QCOMPARE(third.MouseSpeed, 27.0);
        // Taking back also changes the store: 27 stands there although this run has saved nothing.
        QCOMPARE(stored(QStringLiteral("Speed")), QString("27"));
        QCOMPARE(Settings::StoredPointerToken().load(), QString("token"));
        QCOMPARE(QFileInfo(userFile()).dir().entryList({"user.reg.unsaved-*"}, QDir::Files),
                 QStringList());
    }

    // The numbers go into the store in one form, whatever the user's locale,
    // so a value saved under one locale loads under another.
    void storedNumbersOutliveALocaleChange_data() {
        QTest::addColumn<QString>("savedUnder");
        QTest::addColumn<QString>("loadedUnder");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<double>("loaded");
        QTest::newRow("German to English") << "de_DE"
                                           << "en_US" << 2.5 << "2.5" << 2.0;
        QTest::newRow("English to German") << "en_US"
                                           << "de_DE" << 12.5 << "12.5" << 12.0;
        // Seven digits before the point would show group separators or an exponent in the stored
        // text. On loading, 1234567.5 lies halfway and goes to the even 1234568.
        QTest::newRow("French to C") << "fr_FR"
                                     << "C" << 1234567.5 << "1234567.5" << 1234568.0;
        // This locale writes its own digits and decimal sign, so the plain "30.5" shows that
        // saving does not use the locale.
        QTest::newRow("Egyptian Arabic to German") << "ar_EG"
                                                   << "de_DE" << 30.5 << "30.5" << 30.0;
        QTest::newRow("same locale") << "de_DE"
                                     << "de_DE" << 3.5 << "3.5" << 4.0;
    }
    void storedNumbersOutliveALocaleChange() {
        QFETCH(QString, savedUnder);
        QFETCH(QString, loadedUnder);
        QFETCH(double, value);
        QFETCH(QString, storedText);
        QFETCH(double, loaded);
        // A failed QCOMPARE returns early. The guard still restores the C locale then, so later
        // rows and tests are not affected.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        MainWindowState s = defaults();
        // Three fields carry the same value so that each one's saving and loading is checked. The
        // delay is left out, as it is a whole number and has no fraction to write.
        s.BrowseTime = value;
        s.MouseSpeed = value;
        s.RandomizeLevel = value;
        QLocale::setDefault(QLocale(savedUnder));
        Settings::SaveSettings(s);
        for (const char* name : {"Browse time", "Speed", "Randomise"})
            QCOMPARE(stored(QString::fromLatin1(name)), storedText);

        QLocale::setDefault(QLocale(loadedUnder));
        MainWindowState back = defaults();
        Settings().LoadSettings(back);
        QCOMPARE(back.BrowseTime, loaded);
        QCOMPARE(back.MouseSpeed, loaded);
        QCOMPARE(back.RandomizeLevel, loaded);
    }

    // Files written before held numbers in the user's locale; they still
    // load under that locale, beside the locale-neutral form.
    void readsBothStoredForms_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("German, written before") << "de_DE"
                                                << "2,5" << 2 << true;
        // In German the point groups thousands, so reading by the locale alone could not give 3.5.
        // The neutral form has to be tried as well, and the half then goes to 4.
        QTest::newRow("German, neutral") << "de_DE"
                                         << "3.5" << 4 << true;
        QTest::newRow("German, negative") << "de_DE"
                                          << "-1" << -1 << true;
        // These are the Arabic-Indic digits three and five around the Arabic decimal separator,
        // that is 3.5, which rounds to the even 4.
        QTest::newRow("Egyptian Arabic, written before")
            << "ar_EG" << QStringLiteral("\u0663\u066b\u0665") << 4 << true;
        QTest::newRow("English, written before") << "en_US"
                                                 << "2.5" << 2 << true;
        // The comma groups thousands in English, and this text is not a proper grouping. It is
        // refused rather than read as 25.
        QTest::newRow("English, a German comma") << "en_US"
                                                 << "2,5" << 0 << false;
        QTest::newRow("German, a word") << "de_DE"
                                        << "schnell" << 0 << false;
    }
    void readsBothStoredForms() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, ok);
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        // Has to be set before the call, since readStoredNumber takes no locale and goes by the
        // default one.
        QLocale::setDefault(QLocale(locale));
        const auto got = Settings::readStoredNumber(text);
        QCOMPARE(got.has_value(), ok);
        if (ok)
            QCOMPARE(*got, value);
    }

    void screenSize_data() {
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<bool>("primaryKnown");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("stored") << "1024,768" << true << 1024 << 768;
        // Width and height are set separately. Without a comma the whole text is the width, and
        // the height keeps the 111 set before the call.
        QTest::newRow("no comma sets the width only") << "800" << true << 800 << 111;
        QTest::newRow("height not a number") << "1024,x" << true << 1024 << 111;
        // The split leaves "1,2" for the width, which is no number, so the 222 set before the call
        // stays. The height is 3.
        QTest::newRow("last comma splits") << "1,2,3" << true << 222 << 3;
        QTest::newRow("nothing stored, screen known") << "" << true << 1920 << 1080;
        // With neither source the result is a fixed 640 by 480, not the size the state held
        // before.
        QTest::newRow("nothing stored, no screen") << "" << false << 640 << 480;
    }
    void screenSize() {
        QFETCH(QString, resolution);
        QFETCH(bool, primaryKnown);
        QFETCH(int, width);
        QFETCH(int, height);
        // For an empty resolution nothing is written, so those rows test a missing value, not a
        // stored empty one.
        if (!resolution.isEmpty())
            QVERIFY(CWinReestr().SetKeyValue(CWinReestr::HKEY_CURRENT_CONFIG,
                                             QStringLiteral("Display\\Settings"),
                                             QStringLiteral("Resolution"), resolution));
        MainWindowState s;
        // Odd sizes that no source supplies, so a field that was left alone can be told from one
        // that was set.
        s.ScreenWidth = 222;
        s.ScreenHeight = 111;
        // The primary screen's size comes in through a callable, so the test can play a known
        // screen or none. It counts only when no resolution is stored.
        Settings::ReadScreenSize(s, [&]() -> std::optional<QSize> {
            if (primaryKnown)
                return QSize(1920, 1080);
            return std::nullopt;
        });
        QCOMPARE(s.ScreenWidth, width);
        QCOMPARE(s.ScreenHeight, height);
    }
};

// Starts a QCoreApplication without a GUI, which is enough because no test here opens a window or
// asks a real screen.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
