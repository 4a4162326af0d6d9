// The smallest Qt Widgets programs the benchmark compares Tavrin with.
//   (no option)  one shown window: the baseline of the memory figures;
//   --text       the window also shows one line of text, so the font
//                machinery is loaded as in any real window;
//   --timer      it runs a precise 100-ms timer that does nothing: the CPU
//                floor of any program woken ten times a second;
//   --mover      it moves the pointer inside itself the way Tavrin does at
//                its defaults (a read and an XTest move 200 or 300 ms apart,
//                woken only for the moves): the CPU floor of a Qt program
//                doing Tavrin's X work, through Tavrin's own pointer port.
#include "platform/X11Cursor.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QWidget window;
    window.setWindowTitle("bench bare window");
    window.resize(253, 143);
    if (mode == QLatin1String("--text"))
        (new QLabel(QStringLiteral("Press START button"), &window))->move(4, 4);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    if (mode == QLatin1String("--timer"))
        tick.start(100);

    X11Cursor cursor;
    int step = 3, dx = 3, dy = 3;
    const int ticksApart[] = {2, 3, 3}; // about Tavrin's mix at RANDOMIZE 200
    if (mode == QLatin1String("--mover")) {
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
    }
    window.show();
    return app.exec();
}
