// The main window's end with the session, on the offscreen platform with a
// real store file: a quit of the application from outside the window, and an
// end signal while a modal dialog is open.
#include "FakeMotionPorts.h"
#include "StoredSettings.h"
#include "main_window/SessionEnd.h"
#include "main_window/frmMain.h"
#include "platform/qt/QtWindowFrame.h"
#include "ui_frmMain.h"

#include <QDialog>
#include <QTimer>
#include <QtTest>
#include <csignal>

namespace {

class NoBrowsers : public BrowserFactory {
public:
    std::unique_ptr<Browser> create() override { return nullptr; }
};

frmMain::Platform fakes() {
    frmMain::Platform p;
    p.windowFrame = makeQtWindowFrame;
    p.cursor = std::make_unique<FakeCursor>();
    p.browsers = std::make_unique<NoBrowsers>();
    return p;
}

// Runs the application's event loop until something quits it, or fails the
// run after 20 s; true when it was quit.
bool runUntilQuit() {
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    guard.start(20000);
    QApplication::exec();
    return !timedOut;
}

} // namespace

class TestSessionEnd : public QObject {
    Q_OBJECT
    std::unique_ptr<StoredSettings::PrivateConfigHome> home_;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() {
        home_ = std::make_unique<StoredSettings::PrivateConfigHome>();
        StoredSettings::put("Browse time", "3");
    }

    // The session manager's last word quits the application, not the window.
    void quitFromOutsideSaves() {
        frmMain w(fakes());
        SessionEnd end(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.ui().edBrowseTime->setText("4");
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        QVERIFY(runUntilQuit());
        QVERIFY(!w.isVisible());
        QCOMPARE(StoredSettings::get("Browse time"), QStringLiteral("4"));
    }

    // A signal arrives while the user has a dialog open over the window.
    void endSignalUnderAModalDialog_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void endSignalUnderAModalDialog() {
        QFETCH(int, signal);
        frmMain w(fakes());
        SessionEnd end(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.ui().edBrowseTime->setText("4");
        bool dialogReturned = false;
        QTimer::singleShot(0, &w, [&] {
            QDialog dialog(&w);
            QTimer::singleShot(50, &dialog, [signal] { ::raise(signal); });
            dialog.exec();
            dialogReturned = true;
        });
        QVERIFY(runUntilQuit());
        QVERIFY(dialogReturned);
        QVERIFY(!w.isVisible());
        QCOMPARE(StoredSettings::get("Browse time"), QStringLiteral("4"));
    }

    // Asked for its data, the program saves and runs on; the close saves
    // what changed after.
    void commitDataSavesAndRunsOn() {
        frmMain w(fakes());
        w.ui().edBrowseTime->setText("4");
        w.commitData();
        QCOMPARE(StoredSettings::get("Browse time"), QStringLiteral("4"));
        w.ui().edBrowseTime->setText("5");
        w.close();
        QCOMPARE(StoredSettings::get("Browse time"), QStringLiteral("5"));
    }
};

QTEST_MAIN(TestSessionEnd)
#include "test_session_end.moc"
