/*
 * Checks which programs StartSysInfo tries to start, and in what order, against a made-up system
 * that records the keys read, the starts tried and the messages shown. A table covers the choices:
 * the path under the first key, the folder under the second, the Linux tools, and the message when
 * nothing starts. The remaining tests use real parts: the store reader with a machine file in a
 * temporary folder, then the program starter and the file probe by themselves.
 */
#include "about/StartSysInfo.h"
#include "platform/sysinfo/SystemSysInfo.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A system made up for one case: what the store holds, which files exist,
// which programs start and which tools are installed. Records every call.
struct FakeSystem : MachineStoreReader, FileProbe, ProgramStarter, ToolFinder, MessagePort {
    QMap<QString, QString> values; // "key|name" -> text
    QSet<QString> files;
    QSet<QString> startable;
    QMap<QString, QString> installed; // name -> full path

    // Holds keys in the order they were read, without value names. The table compares the whole
    // list, so an extra read or another order fails.
    QStringList keysRead;
    QStringList startsTried;
    QStringList messages;
    QString messageTitle;

    // An entry with empty text still returns true, while a missing entry gives a null string and
    // false. The table relies on this difference.
    bool readValue(const QString& key, const QString& name, QString& value) override {
        keysRead << key;
        const auto it = values.constFind(key + '|' + name);
        value = it == values.constEnd() ? QString() : *it;
        return it != values.constEnd();
    }
    bool exists(const QString& path) override { return files.contains(path); }
    // Notes the attempt before answering, so starts that fail are recorded too.
    bool start(const QString& path) override {
        startsTried << path;
        return startable.contains(path);
    }
    // A tool that is not installed gives a null string, the default of QMap::value.
    QString find(const QString& name) override { return installed.value(name); }
    void show(const QString& title, const QString& text) override {
        messageTitle = title;
        messages << text;
    }
    SysInfoPorts ports() { return {*this, *this, *this, *this, *this}; }
};

// These map keys must be joined in the same way as readValue joins them, or the lookups miss.
const QString kPathEntry = SysInfo::PathKey + '|' + SysInfo::PathValue;
const QString kFolderEntry = SysInfo::FolderKey + '|' + SysInfo::FolderValue;

// Makes an executable shell script at `path` that creates `marker`.
bool writeMarkerScript(const QString& path, const QString& marker) {
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    // The single quotes keep the shell from splitting the marker's path at spaces, so the path
    // itself must hold no single quote.
    script.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    // Closing writes out the buffered text. It also matters for the start, because Linux refuses
    // to execute a file that is still open for writing.
    script.close();
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class TestStartSysInfo : public QObject {
    Q_OBJECT
private slots:
    // Each row describes one system and the full trace expected from it. The second key appears in
    // keysRead just where the first has no value at all; a first value that is there but useless
    // ends the search of the store.
    void decisions_data() {
        QTest::addColumn<QString>("pathValue"); // null: no such value
        QTest::addColumn<QString>("folderValue");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("startable");
        QTest::addColumn<QStringList>("tools"); // "name=path"
        QTest::addColumn<QStringList>("keysRead");
        QTest::addColumn<QStringList>("startsTried");
        QTest::addColumn<bool>("message");

        // A null string stands for a missing entry, unlike the "" used in one row below, which is
        // an entry with empty text.
        const QString none;
        const QString tool = "/opt/msinfo/msinfo32";
        const QString folder = "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo";
        const QString inFolder = folder + "\\MSINFO32.EXE";
        const QStringList both{SysInfo::PathKey, SysInfo::FolderKey};
        const QStringList first{SysInfo::PathKey};

        QTest::newRow("neither entry") << none << none << QStringList{} << QStringList{}
                                       << QStringList{} << both << QStringList{} << true;
        QTest::newRow("PATH starts") << tool << none << QStringList{} << QStringList{tool}
                                     << QStringList{} << first << QStringList{tool} << false;
        // The file under the second key exists and could start, so falling back to it would show
        // as an extra key read and as a missing message.
        QTest::newRow("PATH to a missing program: second key not consulted")
            << "/nowhere/msinfo" << folder << QStringList{inFolder} << QStringList{inFolder}
            << QStringList{} << first << QStringList{"/nowhere/msinfo"} << true;
        // The entry exists, so its empty path is still tried as a start and the second key is left
        // unread.
        QTest::newRow("PATH of another type reads empty")
            << "" << none << QStringList{} << QStringList{} << QStringList{} << first
            << QStringList{""} << true;
        QTest::newRow("second key, file present")
            << none << folder << QStringList{inFolder} << QStringList{inFolder} << QStringList{}
            << both << QStringList{inFolder} << false;
        // The program could start but is not among the files, so the empty list of starts shows
        // that the file is looked for first.
        QTest::newRow("second key, file absent")
            << none << folder << QStringList{} << QStringList{inFolder} << QStringList{} << both
            << QStringList{} << true;
        QTest::newRow("second key, file fails to start")
            << none << folder << QStringList{inFolder} << QStringList{} << QStringList{} << both
            << QStringList{inFolder} << true;
        // The backslash is added even after a Linux folder, where it is an ordinary character: the
        // result names a file "tools\MSINFO32.EXE" inside /opt.
        QTest::newRow("second key, Linux folder: name appended as is")
            << none << "/opt/tools" << QStringList{"/opt/tools\\MSINFO32.EXE"}
            << QStringList{"/opt/tools\\MSINFO32.EXE"} << QStringList{} << both
            << QStringList{"/opt/tools\\MSINFO32.EXE"} << false;
        QTest::newRow("Linux tool installed")
            << none << none << QStringList{} << QStringList{"/usr/bin/hardinfo"}
            << QStringList{"hardinfo=/usr/bin/hardinfo"} << both << QStringList{"/usr/bin/hardinfo"}
            << false;
        QTest::newRow("Linux tool fails to start")
            << none << none << QStringList{} << QStringList{}
            << QStringList{"kinfocenter=/usr/bin/kinfocenter"} << both
            << QStringList{"/usr/bin/kinfocenter"} << true;
        // The row names the other tool first, so the preference for hardinfo2 cannot come from the
        // order given here.
        QTest::newRow("first listed Linux tool preferred")
            << none << none << QStringList{}
            << QStringList{"/usr/bin/hardinfo2", "/usr/bin/gnome-system-monitor"}
            << QStringList{"gnome-system-monitor=/usr/bin/gnome-system-monitor",
                           "hardinfo2=/usr/bin/hardinfo2"}
            << both << QStringList{"/usr/bin/hardinfo2"} << false;
        QTest::newRow("next Linux tool when one fails")
            << none << none << QStringList{} << QStringList{"/usr/bin/gnome-system-monitor"}
            << QStringList{"gnome-system-monitor=/usr/bin/gnome-system-monitor",
                           "hardinfo2=/usr/bin/hardinfo2"}
            << both << QStringList{"/usr/bin/hardinfo2", "/usr/bin/gnome-system-monitor"} << false;
        // A failing PATH skips the second key but not the Linux tools.
        QTest::newRow("PATH fails, Linux tool starts")
            << "/nowhere/msinfo" << none << QStringList{} << QStringList{"/usr/bin/hardinfo"}
            << QStringList{"hardinfo=/usr/bin/hardinfo"} << first
            << QStringList{"/nowhere/msinfo", "/usr/bin/hardinfo"} << false;
    }
    void decisions() {
        QFETCH(QString, pathValue);
        QFETCH(QString, folderValue);
        QFETCH(QStringList, files);
        QFETCH(QStringList, startable);
        QFETCH(QStringList, tools);
        QFETCH(QStringList, keysRead);
        QFETCH(QStringList, startsTried);
        QFETCH(bool, message);

        FakeSystem sys;
        // Tests for null, not for empty, so that the row with "" still gets its entry.
        if (!pathValue.isNull())
            sys.values[kPathEntry] = pathValue;
        if (!folderValue.isNull())
            sys.values[kFolderEntry] = folderValue;
        sys.files = QSet<QString>(files.begin(), files.end());
        sys.startable = QSet<QString>(startable.begin(), startable.end());
        // "hardinfo=/usr/bin/hardinfo" becomes the name "hardinfo" and the path
        // "/usr/bin/hardinfo". The path is everything after the first equals sign.
        for (const QString& t : tools)
            sys.installed[t.section('=', 0, 0)] = t.section('=', 1);

        StartSysInfo(sys.ports());

        QCOMPARE(sys.keysRead, keysRead);
        QCOMPARE(sys.startsTried, startsTried);
        if (message) {
            // Comparing the whole list also shows that the message came once.
            QCOMPARE(sys.messages, QStringList{"System Information Is Unavailable At This Time"});
            QCOMPARE(sys.messageTitle, QStringLiteral("Tavrin"));
        } else {
            QVERIFY(sys.messages.isEmpty());
        }
    }

    // The machine file of the real store names the tool.
    void realStoreEntry() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath("Kelboro/Tavrin"));
        QFile reg(dir.filePath("Kelboro/Tavrin/machine.reg"));
        QVERIFY(reg.open(QIODevice::WriteOnly));
        // The value has a space and a semicolon, which a shell would split on; it is expected back
        // as one path.
        reg.write("[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n"
                  "\"PATH\"=\"/opt/sys info/msinfo; rm -rf x\"\n");
        reg.close();
        const QByteArray saved = qgetenv("XDG_CONFIG_DIRS");
        // Set before the reader is made, so the temporary folder counts whenever the reader looks
        // the variable up.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.path()));

        StoreMachineReader store;
        FakeSystem sys;
        // Only the store is real here. The fake starter knows no startable program, so the attempt
        // is recorded and fails, which leads to the one message expected below.
        StartSysInfo({store, sys, sys, sys, sys});

        // Restored before the comparisons, because a failed one returns at once and would leave
        // the changed variable to the later tests.
        qputenv("XDG_CONFIG_DIRS", saved);
        QCOMPARE(sys.startsTried, QStringList{"/opt/sys info/msinfo; rm -rf x"});
        QCOMPARE(sys.messages.size(), 1);
    }

    // The real starter runs the very file named, however odd its name, and
    // refuses what is not an absolute path to a program.
    void realStarter() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath("sys info"));
        const QString marker = dir.filePath("started");
        // If a shell ran this name, it would also run "touch injected" and leave a file of that
        // name behind.
        const QString script = dir.filePath("sys info/tool; touch injected");
        QVERIFY(writeMarkerScript(script, marker));

        DetachedProgramStarter starter;
        QVERIFY(starter.start(script));
        // The script runs as a separate process and may finish after start() returns, so the
        // marker is polled for up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
        // A stray file could land beside the script's folder or in the test's working folder, so
        // both places are checked.
        QVERIFY(!QFile::exists(dir.filePath("injected")));
        QVERIFY(!QFile::exists("injected"));

        QVERIFY(!starter.start(dir.filePath("no such program")));
        QVERIFY(!starter.start(""));
        QVERIFY(!starter.start("sh")); // a bare name is not a full path
    }

    void realFileProbe() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("MSINFO32.EXE");
        DiskFileProbe probe;
        // Asked before the file is made, so the later true answer must come from the file itself.
        QVERIFY(!probe.exists(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(probe.exists(file));
        QVERIFY(!probe.exists(dir.path())); // a folder is not the tool
        QVERIFY(!probe.exists(""));
    }
};

// Nothing here opens a window, so an application object without a GUI is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestStartSysInfo)
#include "test_start_sys_info.moc"
