// The smallest Qt Widgets program with one shown window: the baseline the
// memory figures are compared with. With --text the window also shows one
// line of text, so the font machinery is loaded as in any real window; with
// --timer it runs a precise 100-ms timer that does nothing, the CPU floor of
// any program that ticks ten times a second.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("bench bare window");
    window.resize(253, 143);
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--text"))
        (new QLabel(QStringLiteral("Press START button"), &window))->move(4, 4);
    QTimer tick;
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--timer")) {
        tick.setTimerType(Qt::PreciseTimer);
        tick.start(100);
    }
    window.show();
    return app.exec();
}
