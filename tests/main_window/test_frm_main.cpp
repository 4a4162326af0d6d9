// The main window under the offscreen platform, with a real store file in a
// private config folder and fakes only behind the pointer and browser ports.
#include "EventCount.h"
#include "FakeBrowser.h"
#include "FakeMotionPorts.h"
#include "RunProbe.h"
#include "StoredSettings.h"
#include "TextFits.h"
#include "main_window/LocalPagePane.h"
#include "main_window/frmMain.h"
#include "platform/qt/QtWindowFrame.h"
#include "store/CWinReestr.h"
#include "ui_frmMain.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>
#include <array>

namespace {

// A system where a browser is installed, or not, or found but fails to start.
class MaybeBrowsers : public BrowserFactory {
public:
    bool installed = false;
    int creations = 0;
    std::unique_ptr<Browser> create() override {
        ++creations;
        return nullptr;
    }
    bool canCreate() override { return installed; }
};

frmMain::Platform fakes() {
    frmMain::Platform p;
    p.windowFrame = makeQtWindowFrame;
    p.cursor = std::make_unique<FakeCursor>();
    p.browsers = std::make_unique<NoBrowsers>();
    return p;
}

const auto store = StoredSettings::put;
const auto stored = StoredSettings::get;

void moveOver(QWidget* w, QPoint at = {-1, -1}) {
    if (at.x() < 0)
        at = w->rect().center();
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}
} // namespace

class TestFrmMain : public QObject {
    Q_OBJECT
    std::unique_ptr<StoredSettings::PrivateConfigHome> home_;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() { home_ = std::make_unique<StoredSettings::PrivateConfigHome>(); }

    void firstStart() {
        frmMain w(fakes());
        const auto& ui = w.ui();
        QCOMPARE(w.windowTitle(), QStringLiteral("Tavrin 2.7.0"));
        QCOMPARE(ui.lblTop->text(), QStringLiteral("Press START button "));
        QCOMPARE(ui.edDelay->text(), QStringLiteral("0.1"));
        QCOMPARE(ui.edSpeed->text(), QStringLiteral("3"));
        QCOMPARE(ui.edBrowseTime->text(), QStringLiteral("10"));
        QCOMPARE(ui.slRandomize->value(), 200);
        QCOMPARE(w.run().state().PageSeconds,
                 10.0); // the browse time field set it while filling in
        QVERIFY(!w.run().moverTimer().isActive());
        QVERIFY(!w.run().browseTimer().isActive());
        QVERIFY(!w.run().scheduleTimer().isActive());
        QCOMPARE(w.run().moverTimer().interval(), 100);
        QCOMPARE(w.run().scheduleTimer().interval(), 1000);
        QCOMPARE(w.run().state().SiteList.size(), 39);
        QVERIFY(!stored("Sites").isEmpty()); // stored before the window is shown
        QVERIFY(w.run().shownPage().startsWith(QStringLiteral("file://")));
        QVERIFY(w.run().shownPage().endsWith(QStringLiteral("/Support/start.html")));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui.cbStart));
    }

    // Each local page fits its pane whole, last line included, in the fonts
    // the virtual displays have (the pane and the pages' fonts are sized in
    // logical pixels and points, so this holds at every scale).
    void localPagesFitTheirPane_data() {
        QTest::addColumn<bool>("running");
        QTest::newRow("start page") << false;
        QTest::newRow("run page") << true;
    }
    void localPagesFitTheirPane() {
        QFETCH(bool, running);
        frmMain w(fakes());
        if (running)
            w.run().ShowRunPage();
        const QLabel* pane = w.ui().wbMain;
        QVERIFY(!pane->text().isEmpty());
        QVERIFY2(pane->heightForWidth(pane->width()) <= pane->height(),
                 qPrintable(QStringLiteral("the page needs %1 px, the pane has %2")
                                .arg(pane->heightForWidth(pane->width()))
                                .arg(pane->height())));
    }

    void storedValuesAreCorrectedByTheFields() {
        store("Time Delay", "0");
        store("Speed", "fast");
        store("Browse time", "-1");
        store("Randomise", "5000");
        frmMain w(fakes());
        QCOMPARE(w.ui().edDelay->text(), QStringLiteral("0.1"));
        QCOMPARE(w.run().state().DelayTicks, 1);
        QCOMPARE(w.ui().edSpeed->text(), QStringLiteral("3"));
        QCOMPARE(w.ui().edBrowseTime->text(), QStringLiteral("Not use"));
        QCOMPARE(w.run().state().BrowseTime, -1.0);
        QCOMPARE(w.ui().slRandomize->value(), 1000);
        QCOMPARE(w.run().state().RandomizeLevel, 1000.0);
    }

    void negativeRandomiseIsClampedToo() {
        store("Randomise", "-5");
        frmMain w(fakes());
        QCOMPARE(w.run().state().RandomizeLevel, 0.0);
    }

    void shutDownWritesAllValuesWhileRunning() {
        {
            frmMain w(fakes());
            w.show();
            w.ui().edDelay->setText(QStringLiteral("2.5"));
            w.ui().edSpeed->setText(QStringLiteral("2.5"));
            w.ui().slRandomize->setValue(750);
            w.ui().edBrowseTime->setText(QStringLiteral("0"));
            w.run().replaceSites(QStringList{"abc", "de/f"});
            w.run().cbStart_Click();
            QVERIFY(w.run().moverTimer().isActive());
            w.close();
        }
        QCOMPARE(stored("Time Delay"), QStringLiteral("25"));
        QCOMPARE(stored("Speed"), QStringLiteral("2.5"));
        QCOMPARE(stored("Randomise"), QStringLiteral("750"));
        QCOMPARE(stored("Browse time"), QStringLiteral("-1"));
        QCOMPARE(stored("Sites"), QStringLiteral("3/abc4/de/f"));

        frmMain again(fakes());
        QCOMPARE(again.ui().edDelay->text(), QStringLiteral("2.5"));
        QCOMPARE(again.ui().edSpeed->text(), QStringLiteral("2")); // halves go to even
        QCOMPARE(again.run().state().SiteList, (QStringList{"abc", "de/f"}));
    }

    // A hand edit broke a count in the stored list ("de/fg" under a count of
    // 4): the list reads up to it. Closing loses none of the entries after it.
    void brokenSitesCountLosesNoEntry_data() {
        QTest::addColumn<bool>("listChanged");
        QTest::newRow("list unchanged: the stored text stays") << false;
        QTest::newRow("list changed: the file is kept aside first") << true;
    }
    void brokenSitesCountLosesNoEntry() {
        QFETCH(bool, listChanged);
        const QString text = QStringLiteral("3/abc4/de/fg3/xyz");
        store("Sites", text);
        const QString file = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Kelboro/Tavrin/user.reg";
        QFile stored0(file);
        QVERIFY(stored0.open(QIODevice::ReadOnly));
        const QByteArray before = stored0.readAll();
        {
            frmMain w(fakes());
            QCOMPARE(w.run().state().SiteList, (QStringList{"abc", "de/f"}));
            if (listChanged)
                w.run().replaceSites(QStringList{"abc", "de/f", "new"});
            w.close();
        }
        const QStringList copies =
            QFileInfo(file).dir().entryList({"user.reg.damaged-*"}, QDir::Files);
        if (!listChanged) {
            QCOMPARE(stored("Sites"), text);
            QVERIFY(copies.isEmpty());
            return;
        }
        QCOMPARE(stored("Sites"), QStringLiteral("3/abc4/de/f3/new"));
        QCOMPARE(copies.size(), 1);
        QFile copy(QFileInfo(file).dir().filePath(copies[0]));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), before);
    }

    void typingKeyByKey() {
        frmMain w(fakes());
        w.show();
        QLineEdit* delay = w.ui().edDelay;
        delay->selectAll();
        QTest::keyClicks(delay, QStringLiteral("0"));
        QCOMPARE(delay->text(), QStringLiteral("0.1")); // at once, before a point can follow
        QCOMPARE(w.run().state().DelayTicks, 1);

        QGuiApplication::clipboard()->setText(QStringLiteral("0.25"));
        delay->selectAll();
        delay->paste();
        QCOMPARE(delay->text(), QStringLiteral("0.25"));
        QCOMPARE(w.run().state().DelayTicks, 2);
        QTest::keyClicks(delay, QStringLiteral("x"));
        QCOMPARE(delay->text(), QStringLiteral("0.2"));

        QLineEdit* speed = w.ui().edSpeed;
        speed->selectAll();
        QTest::keyClicks(speed, QStringLiteral("-"));
        QCOMPARE(speed->text(), QStringLiteral("3"));
        QTest::keyClicks(speed, QStringLiteral("."));
        QCOMPARE(speed->text(), QStringLiteral("3"));

        QLineEdit* browse = w.ui().edBrowseTime;
        browse->selectAll();
        QTest::keyClicks(browse, QStringLiteral("0"));
        QCOMPARE(browse->text(), QStringLiteral("Not use"));
        browse->selectAll();
        QTest::keyClicks(browse, QStringLiteral("15"));
        QCOMPARE(w.run().state().BrowseTime, 15.0);
        QCOMPARE(w.run().state().PageSeconds, 15.0);
    }

    void arrowsStepTheFields() {
        frmMain w(fakes());
        w.show();
        for (int i = 0; i < 30; ++i)
            w.ui().udSpeed->upButton()->click();
        QCOMPARE(w.ui().edSpeed->text(), QStringLiteral("6"));
        QCOMPARE(w.run().state().MouseSpeed, 6.0);
        QCOMPARE(int(w.run().state().StepX), 6);
        w.ui().udDelay->downButton()->click();
        QCOMPARE(w.ui().edDelay->text(), QStringLiteral("0.1"));
        w.ui().udBrowseTime->upButton()->click(); // the arrows' own value was 30
        QCOMPARE(w.ui().edBrowseTime->text(), QStringLiteral("31"));
        w.ui().slRandomize->setValue(1000);
        QCOMPARE(w.run().state().RandomizeLevel, 1000.0);
    }

    // An arrow click changes the delay from the next wait on: the ticks the
    // mover timer has slept through still count against the delay they fell
    // under, so no move comes early. A hand-run clock wakes the timer.
    void delayArrowKeepsTheTicksAlreadyDue() {
        constexpr std::int64_t tick = 100'000'000; // 100 ms in nanoseconds
        std::int64_t now = 0;
        frmMain::Platform platform = fakes();
        platform.tickClock = [&now] { return now; };
        auto* cursor = static_cast<FakeCursor*>(platform.cursor.get());
        frmMain w(std::move(platform));
        CoalescingTickTimer& timer = RunProbe::moverTimer(w.run());
        const auto wake = [&] {
            now = timer.nextWakeAt();
            timer.wake();
        };
        const auto runUntil = [&](std::int64_t end) {
            while (timer.nextWakeAt() >= 0 && timer.nextWakeAt() <= end)
                wake();
            now = end;
        };
        w.ui().slRandomize->setValue(0);
        w.ui().edDelay->setText(QStringLiteral("1")); // 10 ticks of wait: a move every 11th
        w.run().cbStart_Click();
        while (cursor->moves.empty())
            wake();
        const std::int64_t moved = now;
        runUntil(moved + 10 * tick + tick / 2); // ten ticks slept through, each only counting
        QCOMPARE(cursor->moves.size(), std::size_t{1});

        w.ui().udDelay->downButton()->click();
        QCOMPARE(w.ui().edDelay->text(), QStringLiteral("0.9"));
        QCOMPARE(w.run().state().DelayTicks, 9);
        QCOMPARE(cursor->moves.size(), std::size_t{1}); // no move half a tick late
        runUntil(moved + 11 * tick - 1);
        QCOMPARE(cursor->moves.size(), std::size_t{1});
        runUntil(moved + 11 * tick); // the move falls where it fell before the click
        QCOMPARE(cursor->moves.size(), std::size_t{2});
        runUntil(moved + 21 * tick - 1);
        QCOMPARE(cursor->moves.size(), std::size_t{2});
        runUntil(moved + 21 * tick); // and then every 10th tick
        QCOMPARE(cursor->moves.size(), std::size_t{3});
        w.run().cbStart_Click();
    }

    void startAndStop() {
        frmMain w(fakes());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.ui().cbStart, Qt::LeftButton);
        QVERIFY(w.run().moverTimer().isActive());
        QVERIFY(w.run().browseTimer().isActive());
        QVERIFY(!w.run().scheduleTimer().isActive());
        QCOMPARE(w.ui().cbStart->text(), QStringLiteral("Stop"));
        QCOMPARE(w.ui().cbStart->toolTip(), QStringLiteral("Stop moving"));
        QVERIFY(!w.timerButton()->isEnabled());
        QVERIFY(w.run().shownPage().endsWith(QStringLiteral("/Support/los.html")));
        QVERIFY(w.ui().wbMain->text().contains(QStringLiteral("Tavrin is running")));
        // Nothing is stored, so the size is the screen's in device pixels:
        // the test's screen is 1366 x 768 at twice the density.
        QCOMPARE(QSize(w.run().state().ScreenWidth, w.run().state().ScreenHeight),
                 QSize(2732, 1536));

        // Stop runs the delay and speed fields' rules once more, which read the
        // state back from what the fields show.
        RunProbe::change(w.run(), [](MainWindowState& s) {
            s.DelayTicks = 0;
            s.MouseSpeed = 4;
        });
        QTest::mouseClick(w.ui().cbStart, Qt::LeftButton);
        QCOMPARE(w.run().state().DelayTicks, 1);
        QCOMPARE(w.ui().edSpeed->text(), QStringLiteral("3"));
        QCOMPARE(w.run().state().MouseSpeed, 3.0);
        QVERIFY(!w.run().moverTimer().isActive());
        QVERIFY(!w.run().browseTimer().isActive());
        QCOMPARE(w.ui().cbStart->text(), QStringLiteral("Start"));
        QCOMPARE(w.ui().cbStart->toolTip(), QStringLiteral("Start moving"));
        QVERIFY(w.timerButton()->isEnabled());
        QVERIFY(w.run().shownPage().endsWith(QStringLiteral("/Support/start.html")));
        QVERIFY(w.ui().wbMain->text().contains(QStringLiteral("Tavrin is resting")));
        QCOMPARE(w.ui().edDelay->text(), QStringLiteral("0.1"));
    }

    // While it runs, the window is woken for the ticks that move the cursor
    // and for no others: at RANDOMIZE 0 and the default 0.1 s, every second
    // tick moves and the one between is slept through.
    void runningWakesOnlyToMove() {
        frmMain::Platform platform = fakes();
        auto* cursor = static_cast<FakeCursor*>(platform.cursor.get());
        frmMain w(std::move(platform));
        w.ui().slRandomize->setValue(0);
        w.run().cbStart_Click();
        QTRY_VERIFY_WITH_TIMEOUT(cursor->moves.size() >= 6, 10000);
        QCOMPARE(w.run().moverTimer().wakeUps(), long(cursor->moves.size()));
        QCOMPARE(w.run().state().MoverTicks, 0); // the last tick moved
        w.run().cbStart_Click();
    }

    void enterPressesStartFromAnyControl() {
        frmMain w(fakes());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(w.ui().edSpeed, Qt::Key_Return);
        QVERIFY(w.run().moverTimer().isActive());
        QTest::keyClick(w.ui().edSpeed, Qt::Key_Return); // a quick second Enter is a press too
        QVERIFY(!w.run().moverTimer().isActive());
        QTest::keyClick(w.ui().cbStart, Qt::Key_Return);
        QVERIFY(w.run().moverTimer().isActive());
    }

    void mouseOverTheSurfacePostponesTheMove() {
        frmMain w(fakes());
        w.show();
        RunProbe::change(w.run(), [](MainWindowState& s) { s.MoverTicks = 5; });
        moveOver(&w, QPoint(w.width() - 2, w.height() - 30)); // idle: nothing happens
        QCOMPARE(w.run().state().MoverRestartPending, false);
        w.run().cbStart_Click();
        RunProbe::change(w.run(), [](MainWindowState& s) { s.MoverTicks = 5; });
        moveOver(w.ui().edDelay); // a control is not the surface
        QCOMPARE(w.run().state().MoverRestartPending, false);
        const QPoint surface(w.ui().cbStart->x() + 5, w.ui().cbStart->y() - 3);
        QVERIFY(w.childAt(surface) == nullptr);
        moveOver(&w, surface);
        QCOMPARE(w.run().state().MoverRestartPending, true);
        QCOMPARE(w.run().state().MoverTicks, 0);
        QVERIFY(w.run().moverTimer().isActive());
    }

    // A move over a control that names itself ends there, named; the window
    // sees the moves over its own surface, and a drag goes to the control.
    void movesEndAtTheNamedControl() {
        frmMain w(fakes());
        w.show();
        EventCount atWindow(QEvent::MouseMove);
        w.installEventFilter(&atWindow);
        ToolButtonBar* bar = w.ui().tbToolbar;
        for (QWidget* control : std::initializer_list<QWidget*>{
                 w.ui().cbStart, w.ui().cbMinimize, w.ui().edDelay, w.ui().udSpeed->upButton(),
                 w.ui().slRandomize, bar, bar->widgetForAction(w.sitesButton())})
            moveOver(control);
        QCOMPARE(w.ui().lblTop->text(), QStringLiteral("Edit site list"));
        QCOMPARE(atWindow.count, 0);
        moveOver(&w, QPoint(w.width() - 2, w.height() - 30));
        QCOMPARE(atWindow.count, 1);

        QSlider* slider = w.ui().slRandomize;
        const int before = slider->value();
        const QPoint handle = slider->rect().center();
        QTest::mousePress(slider, Qt::LeftButton, {}, handle);
        QTest::mouseMove(slider, handle + QPoint(30, 0));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, handle + QPoint(30, 0));
        QVERIFY(slider->value() != before);
    }

    // The pointer crossing the slider, as the running motion makes it do
    // again and again, repaints nothing; a drag of the handle does.
    void pointerCrossingTheSliderPaintsNothing() {
        frmMain w(fakes());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSlider* slider = w.ui().slRandomize;
        EventCount count(QEvent::Paint);
        slider->installEventFilter(&count);
        QTest::qWait(50);
        count.count = 0;
        const QPoint handle = slider->rect().center();
        for (int i = 0; i < 3; ++i) {
            QTest::mouseMove(&w, slider->mapTo(&w, handle));
            QTest::qWait(30);
            QTest::mouseMove(&w, QPoint(w.width() - 2, w.height() - 30));
            QTest::qWait(30);
        }
        QCOMPARE(count.count, 0);
        QTest::mousePress(slider, Qt::LeftButton, {}, handle);
        QTest::mouseMove(slider, handle + QPoint(20, 0));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, handle + QPoint(20, 0));
        QTRY_VERIFY(count.count > 0);
    }

    void hints_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("hint");
        QTest::newRow("start") << "cbStart"
                               << "Start TAVRIN";
        QTest::newRow("minimize") << "cbMinimize"
                                  << "MINIMIZE Tavrin";
        QTest::newRow("delay") << "edDelay"
                               << "TIME delay (sec.)";
        QTest::newRow("delay arrows") << "udDelay"
                                      << "TIME delay (sec.)";
        QTest::newRow("speed") << "edSpeed"
                               << "MOUSE speed (px.)";
        QTest::newRow("speed arrows") << "udSpeed"
                                      << "MOUSE speed (px.)";
        QTest::newRow("browse") << "edBrowseTime"
                                << "Web browsing speed (0 - disabled)";
        QTest::newRow("browse arrows") << "udBrowseTime"
                                       << "Web browsing speed (0 - disabled)";
        QTest::newRow("slider") << "slRandomize"
                                << "RANDOMIZE parameter (0-1.000)";
        QTest::newRow("label without rule") << "lblSpeed"
                                            << "Press START button ";
        QTest::newRow("pane without rule") << "wbMain"
                                           << "Press START button ";
    }
    void hints() {
        QFETCH(QString, control);
        QFETCH(QString, hint);
        frmMain w(fakes());
        w.show();
        auto* target = w.findChild<QWidget*>(control);
        QVERIFY(target);
        if (auto* arrows = qobject_cast<UpDownArrows*>(target))
            target = arrows->downButton();
        moveOver(target);
        QCOMPARE(w.ui().lblTop->text(), hint);
    }

    // The slider's handle lies whole inside the window, at both ends of its
    // range: nothing of it is cut off by the window's edge.
    void sliderHandleInsideTheWindow() {
        frmMain w(fakes());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSlider* slider = w.ui().slRandomize;
        for (const int value : {slider->minimum(), slider->maximum()}) {
            slider->setValue(value);
            QStyleOptionSlider option;
            option.initFrom(slider);
            option.orientation = slider->orientation();
            option.minimum = slider->minimum();
            option.maximum = slider->maximum();
            option.sliderPosition = option.sliderValue = slider->value();
            option.subControls = QStyle::SC_All;
            const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                                 QStyle::SC_SliderHandle, slider);
            const QRect inWindow(slider->mapTo(&w, handle.topLeft()), handle.size());
            QVERIFY2(slider->rect().contains(handle) && w.rect().contains(inWindow),
                     qPrintable(QStringLiteral("handle at %1,%2 %3x%4 in a slider of %5x%6 at "
                                               "%7,%8, window %9x%10")
                                    .arg(inWindow.x())
                                    .arg(inWindow.y())
                                    .arg(handle.width())
                                    .arg(handle.height())
                                    .arg(slider->width())
                                    .arg(slider->height())
                                    .arg(slider->x())
                                    .arg(slider->y())
                                    .arg(w.width())
                                    .arg(w.height())));
        }
    }

    // A screen reader names every control the user can reach, and describes
    // the fields, the slider and the toolbar buttons with the hint the hint
    // line gives them (the buttons with their tool tips).
    void everyControlHasAnAccessibleName() {
        frmMain w(fakes());
        w.show();
        QList<QWidget*> controls;
        for (QWidget* c : w.findChildren<QWidget*>())
            if (qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                qobject_cast<QAbstractSlider*>(c))
                controls << c;
        QVERIFY(controls.size() >= 13); // 3 fields, 6 arrows, slider, 2 buttons, 2 tools
        for (QWidget* c : controls) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
            QVERIFY(a);
            QVERIFY2(!a->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(c->objectName() + QStringLiteral(" (") +
                                c->metaObject()->className() + QStringLiteral(") has no name")));
        }
    }
    void accessibleTexts_data() {
        QTest::addColumn<QString>("control"); // an object name, or a toolbar key
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("describedByHint"); // else by its tool tip
        QTest::newRow("delay") << "edDelay"
                               << "Time delay" << true;
        QTest::newRow("speed") << "edSpeed"
                               << "Mouse speed" << true;
        QTest::newRow("browse") << "edBrowseTime"
                                << "Browse time" << true;
        QTest::newRow("slider") << "slRandomize"
                                << "Randomize" << true;
        QTest::newRow("timer button") << "Timer"
                                      << "Start timer" << true;
        QTest::newRow("sites button") << "Sites"
                                      << "Edit sites" << true;
        QTest::newRow("start") << "cbStart"
                               << "Start" << false;
        QTest::newRow("minimize") << "cbMinimize"
                                  << "Minimize" << false;
    }
    void accessibleTexts() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(bool, describedByHint);
        frmMain w(fakes());
        w.show();
        QWidget* target = w.findChild<QWidget*>(control);
        if (!target)
            for (QAction* action : {w.timerButton(), w.sitesButton()})
                if (action->objectName() == control)
                    target = w.ui().tbToolbar->widgetForAction(action);
        QVERIFY(target);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(target);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), name);
        moveOver(target);
        QCOMPARE(a->text(QAccessible::Description),
                 describedByHint ? w.ui().lblTop->text() : target->toolTip());
    }

    // The local pages say only what holds in every state the window shows
    // them in: they name no caption the Start/Stop button does not show, and
    // where the pointer cannot be moved they do not say it moves.
    void pagesAgreeWithTheWindow_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("page");
        QTest::newRow("idle") << "idle"
                              << "start.html";
        QTest::newRow("running") << "running"
                                 << "los.html";
        QTest::newRow("running, pointer cannot be moved") << "stuck"
                                                          << "los.html";
        QTest::newRow("schedule, work phase") << "work"
                                              << "start.html";
        QTest::newRow("schedule, pause phase") << "pause"
                                               << "los.html";
    }
    void pagesAgreeWithTheWindow() {
        QFETCH(QString, state);
        QFETCH(QString, page);
        frmMain::Platform platform = fakes();
        if (state == "stuck")
            static_cast<FakeCursor*>(platform.cursor.get())->reachable = false;
        std::int64_t now = 0;
        platform.tickClock = [&now] { return now; };
        frmMain w(std::move(platform));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (state == "running" || state == "stuck") {
            w.run().cbStart_Click();
        } else if (state == "work" || state == "pause") {
            QTimer::singleShot(0, &w, [&w] {
                if (auto* ok = w.findChild<QPushButton*>(QStringLiteral("OKButton")))
                    ok->click();
            });
            w.run().SetUpTimer();
            QVERIFY(w.run().scheduleTimer().isActive());
            if (state == "pause") {
                // Run the three timers on the hand clock until the work
                // phase is over.
                for (int wakes = 0; w.run().state().WorkPhase && wakes < 10000; ++wakes) {
                    CoalescingTickTimer* next = RunProbe::nextToWake(w.run());
                    QVERIFY(next);
                    now = next->nextWakeAt();
                    next->wake();
                }
                QVERIFY(!w.run().state().WorkPhase);
            }
        }
        QVERIFY(w.run().shownPage().endsWith(QStringLiteral("/Support/") + page));
        QTextDocument shown;
        shown.setHtml(w.ui().wbMain->text());
        const QString text = shown.toPlainText();
        QVERIFY(!text.isEmpty());
        const QString caption = w.ui().cbStart->text();
        for (const QString other : {"Start", "Stop"})
            if (other != caption)
                QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(other))),
                         qPrintable(QStringLiteral("the button reads %1, the page says: %2")
                                        .arg(caption, text)));
        if (state == "stuck") {
            QCOMPARE(w.ui().lblTop->text(),
                     QStringLiteral("No X11 display: the cursor stays put."));
            const QString title = text.section(QLatin1Char('\n'), 0, 0);
            QVERIFY2(!title.contains(QStringLiteral("moving")) &&
                         !text.contains(QStringLiteral("The cursor turns")),
                     qPrintable(text));
        }
        w.run().cbStart_Click();
    }

    void hintRulesInSequence() {
        frmMain w(fakes());
        w.show();
        moveOver(w.ui().cbStart);
        moveOver(&w, QPoint(w.width() - 2, w.height() - 30)); // the background keeps it
        QCOMPARE(w.ui().lblTop->text(), QStringLiteral("Start TAVRIN"));
        w.run().cbStart_Click();
        moveOver(w.ui().cbStart);
        QCOMPARE(w.ui().lblTop->text(), QStringLiteral("Start TAVRIN")); // also while running

        const int before = w.hintWrites();
        moveOver(w.ui().slRandomize);
        moveOver(w.ui().slRandomize);
        QCOMPARE(w.hintWrites(), before + 1);

        QTest::mouseClick(w.ui().lblPageTime, Qt::RightButton); // not a click
        QCOMPARE(w.ui().lblTop->text(), QStringLiteral("RANDOMIZE parameter (0-1.000)"));
        QTest::mouseClick(w.ui().lblPageTime, Qt::LeftButton);
        QCOMPARE(w.ui().lblTop->text(), QStringLiteral("Web browsing speed (0 - disabled)"));
    }

    // The pointer keeps moving over a control: the hint line names it at
    // once, and repaints only when its words change.
    void hintLineRepaintsOnlyForNewWords() {
        frmMain w(fakes());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        EventCount count(QEvent::Paint);
        QLabel* line = w.ui().lblTop;
        moveOver(w.ui().cbStart);
        QCoreApplication::processEvents();
        line->installEventFilter(&count);
        for (int x = 2; x < w.ui().cbStart->width() - 2; x += 3)
            moveOver(w.ui().cbStart, QPoint(x, 5));
        moveOver(&w, QPoint(w.width() - 2, w.height() - 30));
        QCoreApplication::processEvents();
        QCOMPARE(count.count, 0);
        moveOver(w.ui().edDelay);
        QCOMPARE(line->text(), QStringLiteral("TIME delay (sec.)"));
        QCoreApplication::processEvents();
        QVERIFY(count.count > 0);
    }

    void toolbarHintByX() {
        frmMain w(fakes());
        w.show();
        ToolButtonBar* bar = w.ui().tbToolbar;
        QWidget* b1 = bar->widgetForAction(w.timerButton());
        QWidget* b2 = bar->widgetForAction(w.sitesButton());
        QVERIFY(b1 && b2);
        moveOver(b2, QPoint(2, 2));
        QCOMPARE(w.ui().lblTop->text(), QStringLiteral("Edit site list"));
        moveOver(b1, QPoint(2, 2));
        QCOMPARE(w.ui().lblTop->text(), QStringLiteral("Start TIMER"));
        moveOver(b2, QPoint(2, 2));
        // The right edge of button 1 counts as button 1.
        moveOver(bar, QPoint(b1->x() + b1->width(), 2));
        QCOMPARE(w.ui().lblTop->text(), QStringLiteral("Start TIMER"));
        moveOver(w.ui().cbStart); // right of button 2 the last hint stays
        // The buttons fill the small toolbar; the rule reads X alone, so a
        // point just past button 2 is judged the same wherever it falls.
        moveOver(bar, QPoint(b2->x() + b2->width() + 1, 2));
        QCOMPARE(w.ui().lblTop->text(), QStringLiteral("Start TAVRIN"));
        // A disabled Timer button still names itself.
        w.run().cbStart_Click();
        QVERIFY(!b1->isEnabled());
        moveOver(b1, QPoint(2, 2));
        QCOMPARE(w.ui().lblTop->text(), QStringLiteral("Start TIMER"));
    }

    void shortcutsOpenTheAboutBox_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("opened");
        QTest::newRow("i on Start") << "cbStart"
                                    << "i" << 1;
        QTest::newRow("I on Start") << "cbStart"
                                    << "I" << 0;
        QTest::newRow("a on the window") << "slRandomize"
                                         << "a" << 1;
        QTest::newRow("A on the window") << "slRandomize"
                                         << "A" << 0;
        QTest::newRow("a typed into a field") << "edDelay"
                                              << "a" << 0;
    }
    void shortcutsOpenTheAboutBox() {
        QFETCH(QString, where);
        QFETCH(QString, key);
        QFETCH(int, opened);
        frmMain w(fakes());
        // Each About box that opens is counted and closed again; the key
        // returns once it has closed.
        int count = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, &w, [&count] {
            auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (about && about->objectName() == QLatin1String("frmAbout")) {
                ++count;
                about->reject();
            }
        });
        closer.start(10);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QWidget* target = w.findChild<QWidget*>(where);
        target->setFocus();
        QTest::keyClicks(target, key);
        QCOMPARE(count, opened);
    }

    // The toolbar's buttons stay out of the tab order; Alt and a letter
    // press them from wherever the focus is, as their tool tips say, and a
    // disabled button's key does nothing.
    void toolbarButtonsByKey_data() {
        QTest::addColumn<QString>("button"); // the toolbar key
        QTest::addColumn<QString>("tip");
        QTest::addColumn<int>("key"); // pressed with Alt
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("opened"); // the dialog's name, "" for none
        QTest::newRow("schedule, from Start")
            << "Timer"
            << "Start timer (Alt+T)" << int(Qt::Key_T) << "cbStart" << false << "dlgTimer";
        QTest::newRow("schedule, from a field")
            << "Timer"
            << "Start timer (Alt+T)" << int(Qt::Key_T) << "edSpeed" << false << "dlgTimer";
        QTest::newRow("schedule while running: disabled")
            << "Timer"
            << "Start timer (Alt+T)" << int(Qt::Key_T) << "cbStart" << true << "";
        QTest::newRow("sites, from Start")
            << "Sites"
            << "Edit sites (Alt+S)" << int(Qt::Key_S) << "cbStart" << false << "dlgEditSites";
        QTest::newRow("sites, from the slider")
            << "Sites"
            << "Edit sites (Alt+S)" << int(Qt::Key_S) << "slRandomize" << false << "dlgEditSites";
        QTest::newRow("sites while running")
            << "Sites"
            << "Edit sites (Alt+S)" << int(Qt::Key_S) << "edDelay" << true << "dlgEditSites";
    }
    void toolbarButtonsByKey() {
        QFETCH(QString, button);
        QFETCH(QString, tip);
        QFETCH(int, key);
        QFETCH(QString, focus);
        QFETCH(bool, running);
        QFETCH(QString, opened);
        frmMain w(fakes());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        if (running)
            w.run().cbStart_Click();
        QWidget* target = w.findChild<QWidget*>(focus);
        target->setFocus();

        QString shown = "<not looked at>";
        QTimer::singleShot(0, &w, [&shown] {
            QWidget* dialog = QApplication::activeModalWidget();
            shown = dialog ? dialog->objectName() : QString();
            if (auto* modal = qobject_cast<QDialog*>(dialog))
                modal->reject();
        });
        QTest::keyClick(target, Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(shown, opened);
        QCOMPARE(w.run().moverTimer().isActive(), running); // the dialog started nothing
        QAction* action = button == "Timer" ? w.timerButton() : w.sitesButton();
        QCOMPARE(w.ui().tbToolbar->widgetForAction(action)->toolTip(), tip);
    }

    // Tab goes round the window's controls in their given order, past the
    // toolbar, which has keys of its own.
    void tabOrder() {
        frmMain w(fakes());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ui().cbStart));
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (int press = 0; press < 6; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, (QStringList{"cbStart", "edDelay", "cbMinimize", "edSpeed",
                                       "edBrowseTime", "slRandomize", "cbStart"}));
    }

    // Each field's label stands in from the window's left edge, its text
    // beginning where the text of its field does, and shows its whole text.
    void fieldLabelsStandInFromTheEdge_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("field");
        QTest::newRow("time delay") << "lblDelayTime"
                                    << "edDelay";
        QTest::newRow("mouse speed") << "lblSpeed"
                                     << "edSpeed";
        QTest::newRow("browse time") << "lblPageTime"
                                     << "edBrowseTime";
    }
    void fieldLabelsStandInFromTheEdge() {
        QFETCH(QString, label);
        QFETCH(QString, field);
        frmMain w(fakes());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* text = w.findChild<QLabel*>(label);
        auto* edit = w.findChild<QLineEdit*>(field);
        QVERIFY(text && edit);
        const int ink = TextFits::firstInkColumn(*text, &w);
        const int fieldText = TextFits::textStart(*edit, &w);
        QVERIFY2(ink >= fieldText && fieldText > 0,
                 qPrintable(QStringLiteral("the label's text begins at x = %1, the field's at %2")
                                .arg(ink)
                                .arg(fieldText)));
        QVERIFY(text->width() >= text->sizeHint().width());
        QVERIFY(text->geometry().right() < w.ui().wbMain->x());
    }

    void withoutAnXServerStartSaysSo() {
        frmMain::Platform p = fakes();
        static_cast<FakeCursor*>(p.cursor.get())->reachable = false;
        frmMain w(std::move(p));
        w.run().cbStart_Click();
        QVERIFY(w.run().moverTimer().isActive()); // Start still runs
        const QLabel* hint = w.ui().lblTop;
        QCOMPARE(hint->text(), QStringLiteral("No X11 display: the cursor stays put."));
        // Read whole on the one-line hint line.
        const int room = hint->contentsRect().width() - 2 * hint->margin();
        QVERIFY(QFontMetrics(hint->font()).horizontalAdvance(hint->text()) <= room);
    }

    // No browser to show the sites: Start says so in one sentence that is
    // read whole, the motion runs, and the next Start looks again.
    void withoutABrowserStartSaysSo() {
        frmMain::Platform p = fakes();
        auto browsers = std::make_unique<MaybeBrowsers>();
        MaybeBrowsers& system = *browsers;
        p.browsers = std::move(browsers);
        frmMain w(std::move(p));
        const QLabel* hint = w.ui().lblTop;
        const QString noBrowser = QStringLiteral("No web browser: sites are not shown.");

        w.run().cbStart_Click();
        QVERIFY(w.run().moverTimer().isActive());
        QVERIFY(w.run().browseTimer().isActive());
        QCOMPARE(hint->text(), noBrowser);
        const int room = hint->contentsRect().width() - 2 * hint->margin();
        QVERIFY(QFontMetrics(hint->font()).horizontalAdvance(noBrowser) <= room);
        w.run().cbStart_Click(); // Stop

        // Installed meanwhile: nothing is said.
        system.installed = true;
        w.ui().edBrowseTime->setText(QStringLiteral("1"));
        w.run().cbStart_Click();
        QVERIFY(hint->text() != noBrowser);
        // Found, but it cannot be started: said at the first due site, once.
        QTRY_VERIFY_WITH_TIMEOUT(system.creations >= 1, 5000);
        QCOMPARE(hint->text(), noBrowser);
        const int writes = w.hintWrites();
        QTRY_VERIFY_WITH_TIMEOUT(system.creations >= 3, 8000);
        QCOMPARE(w.hintWrites(), writes);
        w.run().cbStart_Click(); // Stop

        // With browsing off there is nothing to show: nothing is said.
        system.installed = false;
        w.ui().edBrowseTime->setText(QStringLiteral("0"));
        w.run().cbStart_Click();
        QVERIFY(hint->text() != noBrowser);
    }

    // While it runs, the pane says which browser shows the sites, or that
    // there is none and what to install, or that the user closed its window
    // and the sites come back at the next start of the program; whichever it
    // says fits the pane. The hint line is left to its own words.
    void runPageSaysWhereTheSitesAre_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("failures"); // creations that fail
        QTest::addColumn<bool>("userCloses");
        QTest::addColumn<QString>("browseTime");
        QTest::addColumn<QStringList>("said");
        const QString shows = QStringLiteral("Sites open in Firefox ESR.");
        const QString none = QStringLiteral("No web browser: sites are not shown.");
        const QString install = QStringLiteral("Install firefox-esr or chromium.");
        const QString closed =
            QStringLiteral("Browser window closed: sites come back at the next start of Tavrin.");
        QTest::newRow("a browser") << true << 0 << false << "1" << QStringList{shows};
        QTest::newRow("none installed")
            << false << 0 << false << "1" << QStringList{none + u' ' + install};
        QTest::newRow("found, cannot be started")
            << true << 1000 << false << "1" << QStringList{none + u' ' + install};
        QTest::newRow("window closed") << true << 0 << true << "1" << QStringList{closed};
        QTest::newRow("browsing off") << false << 0 << false << "0" << QStringList{};
    }
    void runPageSaysWhereTheSitesAre() {
        QFETCH(bool, installed);
        QFETCH(int, failures);
        QFETCH(bool, userCloses);
        QFETCH(QString, browseTime);
        QFETCH(QStringList, said);
        class Browsers : public FakeBrowserFactory {
        public:
            using FakeBrowserFactory::FakeBrowserFactory;
            bool canCreate() override { return installed; }
            bool installed = true;
        };
        BrowserLog log;
        auto browsers = std::make_unique<Browsers>(log);
        Browsers& system = *browsers;
        system.installed = installed;
        system.failures = failures;
        system.name = QStringLiteral("Firefox ESR");
        frmMain::Platform p = fakes();
        p.browsers = std::move(browsers);
        frmMain w(std::move(p));
        const LocalPagePane* pane = w.ui().wbMain;
        const auto page = [&] {
            QTextDocument document;
            document.setHtml(pane->text());
            return document.toPlainText();
        };
        const auto notes = [&] {
            QStringList found;
            for (const QString& line : page().split(u'\n'))
                for (const char* note : {"Sites open in", "No web browser", "Install ", "closed"})
                    if (line.contains(QLatin1String(note))) {
                        found << line.trimmed();
                        break;
                    }
            return found;
        };
        w.ui().edBrowseTime->setText(browseTime);
        w.run().cbStart_Click();
        QVERIFY(page().startsWith(QStringLiteral("Tavrin is running")));
        if (failures > 0 || userCloses)
            QTRY_VERIFY_WITH_TIMEOUT(!log.calls.filter(QStringLiteral("create")).isEmpty(), 5000);
        if (userCloses) {
            QVERIFY(system.last);
            system.last->end();
        }
        QCOMPARE(notes(), said);
        const QByteArray shots = qgetenv("TAVRIN_TEST_SCREENSHOTS");
        if (!shots.isEmpty())
            w.ui().wbMain->grab().save(QFile::decodeName(shots) + u'/' +
                                       QString::fromLatin1(QTest::currentDataTag()) + ".png");
        QVERIFY2(pane->heightForWidth(pane->width()) <= pane->height(),
                 qPrintable(QStringLiteral("the page needs %1 px, the pane has %2: %3")
                                .arg(pane->heightForWidth(pane->width()))
                                .arg(pane->height())
                                .arg(page())));
        // The hint line keeps to its own words: the one sentence on no browser.
        const QString none = QStringLiteral("No web browser: sites are not shown.");
        if (!said.isEmpty() && said.first().startsWith(none))
            QCOMPARE(w.ui().lblTop->text(), none);
        else
            QVERIFY(!w.ui().lblTop->text().contains(QLatin1String("browser")));

        // Stopped, the start page says nothing of the browser; started again,
        // the run page says the same (a closed window stays closed for the run).
        w.run().cbStart_Click();
        QVERIFY(notes().isEmpty());
        w.run().cbStart_Click();
        if (failures > 0)
            QTRY_COMPARE_WITH_TIMEOUT(notes(), said, 5000);
        QCOMPARE(notes(), said);
        w.run().cbStart_Click();
    }

    void minimizeButton() {
        frmMain w(fakes());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.run().cbStart_Click();
        QTest::mouseClick(w.ui().cbMinimize, Qt::LeftButton);
        QTRY_VERIFY(w.windowState() & Qt::WindowMinimized);
        QVERIFY(w.run().moverTimer().isActive()); // the motion goes on
    }
};

QTEST_MAIN(TestFrmMain)
#include "test_frm_main.moc"
