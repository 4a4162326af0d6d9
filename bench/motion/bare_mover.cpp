// A bare Qt window that moves the pointer inside itself the way Tavrin does
// at its defaults: a read and an XTest move 200 or 300 ms apart, woken only
// for the moves, through Tavrin's own pointer port. The CPU floor of any Qt
// program doing Tavrin's X work. Kept apart from the bare window so the
// memory baselines open no X connection of their own.
#include "platform/x11/X11Cursor.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("bench bare mover");
    window.resize(253, 143);

    X11Cursor cursor;
    int step = 0, dx = 3, dy = 3;
    const int ticksApart[] = {2, 3, 3}; // about Tavrin's mix at RANDOMIZE 200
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
        tick.start(ticksApart[step++ % 3] * 100);
    });
    QTimer::singleShot(500, [&] {
        const QRect frame = window.frameGeometry();
        cursor.moveTo(frame.center().x(), frame.center().y());
        tick.start(200);
    });
    window.show();
    return app.exec();
}
