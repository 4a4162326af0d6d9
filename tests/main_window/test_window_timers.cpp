// The main window's three timers wake the program only for ticks that may
// act. Here a hand-run clock drives the real window, and the same three tick
// functions run beside it on plain timers, every tick on time: the cursor
// moves, the browser calls and the pages must come out the same, at the same
// times, with the user's changes falling between the same ticks.
#include "PlainTimers.h"
#include "RunProbe.h"
#include "StoredSettings.h"
#include "browsing/SiteRotation.h"
#include "main_window/ParameterFields.h"
#include "main_window/frmMain.h"
#include "motion/MouseMoveRestart.h"
#include "motion/MoverTick.h"
#include "platform/qt/QtWindowFrame.h"
#include "schedule/ScheduleTick.h"
#include "ui_frmMain.h"

#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <array>
#include <cstdint>

using namespace PlainTimers;

class TestWindowTimers : public QObject {
    Q_OBJECT
    std::unique_ptr<StoredSettings::PrivateConfigHome> home_;

private slots:
    // Numbers handled with the default locale then read the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() { home_ = std::make_unique<StoredSettings::PrivateConfigHome>(); }

    void sameEffectsAsPlainTimers_data() {
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<int>("randomize");
        QTest::newRow("motion and rotation, RANDOMIZE 1000") << false << 1000;
        QTest::newRow("motion and rotation, RANDOMIZE 0") << false << 0;
        QTest::newRow("scheduled, RANDOMIZE 1000") << true << 1000;
        QTest::newRow("scheduled, RANDOMIZE 200") << true << 200;
    }
    void sameEffectsAsPlainTimers() {
        QFETCH(bool, scheduled);
        QFETCH(int, randomize);

        std::int64_t now = 0;
        Timeline timeline{&now};
        frmMain::Platform platform;
        platform.windowFrame = makeQtWindowFrame;
        auto cursorOwned = std::make_unique<TimedCursor>(timeline);
        TimedCursor& cursor = *cursorOwned;
        platform.cursor = std::move(cursorOwned);
        platform.browsers = std::make_unique<TimedBrowsers>(timeline);
        platform.tickClock = [&now] { return now; };
        frmMain w(std::move(platform));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QtWindowFrame frame(&w);
        w.ui().slRandomize->setValue(randomize);
        w.ui().edBrowseTime->setText(QStringLiteral("3"));
        w.run().replaceSites(QStringList{"a", "b", "c"});

        if (scheduled) {
            RunProbe::change(w.run(), [](MainWindowState& s) {
                s.WorkSeconds = 3;
                s.PauseSeconds = 4;
            });
            QTimer::singleShot(0, &w, [&w] {
                if (auto* ok = w.findChild<QPushButton*>(QStringLiteral("OKButton")))
                    ok->click();
            });
            w.run().SetUpTimer();
            QVERIFY(w.run().scheduleTimer().isActive());
        } else {
            w.run().cbStart_Click();
        }
        QVERIFY(w.run().moverTimer().isActive());

        PlainProgram plain;
        copyTickState(w.run().state(), plain.s);
        plain.cursor.pos = cursor.pos;
        plain.random = dynamic_cast<ProgramRandom&>(programRandom());
        plain.mover.start();
        plain.browse.start();
        if (scheduled)
            plain.schedule.start();

        QString page = w.run().shownPage();
        const auto runUntil = [&](std::int64_t end) {
            RunProbe::wakeUntil(w.run(), now, end, [&] {
                if (w.run().shownPage() != page) {
                    page = w.run().shownPage();
                    timeline.add(page.endsWith(QStringLiteral("start.html"))
                                     ? QStringLiteral("page start")
                                     : QStringLiteral("page run"));
                }
            });
        };
        const auto both = [&](std::int64_t at, auto&& inWindow, auto&& inPlain) {
            runUntil(at);
            plain.runUntil(at, frame);
            inWindow();
            inPlain();
        };

        // The mouse over the window's surface restarts the wait.
        both(
            5050 * kMs,
            [&] {
                const QPoint at(w.ui().cbStart->x() + 5, w.ui().cbStart->y() - 3);
                QVERIFY(!w.childAt(at));
                QMouseEvent move(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&w, &move);
            },
            [&] { Form_MouseMove(plain.s, plain.mover); });
        // A new browse time, between ticks and right on one.
        both(
            9550 * kMs, [&] { w.ui().edBrowseTime->setText(QStringLiteral("5")); },
            [&] { ParameterFields::edBrowseTime_Change(QStringLiteral("5"), plain.s); });
        both(
            16000 * kMs, [&] { w.ui().edBrowseTime->setText(QStringLiteral("2")); },
            [&] { ParameterFields::edBrowseTime_Change(QStringLiteral("2"), plain.s); });
        // A longer delay from the arrow.
        both(
            21250 * kMs, [&] { w.ui().udDelay->upButton()->click(); },
            [&] { ParameterFields::udDelay_Click(plain.s, true); });
        runUntil(40'000 * kMs);
        plain.runUntil(40'000 * kMs, frame);

        RunProbe::moverTimer(w.run()).settle(); // the quiet ticks slept through so far
        QVERIFY(timeline.events.size() > 50);
        QCOMPARE(timeline.events, plain.timeline.events);
        QCOMPARE(tickState(w.run().state()), tickState(plain.s));

        // The seconds' timers woke for their acts, and at most once in ten
        // quiet seconds besides, not once a second.
        const auto wokeFor = [](long wakeUps, int acts) {
            return QStringLiteral("%1 wake-ups for %2 acts").arg(wakeUps).arg(acts);
        };
        QVERIFY2(w.run().browseTimer().wakeUps() <= plain.browseActs + 40 / 10,
                 qPrintable(wokeFor(w.run().browseTimer().wakeUps(), plain.browseActs)));
        QVERIFY2(w.run().scheduleTimer().wakeUps() <= plain.scheduleActs + 40 / 10,
                 qPrintable(wokeFor(w.run().scheduleTimer().wakeUps(), plain.scheduleActs)));
        w.run().cbStart_Click();
    }
};

QTEST_MAIN(TestWindowTimers)
#include "test_window_timers.moc"
