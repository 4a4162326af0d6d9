// The bare mover in Tavrin's own window: the same form, with its controls,
// face, size and focus, moving the pointer every 200 ms inside itself as the bare
// mover does, and nothing else of Tavrin's (no hint line, no run, no timers of
// its own; the pointer tracked over the window's surface only). What any
// program showing these controls pays per move: a floor under Tavrin's own
// work, between it and the bare mover.
#include "platform/pointer/x11/X11Cursor.h"
#include "ui_frmMain.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    Ui::frmMain form;
    form.setupUi(&window);
    window.setWindowTitle("bench controls mover");
    window.setFixedSize(window.size());
    QFont small = window.font();
    small.setPointSizeF(8);
    window.setFont(small);
    window.setMouseTracking(true);
    // Looks as Tavrin's window: the focus on Start, no hover highlight on
    // the slider's handle.
    form.slRandomize->ensurePolished();
    form.slRandomize->setAttribute(Qt::WA_Hover, false);
    form.cbStart->setFocus();
    for (QWidget* control : window.findChildren<QWidget*>())
        if (control != form.lblTop && control != form.wbMain &&
            control->parentWidget() != nullptr && !qobject_cast<QLabel*>(control))
            control->setMouseTracking(true);

    X11Cursor cursor;
    int dx = 3, dy = 3;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ScreenPoint p;
        cursor.read(p);
        const QRect frame = window.frameGeometry();
        if (p.x + dx < frame.left() || p.x + dx > frame.right())
            dx = -dx;
        if (p.y + dy < frame.top() || p.y + dy > frame.bottom())
            dy = -dy;
        cursor.moveTo(p.x + dx, p.y + dy);
        tick.start(200);
    });
    QTimer::singleShot(500, [&] {
        const QRect frame = window.frameGeometry();
        cursor.moveTo(frame.center().x(), frame.center().y());
        tick.start(200);
    });
    window.show();
    return app.exec();
}
