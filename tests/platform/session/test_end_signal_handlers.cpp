// The end signals' handlers against what the program found in place when it
// started: a signal its starter had it ignore (nohup, a shell's background
// job) stays ignored, and whatever was there comes back when they go.
#include "platform/session/EndSignals.h"

#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Handler = void (*)(int);

Handler handlerOf(int signal) {
    struct sigaction now = {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

void install(int signal, Handler handler) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

volatile sig_atomic_t earlierHandlerRan = 0;
extern "C" void earlierHandler(int) {
    earlierHandlerRan = 1;
}

} // namespace

class TestEndSignalHandlers : public QObject {
    Q_OBJECT

private slots:
    void init() {
        for (int signal : {SIGHUP, SIGINT, SIGTERM})
            install(signal, SIG_DFL);
        earlierHandlerRan = 0;
    }
    void cleanup() { init(); }

    // What was in place before: ignored, the default or a handler of
    // someone else's. An ignored signal is neither caught nor reported;
    // the others are, and each comes back as it was.
    void handlersFollowWhatWasThere_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("before"); // 0 default, 1 ignored, 2 a handler
        QTest::newRow("SIGHUP ignored, as nohup leaves it") << int(SIGHUP) << 1;
        QTest::newRow("SIGINT ignored, as a shell's background job") << int(SIGINT) << 1;
        QTest::newRow("SIGHUP by default") << int(SIGHUP) << 0;
        QTest::newRow("SIGTERM by default") << int(SIGTERM) << 0;
        QTest::newRow("SIGTERM with an earlier handler") << int(SIGTERM) << 2;
    }
    void handlersFollowWhatWasThere() {
        QFETCH(int, signal);
        QFETCH(int, before);
        const Handler earlier = before == 0 ? SIG_DFL : before == 1 ? SIG_IGN : earlierHandler;
        install(signal, earlier);

        QList<int> reported;
        {
            EndSignals handlers([&](int s) { reported << s; });
            QVERIFY(handlers.isActive());
            QCOMPARE(handlerOf(signal) == SIG_IGN, before == 1);
            // An ignored signal must not be caught; the others must not end
            // the test: they are caught.
            QCOMPARE(::raise(signal), 0);
            QTest::qWait(50);
            QCoreApplication::processEvents();
            QCOMPARE(reported, before == 1 ? QList<int>() : QList<int>{signal});
            QCOMPARE(earlierHandlerRan, 0);
        }
        QVERIFY(handlerOf(signal) == earlier);
    }

    // Started by nohup, the real way: the program's process inherits the
    // ignored SIGHUP, and a hang-up leaves it running.
    void nohupProtectsTheProgram() {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::execlp("nohup", "nohup",
                     QCoreApplication::applicationFilePath().toLocal8Bit().constData(), "-child",
                     nullptr);
            ::_exit(127);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status), "ended by a signal");
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

// "-child": runs as nohup started it, with an end-signal handler set up, and
// hangs itself up: exits 0 when it lives on and nothing was reported.
int main(int argc, char** argv) {
    if (argc == 2 && qstrcmp(argv[1], "-child") == 0) {
        QCoreApplication app(argc, argv);
        if (handlerOf(SIGHUP) != SIG_IGN)
            return 2; // not started the nohup way
        bool reported = false;
        EndSignals handlers([&](int) { reported = true; });
        ::raise(SIGHUP);
        QTimer::singleShot(100, &app, &QCoreApplication::quit);
        app.exec();
        return reported ? 3 : 0;
    }
    QCoreApplication app(argc, argv);
    TestEndSignalHandlers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_end_signal_handlers.moc"
