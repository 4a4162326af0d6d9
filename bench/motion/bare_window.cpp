// The smallest Qt Widgets program with one shown window: the baseline the
// memory figures are compared with.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("bench bare window");
    window.resize(253, 143);
    window.show();
    return app.exec();
}
