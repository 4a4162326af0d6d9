// A session that takes connections and never answers: a session bus, a
// Wayland socket, or both. The real program's window must come up all the
// same and the program end promptly; in the window, Start says why the
// pointer does not move. The silent ends are sockets that listen and never
// accept: a connection to them succeeds and is never answered.
#include "main_window/RealPlatform.h"
#include "main_window/frmMain.h"
#include "platform/session/SessionBusCheck.h"
#include "ui_frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kWindowTimeoutMs = 20000;
constexpr int kEndTimeoutMs = 15000;

// A socket at `path` that takes connections into its queue and never
// accepts or answers one.
class SilentSocket {
public:
    explicit SilentSocket(const QString& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(),
                    std::min<size_t>(name.size(), sizeof address.sun_path - 1));
        listening_ = fd_ >= 0 &&
                     ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd_, 16) == 0;
    }
    ~SilentSocket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool isListening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

// The session each row sets up, in the environment given.
struct Session {
    QTemporaryDir dir;
    std::unique_ptr<SilentSocket> bus;
    std::unique_ptr<SilentSocket> wayland;
    QString busAddress;
    QString waylandDisplay; // "" for none

    bool setUp(bool silentBus, bool silentWayland) {
        if (!dir.isValid())
            return false;
        // With no bus there at all, the bus routes fail at once.
        busAddress = "unix:path=" + dir.filePath("bus");
        if (silentBus) {
            bus = std::make_unique<SilentSocket>(dir.filePath("bus"));
            if (!bus->isListening())
                return false;
        }
        if (silentWayland) {
            waylandDisplay = dir.filePath("wayland-silent");
            wayland = std::make_unique<SilentSocket>(waylandDisplay);
            if (!wayland->isListening())
                return false;
        }
        return true;
    }
    void applyTo(QProcessEnvironment& env) const {
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.insert("XDG_RUNTIME_DIR", dir.path());
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        if (waylandDisplay.isEmpty())
            env.remove("WAYLAND_DISPLAY");
        else
            env.insert("WAYLAND_DISPLAY", waylandDisplay);
    }
};

void addRows() {
    QTest::addColumn<bool>("silentBus");
    QTest::addColumn<bool>("silentWayland");
    QTest::addColumn<QString>("hint");
    // In this order: once found silent, the bus is left alone for the run.
    QTest::newRow("silent Wayland socket") << false << true << "The pointer cannot be moved here.";
    QTest::newRow("silent bus") << true << false << "The desktop does not answer.";
    QTest::newRow("both silent") << true << true << "The desktop does not answer.";
}

QString windowOf(qint64 pid) {
    QProcess p;
    p.start("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                        "^Tavrin "});
    p.waitForFinished(10000);
    return QString::fromLatin1(p.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
}

} // namespace

class TestSilentSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The real program on the X server: its window is up within the bound,
    // Start is pressed, and an end signal still ends it promptly.
    void programComesUpAndEnds_data() { addRows(); }
    void programComesUpAndEnds() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server with a window manager on DISPLAY");
        QVERIFY(!QStandardPaths::findExecutable("xdotool").isEmpty());
        QFETCH(bool, silentBus);
        QFETCH(bool, silentWayland);
        Session session;
        QVERIFY(session.setUp(silentBus, silentWayland));
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        session.applyTo(env);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer clock;
        clock.start();
        program.start(TAVRIN_PROGRAM);
        QVERIFY(program.waitForStarted());
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = windowOf(program.processId())).isEmpty(),
                                 kWindowTimeoutMs);
        qInfo("window up %lld ms after the start", qlonglong(clock.elapsed()));
        QCOMPARE(QProcess::execute("xdotool", {"key", "--window", window, "Return"}), 0);
        QTest::qWait(500);
        QCOMPARE(program.state(), QProcess::Running);
        clock.restart();
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        QVERIFY2(program.waitForFinished(kEndTimeoutMs), "the program did not end");
        qInfo("ended %lld ms after the signal", qlonglong(clock.elapsed()));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // The window with the program's own check of the bus and choice of
    // route, here on the offscreen platform: Start says why the pointer does
    // not move once the session has had its time to answer.
    void startSaysWhy_data() { addRows(); }
    void startSaysWhy() {
        QFETCH(bool, silentBus);
        QFETCH(bool, silentWayland);
        QFETCH(QString, hint);
        Session session;
        QVERIFY(session.setUp(silentBus, silentWayland));
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        session.applyTo(env);
        for (const char* name : {"XDG_SESSION_TYPE", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS",
                                 "WAYLAND_DISPLAY"}) {
            if (env.contains(name))
                qputenv(name, QFile::encodeName(env.value(name)));
            else
                qunsetenv(name);
        }
        QElapsedTimer clock;
        clock.start();
        // As the program does before its application object is made; the
        // window's route then follows what was found.
        QCOMPARE(checkSessionBus(2000), !silentBus);
        frmMain w(realPlatform());
        qInfo("window made in %lld ms", qlonglong(clock.elapsed()));
        w.show();
        w.run().cbStart_Click();
        QTRY_COMPARE_WITH_TIMEOUT(w.ui().lblTop->text(), hint, 10000);
        w.run().cbStart_Click();
    }
};

// The window in this process runs on the offscreen platform; the program it
// starts runs on the X server.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestSilentSession test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_silent_session.moc"
