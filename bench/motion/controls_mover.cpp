// The bare mover in Tavrin's own window: the same form, with its controls,
// face, size and focus, moving the pointer every 200 ms inside itself as the bare
// mover does, and nothing else of Tavrin's (no hint line, no run, no timers of
// its own; the pointer tracked over the window's surface only). What any
// program showing these controls pays per move: a floor under Tavrin's own
// work, between it and the bare mover.
#include "MovesInside.h"
#include "ui_frmMain.h"

#include <QApplication>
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

    MovesInside moves(window, {200});
    window.show();
    return app.exec();
}
