// Which browser the site rotation picks: the user's default when it is one
// we can drive, else the first installed, the Chromium family first.

#include "platform/browser/BrowserChoice.h"
#include "platform/browser/ChosenBrowserFactory.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Tests browser picking at three depths. The choice itself runs on made-up systems, the parsing of
// mimeapps.list and desktop entry text runs on literal strings, and the reading of real files runs
// through an environment that points into a temporary folder. A last test asks the factory itself,
// in a child process that sees none of this machine's browsers. That child is this same
// executable: main answers a command-line flag with yes or no instead of running the tests.
Q_DECLARE_METATYPE(BrowserKind)

namespace {

// A system where exactly the programs in `present` can be run.
InstalledBrowsers systemWith(const QString& defaultExec, const QStringList& present) {
    InstalledBrowsers installed;
    installed.defaultExec = defaultExec;
    // These stand for PATH and are needed to resolve a bare name: "firefox-esr %u" becomes
    // /usr/bin/firefox-esr. Programs under /usr/lib and /opt are expected in some rows although
    // neither folder is listed here.
    installed.pathDirs = {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")};
    // Captured by value, because the returned object keeps this function after the caller's
    // temporary list is gone.
    installed.canRun = [present](const QString& path) { return present.contains(path); };
    return installed;
}

// Creates the parent folders first. A failing QVERIFY normally leaves only this helper: the
// failure is recorded, but the calling test runs on.
void writeFile(const QString& path, const QByteArray& text, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    // The execute bit separates programs from plain files here; readsTheSystem checks that canRun
    // refuses a file written without it.
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

} // namespace

class TestBrowserChoice : public QObject {
    Q_OBJECT
private slots:
    void choice_data() {
        QTest::addColumn<QString>("defaultExec");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<BrowserKind>("kind");
        QTest::addColumn<QString>("program");

        const QString debianChromium = QStringLiteral("/usr/lib/chromium/chromium");
        const QString chromiumWrapper = QStringLiteral("/usr/bin/chromium");
        const QString esr = QStringLiteral("/usr/bin/firefox-esr");
        const QString chrome = QStringLiteral("/usr/bin/google-chrome-stable");
        const QString optChrome = QStringLiteral("/opt/google/chrome/google-chrome");
        const QString brave = QStringLiteral("/usr/bin/brave-browser");
        const QString vivaldi = QStringLiteral("/opt/vivaldi/vivaldi");
        const QString edge = QStringLiteral("/usr/bin/microsoft-edge-stable");
        const QString firefox = QStringLiteral("/usr/local/bin/firefox");
        using K = BrowserKind;

        QTest::newRow("nothing installed") << QString() << QStringList() << K::None << QString();
        QTest::newRow("default firefox-esr beats installed Chromium")
            << "/usr/bin/firefox-esr %u" << QStringList{debianChromium, chromiumWrapper, esr}
            << K::Firefox << esr;
        QTest::newRow("default by bare name, found on the path")
            << "firefox-esr %u" << QStringList{debianChromium, esr} << K::Firefox << esr;
        // The entry names /usr/bin/chromium and that file is present too, yet the expected program
        // is /usr/lib/chromium/chromium.
        QTest::newRow("default Debian Chromium starts its binary")
            << "/usr/bin/chromium %U" << QStringList{debianChromium, chromiumWrapper, esr}
            << K::Chromium << debianChromium;
        // The program is the third word: env and its NAME=value assignment have to be skipped to
        // reach it.
        QTest::newRow("default Chrome behind env")
            << "env GTK_IM_MODULE=xim /usr/bin/google-chrome-stable %U"
            << QStringList{debianChromium, chrome} << K::Chromium << chrome;
        QTest::newRow("default Edge quoted") << "\"/usr/bin/microsoft-edge-stable\" %U"
                                             << QStringList{edge, esr} << K::Chromium << edge;
        // The default is Firefox but is not present, so its family gives no advantage: Brave wins
        // over the installed Firefox ESR.
        QTest::newRow("default uninstalled falls back, Chromium first")
            << "/usr/bin/firefox %u" << QStringList{brave, esr} << K::Chromium << brave;
        QTest::newRow("default not ours falls back")
            << "/usr/bin/epiphany %U" << QStringList{esr} << K::Firefox << esr;
        // Firefox appears only in an argument; the program of this command is flatpak, so the
        // installed firefox-esr is expected instead.
        QTest::newRow("default in a flatpak falls back")
            << "/usr/bin/flatpak run --branch=stable org.mozilla.firefox @@u %u @@"
            << QStringList{esr} << K::Firefox << esr;
        // Chromium stands last in the list on purpose. The list only answers whether a path can be
        // run, so the order of preference has to come from chooseBrowser.
        QTest::newRow("Debian's Chromium before any other")
            << QString() << QStringList{esr, chrome, debianChromium} << K::Chromium
            << debianChromium;
        QTest::newRow("Chrome on the path before one in /opt")
            << QString() << QStringList{chrome, optChrome} << K::Chromium << chrome;
        QTest::newRow("Chrome in /opt only")
            << QString() << QStringList{optChrome, esr} << K::Chromium << optChrome;
        QTest::newRow("Vivaldi in /opt before Firefox")
            << QString() << QStringList{vivaldi, firefox} << K::Chromium << vivaldi;
        QTest::newRow("Firefox before Firefox ESR")
            << QString() << QStringList{esr, firefox} << K::Firefox << firefox;
        QTest::newRow("Firefox ESR alone") << QString() << QStringList{esr} << K::Firefox << esr;
        QTest::newRow("Firefox in /usr/lib only")
            << QString() << QStringList{QStringLiteral("/usr/lib/firefox-esr/firefox-esr")}
            << K::Firefox << QStringLiteral("/usr/lib/firefox-esr/firefox-esr");
    }
    void choice() {
        QFETCH(QString, defaultExec);
        QFETCH(QStringList, present);
        QFETCH(BrowserKind, kind);
        QFETCH(QString, program);
        const BrowserChoice choice = chooseBrowser(systemWith(defaultExec, present));
        QCOMPARE(choice.kind, kind);
        QCOMPARE(choice.program, program);
    }

    void defaultEntries_data() {
        // Each element is the whole text of one file, the higher-ranking file first.
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QStringList>("entries");
        // An empty file and one that only adds an association both name no default.
        QTest::newRow("none") << QList<QByteArray>{"", "[Added Associations]\n"
                                                       "x-scheme-handler/https=a.desktop\n"}
                              << QStringList();
        QTest::newRow("the user's list before the system's")
            << QList<QByteArray>{"[Default Applications]\nx-scheme-handler/https=user.desktop\n",
                                 "[Default Applications]\nx-scheme-handler/https=sys.desktop;\n"}
            << QStringList{"user.desktop", "sys.desktop"};
        // The http line comes first in the file, yet plain.desktop ends up last. The spaces around
        // the equals sign must not end up in a.desktop, and neither no.desktop nor c.desktop may
        // appear.
        QTest::newRow("https before http, lists split, comments and other groups skipped")
            << QList<QByteArray>{"# x-scheme-handler/https=no.desktop\n"
                                 "[Default Applications]\n"
                                 "x-scheme-handler/http=plain.desktop\n"
                                 "x-scheme-handler/https = a.desktop;b.desktop\n"
                                 "[Added Associations]\nx-scheme-handler/https=c.desktop\n"}
            << QStringList{"a.desktop", "b.desktop", "plain.desktop"};
    }
    void defaultEntries() {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QStringList, entries);
        QCOMPARE(defaultBrowserEntries(files), entries);
    }

    // Both groups have an Exec key, and only the one under [Desktop Entry] counts; without that
    // group the result is empty.
    void desktopEntryExecReadsItsGroup() {
        QCOMPARE(desktopEntryExec("[Desktop Entry]\nName=F\nExec=/usr/bin/firefox-esr %u\n"
                                  "[Desktop Action new-window]\nExec=/usr/bin/firefox-esr "
                                  "--new-window %u\n"),
                 QStringLiteral("/usr/bin/firefox-esr %u"));
        QCOMPARE(desktopEntryExec("[Desktop Action x]\nExec=x\n"), QString());
    }

    // The real reading, on files of the test's own: the user's mimeapps.list
    // names the default, its desktop entry says what runs, and a snap's
    // wrapper script on the path is passed over.
    void readsTheSystem() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString bin = root.filePath("bin");
        // No entry file is written for missing.desktop, so the reading has to go on to the second
        // name.
        writeFile(root.filePath("config/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/https=missing.desktop;"
                  "ours.desktop\n");
        writeFile(root.filePath("data/applications/ours.desktop"),
                  "[Desktop Entry]\nExec=" + bin.toUtf8() + "/firefox-esr %u\n");
        writeFile(bin + "/firefox-esr", "#!/bin/sh\n", true);
        // Executable like the real one beside it, so only its text, which hands over to /snap/bin,
        // can tell it apart.
        writeFile(bin + "/chromium", "#!/bin/sh\nexec /snap/bin/chromium \"$@\"\n", true);

        // Starts empty rather than from the system's environment. The two DIRS variables name a
        // folder that does not exist, since leaving them unset would mean the standard system
        // folders.
        QProcessEnvironment environment;
        environment.insert("HOME", root.filePath("home"));
        environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
        environment.insert("XDG_CONFIG_DIRS", root.filePath("none"));
        environment.insert("XDG_DATA_HOME", root.filePath("data"));
        environment.insert("XDG_DATA_DIRS", root.filePath("none"));
        environment.insert("PATH", bin);
        const InstalledBrowsers installed = readInstalledBrowsers(environment);
        QCOMPARE(installed.defaultExec, bin + "/firefox-esr %u");
        QVERIFY(!installed.canRun(bin + "/chromium"));
        QVERIFY(installed.canRun(bin + "/firefox-esr"));
        QVERIFY(!installed.canRun(root.filePath("config/mimeapps.list")));

        // With the default gone, the snap's Chromium is passed over.
        QFile::remove(root.filePath("config/mimeapps.list"));
        InstalledBrowsers fallback = readInstalledBrowsers(environment);
        // This machine's own browsers (its x-www-browser, /usr/lib, /opt)
        // are kept out of it.
        fallback.defaultExec.clear();
        // The old function is copied into the capture before the assignment replaces it; calling
        // fallback.canRun inside the body would recurse without end.
        fallback.canRun = [real = fallback.canRun, &root](const QString& path) {
            return path.startsWith(root.path()) && real(path);
        };
        // The outer parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        QCOMPARE(chooseBrowser(fallback),
                 (BrowserChoice{BrowserKind::Firefox, bin + "/firefox-esr"}));
    }

    // On this very machine with its browsers hidden (a private mount
    // namespace covers their folders), none is found, and the factory says
    // so before anything is started: what Start's word rests on.
    void noBrowserFoundWhenNoneIsThere() {
        if (geteuid() != 0 || QStandardPaths::findExecutable("unshare").isEmpty())
            QSKIP("a private mount namespace needs root and unshare");
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        // With set -e a failed mount ends the script before anything is printed, so the answer is
        // neither yes nor no and the comparison fails. PATH is replaced only in the final exec,
        // because mount must still be found before it.
        const QString script = QStringLiteral(
            "set -e; for d in /usr/lib/chromium /usr/lib/firefox-esr /usr/lib/firefox /opt "
            "/etc/alternatives; do if [ -d $d ]; then mount -t tmpfs none $d; fi; done; "
            "exec env PATH=%1 XDG_CONFIG_HOME=%1 XDG_CONFIG_DIRS=%1 XDG_DATA_HOME=%1 "
            "XDG_DATA_DIRS=%1 %2 --can-create");
        // The parameter is the program to run inside the namespace, filled in for %2. Every call
        // starts a new process with new mounts, so nothing found earlier carries over.
        const auto canCreate = [&](const QString& covering) {
            QProcess child;
            child.start("unshare", {"--mount", "--propagation", "private", "/bin/sh", "-c",
                                    script.arg(empty.path(), covering)});
            child.waitForFinished(20000);
            return QString::fromLatin1(child.readAllStandardOutput()).trimmed();
        };
        QCOMPARE(canCreate(QCoreApplication::applicationFilePath()), QStringLiteral("no"));
        // A browser that appears meanwhile is found at the next look.
        const QString bin = empty.filePath("firefox-esr");
        // The empty folder is the child's whole PATH, so this one file changes the answer.
        writeFile(bin, "#!/bin/sh\n", true);
        QCOMPARE(canCreate(QCoreApplication::applicationFilePath()), QStringLiteral("yes"));
    }
};

int main(int argc, char** argv) {
    // Handled before QTest sees the arguments, as it would reject the unknown option. The answer
    // on standard output is what canCreate reads.
    if (argc > 1 && std::strcmp(argv[1], "--can-create") == 0) {
        std::puts(ChosenBrowserFactory().canCreate() ? "yes" : "no");
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestBrowserChoice test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_browser_choice.moc"
