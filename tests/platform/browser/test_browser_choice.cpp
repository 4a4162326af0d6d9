// Which browser the site rotation picks: the user's default when it is one
// we can drive, else the first installed, the Chromium family first.

#include "FakeBrowser.h"
#include "platform/browser/choice/BrowserChoice.h"
#include "platform/browser/choice/DesktopEntry.h"
#include "platform/browser/factory/ChosenBrowserFactory.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Checks how a browser is picked for the sites, from the parsing of desktop files up to the
// factory that makes the browser. The early tests feed the chooser and the parsers rows held in
// memory. Later ones write files into temporary folders and read them through an environment of
// their own, so the user's settings on the machine do not decide the result. The factory test
// swaps in a fake lookup and a fake maker to see the order of attempts. The last test starts this
// same program again with --can-create, which main answers before any test is set up.
Q_DECLARE_METATYPE(BrowserKind)

namespace {

using Entries = QMap<QString, QByteArray>; // desktop entries by file name

// A system where exactly the programs in `present` can be run.
InstalledBrowsers systemWith(const QString& defaultExec, const QStringList& present) {
    // Built by hand, so the choice can be tested without touching the disk: a path counts as
    // runnable exactly when it is listed in `present`.
    InstalledBrowsers installed;
    // Takes an Exec= value rather than a path: "/usr/bin/firefox-esr %u" is cut down to its
    // program here, so the choice rows depend on execProgram too.
    installed.defaultProgram = execProgram(defaultExec);
    // Neither /opt nor /usr/lib is on this path, so a browser expected from there has to be found
    // by its full path.
    installed.pathDirs = {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")};
    // `present` is captured by copy because the returned object keeps this function after the
    // caller's list may be gone.
    installed.canRun = [present](const QString& path) { return present.contains(path); };
    return installed;
}

// Creates missing parent folders first. A failed QVERIFY in here returns from this helper only:
// the failure is recorded, but the calling test runs on.
void writeFile(const QString& path, const QByteArray& text, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    // A newly created file has no execute bit, so the stub programs get the owner's one here;
    // without it they would not count as runnable.
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

} // namespace

// QtTest runs each private slot as a test, and a slot named with _data fills the rows for the slot
// of the same name. The class has no fields, so no test leaves state in it for the next.
class TestBrowserChoice : public QObject {
    Q_OBJECT
private slots:
    // Each row must stream its values in the order and with the types of the columns. A bare
    // string literal is stored as a QString, which is why it fits the defaultExec column.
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

        // With no candidate the answer is kind None and an empty program, not an error.
        QTest::newRow("nothing installed") << QString() << QStringList() << K::None << QString();
        QTest::newRow("default firefox-esr beats installed Chromium")
            << "/usr/bin/firefox-esr %u" << QStringList{debianChromium, chromiumWrapper, esr}
            << K::Firefox << esr;
        // A bare name is joined to the path folders: /usr/local/bin/firefox-esr is not in
        // `present`, /usr/bin/firefox-esr is, and the full path is what comes back.
        QTest::newRow("default by bare name, found on the path")
            << "firefox-esr %u" << QStringList{debianChromium, esr} << K::Firefox << esr;
        // The default names the wrapper in /usr/bin, and the wrapper is present, yet the binary
        // under /usr/lib is expected.
        QTest::newRow("default Debian Chromium starts its binary")
            << "/usr/bin/chromium %U" << QStringList{debianChromium, chromiumWrapper, esr}
            << K::Chromium << debianChromium;
        // Both env and the assignment after it are skipped to reach the program. Debian's Chromium
        // is present and would win a fallback, so getting Chrome shows that the default was really
        // used.
        QTest::newRow("default Chrome behind env")
            << "env GTK_IM_MODULE=xim /usr/bin/google-chrome-stable %U"
            << QStringList{debianChromium, chrome} << K::Chromium << chrome;
        QTest::newRow("default Edge quoted") << "\"/usr/bin/microsoft-edge-stable\" %U"
                                             << QStringList{edge, esr} << K::Chromium << edge;
        // The default is a known browser but its path is not in `present`, so it is dropped. Brave
        // then beats Firefox ESR because its family comes first.
        QTest::newRow("default uninstalled falls back, Chromium first")
            << "/usr/bin/firefox %u" << QStringList{brave, esr} << K::Chromium << brave;
        QTest::newRow("default not ours falls back")
            << "/usr/bin/epiphany %U" << QStringList{esr} << K::Firefox << esr;
        // The program of this line is /usr/bin/flatpak; the Firefox identifier further on is only
        // an argument and must not make it count as Firefox.
        QTest::newRow("default in a flatpak falls back")
            << "/usr/bin/flatpak run --branch=stable org.mozilla.firefox @@u %u @@"
            << QStringList{esr} << K::Firefox << esr;
        // `present` lists Debian's Chromium last on purpose: the order of preference comes from
        // the chooser, not from the order in which programs are found.
        QTest::newRow("Debian's Chromium before any other")
            << QString() << QStringList{esr, chrome, debianChromium} << K::Chromium
            << debianChromium;
        QTest::newRow("Chrome on the path before one in /opt")
            << QString() << QStringList{chrome, optChrome} << K::Chromium << chrome;
        QTest::newRow("Chrome in /opt only")
            << QString() << QStringList{optChrome, esr} << K::Chromium << optChrome;
        // Firefox sits in the first path folder and Vivaldi on no path folder at all, and still
        // the family decides.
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

    // The files are given in order of precedence, and the result is the list of entry names to
    // try, best first.
    void defaultEntries_data() {
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QStringList>("entries");
        // An empty file gives nothing, and an added association is not a default, so the list
        // stays empty.
        QTest::newRow("none") << QList<QByteArray>{"", "[Added Associations]\n"
                                                       "x-scheme-handler/https=a.desktop\n"}
                              << QStringList();
        // The trailing semicolon after sys.desktop must not produce an empty last entry.
        QTest::newRow("the user's list before the system's")
            << QList<QByteArray>{"[Default Applications]\nx-scheme-handler/https=user.desktop\n",
                                 "[Default Applications]\nx-scheme-handler/https=sys.desktop;\n"}
            << QStringList{"user.desktop", "sys.desktop"};
        // The http line stands first in the file, yet plain.desktop comes last, since https
        // handlers rank above http ones. The https line also has spaces around its equals sign,
        // which are not part of the key or of a.desktop.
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

    // Desktop entries by the Desktop Entry rules: the program an Exec=
    // starts with its escapes and quoting undone, Hidden and TryExec read,
    // only the [Desktop Entry] group and untranslated keys taken.
    void desktopEntries_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("tryExec");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("plain") << QByteArray("[Desktop Entry]\nExec=/usr/bin/firefox-esr %u\n")
                               << "/usr/bin/firefox-esr" << QString() << false;
        // The file holds a backslash and an s. If that became an ordinary space before the words
        // were split, the program would come out as /home/u/my.
        QTest::newRow("an escaped space belongs to its word")
            << QByteArray("[Desktop Entry]\nExec=/home/u/my\\sbin/firefox %u\n")
            << "/home/u/my bin/firefox" << QString() << false;
        // Two layers of escaping are undone in turn. The file holds two backslashes and a quote;
        // the string rule leaves one backslash and a quote, and the quoting rule then leaves the
        // quote alone, without ending the quoted word.
        QTest::newRow("quoted, with its escapes")
            << QByteArray("[Desktop Entry]\nExec=\"/opt/my browser/fire\\\\\"fox\" --a %U\n")
            << "/opt/my browser/fire\"fox" << QString() << false;
        // Four backslashes in the file become two by the string rule and one by the quoting rule.
        QTest::newRow("a backslash written twice over inside quotes")
            << QByteArray("[Desktop Entry]\nExec=\"/opt/a\\\\\\\\b/firefox\"\n")
            << "/opt/a\\b/firefox" << QString() << false;
        QTest::newRow("behind env")
            << QByteArray("[Desktop Entry]\nExec=env MOZ_X=1 /usr/bin/firefox %u\n")
            << "/usr/bin/firefox" << QString() << false;
        // A hidden entry still parses in full; passing it over is left to whoever looks for the
        // default. TryExec has its escapes undone as Exec does.
        QTest::newRow("hidden, with TryExec escaped")
            << QByteArray("[Desktop Entry]\nHidden=true\nTryExec=/opt/my\\sfox/firefox\n"
                          "Exec=firefox %u\n")
            << "firefox"
            << "/opt/my fox/firefox" << true;
        // The wanted group stands between two action groups, so the reading must start and stop
        // with it: neither the earlier Exec nor the later Hidden=true may leak into the result.
        QTest::newRow("other groups, comments and translations passed over")
            << QByteArray("# Exec=/no\n[Desktop Action new]\nExec=/no/action\n[Desktop Entry]\n"
                          "Exec[de]=/no/de\nHidden = false\n Exec = /usr/bin/chromium %U\n"
                          "[Desktop Action private]\nExec=/no/private\nHidden=true\n")
            << "/usr/bin/chromium" << QString() << false;
    }
    void desktopEntries() {
        QFETCH(QByteArray, file);
        QFETCH(QString, program);
        QFETCH(QString, tryExec);
        QFETCH(bool, hidden);
        const std::optional<DesktopEntry> entry = parseDesktopEntry(file);
        QVERIFY(entry);
        // The exec field still carries its quoting and field codes, so it has to go through
        // execProgram before it can be compared with a path.
        QCOMPARE(execProgram(entry->exec), program);
        QCOMPARE(entry->tryExec, tryExec);
        QCOMPARE(entry->hidden, hidden);
        // A file without a [Desktop Entry] group gives no entry at all, rather than an empty one.
        QVERIFY(!parseDesktopEntry("[Desktop Action x]\nExec=x\n"));
    }

    // The words of an Exec= value: field codes dropped, %% a per cent sign.
    void execArgumentsDropFieldCodes() {
        // A field code that is a word of its own vanishes without leaving an empty argument, while
        // the literal -- stays. The brackets around the expected list keep its commas from
        // splitting the macro's arguments.
        QCOMPARE(execArguments(QStringLiteral("\"/a b/c\" --x=100%% %U -- %f")),
                 (QStringList{"/a b/c", "--x=100%", "--"}));
    }

    // The user's default read from real files: each row writes the user's
    // mimeapps.list (or puts a named pipe in its place) and desktop entries,
    // and names the program taken as the default. A named pipe never holds
    // the reading up: the whole look takes well under a second.
    void defaultFromTheFiles_data() {
        QTest::addColumn<QByteArray>("mimeapps"); // "FIFO": a named pipe
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("program"); // below the test's folder, "" for none
        const QByteArray list = "[Default Applications]\n"
                                "x-scheme-handler/https=first.desktop;second.desktop\n";
        // The @ stands for the test's temporary folder, whose path is not known until the row
        // runs; it is filled in when the file is written.
        const QByteArray second = "[Desktop Entry]\nExec=@/bin/firefox-esr %u\n";
        QTest::newRow("the first entry")
            << list
            << Entries{{"first.desktop", "[Desktop Entry]\nExec=@/bin/chromium %U\n"},
                       {"second.desktop", second}}
            << "/bin/chromium";
        QTest::newRow("an escaped space in Exec")
            << list << Entries{{"first.desktop", "[Desktop Entry]\nExec=@/my\\sbin/firefox %u\n"}}
            << "/my bin/firefox";
        QTest::newRow("a hidden entry is passed over")
            << list
            << Entries{{"first.desktop", "[Desktop Entry]\nHidden=true\nExec=@/bin/chromium\n"},
                       {"second.desktop", second}}
            << "/bin/firefox-esr";
        // The program in Exec exists and could run, so the missing TryExec program alone is what
        // rules the first entry out.
        QTest::newRow("a TryExec program not installed: passed over")
            << list
            << Entries{{"first.desktop",
                        "[Desktop Entry]\nTryExec=@/bin/missing\nExec=@/bin/chromium\n"},
                       {"second.desktop", second}}
            << "/bin/firefox-esr";
        QTest::newRow("a TryExec program installed")
            << list
            << Entries{{"first.desktop",
                        "[Desktop Entry]\nTryExec=@/bin/chromium\nExec=@/bin/chromium\n"},
                       {"second.desktop", second}}
            << "/bin/chromium";
        QTest::newRow("a named pipe as an entry is passed over")
            << list << Entries{{"first.desktop", "FIFO"}, {"second.desktop", second}}
            << "/bin/firefox-esr";
        // The QByteArray is spelled out because a bare literal would be stored as a QString and
        // not match the column. The desktop entry is valid, but with the list unreadable nothing
        // names it.
        QTest::newRow("a named pipe as mimeapps.list")
            << QByteArray("FIFO") << Entries{{"first.desktop", second}} << QString();
    }
    void defaultFromTheFiles() {
        QFETCH(QByteArray, mimeapps);
        QFETCH(Entries, entries);
        QFETCH(QString, program);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QStringList pipes;
        // Takes the text by value because replace changes it in place. Pipes are remembered so
        // that a reader stuck on one can be released later.
        const auto put = [&](const QString& path, QByteArray text) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (text == "FIFO") {
                QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
                pipes << path;
                return;
            }
            writeFile(path, text.replace('@', root.path().toUtf8()));
        };
        put(root.filePath("config/mimeapps.list"), mimeapps);
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            put(root.filePath("data/applications/" + it.key()), it.value());
        // Both programs exist in every row, so the outcome turns on the list and the entries
        // alone.
        writeFile(root.filePath("bin/chromium"), "#!/bin/sh\n", true);
        writeFile(root.filePath("bin/firefox-esr"), "#!/bin/sh\n", true);

        // Starts out empty, so nothing of the real environment gets in. The two _DIRS variables
        // name a folder that is never created; left unset, they would by the XDG rules mean the
        // system's own folders.
        QProcessEnvironment environment;
        environment.insert("HOME", root.filePath("home"));
        environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
        environment.insert("XDG_CONFIG_DIRS", root.filePath("none"));
        environment.insert("XDG_DATA_HOME", root.filePath("data"));
        environment.insert("XDG_DATA_DIRS", root.filePath("none"));
        environment.insert("PATH", root.filePath("bin"));
        // Read on a thread of its own, so a reading that hangs on a pipe
        // fails the test rather than stopping it; a writer then lets it go.
        std::optional<InstalledBrowsers> installed;
        std::thread reader([&] { installed = readInstalledBrowsers(environment); });
        QElapsedTimer clock;
        clock.start();
        // Two limits apply: five seconds without a result counts as a hang, and a look that does
        // finish must still have taken under one second.
        const bool done = QTest::qWaitFor([&] { return installed.has_value(); }, 5000);
        const qint64 tookMs = clock.elapsed();
        if (!done)
            for (const QString& pipe : std::as_const(pipes)) {
                // A non-blocking open for writing succeeds only if someone has the pipe open, or
                // is waiting to open it, for reading. It then wakes that reader, and closing gives
                // it an end of file. Otherwise the open fails at once, which is fine here.
                const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        // Must come before the checks below: a failing QVERIFY returns from the test, and
        // destroying a thread that was not joined ends the whole program.
        reader.join();
        QVERIFY2(done, "the look waited on a named pipe");
        QVERIFY2(tookMs < 1000, qPrintable(QString::number(tookMs)));
        // Debian's x-www-browser of this machine stands in for a default
        // the files do not name.
        const QString found = installed->defaultProgram;
        if (program.isEmpty())
            QVERIFY(!found.startsWith(root.path()));
        else
            QCOMPARE(found, root.path() + program);
    }

    // The real reading, on files of the test's own: the user's mimeapps.list
    // names the default, its desktop entry says what runs, and a snap's
    // wrapper script on the path is passed over.
    void readsTheSystem() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString bin = root.filePath("bin");
        // The first name in the list has no desktop file, so the search has to go on to the
        // second.
        writeFile(root.filePath("config/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/https=missing.desktop;"
                  "ours.desktop\n");
        writeFile(root.filePath("data/applications/ours.desktop"),
                  "[Desktop Entry]\nExec=" + bin.toUtf8() + "/firefox-esr %u\n");
        writeFile(bin + "/firefox-esr", "#!/bin/sh\n", true);
        // This script has its execute bit set like the other one, so only its contents, the call
        // into /snap/bin, can tell it apart.
        writeFile(bin + "/chromium", "#!/bin/sh\nexec /snap/bin/chromium \"$@\"\n", true);

        QProcessEnvironment environment;
        environment.insert("HOME", root.filePath("home"));
        environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
        environment.insert("XDG_CONFIG_DIRS", root.filePath("none"));
        environment.insert("XDG_DATA_HOME", root.filePath("data"));
        environment.insert("XDG_DATA_DIRS", root.filePath("none"));
        environment.insert("PATH", bin);
        const InstalledBrowsers installed = readInstalledBrowsers(environment);
        QCOMPARE(installed.defaultProgram, bin + "/firefox-esr");
        QVERIFY(!installed.canRun(bin + "/chromium"));
        QVERIFY(installed.canRun(bin + "/firefox-esr"));
        // The file exists but has no execute bit, so being there is not enough to be runnable.
        QVERIFY(!installed.canRun(root.filePath("config/mimeapps.list")));

        // With the default gone, the snap's Chromium is passed over.
        QFile::remove(root.filePath("config/mimeapps.list"));
        InstalledBrowsers fallback = readInstalledBrowsers(environment);
        // This machine's own browsers (its x-www-browser, /usr/lib, /opt)
        // are kept out of it.
        fallback.defaultProgram.clear();
        // The old function is copied into the new one before the assignment takes effect.
        // Capturing `fallback` by reference instead would make the function call itself without
        // end.
        fallback.canRun = [real = fallback.canRun, &root](const QString& path) {
            return path.startsWith(root.path()) && real(path);
        };
        QCOMPARE(chooseBrowser(fallback),
                 (BrowserChoice{BrowserKind::Firefox, bin + "/firefox-esr"}));
    }

    // The chosen browser cannot be made (Firefox with no session bus): that
    // is said once, however often it is tried, and the next candidate is
    // made; the name the run page shows is the one made.
    void nextCandidateWhenOneCannotBeMade() {
        const QString esr = QStringLiteral("/usr/bin/firefox-esr");
        const QString chromium = QStringLiteral("/usr/lib/chromium/chromium");
        BrowserLog log;
        QStringList tried;
        // Captured by reference below, so that turning it on later changes what the same factory
        // can make.
        bool firefoxStarts = false;
        ChosenBrowserFactory factory(
            std::nullopt,
            [&] {
                return systemWith(QStringLiteral("firefox-esr %u"), {esr, chromium});
            },
            [&](const BrowserChoice& choice) -> std::unique_ptr<Browser> {
                // Recorded before the outcome is decided, so failed attempts show up in `tried` as
                // well.
                tried << choice.program;
                if (choice.kind == BrowserKind::Firefox && !firefoxStarts)
                    return nullptr;
                return std::make_unique<FakeBrowser>(log);
            });
        // Asking whether a browser can be made, and for its name, makes none: `tried` holds only
        // the two attempts of the first create further down.
        QVERIFY(factory.canCreate());
        QCOMPARE(factory.browserName(), QStringLiteral("Firefox ESR"));
        QTest::ignoreMessage(QtWarningMsg,
                             "/usr/bin/firefox-esr could not be started for the sites; trying "
                             "the next browser.");
        // The message ignored above is used up by its first appearance. Any later warning,
        // including a second copy of it, now fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QVERIFY(factory.create());
        QCOMPARE(tried, (QStringList{esr, chromium}));
        QCOMPARE(factory.browserName(), QStringLiteral("Chromium"));
        QVERIFY(factory.create()); // tried again, said no more
        // Each call starts again from the user's default instead of staying with the Chromium that
        // worked last time.
        QCOMPARE(tried, (QStringList{esr, chromium, esr, chromium}));
        // Once it can be started, it is the one made.
        firefoxStarts = true;
        QVERIFY(factory.create());
        // The last attempt being Firefox ESR shows that the search stopped there and did not go on
        // to Chromium.
        QCOMPARE(tried.last(), esr);
        QCOMPARE(factory.browserName(), QStringLiteral("Firefox ESR"));
    }

    // The one list of known browsers: every name in it is a browser we
    // drive, titled, and each family's names come together, the Chromium
    // family first.
    void knownBrowsersInOneOrder() {
        const QList<KnownBrowser>& known = knownBrowsers();
        QVERIFY(!known.isEmpty());
        QCOMPARE(known.first().program, QStringLiteral("/usr/lib/chromium/chromium"));
        bool firefoxSeen = false;
        for (const KnownBrowser& browser : known) {
            QCOMPARE(browserKindOf(browser.program), browser.kind);
            QCOMPARE(browserTitle(browser.program), browser.title);
            firefoxSeen = firefoxSeen || browser.kind == BrowserKind::Firefox;
            // Once a Firefox entry has been seen, every later one must be Firefox too. The order
            // Chromium, Firefox, Chromium would fail at the third entry.
            QVERIFY(!firefoxSeen || browser.kind == BrowserKind::Firefox);
        }
        // A browser of a family we drive gets a general title when its name has none of its own;
        // one we cannot drive gets an empty title.
        QCOMPARE(browserTitle(QStringLiteral("/usr/bin/google-chrome-beta")),
                 QStringLiteral("a Chromium-family browser"));
        QCOMPARE(browserTitle(QStringLiteral("/usr/bin/epiphany")), QString());
    }

    // On this very machine with its browsers hidden (a private mount
    // namespace covers their folders), none is found, and the factory says
    // so before anything is started: what Start's word rests on.
    void noBrowserFoundWhenNoneIsThere() {
        if (geteuid() != 0 || QStandardPaths::findExecutable("unshare").isEmpty())
            QSKIP("a private mount namespace needs root and unshare");
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        // %1 is the empty folder and %2 the program to run, whose full path is needed because PATH
        // then holds nothing else. With set -e a failed mount ends the script before it prints, so
        // the output matches neither answer. Debian's x-www-browser goes through
        // /etc/alternatives, hence its place in the list.
        const QString script = QStringLiteral(
            "set -e; for d in /usr/lib/chromium /usr/lib/firefox-esr /usr/lib/firefox /opt "
            "/etc/alternatives; do if [ -d $d ]; then mount -t tmpfs none $d; fi; done; "
            "exec env PATH=%1 XDG_CONFIG_HOME=%1 XDG_CONFIG_DIRS=%1 XDG_DATA_HOME=%1 "
            "XDG_DATA_DIRS=%1 %2 --can-create");
        const auto canCreate = [&](const QString& covering) {
            QProcess child;
            // Private propagation keeps the covering mounts inside the child's namespace, so the
            // machine's own folders stay as they are and the mounts go away with the child.
            child.start("unshare", {"--mount", "--propagation", "private", "/bin/sh", "-c",
                                    script.arg(empty.path(), covering)});
            child.waitForFinished(20000);
            return QString::fromLatin1(child.readAllStandardOutput()).trimmed();
        };
        // Runs this very test program again, whose main prints the answer and leaves without
        // running any tests.
        QCOMPARE(canCreate(QCoreApplication::applicationFilePath()), QStringLiteral("no"));
        // A browser that appears meanwhile is found at the next look.
        const QString bin = empty.filePath("firefox-esr");
        // This folder is the child's whole PATH and is not among those covered, so the stub is the
        // one browser it can find.
        writeFile(bin, "#!/bin/sh\n", true);
        QCOMPARE(canCreate(QCoreApplication::applicationFilePath()), QStringLiteral("yes"));
    }
};

int main(int argc, char** argv) {
    // Handled before QtTest sees the arguments, since it would refuse an option it does not know.
    // This is why the file has a main of its own.
    if (argc > 1 && std::strcmp(argv[1], "--can-create") == 0) {
        // The answer goes to standard output, and the exit code is 0 either way, so a caller has
        // to read the text.
        std::puts(ChosenBrowserFactory().canCreate() ? "yes" : "no");
        return 0;
    }
    // Has to exist before the tests run: they ask it for the program's own path and wait on its
    // event loop.
    QCoreApplication app(argc, argv);
    TestBrowserChoice test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_browser_choice.moc"
