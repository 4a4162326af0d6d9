#include "HeldStoreLock.h"
#include "store/CCommon.h"
#include "store/CWinReestr.h"
#include "store/KeptAside.h"
#include "store/RegDocument.h"
#include "store/StoreBatch.h"
#include "store/StoreFile.h"
#include "store/StoreStartUp.h"

#include <QtTest>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kSettings = QStringLiteral("Software\\Kelboro\\Tavrin\\Settings");
constexpr std::int32_t HKCU = CWinReestr::HKEY_CURRENT_USER;
constexpr std::int32_t HKLM = CWinReestr::HKEY_LOCAL_MACHINE;
constexpr std::int32_t HKCC = CWinReestr::HKEY_CURRENT_CONFIG;
constexpr std::int32_t HKEY_USERS = static_cast<std::int32_t>(0x80000003u);

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// What a path is, without following a link at it.
struct stat lstatOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

// The store's part of a start of the program.
StoreSnapshot startUp() {
    return openUserStore(kSettings);
}

// Files beside the store file whose names start with `prefix`.
QStringList filesBeside(const QString& file, const QString& prefix) {
    const QFileInfo info(file);
    return info.dir().entryList({prefix + u'*'}, QDir::Files);
}

} // namespace

class TestStoreFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_userFile, m_configFile, m_machineFile;

    QString get(std::int32_t root, const QString& key, const QString& name, bool* ok = nullptr) {
        QString value = QStringLiteral("<untouched>");
        const bool result = CWinReestr().GetKeyValue(root, key, name, value);
        if (ok)
            *ok = result;
        return value;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        const QString home = m_dir->filePath("config-home");
        qputenv("XDG_CONFIG_HOME", home.toUtf8());
        // Where a close keeps its values when it cannot beside the file.
        qputenv("XDG_CACHE_HOME", m_dir->filePath("cache-home").toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_dir->filePath("runtime").toUtf8());
        // The machine's file lies in the second folder; the first has none.
        qputenv(
            "XDG_CONFIG_DIRS",
            (m_dir->filePath("etc-a") + ":relative/ignored:" + m_dir->filePath("etc-b")).toUtf8());
        m_userFile = home + "/Kelboro/Tavrin/user.reg";
        m_configFile = home + "/Kelboro/Tavrin/config.reg";
        m_machineFile = m_dir->filePath("etc-b/Kelboro/Tavrin/machine.reg");
    }

    void missingKeyOrValueIsFalseAndEmpty() {
        bool ok = true;
        QCOMPARE(get(HKCU, kSettings, "Speed", &ok), QString());
        QVERIFY(!ok);
        QVERIFY(CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "5"));
        ok = true;
        QCOMPARE(get(HKCU, kSettings, "Time Delay", &ok), QString());
        QVERIFY(!ok);
        QCOMPARE(get(HKCU, kSettings + "\\Sub", "Speed", &ok), QString());
        QVERIFY(!ok);
    }

    void firstWriteCreatesThePathPrivately() {
        QVERIFY(CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "5"));
        bool ok = false;
        QCOMPARE(get(HKCU, kSettings, "Speed", &ok), QString("5"));
        QVERIFY(ok);
        QCOMPARE(get(HKCU, "Software\\Kelboro", "Speed", &ok), QString());
        QVERIFY(!ok); // the key above exists, without the value
        QCOMPARE(modeOf(m_userFile), 0600);
        QCOMPARE(modeOf(QFileInfo(m_userFile).absolutePath()), 0700);
        QCOMPARE(modeOf(m_dir->filePath("config-home")), 0700);
        QVERIFY(readAll(m_userFile)
                    .contains("[Software\\Kelboro\\Tavrin\\Settings]\n\"Speed\"=\"5\"\n"));
    }

    void valuesRoundTripWhole_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("empty value") << kSettings << "Speed"
                                     << "";
        CCommon common;
        QString sites;
        for (int i = 0; i < 300; ++i)
            common.PutString(QString("https://site%1.example/a/b?c=%2&d=\"e\"").arg(i).arg(i),
                             sites);
        QTest::newRow("site list of thousands of characters") << kSettings << "Sites" << sites;
        QTest::newRow("quotes and backslashes") << kSettings << "q"
                                                << "a \"b\" \\c\\\\ \\\"";
        QTest::newRow("line breaks") << kSettings << "n"
                                     << "1\n2\r\n\t3\n";
        QTest::newRow("non-ASCII")
            << kSettings << QString::fromUtf8("Größe") << QString::fromUtf8("日本語 € Ωmega");
        QTest::newRow("NUL inside") << kSettings << "z" << QString("a") + QChar(0) + "b";
        QTest::newRow("leading byte-order marks")
            << kSettings << QString(2, QChar(0xFEFF)) << QString(2, QChar(0xFEFF)) + "x";
        QTest::newRow("odd names") << "Soft]ware\\[x]=y"
                                   << "a]=\"b\"=\\"
                                   << "]=[";
        QTest::newRow("default value") << kSettings << ""
                                       << "default";
        QTest::newRow("values of the root") << ""
                                            << "top"
                                            << "level";
    }
    void valuesRoundTripWhole() {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QVERIFY(CWinReestr().SetKeyValue(HKCU, key, name, "something else first"));
        QVERIFY(CWinReestr().SetKeyValue(HKCU, key, name, value));
        bool ok = false;
        QCOMPARE(get(HKCU, key, name, &ok), value);
        QVERIFY(ok);
        // The file stays one that the store writes back unchanged.
        const QByteArray text = readAll(m_userFile);
        QCOMPARE(RegDocument::parse(text).serialize(), text);
    }

    // A file the earlier version of the store wrote loads value for value,
    // and writing the same values again leaves it byte for byte as it was.
    void fileWrittenEarlierLoadsExactly() {
        const QString fixture = qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR") +
                                "/tests/store/data/user_written_earlier.reg";
        const QByteArray text = readAll(fixture);
        QVERIFY(!text.isEmpty());
        writeAll(m_userFile, text);
        CCommon common;
        QString sites;
        for (int i = 0; i < 40; ++i)
            common.PutString(QString("http://site%1.example/p%2.html").arg(i).arg(i), sites);
        common.PutString("1234/5/", sites);
        common.PutString("", sites);
        const QList<std::tuple<QString, QString, QString>> values = {
            {kSettings, "Sites", sites},
            {kSettings, "Time Delay", "25"},
            {kSettings, "Speed", "3.1"},
            {kSettings, "Randomise", "200"},
            {kSettings, "Browse time", "-1"},
            {"Odd]Key\\[x]=y", "a]=\"b\"=\\", "]=["},
            {"Odd]Key", "", "default"},
            {"Odd]Key", "lines", "1\n2\r\n\t3\n"},
            {"Odd]Key", QString::fromUtf8("Größe"), QString::fromUtf8("日本語 € Ωmega")},
            {"Odd]Key", "nul", QString("a") + QChar(0) + "b" + QChar(0x7f) + QChar(1)},
            {"Odd]Key", "empty", ""},
            {"", "top", "level"},
        };
        for (const auto& [key, name, value] : values)
            QCOMPARE(get(HKCU, key, name), value);

        StoreBatch batch(HKCU, kSettings);
        for (const auto& [key, name, value] : values) {
            if (key == kSettings)
                batch.setValue(name, value);
        }
        QCOMPARE(batch.write(QDeadlineTimer(1000)), StoreBatch::Outcome::Saved);
        QVERIFY(CWinReestr().SetKeyValue(HKCU, "", "top", "level"));
        QCOMPARE(readAll(m_userFile), text);
        QCOMPARE(filesBeside(m_userFile, "user.reg"), QStringList({"user.reg", "user.reg.lock"}));
    }

    void namesIgnoreCaseAndKeepIt() {
        CWinReestr store;
        QVERIFY(store.SetKeyValue(HKCU, kSettings, "Time Delay", "1"));
        QVERIFY(store.SetKeyValue(HKCU, kSettings.toUpper(), "TIME DELAY", "2"));
        QCOMPARE(get(HKCU, kSettings.toLower(), "time delay"), QString("2"));
        const QByteArray text = readAll(m_userFile);
        QVERIFY(text.contains("[Software\\Kelboro\\Tavrin\\Settings]\n\"Time Delay\"=\"2\"\n"));
        QVERIFY(!text.contains("SETTINGS"));
    }

    // Values other programs wrote: the trailing NUL rule, numbers as decimal
    // text, other types leave the text passed in.
    void foreignValues_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string ending in NUL") << QByteArray("\"v\"=\"abc\\0\"") << "abc";
        QTest::newRow("only one NUL dropped")
            << QByteArray("\"v\"=\"abc\\0\\0\"") << QString("abc") + QChar(0);
        QTest::newRow("lone NUL") << QByteArray("\"v\"=\"\\0\"") << "";
        QTest::newRow("string as bytes") << QByteArray("\"v\"=hex(1):61,62,00") << "ab";
        QTest::newRow("number") << QByteArray("\"v\"=dword:0000002a") << "42";
        QTest::newRow("largest number") << QByteArray("\"v\"=dword:ffffffff") << "4294967295";
        QTest::newRow("short number") << QByteArray("\"v\"=hex(4):01,01") << "257";
        QTest::newRow("binary") << QByteArray("\"v\"=hex:01,02") << "<untouched>";
        QTest::newRow("expandable string") << QByteArray("\"v\"=hex(2):41,00") << "<untouched>";
    }
    void foreignValues() {
        QFETCH(QByteArray, line);
        writeAll(m_userFile, "[K]\n" + line + "\n");
        bool ok = false;
        QFETCH(QString, expected);
        QCOMPARE(get(HKCU, "K", "v", &ok), expected);
        QVERIFY(ok);
    }

    void deleteKeyValue() {
        CWinReestr store;
        QVERIFY(store.DeleteKeyValue(HKCU, kSettings, "Speed"));   // no key: True
        QVERIFY(!QFileInfo::exists(QFileInfo(m_userFile).path())); // and nothing was made
        QVERIFY(store.SetKeyValue(HKCU, kSettings, "Speed", "5"));
        QVERIFY(!store.DeleteKeyValue(HKCU, kSettings, "Missing"));
        QVERIFY(store.DeleteKeyValue(HKCU, kSettings, "SPEED"));
        bool ok = true;
        get(HKCU, kSettings, "Speed", &ok);
        QVERIFY(!ok);
        QVERIFY(!store.DeleteKeyValue(HKCU, kSettings, "Speed"));
    }

    void deleteKey() {
        CWinReestr store;
        QVERIFY(!store.DeleteKey(HKCU, kSettings)); // missing
        QVERIFY(store.SetKeyValue(HKCU, kSettings, "Speed", "5"));
        QVERIFY(store.SetKeyValue(HKCU, "Software\\Kelboro\\Tavrin", "Up", "1"));
        QVERIFY(!store.DeleteKey(HKCU, "Software\\Kelboro\\Tavrin")); // has a subkey
        QVERIFY(!store.DeleteKey(HKCU, ""));                          // the root
        QVERIFY(store.DeleteKey(HKCU, kSettings.toLower()));
        bool ok = true;
        get(HKCU, kSettings, "Speed", &ok);
        QVERIFY(!ok);
        QCOMPARE(get(HKCU, "Software\\Kelboro\\Tavrin", "Up"), QString("1"));
        QVERIFY(store.DeleteKey(HKCU, "Software\\Kelboro\\Tavrin"));
        // The parent stays: deleting a missing value there is False, not True.
        QVERIFY(!store.DeleteKeyValue(HKCU, "Software\\Kelboro", "x"));
    }

    void rootsHaveFilesOfTheirOwn() {
        CWinReestr store;
        QVERIFY(store.SetKeyValue(HKCC, "Display\\Settings", "Resolution", "1024,768"));
        QVERIFY(QFileInfo::exists(m_configFile));
        QVERIFY(!QFileInfo::exists(m_userFile));
        QCOMPARE(get(HKCC, "Display\\Settings", "Resolution"), QString("1024,768"));
        bool ok = true;
        get(HKCU, "Display\\Settings", "Resolution", &ok);
        QVERIFY(!ok);
    }

    void unknownRoot() {
        CWinReestr store;
        bool ok = true;
        QCOMPARE(get(HKEY_USERS, kSettings, "Speed", &ok), QString());
        QVERIFY(!ok);
        QVERIFY(!store.SetKeyValue(HKEY_USERS, kSettings, "Speed", "1"));
        QVERIFY(!store.DeleteKey(HKEY_USERS, kSettings));
        QVERIFY(store.DeleteKeyValue(HKEY_USERS, kSettings, "Speed")); // cannot be opened: True
    }

    void invalidKeyPaths() {
        CWinReestr store;
        QVERIFY(!store.SetKeyValue(HKCU, "a\\\\b", "v", "1"));
        QVERIFY(!store.SetKeyValue(HKCU, "a\nb", "v", "1"));
        bool ok = true;
        get(HKCU, "\\a", "v", &ok);
        QVERIFY(!ok);
        QVERIFY(!QFileInfo::exists(m_userFile));
    }

    void machineRootIsReadOnly() {
        const QByteArray text = "[Software\\Tool]\n\"Path\"=\"/usr/bin/tool\"\n";
        writeAll(m_machineFile, text);
        CWinReestr store;
        bool ok = false;
        QCOMPARE(get(HKLM, "software\\tool", "path", &ok), QString("/usr/bin/tool"));
        QVERIFY(ok);
        QVERIFY(!store.SetKeyValue(HKLM, "Software\\Tool", "Path", "x"));
        QVERIFY(!store.DeleteKeyValue(HKLM, "Software\\Tool", "Path"));
        QVERIFY(!store.DeleteKeyValue(HKLM, "Software\\Missing", "Path"));
        QVERIFY(!store.DeleteKey(HKLM, "Software\\Tool"));
        QCOMPARE(readAll(m_machineFile), text);
        QCOMPARE(filesBeside(m_machineFile, "machine.reg").size(), 1);
    }

    void noMachineFileAnywhere() {
        bool ok = true;
        QCOMPARE(get(HKLM, "Software\\Tool", "Path", &ok), QString());
        QVERIFY(!ok);
    }

    // A damaged file is read as far as it can be, kept aside before the
    // rewrite, and the rewrite holds everything that could be read.
    // A file with lines the store cannot read, names that are not UTF-8 or a
    // layout of a person's own keeps every byte the program leaves alone when
    // a value is written, and needs no copy beside it.
    void handEditedBytesAreKept_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("junk lines")
            << QByteArray("[K]\n\"old\"=\"1\"\ngarbage ]]] \"\n\"bad\"=\"x\n");
        QTest::newRow("binary garbage")
            << QByteArray("\x00\x01\xfe\n[K]\n\"old\"=\"1\"\n\xff\xff\x00\x80\x81", 18);
        QTest::newRow("hand edited") << QByteArray("; my note\r\n[K]\r\n\"old\" = \"1\"\r\n");
        QTest::newRow("name not UTF-8") << QByteArray("[K]\n\"old\"=\"1\"\n\"caf\xe9\"=\"2\"\n");
        QTest::newRow("raw quote in a token")
            << QByteArray("[K]\n\"old\"=\"1\"\n\"Pointer Token\"=\"ab\"cd\"\n");
    }
    void handEditedBytesAreKept() {
        QFETCH(QByteArray, text);
        writeAll(m_userFile, text);
        QCOMPARE(get(HKCU, "K", "old"), QString("1"));
        QVERIFY(CWinReestr().SetKeyValue(HKCU, "K", "new", "2"));
        QByteArray now = readAll(m_userFile);
        QVERIFY2(now.contains("\"new\"=\"2\"\n"), now.constData());
        QCOMPARE(now.replace("\"new\"=\"2\"\n", ""), text);
        QCOMPARE(get(HKCU, "K", "new"), QString("2"));
        QVERIFY(CWinReestr().SetKeyValue(HKCU, "K", "old", "1"));
        QVERIFY(CWinReestr().DeleteKeyValue(HKCU, "K", "new"));
        QCOMPARE(readAll(m_userFile), text);
        QCOMPARE(filesBeside(m_userFile, "user.reg"), QStringList({"user.reg", "user.reg.lock"}));
    }

    void ownFileIsNeverKeptAside() {
        CWinReestr store;
        for (int i = 0; i < 5; ++i)
            QVERIFY(store.SetKeyValue(HKCU, kSettings, QString::number(i),
                                      "x\"\n\\" + QString::number(i)));
        QVERIFY(store.DeleteKeyValue(HKCU, kSettings, "0"));
        QCOMPARE(filesBeside(m_userFile, "user.reg"), QStringList({"user.reg", "user.reg.lock"}));
    }

    void unusableFolderFailsQuietly() {
        // A plain file where the folder should be: writes fail, nothing breaks.
        writeAll(m_dir->filePath("config-home/Kelboro"), "not a folder");
        QVERIFY(!CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "5"));
        bool ok = true;
        QCOMPARE(get(HKCU, kSettings, "Speed", &ok), QString());
        QVERIFY(!ok);
    }

    // A file that holds more than its size said (it grew while being read)
    // is read whole. A process's environment in /proc is a regular file that
    // says 0 bytes and holds the text.
    void fileLongerThanItsSizeIsReadWhole() {
        QProcess holder;
        QProcessEnvironment env;
        env.insert("TEXT", "\n[K]\n\"old\"=\"1\"\n\"new\"=\"2\"\n");
        holder.setProcessEnvironment(env);
        holder.start("sleep", {"60"});
        QVERIFY(holder.waitForStarted());
        const QString environ = QString("/proc/%1/environ").arg(holder.processId());
        // Started may be told before the new program replaced the copy of
        // this one, environment and all.
        QTRY_VERIFY(readAll(environ).contains("[K]"));
        QCOMPARE(QFileInfo(environ).size(), 0);
        QVERIFY(QDir().mkpath(QFileInfo(m_userFile).absolutePath()));
        QVERIFY(QFile::link(environ, m_userFile));
        const QString value = get(HKCU, "K", "new");
        holder.kill();
        holder.waitForFinished();
        QCOMPARE(value, QString("2"));
    }

    // A file larger than the store reads (sparse here, so it costs no disk)
    // is neither read nor replaced, and the start-up says so once; the
    // values of a close are kept beside it.
    void fileBeyondTheSizeLimitIsLeftAlone() {
        QVERIFY(QDir().mkpath(QFileInfo(m_userFile).absolutePath()));
        const QByteArray head = "[Software\\Kelboro\\Tavrin\\Settings]\n\"Speed\"=\"7\"\n";
        writeAll(m_userFile, head);
        QVERIFY(::truncate(QFile::encodeName(m_userFile).constData(), StoreFile::kMaxSize + 1) ==
                0);
        const auto stamp = lstatOf(m_userFile).st_mtim;

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("settings in .*user.reg are not read.*larger"));
        QString speed = "<untouched>";
        QVERIFY(!startUp().GetKeyValue(HKCU, kSettings, "Speed", speed));
        QCOMPARE(speed, QString());
        QVERIFY(!CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "8"));
        StoreBatch batch(HKCU, kSettings);
        batch.setValue("Speed", "9");
        QCOMPARE(batch.write(QDeadlineTimer(200)), StoreBatch::Outcome::KeptUnsaved);

        const struct stat after = lstatOf(m_userFile);
        QCOMPARE(qint64(after.st_size), StoreFile::kMaxSize + 1);
        QCOMPARE(after.st_mtim.tv_sec, stamp.tv_sec);
        QCOMPARE(after.st_mtim.tv_nsec, stamp.tv_nsec);
        QFile file(m_userFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(head.size()), head);
        QCOMPARE(filesBeside(m_userFile, "user.reg.damaged-"), QStringList());
    }

    // A named pipe at a store file is never opened, so nothing waits for a
    // writer to come: reads find nothing stored, writes fail, the pipe stays.
    void pipeAtTheStorePathIsLeftAlone_data() {
        QTest::addColumn<int>("root");
        QTest::addColumn<QString>("file");
        QTest::newRow("user settings") << int(HKCU) << "user.reg";
        QTest::newRow("display settings") << int(HKCC) << "config.reg";
    }
    void pipeAtTheStorePathIsLeftAlone() {
        QFETCH(int, root);
        QFETCH(QString, file);
        const QString path = QFileInfo(m_userFile).dir().filePath(file);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        const QByteArray name = QFile::encodeName(path);
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        // Should the store block in opening the pipe, this lets it go after
        // a while, again and again, and records that it had to.
        std::atomic<bool> done{false}, released{false};
        std::thread watchdog([&] {
            for (int waited = 0; !done; waited += 50) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const int fd =
                    waited > 10000 ? ::open(name.constData(), O_WRONLY | O_NONBLOCK) : -1;
                if (fd >= 0) {
                    released = true;
                    ::close(fd);
                }
            }
        });
        bool ok = true;
        const QString value = get(root, "Display\\Settings", "Resolution", &ok);
        const bool written =
            CWinReestr().SetKeyValue(root, "Display\\Settings", "Resolution", "1,1");
        done = true;
        watchdog.join();
        QVERIFY(!released);
        QVERIFY(!ok);
        QCOMPARE(value, QString());
        QVERIFY(!written);
        QVERIFY(S_ISFIFO(lstatOf(path).st_mode));
    }

    // A link at the store path to something other than a regular file is
    // neither read nor written through: what it leads to stays as it was, and
    // nothing is created where it leads.
    void linkToSomethingElseIsLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("character device") << "device";
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("folder") << "folder";
        QTest::newRow("nothing") << "nothing";
    }
    void linkToSomethingElseIsLeftAlone() {
        QFETCH(QString, kind);
        const QString elsewhere = m_dir->filePath("elsewhere");
        QString target = elsewhere + "/target";
        QVERIFY(QDir().mkpath(elsewhere));
        const QByteArray name = QFile::encodeName(target);
        if (kind == "device") {
            // The null device, made here when we may (as root), else the real one.
            if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                target = "/dev/null";
        } else if (kind == "pipe") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(target));
        }
        QVERIFY(QDir().mkpath(QFileInfo(m_userFile).absolutePath()));
        QVERIFY(QFile::link(target, m_userFile));
        const struct stat before = lstatOf(target);
        const QStringList beforeEntries = entriesOf(elsewhere);

        bool ok = true;
        QCOMPARE(get(HKCU, kSettings, "Speed", &ok), QString());
        QVERIFY(!ok);
        QVERIFY(!CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "5"));

        QCOMPARE(QFileInfo(m_userFile).symLinkTarget(), QFileInfo(target).absoluteFilePath());
        const struct stat after = lstatOf(target);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_rdev, before.st_rdev);
        QCOMPARE(entriesOf(elsewhere), beforeEntries);
        QCOMPARE(entriesOf(QFileInfo(m_userFile).absolutePath()),
                 QStringList({"user.reg", "user.reg.lock"}));
    }

    // A link to a regular file stands for that file: it is read, and the file
    // it leads to is replaced while the link stays, so settings kept in
    // another folder and linked in go on working. Links may lead on to links.
    void linkToARegularFileWritesThatFile() {
        const QString elsewhere = m_dir->filePath("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir().mkpath(QFileInfo(m_userFile).absolutePath()));
        writeAll(elsewhere + "/settings.reg", "[K]\n\"old\"=\"1\"\n");
        QCOMPARE(::symlink("settings.reg", QFile::encodeName(elsewhere + "/middle").constData()),
                 0);
        QCOMPARE(::symlink("../../../elsewhere/middle", QFile::encodeName(m_userFile).constData()),
                 0);

        QCOMPARE(get(HKCU, "K", "old"), QString("1"));
        QVERIFY(CWinReestr().SetKeyValue(HKCU, "K", "new", "2"));
        QCOMPARE(get(HKCU, "K", "new"), QString("2"));

        QVERIFY(QFileInfo(m_userFile).isSymLink());
        QVERIFY(QFileInfo(elsewhere + "/middle").isSymLink());
        QCOMPARE(readAll(elsewhere + "/settings.reg"),
                 QByteArray("[K]\n\"old\"=\"1\"\n\"new\"=\"2\"\n"));
        QCOMPARE(modeOf(elsewhere + "/settings.reg"), 0600);
        QCOMPARE(entriesOf(elsewhere), QStringList({"middle", "settings.reg"}));
        QCOMPARE(filesBeside(m_userFile, "user.reg"), QStringList({"user.reg", "user.reg.lock"}));
    }

    // A store file its owner may not write is read-only on purpose: it is
    // left as it is, and however often writes are asked for, no copies of it
    // pile up beside it.
    void readOnlyFileIsLeftAlone() {
        const QByteArray text = "; kept as I wrote it\n[K]\n\"old\" = \"1\"\n";
        writeAll(m_userFile, text);
        QVERIFY(QFile::setPermissions(m_userFile, QFileDevice::ReadOwner));
        for (int close = 0; close < 3; ++close) {
            CWinReestr store;
            QVERIFY(!store.SetKeyValue(HKCU, "K", "old", "2"));
            QVERIFY(!store.DeleteKeyValue(HKCU, "K", "old"));
            StoreBatch batch(HKCU, "K");
            batch.setValue("old", "3");
            batch.setValue("new", "4");
            QCOMPARE(batch.write(QDeadlineTimer(0)), StoreBatch::Outcome::NotSaved);
        }
        QCOMPARE(readAll(m_userFile), text);
        QCOMPARE(modeOf(m_userFile), 0400);
        QCOMPARE(get(HKCU, "K", "old"), QString("1"));
        QCOMPARE(filesBeside(m_userFile, "user.reg"), QStringList({"user.reg", "user.reg.lock"}));
    }

    // A file that the rewrite gathers (one key named in several sections) is
    // kept aside first; the same text met twice, once.
    void sameTextIsKeptAsideOnce() {
        const QByteArray text = "[K]\n\"old\"=\"1\"\n[L]\n\"x\"=\"1\"\n[K]\n\"two\"=\"2\"\n";
        for (int round = 0; round < 2; ++round) {
            writeAll(m_userFile, text);
            QVERIFY(CWinReestr().SetKeyValue(HKCU, "K", "new", QString::number(round)));
        }
        const QStringList kept = filesBeside(m_userFile, "user.reg.edited-");
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readAll(QFileInfo(m_userFile).dir().filePath(kept[0])), text);
        QCOMPARE(get(HKCU, "K", "two"), QString("2"));
    }

    // Another process holds the lock, as a stuck writer would. Reads go on
    // without it; a write gives up; a batch keeps what it could not save in
    // one copy beside the file, which restores them when moved over it.
    void lockHeldByAnotherProcess() {
        CWinReestr store;
        QVERIFY(store.SetKeyValue(HKCU, kSettings, "Speed", "5"));
        QVERIFY(store.SetKeyValue(HKCU, "Other", "v", "kept"));
        const QByteArray before = readAll(m_userFile);
        HeldStoreLock lock(m_userFile);
        QVERIFY(lock.held());

        QCOMPARE(get(HKCU, kSettings, "Speed"), QString("5"));
        QVERIFY(!store.SetKeyValue(HKCU, kSettings, "Speed", "6"));

        StoreBatch batch(HKCU, kSettings);
        batch.setValue("Speed", "6");
        batch.setValue("Sites", "3/abc");
        QCOMPARE(batch.write(QDeadlineTimer(200)), StoreBatch::Outcome::KeptUnsaved);
        QCOMPARE(readAll(m_userFile), before);
        const QString copy = batch.unsavedCopy();
        QVERIFY2(copy.startsWith(m_userFile + ".unsaved-"), qPrintable(copy));
        QCOMPARE(modeOf(copy), 0600);
        // Closing again with the same values adds no second copy.
        QCOMPARE(batch.write(QDeadlineTimer(200)), StoreBatch::Outcome::KeptUnsaved);
        QCOMPARE(batch.unsavedCopy(), copy);
        QCOMPARE(filesBeside(m_userFile, "user.reg.unsaved-").size(), 1);

        // The next start takes them back.
        lock.release();
        startUp();
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(get(HKCU, kSettings, "Speed"), QString("6"));
        QCOMPARE(get(HKCU, kSettings, "Sites"), QString("3/abc"));
        QCOMPARE(get(HKCU, "Other", "v"), QString("kept"));
        QCOMPARE(batch.write(QDeadlineTimer(200)), StoreBatch::Outcome::Saved);
        QVERIFY(batch.unsavedCopy().isEmpty());
    }

    // Closes under a held lock keep their values aside; the next start that
    // can write takes them back value by value, the newest copy's for each,
    // and removes every copy. A value the store was written under since
    // stands; the other values of the same copy still come back.
    void keptValuesComeBackAtTheNextStart_data() {
        QTest::addColumn<bool>("writtenAfter");
        QTest::newRow("kept last") << false;
        QTest::newRow("store written after") << true;
    }
    void keptValuesComeBackAtTheNextStart() {
        QFETCH(bool, writtenAfter);
        CWinReestr store;
        QVERIFY(store.SetKeyValue(HKCU, kSettings, "Speed", "5"));
        QVERIFY(store.SetKeyValue(HKCU, "Other", "v", "kept"));
        {
            HeldStoreLock lock(m_userFile);
            QVERIFY(lock.held());
            for (const char* speed : {"6", "7"}) {
                StoreBatch batch(HKCU, kSettings);
                batch.setValue("Speed", speed);
                batch.setValue("Sites", "3/abc");
                QCOMPARE(batch.write(QDeadlineTimer(100)), StoreBatch::Outcome::KeptUnsaved);
                QTest::qWait(20);
            }
        }
        QCOMPARE(filesBeside(m_userFile, "user.reg.unsaved-").size(), 2);
        if (writtenAfter) {
            QTest::qWait(20);
            QVERIFY(store.SetKeyValue(HKCU, kSettings, "Speed", "8"));
        }

        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(writtenAfter ? "taken back from .*: Sites$"
                                                          : "taken back from .*: Speed, Sites$"));
        QString speed;
        QVERIFY(startUp().GetKeyValue(HKCU, kSettings, "Speed", speed));
        const QString expected = writtenAfter ? "8" : "7";
        QCOMPARE(speed, expected);
        QCOMPARE(get(HKCU, kSettings, "Speed"), expected);
        QCOMPARE(get(HKCU, kSettings, "Sites"), QString("3/abc"));
        QCOMPARE(get(HKCU, "Other", "v"), QString("kept"));
        QCOMPARE(filesBeside(m_userFile, "user.reg.unsaved-"), QStringList());
    }

    // A close kept Speed aside while another writer held the lock; that
    // writer then wrote another value, so the store file is newer than the
    // copy. The kept value still comes back at the next start, which says
    // so once, however the lock was held: by a process that does nothing,
    // by a stopped writer, by one busy for longer than the close waits, or
    // by one that the closing process cannot see (another PID namespace,
    // where the kernel's list of locks shows no holder).
    void keptValueOutlivesAWriteOfAnotherValue_data() {
        QTest::addColumn<QString>("holder");
        QTest::newRow("an idle process") << "idle";
        QTest::newRow("a stopped writer (SIGSTOP)") << "stopped";
        QTest::newRow("a busy writer") << "busy";
        QTest::newRow("a writer the close cannot see") << "unseen";
    }
    void keptValueOutlivesAWriteOfAnotherValue() {
        QFETCH(QString, holder);
        QVERIFY(CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "5"));
        QVERIFY(CWinReestr().SetKeyValue(HKCU, kSettings, "Pointer Token", "old"));
        QProcess writer;
        std::optional<HeldStoreLock> idle;
        if (holder == "idle") {
            idle.emplace(m_userFile);
            QVERIFY(idle->held());
        } else {
            writer.start(STORE_WRITER, holder == "stopped"
                                           ? QStringList{"hold", "Pointer Token", "new"}
                                           : QStringList{"busy", "4000"});
            QVERIFY(writer.waitForReadyRead(10000));
            QCOMPARE(writer.readLine().trimmed(), QByteArray("locked"));
            if (holder == "stopped")
                QCOMPARE(::kill(pid_t(writer.processId()), SIGSTOP), 0);
        }

        if (holder == "unseen") {
            QProcess close;
            close.start("unshare", {"--user", "--map-root-user", "--pid", "--fork", "--mount-proc",
                                    STORE_WRITER, "close", "Speed", "27", "1500"});
            QVERIFY(close.waitForFinished(20000));
            QCOMPARE(close.exitCode(), 0);
            QCOMPARE(close.readAllStandardOutput().trimmed().toInt(),
                     int(StoreBatch::Outcome::KeptUnsaved));
        } else {
            StoreBatch batch(HKCU, kSettings);
            batch.setValue("Speed", "27");
            QCOMPARE(batch.write(QDeadlineTimer(1500)), StoreBatch::Outcome::KeptUnsaved);
        }
        QCOMPARE(filesBeside(m_userFile, "user.reg.unsaved-").size(), 1);

        // The holder goes on and writes a value of its own.
        if (idle) {
            idle->release();
            QTest::qWait(20);
            QVERIFY(CWinReestr().SetKeyValue(HKCU, kSettings, "Pointer Token", "new"));
        } else {
            if (holder == "stopped") {
                QCOMPARE(::kill(pid_t(writer.processId()), SIGCONT), 0);
                writer.write("go\n");
            }
            QVERIFY(writer.waitForFinished(20000));
            QCOMPARE(writer.exitCode(), 0);
        }
        QCOMPARE(get(HKCU, kSettings, "Speed"), QString("5"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("taken back from .*: Speed$"));
        QString speed;
        QVERIFY(startUp().GetKeyValue(HKCU, kSettings, "Speed", speed));
        QCOMPARE(speed, QString("27"));
        QCOMPARE(get(HKCU, kSettings, "Speed"), QString("27"));
        if (holder != "busy" && holder != "unseen")
            QCOMPARE(get(HKCU, kSettings, "Pointer Token"), QString("new"));
        else
            QCOMPARE(get(HKCU, "Software\\Kelboro\\Tavrin\\Race", "busy"), QString("done"));
        QCOMPARE(filesBeside(m_userFile, "user.reg.unsaved-"), QStringList());
    }

    // Copies that cannot be taken back now stop none of the others and stay
    // for later: the newest of them over the size limit, unreadable, or
    // merely begun (an empty new file that a killed close left).
    void oneCopyStopsNoOther_data() {
        QTest::addColumn<QString>("newest");
        QTest::newRow("unfinished") << "unfinished";
        QTest::newRow("over the size limit") << "large";
        QTest::newRow("unreadable") << "unreadable";
    }
    void oneCopyStopsNoOther() {
        QFETCH(QString, newest);
        if (newest == "unreadable" && ::geteuid() == 0)
            QSKIP("the superuser reads any file");
        QVERIFY(CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "5"));
        {
            HeldStoreLock lock(m_userFile);
            QVERIFY(lock.held());
            StoreBatch batch(HKCU, kSettings);
            batch.setValue("Speed", "27");
            QCOMPARE(batch.write(QDeadlineTimer(100)), StoreBatch::Outcome::KeptUnsaved);
        }
        QTest::qWait(20);
        const QString later = m_userFile + ".unsaved-29991231-235959-999";
        const QString path = newest == "unfinished" ? later + ".new-Ab12Cd" : later;
        writeAll(path, newest == "unfinished" ? QByteArray() : QByteArray("[K]\n"));
        if (newest == "large")
            QVERIFY(QFile(path).resize(StoreFile::kMaxSize + 1));
        if (newest == "unreadable")
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        if (newest == "unfinished")
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("taken back from .*: Speed$"));
        QString speed;
        QVERIFY(startUp().GetKeyValue(HKCU, kSettings, "Speed", speed));
        QCOMPARE(speed, QString("27"));
        // The taken copy goes; the one that could not be read stays, and an
        // unfinished one goes as what a killed writer left.
        const QStringList left = filesBeside(m_userFile, "user.reg.unsaved-");
        QCOMPARE(left,
                 newest == "unfinished" ? QStringList() : QStringList{QFileInfo(path).fileName()});
    }

    // A copy holding much more than the program's values (a person's, or
    // one grown by mistake) gives back only the values of the program's key,
    // and stays: what the store does not take from it is not thrown away.
    void onlyTheProgramsValuesComeBackFromACopy() {
        QVERIFY(CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "5"));
        QByteArray text = "[Software\\Mine]\n";
        const QByteArray line = "\"v\"=\"" + QByteArray(1000, 'x') + "\"\n";
        for (int i = 0; i < 40000; ++i)
            text += line;
        RegValue five{"Speed", RegDocument::kString, "5", {}, {}};
        text += "[" + kSettings.toUtf8() + "]\n; stored then: " + storedMark(&five) +
                "\n\"Speed\"=\"27\"\n";
        text += "[Software\\Other]\n\"w\"=\"1\"\n";
        writeAll(m_userFile + ".unsaved-20250101-120000-000", text);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("taken back from .*: Speed$"));
        QString speed;
        QVERIFY(startUp().GetKeyValue(HKCU, kSettings, "Speed", speed));
        QCOMPARE(speed, QString("27"));
        bool ok = true;
        get(HKCU, "Software\\Mine", "v", &ok);
        QVERIFY(!ok);
        get(HKCU, "Software\\Other", "w", &ok);
        QVERIFY(!ok);
        QVERIFY(QFileInfo(m_userFile).size() < 1000);
        QCOMPARE(filesBeside(m_userFile, "user.reg.unsaved-").size(), 1);
        // The next start finds the value there and takes nothing.
        QVERIFY(CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "6"));
        QVERIFY(startUp().GetKeyValue(HKCU, kSettings, "Speed", speed));
        QCOMPARE(speed, QString("6"));
    }

    // A writer that holds the lock for longer than a stuck one would, but
    // keeps working (reading and writing a large file), is waited for.
    void workingWriterIsWaitedFor() {
        QProcess writer;
        writer.start(STORE_WRITER, {"busy", "2500"});
        QVERIFY(writer.waitForReadyRead(10000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("locked"));
        StoreBatch batch(HKCU, kSettings);
        batch.setValue("Speed", "6");
        QCOMPARE(batch.write(QDeadlineTimer(10000)), StoreBatch::Outcome::Saved);
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitCode(), 0);
        QCOMPARE(get(HKCU, kSettings, "Speed"), QString("6"));
        QCOMPARE(get(HKCU, "Software\\Kelboro\\Tavrin\\Race", "busy"), QString("done"));
    }

    // A batch writes the very file that the same values written one by one
    // would, in one cycle.
    void batchWritesWhatSingleWritesWould() {
        const QStringList names = {"Time Delay", "Speed", "Randomise", "Browse time", "Sites"};
        writeAll(m_userFile, "[Software]\n\n[K]\n\"Speed\"=\"1\"\n");
        for (const QString& name : names)
            QVERIFY(CWinReestr().SetKeyValue(HKCU, "K", name, name + " text"));
        const QByteArray oneByOne = readAll(m_userFile);

        writeAll(m_userFile, "[Software]\n\n[K]\n\"Speed\"=\"1\"\n");
        StoreBatch batch(HKCU, "K");
        for (const QString& name : names)
            batch.setValue(name, name + " text");
        QCOMPARE(batch.write(QDeadlineTimer(1000)), StoreBatch::Outcome::Saved);
        QCOMPARE(readAll(m_userFile), oneByOne);
    }

    // A value's guard sees the text stored now and decides its fate.
    void batchGuards_data() {
        QTest::addColumn<int>("decision");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("copies");
        QTest::newRow("replace") << int(StoreBatch::Stored::Replace) << "new" << 0;
        QTest::newRow("keep stored") << int(StoreBatch::Stored::KeepStored) << "old" << 0;
        QTest::newRow("replace keeping a copy")
            << int(StoreBatch::Stored::ReplaceKeepingCopy) << "new" << 1;
    }
    void batchGuards() {
        QFETCH(int, decision);
        QFETCH(QString, expected);
        QFETCH(int, copies);
        // Stored with a trailing NUL, as other programs write strings.
        QVERIFY(CWinReestr().SetKeyValue(HKCU, "K", "v", QString("old") + QChar(0)));
        const QByteArray before = readAll(m_userFile);
        std::optional<QString> seen;
        StoreBatch batch(HKCU, "K");
        batch.setValue("v", "new", [&](const std::optional<QString>& stored) {
            seen = stored;
            return StoreBatch::Stored(decision);
        });
        QCOMPARE(batch.write(QDeadlineTimer(1000)), StoreBatch::Outcome::Saved);
        QCOMPARE(seen, std::optional<QString>("old")); // as GetKeyValue reads it
        QCOMPARE(get(HKCU, "K", "v"), expected);
        const QStringList kept = filesBeside(m_userFile, "user.reg.damaged-");
        QCOMPARE(kept.size(), copies);
        if (copies)
            QCOMPARE(readAll(QFileInfo(m_userFile).dir().filePath(kept[0])), before);
        if (decision == int(StoreBatch::Stored::KeepStored))
            QCOMPARE(readAll(m_userFile), before); // nothing to write: not written
    }

    void storeFileThatIsAFolder() {
        QVERIFY(QDir().mkpath(m_userFile));
        QVERIFY(!CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "5"));
        bool ok = true;
        get(HKCU, kSettings, "Speed", &ok);
        QVERIFY(!ok);
        QVERIFY(QFileInfo(m_userFile).isDir());
    }

    // Two processes writing different values at once: every value survives.
    void racingWritersLoseNothing() {
        const int count = 120;
        QProcess a, b;
        a.start(STORE_WRITER, {"race", "1", QString::number(count)});
        b.start(STORE_WRITER, {"race", "2", QString::number(count)});
        QVERIFY(a.waitForFinished(60000));
        QVERIFY(b.waitForFinished(60000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        const RegDocument doc = RegDocument::parse(readAll(m_userFile));
        const RegKey* key = doc.findKey("Software\\Kelboro\\Tavrin\\Race");
        QVERIFY(key);
        QCOMPARE(key->values.size(), 2 * count);
        for (int id = 1; id <= 2; ++id) {
            for (int i = 0; i < count; ++i) {
                const QString want = QString("value %1 of writer %2 \"quoted\" \\ %3")
                                         .arg(i)
                                         .arg(id)
                                         .arg(QString(i % 50, u'x'));
                QCOMPARE(
                    get(HKCU, "Software\\Kelboro\\Tavrin\\Race", QString("w%1-%2").arg(id).arg(i)),
                    want);
            }
        }
    }

    // A writer killed at any moment leaves a whole file, and its lock does not
    // stop the next write.
    void killedWriterLeavesAWholeFile() {
        QVERIFY(CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "5"));
        for (int round = 0; round < 6; ++round) {
            QProcess writer;
            writer.start(STORE_WRITER, {"loop", "9"});
            QVERIFY(writer.waitForStarted());
            QTest::qWait(60 + 37 * round);
            writer.kill(); // SIGKILL
            QVERIFY(writer.waitForFinished());
            const QByteArray text = readAll(m_userFile);
            const RegDocument doc = RegDocument::parse(text);
            QCOMPARE(doc.damagedLines(), 0);
            QCOMPARE(doc.serialize(), text);
            QCOMPARE(get(HKCU, kSettings, "Speed"), QString("5"));
            // Fails if the dead writer's lock were taken for a live one.
            QVERIFY(CWinReestr().SetKeyValue(HKCU, kSettings, "After", QString::number(round)));
        }
        QCOMPARE(get(HKCU, kSettings, "After"), QString("5"));
        // What a killed writer left unfinished goes at the next start.
        startUp();
        QCOMPARE(filesBeside(m_userFile, "user.reg"), QStringList({"user.reg", "user.reg.lock"}));
    }

    // The new files that killed writers left (of the store file and of the
    // copies beside it) are removed at start, under the lock. Anything else
    // stays, whatever its name looks like: a person's copy of the file, an
    // older version's leftover (which nothing tells from a person's copy), a
    // new file of another kind, owner, mode or name count, or one whose
    // writer is still at it.
    void unfinishedNewFilesAreRemovedAtStart_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        const auto row = [](const char* name, const char* kind, bool removed) {
            QTest::addRow("%s, %s", name, kind) << QString(name) << QString(kind) << removed;
        };
        row("user.reg.new-Ab12Cd", "left", true);
        row("user.reg.new-aaaaaa", "left", true);
        row("user.reg.unsaved-20250101-120000-000.new-x7Yz9a", "left", true);
        row("user.reg.damaged-20250101-120000-000-2.new-Q1w2E3", "left", true);
        for (const char* name :
             {"user.reg.bak001", "user.reg.2025v1", "user.reg.save01", "user.reg.v2copy",
              "user.reg.Old123", "user.reg.backup", "user.reg.Backup", "user.reg.BACKUP",
              "user.reg.q7XzP2", "user.reg.xYzAbC", "user.reg.new-Ab12Cde", "user.reg.new-Ab12C",
              "user.reg.new-Ab12C!", "user.reg.bak.new-Ab12Cd"})
            row(name, "left", false);
        row("user.reg.new-Ab12Cd", "readable by others", false);
        row("user.reg.new-Ab12Cd", "a second name", false);
        row("user.reg.new-Ab12Cd", "a link", false);
        row("user.reg.new-Ab12Cd", "a folder", false);
        row("user.reg.new-Ab12Cd", "being written", false);
        row("user.reg.unsaved-20250101-120000-000.new-x7Yz9a", "being written", false);
    }
    void unfinishedNewFilesAreRemovedAtStart() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QVERIFY(CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "5"));
        const QString path = QFileInfo(m_userFile).dir().filePath(name);
        const QByteArray text = readAll(m_userFile);
        const QString elsewhere = m_dir->filePath("elsewhere");
        if (kind == "a link") {
            writeAll(elsewhere, text);
            QVERIFY(QFile::link(elsewhere, path));
        } else if (kind == "a folder") {
            QVERIFY(QDir().mkpath(path));
        } else {
            writeAll(path, text);
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        if (kind == "readable by others")
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup));
        if (kind == "a second name")
            QCOMPARE(::link(QFile::encodeName(path).constData(),
                            QFile::encodeName(m_dir->filePath("second")).constData()),
                     0);
        // A writer at work holds a lock on its new file.
        QProcess writer;
        if (kind == "being written") {
            writer.start("flock", {"--exclusive", path, "cat"});
            QVERIFY(writer.waitForStarted());
            QTRY_VERIFY([&] {
                const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
                const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
                ::close(fd);
                return held;
            }());
        }

        QString speed;
        QVERIFY(startUp().GetKeyValue(HKCU, kSettings, "Speed", speed));
        QCOMPARE(speed, QString("5"));
        QCOMPARE(lstatOf(path).st_mode == 0, removed);
        if (!removed && kind != "a folder")
            QCOMPARE(readAll(path), text);
        if (kind == "a link")
            QCOMPARE(readAll(elsewhere), text);
        writer.closeWriteChannel();
        writer.waitForFinished();
    }

    // A writer of another process, started while the lock was held, is not
    // disturbed either: nothing is removed while the lock is not ours.
    void nothingIsRemovedWhileTheLockIsHeld() {
        QVERIFY(CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "5"));
        const QString path = QFileInfo(m_userFile).dir().filePath("user.reg.new-Ab12Cd");
        writeAll(path, "[K]\n");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        HeldStoreLock lock(m_userFile);
        QVERIFY(lock.held());
        QString speed;
        QVERIFY(startUp().GetKeyValue(HKCU, kSettings, "Speed", speed));
        QCOMPARE(speed, QString("5"));
        QVERIFY(QFileInfo::exists(path));
    }

    // With no folder for the settings, or one that cannot be made, nothing is
    // written anywhere else, and the start says so once. A close has nowhere
    // to keep its values either (the cache folder is in the same home).
    void noPlaceForTheSettingsIsSaidOnce_data() {
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<StoreBatch::Outcome>("closed");
        QTest::newRow("HOME unset") << QByteArray() << StoreBatch::Outcome::NotSaved;
        QTest::newRow("HOME empty") << QByteArray("") << StoreBatch::Outcome::NotSaved;
        QTest::newRow("HOME relative") << QByteArray("somewhere") << StoreBatch::Outcome::NotSaved;
        QTest::newRow("HOME a file") << QByteArray("<file>") << StoreBatch::Outcome::Lost;
    }
    void noPlaceForTheSettingsIsSaidOnce() {
        QFETCH(QByteArray, home);
        QFETCH(StoreBatch::Outcome, closed);
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_CACHE_HOME");
        const QByteArray savedHome = qgetenv("HOME");
        const bool hadRootConfig = QFileInfo::exists("/.config/Kelboro");
        qunsetenv("XDG_CONFIG_HOME");
        if (home == "<file>") {
            home = QFile::encodeName(m_dir->filePath("home-file"));
            writeAll(QFile::decodeName(home), "not a folder");
        }
        if (home.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", home);

        static QStringList said;
        said.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { said << text; });
        const StoreSnapshot start = startUp();
        QVERIFY(!CWinReestr().SetKeyValue(HKCU, kSettings, "Speed", "6"));
        for (int close = 0; close < 2; ++close) {
            StoreBatch batch(HKCU, kSettings);
            batch.setValue("Speed", "7");
            batch.setValue("Sites", "3/abc");
            QCOMPARE(batch.write(QDeadlineTimer(200)), closed);
        }
        qInstallMessageHandler(previous);
        qputenv("HOME", savedHome);
        if (!savedRuntime.isNull())
            qputenv("XDG_RUNTIME_DIR", savedRuntime);

        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains("cannot be saved"), qPrintable(said[0]));
        QString speed;
        QVERIFY(!start.GetKeyValue(HKCU, kSettings, "Speed", speed));
        QCOMPARE(QFileInfo::exists("/.config/Kelboro"), hadRootConfig);
        QVERIFY(!QFileInfo::exists("somewhere"));
    }
};

QTEST_GUILESS_MAIN(TestStoreFiles)
#include "test_store_files.moc"
