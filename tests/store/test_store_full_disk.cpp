// The store on a full disk: a small tmpfs of its own, mounted in a private
// mount namespace (the test starts itself again under `unshare --mount`),
// filled up, then written to through the real store code. A write that does
// not fit must leave the old file byte for byte as it was, and a close's
// values are kept where there is room: beside the file, else in the
// program's cache folder, from where the next start takes them back.
#include "store/CCommon.h"
#include "store/CWinReestr.h"
#include "store/RegDocument.h"
#include "store/StoreBatch.h"
#include "store/StoreStartUp.h"

#include <QtTest>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kSettings = QStringLiteral("Software\\Kelboro\\Tavrin\\Settings");
constexpr std::int32_t HKCU = CWinReestr::HKEY_CURRENT_USER;
constexpr int kPage = 4096;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A stored site list of about `bytes` characters.
QString siteList(int bytes, char tag) {
    CCommon common;
    QString text;
    for (int i = 0; text.size() < bytes; ++i)
        common.PutString(QStringLiteral("http://site%1-%2.example/").arg(i).arg(tag), text);
    return text;
}

// Fills the file system at `dir` up, but for `freePages` pages.
bool fill(const QString& dir, int freePages) {
    const QByteArray page(kPage, 'f');
    std::vector<QString> reserve;
    for (int i = 0; i < freePages; ++i) {
        reserve.push_back(dir + QStringLiteral("/reserve-%1").arg(i));
        QFile f(reserve.back());
        if (!f.open(QIODevice::WriteOnly) || f.write(page) != kPage)
            return false;
    }
    const int fd = ::open(QFile::encodeName(dir + "/filler").constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    while (::write(fd, page.constData(), page.size()) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    for (const QString& path : reserve)
        QFile::remove(path);
    return full;
}

} // namespace

class TestStoreFullDisk : public QObject {
    Q_OBJECT

    QTemporaryDir m_base;
    QString m_disk, m_userFile, m_cache;

private slots:
    void initTestCase() {
        QVERIFY(m_base.isValid());
        m_disk = m_base.filePath("disk");
        QVERIFY(QDir().mkpath(m_disk));
        QVERIFY2(::mount("tmpfs", QFile::encodeName(m_disk).constData(), "tmpfs", 0,
                         "size=256k,mode=0700") == 0,
                 std::strerror(errno));
    }
    void cleanupTestCase() { ::umount(QFile::encodeName(m_disk).constData()); }

    void init() {
        QDir(m_disk).removeRecursively();
        QVERIFY(QDir().mkpath(m_disk));
        qputenv("XDG_CONFIG_HOME", (m_disk + "/config").toUtf8());
        m_userFile = m_disk + "/config/Kelboro/Tavrin/user.reg";
        // The cache lies on another disk, with room.
        m_cache = m_base.filePath("cache");
        QDir(m_cache).removeRecursively();
        qputenv("XDG_CACHE_HOME", m_cache.toUtf8());
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void fullDiskLeavesTheOldFile_data() {
        QTest::addColumn<bool>("handEdited");
        QTest::addColumn<int>("freePages");
        QTest::addColumn<bool>("keptBeside");
        QTest::newRow("no room at all") << false << 0 << false;
        QTest::newRow("room for part of the new file") << false << 2 << false;
        QTest::newRow("hand-edited, no room at all") << true << 0 << false;
        // The new file fits; the copy kept of the hand-edited one does not.
        // The values then fit in a copy of their own, once the new file is gone.
        QTest::newRow("hand-edited, room for the new file only") << true << 5 << true;
    }
    void fullDiskLeavesTheOldFile() {
        QFETCH(bool, handEdited);
        QFETCH(int, freePages);
        // A store of some 10.5 KB, written by the store, maybe edited by hand
        // so that a rewrite gathers a key named twice, and keeps a copy.
        CWinReestr store;
        QVERIFY(store.SetKeyValue(HKCU, kSettings, "Time Delay", "1"));
        QVERIFY(store.SetKeyValue(HKCU, kSettings, "Sites", siteList(10500, 'a')));
        if (handEdited) {
            QByteArray text = readAll(m_userFile) + "\n[Mine]\n\"o\"=\"1\"\n[" +
                              kSettings.toUtf8() + "]\n\"Mine\"=\"1\"\n";
            QFile f(m_userFile);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(text), text.size());
        }
        const QByteArray before = readAll(m_userFile);
        const QStringList entriesBefore = QFileInfo(m_userFile).dir().entryList(QDir::Files);
        QVERIFY(fill(m_disk, freePages));

        // A longer list than there is room for, one value at a time and as
        // the shut-down writes it.
        const QString longer = siteList(11500, 'b');
        const bool written = store.SetKeyValue(HKCU, kSettings, "Sites", longer);
        QCOMPARE(readAll(m_userFile).size(), before.size());
        QCOMPARE(readAll(m_userFile), before);
        QVERIFY(!written);
        StoreBatch batch(HKCU, kSettings);
        batch.setValue("Time Delay", "25");
        batch.setValue("Sites", longer);
        QFETCH(bool, keptBeside);
        QCOMPARE(batch.write(QDeadlineTimer(1000)), StoreBatch::Outcome::KeptUnsaved);
        QCOMPARE(readAll(m_userFile), before);
        // No short new file, copy or scrap is left beside it; the values that
        // could not be saved are kept whole, beside it where they fitted.
        const QString place =
            keptBeside ? QFileInfo(m_userFile).path() : m_cache + "/Kelboro/Tavrin";
        QCOMPARE(QFileInfo(batch.unsavedCopy()).path(), place);
        QStringList entriesNow = QFileInfo(m_userFile).dir().entryList(QDir::Files);
        if (keptBeside)
            QVERIFY(entriesNow.removeOne(QFileInfo(batch.unsavedCopy()).fileName()));
        QCOMPARE(entriesNow, entriesBefore);
        const RegDocument doc = RegDocument::parse(readAll(batch.unsavedCopy()));
        const RegKey* kept = doc.findKey(kSettings);
        QVERIFY(kept && kept->findValue("Sites") && kept->findValue("Time Delay"));
        QCOMPARE(kept->findValue("Sites")->data, longer.toUtf8());
        QCOMPARE(kept->findValue("Time Delay")->data, QByteArray("25"));

        // With room again, the next start takes them back, wherever they are.
        QVERIFY(QFile::remove(m_disk + "/filler"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("taken back from .*: Time Delay, Sites$"));
        openUserStore(kSettings);
        QString sites, delay;
        QVERIFY(store.GetKeyValue(HKCU, kSettings, "Sites", sites));
        QCOMPARE(sites, longer);
        QVERIFY(store.GetKeyValue(HKCU, kSettings, "Time Delay", delay));
        QCOMPARE(delay, QString("25"));
        QVERIFY(!QFileInfo::exists(batch.unsavedCopy()));
        QCOMPARE(batch.write(QDeadlineTimer(1000)), StoreBatch::Outcome::Saved);
        QCOMPARE(QFileInfo(m_userFile).dir().entryList({"user.reg.edited-*"}, QDir::Files).size(),
                 handEdited ? 1 : 0);
    }
};

// Runs the tests in a mount namespace of their own, so the small file
// system mounted there is seen by no one else and goes with the process.
// Without root, a user namespace grants the right to mount.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("TAVRIN_PRIVATE_MOUNTS")) {
        ::setenv("TAVRIN_PRIVATE_MOUNTS", "1", 1);
        std::vector<char*> args = {const_cast<char*>("unshare"), const_cast<char*>("--mount"),
                                   const_cast<char*>("--propagation"),
                                   const_cast<char*>("private")};
        if (::geteuid() != 0)
            args.push_back(const_cast<char*>("--map-root-user"));
        char self[4096] = {};
        if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return 1;
        args.push_back(self);
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("unshare", args.data());
        std::perror("unshare");
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestStoreFullDisk test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_store_full_disk.moc"
