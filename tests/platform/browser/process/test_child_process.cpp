// Processes started for the browser, as real processes: a group of their
// own, ended with the whole group, handed exactly the descriptors they are
// given, seen ending without being reaped, and killed by the kernel when
// the program that started them dies.
#include "platform/browser/process/ChildProcess.h"
#include "platform/browser/process/ProcessReaper.h"

#include <QtTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kBash = QStringLiteral("/bin/bash");

// The state letter of a process, or 0 once it is gone.
char stateOf(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() ? stat.at(close + 2) : 0;
}

// Gone, or ended and waiting for a parent that is not us to reap it.
bool ended(pid_t pid) {
    const char state = stateOf(pid);
    return state == 0 || state == 'Z' || state == 'X';
}

// Reads what a pipe holds until its writers are gone, for up to 10 s.
QByteArray readAll(int fd) {
    QByteArray all;
    char buffer[4096];
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 10000) <= 0)
            break;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        all.append(buffer, got);
    }
    return all;
}

// The helper mode: starts `sleep` through ChildProcess, prints its id, and
// waits to be killed.
int runAsParent() {
    ChildProcess child;
    if (!child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")}))
        return 1;
    std::printf("%d\n", int(child.pid()));
    std::fflush(stdout);
    ::pause();
    return 0;
}

} // namespace

class TestChildProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Orphans of the test's children come to the test, so that their end
        // can be seen and they leave no zombie behind.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }

    void cleanup() {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    // The child leads a group of its own; finishing it ends what it started
    // too, and leaves no zombie.
    void ownGroupEndsWhole() {
        int ends[2];
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        ChildProcess child;
        QVERIFY(child.start(kBash, {"-c", "sleep 60 & echo $! >&3; wait"}, {}, {{ends[1], 3}}));
        ::close(ends[1]);
        const pid_t leader = child.pid();
        QCOMPARE(::getpgid(leader), leader);
        QVERIFY(::getpgid(leader) != ::getpgid(0));
        char line[32] = {};
        QVERIFY(::read(ends[0], line, sizeof line - 1) > 0);
        ::close(ends[0]);
        const pid_t started = pid_t(std::atoi(line));
        QVERIFY(started > 0);
        QCOMPARE(::getpgid(started), leader);

        child.finish(0);
        QCOMPARE(child.pid(), pid_t(-1));
        QTRY_VERIFY(ended(started));
        QCOMPARE(stateOf(leader), char(0)); // reaped
    }

    // The child gets exactly the descriptors it is handed, at the numbers
    // asked for, even where the numbers are swapped, and the standard ones
    // on /dev/null; a descriptor of ours that is not close-on-exec stays out.
    void handedDescriptors() {
        int first[2];
        int second[2];
        QCOMPARE(::pipe2(first, O_CLOEXEC), 0);
        QCOMPARE(::pipe2(second, O_CLOEXEC), 0);
        // Ours at 50 and 51, handed as 51 and 50.
        const int at50 = ::fcntl(first[1], F_DUPFD_CLOEXEC, 50);
        const int at51 = ::fcntl(second[1], F_DUPFD_CLOEXEC, at50 + 1);
        QVERIFY(at50 >= 50 && at51 > at50);
        const int leaked = ::open("/dev/null", O_RDONLY); // not close-on-exec
        QVERIFY(leaked >= 0);
        ChildProcess child;
        const QString script =
            QStringLiteral("echo first >&%1; echo second >&%2; ls -1 /proc/$$/fd >&%1; "
                           "readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2 >&%1")
                .arg(at50)
                .arg(at51);
        QVERIFY(child.start(kBash, {"-c", script}, {}, {{at50, at51}, {at51, at50}}));
        for (int fd : {first[1], second[1], at50, at51, leaked})
            ::close(fd);
        const QByteArray fromFirst = readAll(first[0]);
        const QByteArray fromSecond = readAll(second[0]);
        ::close(first[0]);
        ::close(second[0]);
        // at50 names the second pipe in the child, at51 the first.
        QCOMPARE(fromFirst.split('\n').first(), QByteArray("second"));
        QCOMPARE(fromSecond.split('\n').first(), QByteArray("first"));
        QList<QByteArray> lines = fromSecond.split('\n');
        lines.removeAll(QByteArray());
        QCOMPARE(lines.mid(1, 5), (QList<QByteArray>{"0", "1", "2", QByteArray::number(at50),
                                                     QByteArray::number(at51)}));
        QCOMPARE(lines.mid(6), (QList<QByteArray>{"/dev/null", "/dev/null", "/dev/null"}));
        QTRY_VERIFY(child.hasExited());
    }

    // Its end is seen on the process descriptor while the process stays
    // unreaped (its id reserved for us), and hasExited() reaps it.
    void endSeenWithoutReaping() {
        ChildProcess child;
        QVERIFY(child.start(QStringLiteral("/bin/true"), {}));
        const pid_t pid = child.pid();
        QVERIFY(child.exitFd() >= 0);
        pollfd exited{child.exitFd(), POLLIN, 0};
        QCOMPARE(::poll(&exited, 1, 10000), 1);
        QCOMPARE(stateOf(pid), 'Z');
        QVERIFY(child.hasExited());
        QCOMPARE(stateOf(pid), char(0));
        QCOMPARE(child.pid(), pid_t(-1));
        QCOMPARE(child.exitFd(), -1);
    }

    // A program that cannot run is reported, and leaves no zombie.
    void programMissing() {
        ChildProcess child;
        QVERIFY(!child.start(QStringLiteral("/nonexistent/program"), {}));
        QCOMPARE(child.pid(), pid_t(-1));
        siginfo_t info{};
        QVERIFY(::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0);
    }

    // The reaper ends a process that does not quit without holding up the
    // event loop: the grace runs out on a timer, then the group is killed and
    // reaped, and what it held is let go only then.
    void reaperWaitsInTheLoop() {
        auto child = std::make_unique<ChildProcess>();
        // Ignores the polite signal, as a hung browser would.
        QVERIFY(child->start(kBash, {"-c", "trap '' TERM; sleep 60 & wait"}));
        const pid_t pid = child->pid();
        QTest::qWait(200); // the trap is set
        auto held = std::make_shared<int>(1);
        std::weak_ptr<int> watch = held;
        QElapsedTimer clock;
        clock.start();
        ProcessReaper::endInBackground(std::move(child), 500, SIGTERM, std::move(held));
        QVERIFY(clock.elapsed() < 100);
        QVERIFY(!watch.expired());
        QCOMPARE(stateOf(pid), 'S');
        QTRY_VERIFY(watch.expired());
        QVERIFY(clock.elapsed() >= 500);
        QCOMPARE(stateOf(pid), char(0));
    }

    // The program that started a child is killed: the kernel ends the child.
    void endsWithItsStarter() {
        QProcess parent;
        parent.start(QCoreApplication::applicationFilePath(), {"--parent"});
        QVERIFY(parent.waitForStarted());
        QVERIFY(parent.waitForReadyRead(10000));
        const pid_t child = pid_t(parent.readLine().trimmed().toInt());
        QVERIFY(child > 0);
        QVERIFY(!ended(child));
        QCOMPARE(::kill(pid_t(parent.processId()), SIGKILL), 0);
        QVERIFY(parent.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(ended(child), 5000);
    }
};

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "--parent"))
        return runAsParent();
    QCoreApplication app(argc, argv);
    TestChildProcess test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_child_process.moc"
