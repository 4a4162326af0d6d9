// Builds the Debian package from this build tree, unpacks it into a scratch
// folder and starts the program from there, as a new user's installed copy
// would start. Needs a real X server on $DISPLAY with a window manager.
#include "UnpackedPackage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const QString kVersion = QStringLiteral(TAVRIN_VERSION);
const QString kAppId = QStringLiteral(TAVRIN_APP_ID);
const QString kTitle = QStringLiteral(TAVRIN_TITLE " " TAVRIN_VERSION);

using UnpackedPackage::Run;
using UnpackedPackage::run;

// The geometry a widget has in the main window's layout file.
QRect layoutRect(const QString& widgetName) {
    QFile ui(qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR") + "/resources/frmMain.ui");
    if (!ui.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&ui);
    bool inWidget = false;
    QRect r;
    QString field;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"widget")
            inWidget = xml.attributes().value("name") == widgetName;
        else if (inWidget && xml.isStartElement())
            field = xml.name().toString();
        else if (inWidget && xml.isCharacters() && !xml.isWhitespace()) {
            const int v = xml.text().toInt();
            if (field == u"x")
                r.moveLeft(v);
            else if (field == u"y")
                r.moveTop(v);
            else if (field == u"width")
                r.setWidth(v);
            else if (field == u"height") {
                r.setHeight(v);
                return r;
            }
        }
    }
    return {};
}

// The pane's pixels that carry text: clearly darker than its background.
int inkPixels(const QImage& pane) {
    int ink = 0;
    for (int y = 0; y < pane.height(); ++y)
        for (int x = 0; x < pane.width(); ++x)
            ink += qGray(pane.pixel(x, y)) < 160;
    return ink;
}

QString keyOf(const QString& desktopEntry, const QString& key) {
    const QRegularExpression line("^" + QRegularExpression::escape(key) + "=(.*)$",
                                  QRegularExpression::MultilineOption);
    return line.match(desktopEntry).captured(1);
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server on $DISPLAY");
        QVERIFY(scratch_.isValid());
        const UnpackedPackage::Package package = UnpackedPackage::build(scratch_.path());
        QVERIFY2(package.error.isEmpty(), qPrintable(package.error));
        arch_ = package.arch;
        deb_ = package.deb;
        root_ = package.root;
    }

    void metadata_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected"); // a pattern
        QTest::newRow("name") << "Package"
                              << "^tavrin$";
        QTest::newRow("version") << "Version"
                                 << "^" + QRegularExpression::escape(kVersion) + "$";
        QTest::newRow("architecture") << "Architecture"
                                      << "^" + arch_ + "$";
        // Computed from the program's libraries, with their minimum versions.
        // Debian 13 renamed Qt's core library for its 64-bit time (t64).
        for (const char* library : {"libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6"})
            QTest::newRow(library)
                << "Depends" << QStringLiteral("(^|, )%1(t64)? \\(>= [^)]+\\)").arg(library);
        QTest::newRow("XTest") << "Depends"
                               << "(^|, )libxcb-xtest0(,|$)";
        QTest::newRow("platform plug-ins") << "Depends"
                                           << "(^|, )qt6-qpa-plugins(,|$)";
        // Any browser the rotation drives, as alternatives.
        QTest::newRow("browser") << "Recommends"
                                 << "^chromium \\| firefox-esr \\| firefox$";
        QTest::newRow("summary") << "Description"
                                 << "^keeps the computer looking attended\n ";
    }
    void metadata() {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const Run f = run("dpkg-deb", {"-f", deb_, field});
        QCOMPARE(f.exitCode, 0);
        const QString value = f.out.trimmed();
        QVERIFY2(QRegularExpression(expected).match(value).hasMatch(),
                 qPrintable(field + ": " + value));
    }

    void installedLayout_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << "usr/bin/tavrin";
        QTest::newRow("start page") << "usr/share/tavrin/Support/start.html";
        QTest::newRow("run page") << "usr/share/tavrin/Support/los.html";
        QTest::newRow("desktop entry") << "usr/share/applications/" + kAppId + ".desktop";
        QTest::newRow("AppStream") << "usr/share/metainfo/" + kAppId + ".metainfo.xml";
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString dir = QStringLiteral("%1x%1").arg(size);
            QTest::newRow(qPrintable("icon " + dir))
                << "usr/share/icons/hicolor/" + dir + "/apps/" + kAppId + ".png";
        }
        QTest::newRow("scalable icon")
            << "usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg";
        QTest::newRow("manual") << "usr/share/man/man1/tavrin.1.gz";
        QTest::newRow("copyright") << "usr/share/doc/tavrin/copyright";
        QTest::newRow("changelog") << "usr/share/doc/tavrin/changelog.gz";
    }
    void installedLayout() {
        QFETCH(QString, path);
        const QFileInfo file(root_ + "/" + path);
        QVERIFY2(file.isFile() && file.size() > 0, qPrintable(path));
        const QRegularExpression sized("hicolor/(\\d+)x\\1/");
        if (const auto m = sized.match(path); m.hasMatch()) {
            const int size = m.captured(1).toInt();
            QCOMPARE(QImage(file.filePath()).size(), QSize(size, size));
        }
    }

    // The newest changelog entry is this version: the AppStream release and
    // the manual page take their date from it.
    void changelogNamesThisVersion() {
        const Run log = run(
            "sh", {"-c", "zcat \"$0\" | head -n 1", root_ + "/usr/share/doc/tavrin/changelog.gz"});
        QCOMPARE(log.exitCode, 0);
        QVERIFY2(log.out.startsWith("tavrin (" + kVersion + ") "), qPrintable(log.out));
    }

    void desktopFilesPassTheirCheckers() {
        const QString entry = root_ + "/usr/share/applications/" + kAppId + ".desktop";
        const Run desktop = run("desktop-file-validate", {entry});
        QVERIFY2(desktop.exitCode == 0 && desktop.out.trimmed().isEmpty(), qPrintable(desktop.out));
        const Run appstream =
            run("appstreamcli", {"validate", "--no-net",
                                 root_ + "/usr/share/metainfo/" + kAppId + ".metainfo.xml"});
        QVERIFY2(appstream.exitCode == 0, qPrintable(appstream.out));
    }

    void lintianFindsNoError() {
        const Run lint = run("lintian", {"--no-tag-display-limit", deb_}, 240000);
        // lintian exits 1 only for errors; warnings and notes are for people.
        QVERIFY2(lint.exitCode == 0, qPrintable(lint.out));
        QVERIFY2(!QRegularExpression("^E: ", QRegularExpression::MultilineOption)
                      .match(lint.out)
                      .hasMatch(),
                 qPrintable(lint.out));
    }

    // The unpacked program, in a fresh home, shows its window with the start
    // page read from share/tavrin/Support/ of the unpacked tree; the desktop
    // entry's StartupWMClass names that window's class.
    void startsFromTheUnpackedTree() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        Started started = start(home.path());
        QVERIFY2(started.window, qPrintable("no window \"" + kTitle + "\""));
        QVERIFY(started.painted);

        int ink = 0;
        const bool pageShown =
            QTest::qWaitFor([&] { return (ink = inkPixels(grabPane(started.window))) > 50; }, 5000);
        QVERIFY2(pageShown, qPrintable(QStringLiteral("%1 text pixels in the pane").arg(ink)));

        const Run wmClass = run("xprop", {"-id", QString::number(started.window), "WM_CLASS"});
        QFile entry(root_ + "/usr/share/applications/" + kAppId + ".desktop");
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString entryText = QString::fromUtf8(entry.readAll());
        const QString startupClass = keyOf(entryText, "StartupWMClass");
        QVERIFY(!startupClass.isEmpty());
        QVERIFY2(wmClass.out.trimmed().endsWith(", \"" + startupClass + "\""),
                 qPrintable(wmClass.out));
        // KWin grants its restricted interfaces to the program at this path.
        QCOMPARE(keyOf(entryText, "Exec"), QStringLiteral("/usr/bin/tavrin"));
        QCOMPARE(keyOf(entryText, "X-KDE-Wayland-Interfaces"),
                 QStringLiteral("org_kde_kwin_fake_input"));
        QCOMPARE(keyOf(entryText, "Icon"), kAppId);

        // A first start stores the built-in site list in the fresh home.
        QVERIFY(QFile::exists(home.path() + "/config/Kelboro/Tavrin/user.reg"));
        stop(started);
    }

    // Without share/tavrin/Support/ the pane stays empty: the page above came
    // from the unpacked tree, and this check can tell.
    void paneEmptyWithoutTheInstalledPages() {
        const QString pages = root_ + "/usr/share/tavrin/Support";
        const QString aside = root_ + "/usr/share/tavrin/Support.aside";
        QVERIFY(QDir().rename(pages, aside));
        QTemporaryDir home;
        Started started = start(home.path());
        const bool found = started.window && started.painted;
        int ink = -1;
        if (found) {
            QTest::qWait(1000);
            ink = inkPixels(grabPane(started.window));
        }
        stop(started);
        QVERIFY(QDir().rename(aside, pages));
        QVERIFY(found);
        QCOMPARE(ink, 0);
    }

private:
    struct Started {
        std::unique_ptr<QProcess> process;
        WId window = 0;
        bool painted = false;
    };

    // Starts usr/bin/tavrin from the unpacked tree with its settings, cache
    // and home in `home`, and waits for its main window, painted.
    Started start(const QString& home) {
        Started s;
        s.process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.remove("QT_QPA_PLATFORM");
        s.process->setProcessEnvironment(env);
        s.process->setWorkingDirectory(home);
        s.process->setProcessChannelMode(QProcess::ForwardedChannels);
        // Keep the pointer off the window, so no tool tip covers the pane.
        run("xdotool", {"mousemove", "0", "0"});
        s.process->start(root_ + "/usr/bin/tavrin", {});
        if (!s.process->waitForStarted())
            return s;
        const QString pid = QString::number(s.process->processId());
        const bool shown = QTest::qWaitFor(
            [&] {
                const Run ids = run("xdotool", {"search", "--pid", pid});
                for (const QString& id : ids.out.split('\n', Qt::SkipEmptyParts)) {
                    if (run("xdotool", {"getwindowname", id}).out.trimmed() == kTitle)
                        s.window = id.toULongLong();
                }
                return s.window != 0;
            },
            10000);
        if (shown) {
            // Painted: the pane's background shows.
            s.painted = QTest::qWaitFor(
                [&] {
                    const QImage pane = grabPane(s.window);
                    return !pane.isNull() && qGray(pane.pixel(0, 0)) > 200;
                },
                5000);
        }
        return s;
    }

    void stop(Started& s) {
        if (!s.process)
            return;
        s.process->terminate();
        if (!s.process->waitForFinished(5000)) {
            s.process->kill();
            s.process->waitForFinished();
        }
    }

    // The inside of the page pane, as the screen shows it.
    QImage grabPane(WId window) {
        const QImage shot =
            QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(
                QImage::Format_RGB32);
        const QRect layoutWindow = layoutRect("frmMain");
        if (shot.isNull() || layoutWindow.width() <= 0)
            return {};
        const qreal scale = qreal(shot.width()) / layoutWindow.width();
        const QRect pane = layoutRect("wbMain");
        const QRect inside(QPoint(qRound(pane.left() * scale), qRound(pane.top() * scale)),
                           QSize(qRound(pane.width() * scale), qRound(pane.height() * scale)));
        return shot.copy(inside.adjusted(3, 3, -3, -3));
    }

    QTemporaryDir scratch_;
    QString arch_;
    QString deb_;
    QString root_;
};

QTEST_MAIN(TestPackage)
#include "test_package.moc"
