// The main window in a Wayland session whose only way to the pointer is the
// desktop's remote-desktop portal (as on KDE Plasma): the fake portal on a
// private session bus stands in for the desktop and its consent dialog. The
// compositor offers no virtual pointer (WAYLAND_DISPLAY names no socket) and
// GNOME's interface is not on the bus. Runs under dbus-run-session, on the
// offscreen platform, with a private config folder.
#include "FakeBrowser.h"
#include "FakePortalProcess.h"
#include "PointerTurns.h"
#include "RunProbe.h"
#include "StoredSettings.h"
#include "main_window/Settings.h"
#include "main_window/frmMain.h"
#include "platform/pointer/route/PointerRoute.h"
#include "platform/qt/QtWindowFrame.h"
#include "platform/session/DesktopSessionReader.h"
#include "ui_frmMain.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

frmMain::Platform portalSession() {
    frmMain::Platform p;
    p.windowFrame = makeQtWindowFrame;
    p.session = currentDesktopSession();
    PointerRoute route =
        choosePointerRoute(p.session, std::make_shared<Settings::StoredPointerToken>());
    p.cursor = std::move(route.cursor);
    p.pointerDevice = std::move(route.device);
    p.browsers = std::make_unique<NoBrowsers>();
    return p;
}

const QString kDeclined = QStringLiteral("Not allowed; Start asks again.");
const QString kMissing = QStringLiteral("The pointer cannot be moved here.");
const QString kLost = QStringLiteral("The desktop ended pointer control.");
const QString kAsking = QStringLiteral("Allow control in the desktop's dialog.");
const QString kUnasked = QStringLiteral("The desktop's dialog did not come up.");

QList<QPoint> motions(const FakePortalProcess& portal) {
    QList<QPoint> moves;
    for (const QString& line : portal.events(QStringLiteral("motion ")))
        moves << QPoint(line.section(QLatin1Char(' '), 1, 1).toInt(),
                        line.section(QLatin1Char(' '), 2, 2).toInt());
    return moves;
}

// Where relative moves take a pointer that the compositor keeps in `layout`.
QList<QPoint> replay(const QList<QPoint>& moves, const QRect& layout) {
    QList<QPoint> at;
    QPoint p = layout.center();
    for (const QPoint& d : moves) {
        p = {std::clamp(p.x() + d.x(), layout.left(), layout.right()),
             std::clamp(p.y() + d.y(), layout.top(), layout.bottom())};
        at << p;
    }
    return at;
}

} // namespace

class TestPortalRoute : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected() &&
                     !qEnvironmentVariableIsEmpty("TAVRIN_FAKE_PORTAL"),
                 "run by ctest, under dbus-run-session");
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.gnome.Mutter.RemoteDesktop")));
        QLocale::setDefault(QLocale::c());
    }
    void init() { home_ = std::make_unique<StoredSettings::PrivateConfigHome>(); }

    // Start asks the desktop; once the user agrees the pointer moves as the
    // tracked model has it: pushed into the layout's top-left corner first
    // (nothing is known of it yet), then step by step inside the window's
    // guessed place, turning at its edges. The consent token is stored.
    void consentMovesThePointer() {
        FakePortalProcess portal;
        QVERIFY(portal.start({QStringLiteral("--answer"), QStringLiteral("hold")}));
        frmMain w(portalSession());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString hintBefore = w.ui().lblTop->text();
        w.ui().slRandomize->setValue(0);
        RunProbe::change(w.run(), [](MainWindowState& s) {
            s.MouseSpeed = 40;
            s.StepX = 40;
            s.StepY = 30;
        });
        w.run().cbStart_Click();
        QTRY_COMPARE(portal.count(QStringLiteral("question")), 1);
        // The window runs on while the question is open, and says what it
        // waits for; once answered, the line has its own word again.
        QTRY_COMPARE(w.ui().lblTop->text(), kAsking);
        const int browseTicks = w.run().state().BrowseTicks;
        QTRY_VERIFY(w.run().state().BrowseTicks > browseTicks);
        portal.answer(0);
        QTRY_VERIFY(w.ui().lblTop->text() != kAsking);
        QTRY_VERIFY_WITH_TIMEOUT(motions(portal).size() >= 30, 20000);
        w.run().cbStart_Click();
        QCOMPARE(w.ui().lblTop->text(), hintBefore);

        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect layout(QPoint(0, 0), screen->geometry().size() * screen->devicePixelRatio());
        const QList<QPoint> moves = motions(portal);
        QCOMPARE(moves.first(), QPoint(-layout.width(), -layout.height()));
        const QList<QPoint> at = replay(moves, layout).mid(1);
        const QSize frame = w.frameGeometry().size() * w.devicePixelRatio();
        const QRect window(
            QPoint((layout.width() - frame.width()) / 2, (layout.height() - frame.height()) / 2),
            frame);
        int minX = layout.right(), maxX = 0;
        for (const QPoint& p : at) {
            QVERIFY2(window.adjusted(-80, -60, 80, 60).contains(p),
                     qPrintable(
                         QStringLiteral("(%1, %2) far outside the window").arg(p.x()).arg(p.y())));
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
        }
        QVERIFY2(minX < window.left() + 40 && maxX > window.right() - 40,
                 qPrintable(QStringLiteral("x from %1 to %2").arg(minX).arg(maxX)));
        QVERIFY(horizontalTurns(at) >= 2);
        QCOMPARE(
            StoredSettings::get(QStringLiteral("Pointer Token")),
            portal.events(QStringLiteral("token issued ")).last().section(QLatin1Char(' '), 2));
    }

    // The user says no: the hint line says so, the timers run on, nothing
    // moves; the next Start asks again.
    void declinedSaysSoAndAsksAgain() {
        FakePortalProcess portal;
        QVERIFY(portal.start({QStringLiteral("--answer"), QStringLiteral("1")}));
        frmMain w(portalSession());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.run().cbStart_Click();
        QTRY_COMPARE(w.ui().lblTop->text(), kDeclined);
        QVERIFY(w.run().moverTimer().isActive());
        QVERIFY(w.run().browseTimer().isActive());
        const int browseTicks = w.run().state().BrowseTicks;
        QTRY_VERIFY(w.run().state().BrowseTicks > browseTicks);
        QCOMPARE(portal.count(QStringLiteral("motion")), 0);
        QCOMPARE(StoredSettings::get(QStringLiteral("Pointer Token")), QString());

        w.run().cbStart_Click(); // Stop
        portal.setAnswer(0);
        w.run().cbStart_Click();
        QTRY_COMPARE(portal.count(QStringLiteral("question")), 2);
        QTRY_VERIFY(portal.count(QStringLiteral("motion")) >= 2);
        QCOMPARE(w.ui().lblTop->text(), kDeclined); // from before; nothing new to say
        w.run().cbStart_Click();
    }

    // A desktop that ends the question before anyone could see it (its
    // dialog did not come up) is told from a "no"; the next Start asks again.
    void unaskedSaysSoAndAsksAgain() {
        FakePortalProcess portal;
        QVERIFY(portal.start({QStringLiteral("--answer"), QStringLiteral("2")}));
        frmMain w(portalSession());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.run().cbStart_Click();
        QTRY_COMPARE(w.ui().lblTop->text(), kUnasked);
        QVERIFY(w.run().moverTimer().isActive());
        w.run().cbStart_Click(); // Stop
        portal.setAnswer(0);
        w.run().cbStart_Click();
        QTRY_COMPARE(portal.count(QStringLiteral("question")), 2);
        QTRY_VERIFY(portal.count(QStringLiteral("motion")) >= 2);
        w.run().cbStart_Click();
    }

    // No portal, or one without the remote desktop: Start says the pointer
    // cannot be moved, and the timers run on.
    void missingPortalSaysSo_data() {
        QTest::addColumn<QStringList>("portalArgs"); // empty: no portal at all
        QTest::newRow("no portal") << QStringList();
        QTest::newRow("no remote desktop") << QStringList{"--no-remote-desktop"};
    }
    void missingPortalSaysSo() {
        QFETCH(QStringList, portalArgs);
        FakePortalProcess portal;
        if (!portalArgs.isEmpty())
            QVERIFY(portal.start(portalArgs));
        frmMain w(portalSession());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.run().cbStart_Click();
        QTRY_COMPARE(w.ui().lblTop->text(), kMissing);
        QVERIFY(w.run().moverTimer().isActive());
        QVERIFY(w.run().browseTimer().isActive());
        const int browseTicks = w.run().state().BrowseTicks;
        QTRY_VERIFY(w.run().state().BrowseTicks > browseTicks);
        w.run().cbStart_Click();
        QVERIFY(!w.run().moverTimer().isActive());
    }

    // The consent of one run spares the next run the question.
    void consentRememberedNextRun() {
        FakePortalProcess portal;
        QVERIFY(portal.start({QStringLiteral("--answer"), QStringLiteral("0")}));
        {
            frmMain first(portalSession());
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            first.run().cbStart_Click();
            QTRY_VERIFY(portal.count(QStringLiteral("motion")) >= 2);
            first.close();
        }
        QTRY_COMPARE(portal.count(QStringLiteral("session-closed-by-client")), 1);
        const QString kept = StoredSettings::get(QStringLiteral("Pointer Token"));
        QVERIFY(!kept.isEmpty());
        portal.setAnswer(1); // were it asked, it would say no
        frmMain next(portalSession());
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        const int before = portal.count(QStringLiteral("motion"));
        next.run().cbStart_Click();
        QTRY_VERIFY(portal.count(QStringLiteral("motion")) >= before + 2);
        QCOMPARE(portal.count(QStringLiteral("question")), 1);
        QVERIFY(portal.log().contains(
            QStringLiteral("select-devices types=2 persist=2 token=%1 valid").arg(kept)));
        QVERIFY(next.ui().lblTop->text() != kDeclined);
        next.run().cbStart_Click();
    }

    // The portal dies mid-run: the hint line says so, the timers run on; the
    // next Start tries again and finds no portal.
    void portalVanishingMidRun() {
        FakePortalProcess portal;
        QVERIFY(portal.start({QStringLiteral("--answer"), QStringLiteral("0")}));
        frmMain w(portalSession());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.run().cbStart_Click();
        QTRY_VERIFY(portal.count(QStringLiteral("motion")) >= 2);
        portal.kill();
        QTRY_COMPARE(w.ui().lblTop->text(), kLost);
        QVERIFY(w.run().moverTimer().isActive());
        QVERIFY(w.run().browseTimer().isActive());
        const int browseTicks = w.run().state().BrowseTicks;
        QTRY_VERIFY(w.run().state().BrowseTicks > browseTicks);
        w.run().cbStart_Click();
        w.run().cbStart_Click();
        QTRY_COMPARE(w.ui().lblTop->text(), kMissing);
        w.run().cbStart_Click();
    }

    // Each of these sentences is read whole on the one-line hint line.
    void sentencesFitTheHintLine_data() {
        QTest::addColumn<QString>("sentence");
        QTest::newRow("missing") << kMissing;
        QTest::newRow("declined") << kDeclined;
        QTest::newRow("lost") << kLost;
        QTest::newRow("asking") << kAsking;
        QTest::newRow("unasked") << kUnasked;
    }
    void sentencesFitTheHintLine() {
        QFETCH(QString, sentence);
        frmMain w(portalSession());
        const QLabel* hint = w.ui().lblTop;
        const int room = hint->contentsRect().width() - 2 * hint->margin();
        const int needed = QFontMetrics(hint->font()).horizontalAdvance(sentence);
        QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1 px for %2").arg(needed).arg(room)));
    }

private:
    std::unique_ptr<StoredSettings::PrivateConfigHome> home_;
};

int main(int argc, char** argv) {
    // A Wayland session whose compositor offers nothing this program can use.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // Run in a folder of its own: whatever the window, the fake portal or a
    // tool looking on writes into the working folder stays out of the checkout.
    QTemporaryDir workDir;
    QDir::setCurrent(workDir.path());
    qputenv("WAYLAND_DISPLAY", "tavrin-no-compositor");
    QApplication app(argc, argv);
    TestPortalRoute test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_portal_route.moc"
