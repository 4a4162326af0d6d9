// The smallest Qt Widgets program, the baseline of the memory figures.
//   (no option)  one shown window;
//   --text       the window also shows one line of text, so the font
//                machinery is loaded as in any real window;
//   --timer      it runs a precise 100-ms timer that does nothing: the CPU
//                floor of any program woken ten times a second.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QWidget window;
    window.setWindowTitle("bench bare window");
    window.resize(253, 149);
    if (mode == QLatin1String("--text"))
        (new QLabel(QStringLiteral("Press START button"), &window))->move(4, 4);
    QTimer tick;
    if (mode == QLatin1String("--timer")) {
        tick.setTimerType(Qt::PreciseTimer);
        tick.start(100);
    }
    window.show();
    return app.exec();
}
