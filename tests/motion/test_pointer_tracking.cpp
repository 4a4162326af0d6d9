// The tracked pointer of a Wayland session, driven through the real mover
// tick: a fake pointer device that behaves as a compositor does (it keeps the
// pointer in the layout, and tells the window when the pointer is over it).
#include "FakeMotionPorts.h"
#include "FakeRotation.h"
#include "FakeTimer.h"
#include "ScriptedRandom.h"
#include "motion/MoverTick.h"
#include "motion/PointerTracker.h"
#include "motion/TrackedCursor.h"

#include <QtTest>
#include <algorithm>

Q_DECLARE_METATYPE(WindowShowState)

namespace {

constexpr ScreenRect kLayout{0, 0, 1280, 800};

// The compositor's side: where the pointer really is, and what reached it.
class FakeCompositor final : public PointerDevicePort {
public:
    explicit FakeCompositor(bool absolute) : absolute_(absolute) {}

    bool moveBy(int dx, int dy) override {
        calls << QStringLiteral("by %1,%2").arg(dx).arg(dy);
        put(pos.x + dx, pos.y + dy);
        return true;
    }
    bool moveTo(int x, int y, const ScreenRect&) override {
        if (!absolute_)
            return false;
        calls << QStringLiteral("to %1,%2").arg(x).arg(y);
        put(x, y);
        return true;
    }
    bool hasAbsoluteMotion() const override { return absolute_; }
    bool available() const override { return true; }

    ScreenPoint pos{1000, 700};
    QStringList calls;

private:
    void put(int x, int y) {
        pos = {std::clamp(x, kLayout.left, kLayout.right - 1),
               std::clamp(y, kLayout.top, kLayout.bottom - 1)};
    }
    bool absolute_;
};

// The mover with tracked ports, a window of 300 x 200 whose real place only
// the test knows, and a clock the test runs.
struct Rig {
    explicit Rig(bool absolute, ScreenPoint realPlace = {100, 100})
        : tracker(absolute), compositor(absolute), trackedWindow(tracker, window, false),
          cursor(tracker, compositor, trackedWindow, kLayout, [this] { return now; }) {
        tracker.setPrimaryScreen(kLayout);
        // What the window itself says of its place means nothing here.
        window.frame = {0, 0, 300, 200};
        real = {realPlace.x, realPlace.y, realPlace.x + 300, realPlace.y + 200};
        s.DelayTicks = 1;
        s.MouseSpeed = 5;
        s.StepX = s.StepY = 1;
        s.ScreenWidth = kLayout.right;
        s.ScreenHeight = kLayout.bottom;
    }

    // The user puts the pointer at a spot of the window (window pixels).
    void userPoints(ScreenPoint local) {
        now += 1000;
        compositor.pos = {real.left + local.x, real.top + local.y};
        tracker.seenInWindow(local, now);
    }

    // Runs ticks until one moves; the compositor then shows the pointer to
    // the window if it is over it (a few milliseconds later).
    void tickToMove() {
        const int before = compositor.calls.size();
        for (int i = 0; i < 10 && compositor.calls.size() == before; ++i) {
            now += 100;
            tmMover_Timer(s, MoverPorts{cursor, trackedWindow, timer, random, rotation});
        }
        if (window.showState != WindowShowState::Normal)
            return;
        const ScreenPoint p = compositor.pos;
        if (p.x >= real.left && p.x < real.right && p.y >= real.top && p.y < real.bottom)
            tracker.seenInWindow({p.x - real.left, p.y - real.top}, now + 5);
    }

    PointerTracker tracker;
    FakeCompositor compositor;
    FakeWindow window;
    TrackedWindow trackedWindow;
    TrackedCursor cursor;
    FakeTimer timer;
    ScriptedRandom random;
    MainWindowState s;
    FakeRotation rotation{s};
    ScreenRect real;
    std::int64_t now = 100000;
};

} // namespace

class TestPointerTracking : public QObject {
    Q_OBJECT
private slots:
    // The first move of a run, by what is known when it comes. The window's
    // place is first guessed centred on the screen: (490, 300).
    void firstMove_data() {
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<WindowShowState>("state");
        QTest::addColumn<bool>("seen");
        QTest::addColumn<QStringList>("calls");
        const auto normal = WindowShowState::Normal;
        const auto minimized = WindowShowState::Minimized;
        // Nothing seen: the pointer goes to the middle of the guessed place.
        QTest::newRow("nothing seen, absolute")
            << true << normal << false << QStringList{"to 641,401"};
        QTest::newRow("nothing seen, relative")
            << false << normal << false << QStringList{"by -1280,-800", "by 641,401"};
        // Seen over the window at (20, 30): one step from there, wherever the
        // window really is.
        QTest::newRow("seen, absolute") << true << normal << true << QStringList{"by 1,1"};
        QTest::newRow("seen, relative") << false << normal << true << QStringList{"by 1,1"};
        // Minimized, the screen's bounds need the position in the layout.
        QTest::newRow("minimized, absolute")
            << true << minimized << true << QStringList{"to 511,331"};
        QTest::newRow("minimized, relative")
            << false << minimized << true << QStringList{"by -1280,-800", "by 511,331"};
    }
    void firstMove() {
        QFETCH(bool, absolute);
        QFETCH(WindowShowState, state);
        QFETCH(bool, seen);
        QFETCH(QStringList, calls);
        Rig rig(absolute);
        if (seen)
            rig.userPoints({20, 30});
        rig.window.showState = state;
        rig.tickToMove();
        QCOMPARE(rig.compositor.calls, calls);
    }

    // Seen beyond an edge of the window, the step turns back at once,
    // though the window is nowhere near where it was first guessed.
    void bounceAtEachEdge_data() {
        QTest::addColumn<ScreenPoint>("local");
        QTest::addColumn<int>("stepX");
        QTest::addColumn<int>("stepY");
        QTest::newRow("inside") << ScreenPoint{150, 100} << 1 << 1;
        QTest::newRow("left") << ScreenPoint{-2, 100} << 5 << 1;
        QTest::newRow("right") << ScreenPoint{301, 100} << -5 << 1;
        QTest::newRow("top") << ScreenPoint{150, -1} << 1 << 5;
        QTest::newRow("bottom") << ScreenPoint{150, 201} << 1 << -5;
        QTest::newRow("right and bottom") << ScreenPoint{302, 203} << -5 << -5;
    }
    void bounceAtEachEdge() {
        QFETCH(ScreenPoint, local);
        QFETCH(int, stepX);
        QFETCH(int, stepY);
        for (bool absolute : {true, false}) {
            Rig rig(absolute, {30, 500});
            rig.userPoints(local);
            rig.tickToMove();
            QCOMPARE(rig.s.StepX, stepX);
            QCOMPARE(rig.s.StepY, stepY);
        }
    }

    // Over many moves the real pointer stays within two steps of the real
    // window's edges and reaches all four, wherever the window is.
    void staysInsideTheRealWindow_data() {
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<ScreenPoint>("realPlace");
        QTest::addColumn<bool>("seen");
        QTest::newRow("relative, window at the left") << false << ScreenPoint{12, 40} << true;
        QTest::newRow("absolute, window at the left") << true << ScreenPoint{12, 40} << true;
        QTest::newRow("absolute, window at the bottom right")
            << true << ScreenPoint{970, 590} << true;
        // The guess is right (sway centres such a window): the first move
        // lands on it and shows its place.
        QTest::newRow("absolute, nothing seen, window centred")
            << true << ScreenPoint{490, 300} << false;
        QTest::newRow("relative, nothing seen, window centred")
            << false << ScreenPoint{490, 300} << false;
    }
    void staysInsideTheRealWindow() {
        QFETCH(bool, absolute);
        QFETCH(ScreenPoint, realPlace);
        QFETCH(bool, seen);
        Rig rig(absolute, realPlace);
        rig.s.MouseSpeed = 17;
        rig.s.StepX = 17;
        rig.s.StepY = 11;
        if (seen)
            rig.userPoints({150, 100});
        int minX = 1 << 20, maxX = -minX, minY = minX, maxY = maxX;
        for (int i = 0; i < 300; ++i) {
            rig.tickToMove();
            const ScreenPoint p = rig.compositor.pos;
            minX = std::min(minX, p.x - rig.real.left);
            maxX = std::max(maxX, p.x - rig.real.left);
            minY = std::min(minY, p.y - rig.real.top);
            maxY = std::max(maxY, p.y - rig.real.top);
        }
        const int reach = 2 * 17; // a bounce tests the place before the move
        QVERIFY2(minX >= -reach && minX < 0, qPrintable(QString::number(minX)));
        QVERIFY2(maxX <= 300 + reach && maxX >= 300, qPrintable(QString::number(maxX)));
        QVERIFY2(minY >= -reach && minY < 0, qPrintable(QString::number(minY)));
        QVERIFY2(maxY <= 200 + reach && maxY >= 200, qPrintable(QString::number(maxY)));
    }

    // A sighting long after the last move is the user's hand: the pointer
    // is where the window saw it. One right after a move to a known place is
    // that move landing: it shows where the window is.
    void correctionFromTheWindow_data() {
        QTest::addColumn<qint64>("after");
        QTest::addColumn<ScreenPoint>("position");
        QTest::addColumn<ScreenRect>("windowRect");
        // The first move went to (641, 401), the guessed window's middle.
        QTest::newRow("landing") << qint64(5) << ScreenPoint{641, 401}
                                 << ScreenRect{621, 391, 921, 591};
        QTest::newRow("landing, at the limit")
            << qint64(PointerTracker::kLandingMs) << ScreenPoint{641, 401}
            << ScreenRect{621, 391, 921, 591};
        QTest::newRow("the user's hand") << qint64(PointerTracker::kLandingMs + 1)
                                         << ScreenPoint{510, 310} << ScreenRect{490, 300, 790, 500};
    }
    void correctionFromTheWindow() {
        QFETCH(qint64, after);
        QFETCH(ScreenPoint, position);
        QFETCH(ScreenRect, windowRect);
        Rig rig(true);
        rig.tickToMove();
        rig.tracker.seenInWindow({20, 10}, rig.now + after);
        ScreenPoint p;
        QVERIFY(rig.cursor.read(p));
        QCOMPARE(p.x, position.x);
        QCOMPARE(p.y, position.y);
        ScreenRect r;
        QVERIFY(rig.trackedWindow.rect(r));
        QCOMPARE(r.left, windowRect.left);
        QCOMPARE(r.top, windowRect.top);
        QCOMPARE(r.right, windowRect.right);
        QCOMPARE(r.bottom, windowRect.bottom);
    }

    // Where the window system reports the window's place (XWayland), it is
    // taken as it is and a landing does not move it.
    void placeFromTheWindowSystem() {
        PointerTracker tracker(true);
        FakeWindow window;
        window.frame = {40, 50, 340, 250};
        TrackedWindow trackedWindow(tracker, window, true);
        ScreenRect r;
        QVERIFY(trackedWindow.rect(r));
        QCOMPARE(r.left, 40);
        QCOMPARE(r.bottom, 250);
        tracker.place(100, 100, false, 0);
        tracker.seenInWindow({7, 9}, 1);
        QCOMPARE(tracker.position().x, 47);
        QCOMPARE(tracker.position().y, 59);
        QVERIFY(tracker.anchored());
        QVERIFY(trackedWindow.rect(r));
        QCOMPARE(r.left, 40);
    }

    // Minimized, the pointer roams the screen and turns 7 pixels inside its
    // edges, also with a device that only moves relatively: the real pointer
    // and the tracked one stay the same.
    void minimizedBounds_data() {
        QTest::addColumn<bool>("absolute");
        QTest::newRow("absolute") << true;
        QTest::newRow("relative") << false;
    }
    void minimizedBounds() {
        QFETCH(bool, absolute);
        Rig rig(absolute);
        rig.userPoints({150, 100});
        rig.window.showState = WindowShowState::Minimized;
        rig.s.MouseSpeed = 40;
        rig.s.StepX = 40;
        rig.s.StepY = 40;
        int minX = 1 << 20, maxX = -minX, minY = minX, maxY = maxX;
        for (int i = 0; i < 200; ++i) {
            rig.tickToMove();
            ScreenPoint tracked;
            QVERIFY(rig.cursor.read(tracked));
            QCOMPARE(tracked.x, rig.compositor.pos.x);
            QCOMPARE(tracked.y, rig.compositor.pos.y);
            minX = std::min(minX, tracked.x);
            maxX = std::max(maxX, tracked.x);
            minY = std::min(minY, tracked.y);
            maxY = std::max(maxY, tracked.y);
        }
        QVERIFY(minX >= 0 && minX < 7 + 40);
        QVERIFY(maxX <= 1279 && maxX >= 1280 - 7 - 40);
        QVERIFY(minY >= 0 && minY < 7 + 40);
        QVERIFY(maxY <= 799 && maxY >= 800 - 7 - 40);
    }

    // The user takes the pointer out of the window: its place in the layout
    // is lost, so an absolute device goes on relatively while the window is
    // shown rather than pull the pointer back to where it was.
    void userLeavingEndsTheAnchor() {
        Rig rig(true);
        rig.tickToMove(); // absolute, to the guessed middle
        QVERIFY(rig.tracker.anchored());
        rig.tracker.leftWindow(rig.now + 20); // our own move: still known
        QVERIFY(rig.tracker.anchored());
        rig.tickToMove();
        rig.tracker.leftWindow(rig.now + 500);
        QVERIFY(!rig.tracker.anchored());
        rig.compositor.calls.clear();
        rig.tickToMove();
        QCOMPARE(rig.compositor.calls, QStringList{"by 1,1"});
    }
};

QTEST_GUILESS_MAIN(TestPointerTracking)
#include "test_pointer_tracking.moc"
