/*
 * Shows a message in a modal box and returns once it closes.
 */
#include "about/MessageBoxPort.h"

#include <QMessageBox>

void MessageBoxPort::show(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent_);
    box.exec();
}
