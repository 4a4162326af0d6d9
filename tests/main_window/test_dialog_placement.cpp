// Where the main window's dialogs open, on a real X server under a real
// window manager: the frames are the window manager's, and a dialog's first
// showing differs from later ones only there.
#include "FakeBrowser.h"
#include "FakeMotionPorts.h"
#include "StoredSettings.h"
#include "main_window/frmMain.h"
#include "platform/qt/QtWindowFrame.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QtTest>
#include <functional>

#include <X11/Xlib.h>

namespace {

frmMain::Platform fakes() {
    frmMain::Platform p;
    p.windowFrame = makeQtWindowFrame;
    p.cursor = std::make_unique<FakeCursor>();
    p.browsers = std::make_unique<NoBrowsers>();
    return p;
}

// Reads where windows stand from the X server itself, as a second client:
// the window manager's frames, in device pixels.
class FrameObserver {
public:
    FrameObserver() : display_(XOpenDisplay(nullptr)) {}
    ~FrameObserver() {
        if (display_)
            XCloseDisplay(display_);
    }
    FrameObserver(const FrameObserver&) = delete;
    FrameObserver& operator=(const FrameObserver&) = delete;
    bool ok() const { return display_ != nullptr; }

    // The frame the window manager put around `window`: the window's
    // ancestor just below the root. Empty while the window is not framed.
    QRect frameOf(WId window) {
        XSync(display_, False);
        ::Window frame = window;
        for (;;) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display_, frame, &root, &parent, &children, &count))
                return {};
            if (children)
                XFree(children);
            if (parent == root)
                break;
            frame = parent;
        }
        if (frame == window)
            return {}; // not reparented into a frame (yet)
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (!XGetGeometry(display_, frame, &root, &x, &y, &width, &height, &border, &depth))
            return {};
        return QRect(x, y, int(width), int(height));
    }

    // The frame once it has stood still for a few looks in a row.
    QRect settledFrameOf(WId window) {
        QRect last;
        int steady = 0;
        const bool settled = QTest::qWaitFor(
            [&] {
                const QRect now = frameOf(window);
                steady = (now.isValid() && now == last) ? steady + 1 : 0;
                last = now;
                return steady >= 3;
            },
            5000);
        return settled ? last : QRect();
    }

private:
    Display* display_;
};

// Runs `open`, which shows a modal dialog and returns once it is closed.
// While the dialog is up, notes where the window manager framed it, then
// closes it.
QRect dialogFrame(FrameObserver& x, const std::function<void()>& open) {
    QRect frame;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            frame = x.settledFrameOf(dialog->winId());
            dialog->reject();
        }
    });
    open();
    return frame;
}

} // namespace

class TestDialogPlacement : public QObject {
    Q_OBJECT
    std::unique_ptr<StoredSettings::PrivateConfigHome> home_;

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server on $DISPLAY");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(x_.ok());
    }
    void init() { home_ = std::make_unique<StoredSettings::PrivateConfigHome>(); }

    // Each dialog opens with its frame centred over the main window's frame,
    // the first time as every time after.
    void dialogsOpenCentredOverTheMainWindow_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("timer dialog") << "timer";
        QTest::newRow("site editor") << "sites";
        QTest::newRow("About box") << "about"; // a new one each time
    }
    void dialogsOpenCentredOverTheMainWindow() {
        QFETCH(QString, dialog);
        frmMain w(fakes());
        // In the middle of the screen, so every dialog fits around its centre.
        const QRect screen = w.screen()->availableGeometry();
        w.move(screen.center() - QPoint(w.width() / 2, w.height() / 2));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QRect owner = x_.settledFrameOf(w.winId());
        QVERIFY(owner.isValid());
        std::function<void()> open = [&] { QTest::keyClick(&w, Qt::Key_A); };
        if (dialog == QLatin1String("timer"))
            open = [&] { w.run().SetUpTimer(); };
        else if (dialog == QLatin1String("sites"))
            open = [&] { w.EditSites(); };

        // Sizes are halved in logical pixels, so an odd difference leaves the
        // frame up to one logical pixel off the exact centre.
        const int slack = qCeil(w.devicePixelRatioF());
        for (const char* showing : {"first", "second"}) {
            const QRect frame = dialogFrame(x_, open);
            QVERIFY2(frame.isValid(), showing);
            const QPoint offCentre =
                2 * (frame.topLeft() - owner.topLeft()) -
                QPoint(owner.width() - frame.width(), owner.height() - frame.height());
            if (qAbs(offCentre.x()) > 2 * slack || qAbs(offCentre.y()) > 2 * slack)
                QFAIL(qPrintable(QStringLiteral("%1 showing: frame at %2,%3, %4,%5 px off centre")
                                     .arg(QLatin1String(showing))
                                     .arg(frame.left())
                                     .arg(frame.top())
                                     .arg(offCentre.x() / 2.0)
                                     .arg(offCentre.y() / 2.0)));
        }
    }

private:
    FrameObserver x_;
};

QTEST_MAIN(TestDialogPlacement)
#include "test_dialog_placement.moc"
