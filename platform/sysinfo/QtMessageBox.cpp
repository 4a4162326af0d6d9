/*
 * Shows the text and blocks in a nested event loop until it is closed.
 */
#include "platform/sysinfo/QtMessageBox.h"

#include <QMessageBox>

void QtMessageBox::show(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent_);
    box.exec();
}
