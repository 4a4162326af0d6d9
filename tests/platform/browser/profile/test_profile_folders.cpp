// A browser's profile folders against real files, links and mounts: the
// clean-up of throw-away profiles removes only folders the program made and
// marked, follows no link, leaves other file systems alone and changes
// nothing outside the cache folder. Mounts are made in a private mount
// namespace (the test starts itself again under `unshare --mount`).
#include "platform/browser/profile/BrowserProfile.h"
#include "platform/browser/profile/ProfileFolders.h"
#include "platform/browser/profile/ScratchProfile.h"

#include <QtTest>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool writeFile(const QString& path, const QByteArray& data, mode_t mode = 0600) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() &&
           (f.close(), ::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

bool makeOld(const QString& path) {
    const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    return ::lutimes(QFile::encodeName(path).constData(), hourAgo) == 0;
}

// A throw-away profile as a copy of the program leaves it when it is killed:
// made, marked and locked by a process that then dies.
QString leaveScratchBehind(const QString& profileDir) {
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        ScratchProfile scratch(profileDir);
        const QByteArray path = scratch.isValid() ? QFile::encodeName(scratch.path()) : "";
        [[maybe_unused]] const auto written = ::write(ends[1], path.constData(), path.size());
        ::_exit(0); // no destructor runs: the folder stays, its lock goes
    }
    ::close(ends[1]);
    char buffer[4096] = {};
    const ssize_t got = ::read(ends[0], buffer, sizeof buffer - 1);
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    return got > 0 ? QFile::decodeName(QByteArray(buffer, int(got))) : QString();
}

} // namespace

class TestProfileFolders : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    QString cache_;   // the program's cache folder
    QString profile_; // our profile in it
    QString outside_; // a folder of the user's outside the cache

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        cache_ = dir_->filePath("cache/Kelboro/Tavrin");
        profile_ = cache_ + "/browser-profile";
        outside_ = dir_->filePath("outside");
        QVERIFY(QDir().mkpath(cache_));
        QVERIFY(QDir().mkpath(outside_));
        QCOMPARE(::chmod(QFile::encodeName(outside_).constData(), 0755), 0);
        QVERIFY(writeFile(outside_ + "/precious", "mine", 0400));
    }

    void cleanup() {
        // Read-only folders left by a test must not stop the clean-up.
        if (dir_)
            QProcess::execute("chmod", {"-R", "u+rwx", dir_->path()});
        dir_.reset();
    }

    // A leftover of ours goes with everything in it.
    void leftoverGoes() {
        const QString left = leaveScratchBehind(profile_);
        QVERIFY(left.startsWith(profile_ + "-"));
        QVERIFY(QDir().mkpath(left + "/Default/Cache"));
        QVERIFY(writeFile(left + "/Default/Cache/data", "x"));
        ScratchProfile held(profile_);
        QVERIFY(held.isValid());
        QCOMPARE(ScratchProfile::removeLeftovers(profile_), 1);
        QVERIFY(!exists(left));
        QVERIFY(exists(held.path())); // held by a running copy
    }

    // Folders beside the profile that the program did not make and mark stay,
    // whatever their name, age or content.
    void othersFoldersStay_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lockFile"); // "" none, "@link" a link to a real marker
        QTest::newRow("look-alike name") << "browser-profile-backup"
                                         << "";
        QTest::newRow("a file of the lock's name") << "browser-profile-notes1"
                                                   << "my notes\n";
        QTest::newRow("the lock a link to a real marker") << "browser-profile-linked"
                                                          << "@link";
        // The marker's text with more after it is a file of someone else's.
        QTest::newRow("the marker followed by more") << "browser-profile-longer"
                                                     << "Tavrin scratch browser profile\nand more";
    }

    void othersFoldersStay() {
        QFETCH(QString, name);
        QFETCH(QString, lockFile);
        const QString folder = cache_ + u'/' + name;
        QVERIFY(QDir().mkpath(folder + "/sub"));
        QVERIFY(writeFile(folder + "/sub/file", "the user's"));
        if (lockFile == "@link") {
            // A real leftover elsewhere, whose marker the link points to.
            const QString real = leaveScratchBehind(outside_ + "/browser-profile");
            QVERIFY(!real.isEmpty());
            QVERIFY(QFile::link(real + "/in-use.lock", folder + "/in-use.lock"));
        } else if (!lockFile.isEmpty()) {
            QVERIFY(writeFile(folder + "/in-use.lock", lockFile.toUtf8()));
        }
        QVERIFY(makeOld(folder));
        QCOMPARE(ScratchProfile::removeLeftovers(profile_), 0);
        QVERIFY(exists(folder + "/sub/file"));
    }

    // A name alike that is a link to a leftover elsewhere: neither the link
    // nor what it points to goes.
    void linkedLeftoverStays() {
        const QString real = leaveScratchBehind(outside_ + "/browser-profile");
        QVERIFY(!real.isEmpty());
        QVERIFY(QFile::link(real, profile_ + "-abc123"));
        QCOMPARE(ScratchProfile::removeLeftovers(profile_), 0);
        QVERIFY(exists(profile_ + "-abc123"));
        QVERIFY(exists(real + "/in-use.lock"));
    }

    // Links inside a leftover, in a read-only folder or not, go as links:
    // what they point to outside keeps its mode and content.
    void linksInsideAreNotFollowed() {
        const QString left = leaveScratchBehind(profile_);
        QVERIFY(!left.isEmpty());
        QVERIFY(QDir().mkpath(left + "/ro"));
        QVERIFY(QFile::link(outside_ + "/precious", left + "/ro/file-link"));
        QVERIFY(QFile::link(outside_, left + "/ro/folder-link"));
        QVERIFY(writeFile(left + "/ro/own", "x", 0400));
        QVERIFY(QFile::link(outside_, left + "/folder-link"));
        QCOMPARE(::chmod(QFile::encodeName(left + "/ro").constData(), 0500), 0);

        QCOMPARE(ScratchProfile::removeLeftovers(profile_), 1);
        QVERIFY(!exists(left));
        QCOMPARE(modeOf(outside_ + "/precious"), mode_t(0400));
        QCOMPARE(modeOf(outside_), mode_t(0755));
        QFile precious(outside_ + "/precious");
        QVERIFY(precious.open(QIODevice::ReadOnly));
        QCOMPARE(precious.readAll(), QByteArray("mine"));
    }

    // A file system mounted inside a leftover is not emptied: its files stay,
    // and so do the folders above it; the rest goes.
    void mountInsideStays_data() {
        QTest::addColumn<bool>("bind");
        QTest::newRow("a file system of its own") << false;
        QTest::newRow("a folder of the same file system bound there") << true;
    }

    void mountInsideStays() {
        QFETCH(bool, bind);
        const QString left = leaveScratchBehind(profile_);
        QVERIFY(!left.isEmpty());
        const QString mountPoint = left + "/Default/mounted";
        QVERIFY(QDir().mkpath(mountPoint));
        QVERIFY(writeFile(left + "/Default/own", "x"));
        const QByteArray target = QFile::encodeName(mountPoint);
        const int mounted = bind ? ::mount(QFile::encodeName(outside_).constData(),
                                           target.constData(), nullptr, MS_BIND, nullptr)
                                 : ::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k");
        QVERIFY2(mounted == 0, std::strerror(errno));
        if (!bind)
            QVERIFY(writeFile(mountPoint + "/precious", "mine", 0400));

        QCOMPARE(ScratchProfile::removeLeftovers(profile_), 0);
        QVERIFY(exists(mountPoint + "/precious"));
        QVERIFY(!exists(left + "/Default/own"));
        // The marker stays, so the folder is known for ours at the next start.
        QVERIFY(exists(left + "/in-use.lock"));
        ::umount(target.constData());
        QVERIFY(exists(outside_ + "/precious"));
        QCOMPARE(ScratchProfile::removeLeftovers(profile_), 1);
        QVERIFY(!exists(left));
    }

    // A leftover nested deeper than any profile: the removal walks it without
    // recursion (it runs on a thread with a 2 MB stack here), removes what
    // lies within reach and keeps the marker of a folder it could not empty.
    // One of a profile's usual depth goes whole.
    void deepLeftover_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("gone");
        QTest::newRow("a profile's depth") << 40 << true;
        QTest::newRow("9000 folders deep") << 9000 << false;
    }

    void deepLeftover() {
        QFETCH(int, depth);
        QFETCH(bool, gone);
        // Enough descriptors that only the stack could stop a recursion.
        rlimit files{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &files), 0);
        files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 65536));
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &files), 0);
        // On a file system of its own, which takes the deep rest with it when
        // it goes (a disk's takes many seconds to remove it).
        const QByteArray cache = QFile::encodeName(cache_);
        QVERIFY2(::mount("tmpfs", cache.constData(), "tmpfs", 0, "size=64m") == 0,
                 std::strerror(errno));
        const auto unmount = qScopeGuard([&] { ::umount2(cache.constData(), MNT_DETACH); });

        const QString left = leaveScratchBehind(profile_);
        QVERIFY(!left.isEmpty());
        QVERIFY(writeFile(left + "/top", "x"));
        int fd = ::open(QFile::encodeName(left).constData(), O_RDONLY | O_DIRECTORY);
        for (int level = 0; fd >= 0 && level < depth; ++level) {
            const int below = ::mkdirat(fd, "d", 0700) == 0 ? ::openat(fd, "d", O_RDONLY) : -1;
            ::close(fd);
            fd = below;
        }
        QVERIFY(fd >= 0);
        ::close(fd);

        int removed = -1;
        std::unique_ptr<QThread> removal(
            QThread::create([&] { removed = ScratchProfile::removeLeftovers(profile_); }));
        removal->setStackSize(2 * 1024 * 1024);
        removal->start();
        QVERIFY(removal->wait(60000));
        QCOMPARE(removed, gone ? 1 : 0);
        QCOMPARE(exists(left), !gone);
        QVERIFY(!exists(left + "/top"));
        if (!gone)
            QVERIFY(exists(left + "/in-use.lock"));
    }

    // Our profile's name is a link to a folder elsewhere: the folder keeps
    // its mode and gets nothing; the browser runs on a throw-away profile.
    void profileThatIsALink() {
        QVERIFY(QFile::link(outside_, profile_));
        QVERIFY(!prepareProfileDir(profile_));
        const BrowserProfile chosen = chooseBrowserProfile(profile_, {}, {});
        QVERIFY(chosen.scratch);
        QVERIFY(chosen.path.startsWith(profile_ + "-"));
        QCOMPARE(modeOf(outside_), mode_t(0755));
        QCOMPARE(QDir(outside_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"precious"});
    }

    // The usual case: our own profile, owner-only, and a throw-away one
    // beside it while another browser holds ours.
    void profileChoice() {
        const BrowserProfile own = chooseBrowserProfile(profile_, {}, {});
        QCOMPARE(own.path, profile_);
        QVERIFY(!own.scratch);
        QCOMPARE(modeOf(profile_), mode_t(0700));
        const BrowserProfile beside =
            chooseBrowserProfile(profile_, {}, [this](const QString& f) { return f == profile_; });
        QVERIFY(beside.scratch);
        QVERIFY(beside.path.startsWith(profile_ + "-"));
        QCOMPARE(modeOf(beside.path), mode_t(0700));
    }
};

// Runs the tests in a mount namespace of their own, so what they mount is
// seen by no one else and goes with the process. Without root, a user
// namespace grants the right to mount.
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
    TestProfileFolders test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_profile_folders.moc"
