// A bare Qt window that moves the pointer of a Wayland session the way
// Tavrin does at its defaults: one move of a few pixels 200 or 300 ms apart,
// woken only for the moves, through the same pointer device Tavrin picks for
// the session (wlroots virtual pointer or GNOME remote desktop). The CPU and
// memory floor of any Qt program doing Tavrin's Wayland work.
#include "platform/pointer/route/PointerRoute.h"
#include "platform/session/DesktopSessionReader.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("bench bare wayland mover");
    window.resize(253, 149);

    PointerRoute route = choosePointerRoute(currentDesktopSession());
    if (!route.device)
        return 1;
    PointerDevicePort& device = *route.device;
    int step = 0, travelled = 0, dx = 3, dy = 3;
    const int ticksApart[] = {2, 3, 3}; // about Tavrin's mix at RANDOMIZE 200
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (++travelled % 40 == 0) { // turn now and then, as at an edge
            dx = -dx;
            dy = -dy;
        }
        device.moveBy(dx, dy);
        tick.start(ticksApart[step++ % 3] * 100);
    });
    QTimer::singleShot(500, [&] { tick.start(200); });
    window.show();
    return app.exec();
}
