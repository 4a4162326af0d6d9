#include "browsing/editor/NewSiteBox.h"

#include "common/StringTable.h"
#include "common/widgets/DialogPlacement.h"

#include <QLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <algorithm>

namespace {

// The width a window manager's title bar needs for `caption`: the text in a
// bold face, an icon and three buttons about as wide as the bar is high, and
// a margin on either side of the text.
int titleBarWidth(const QString& caption, QFont font) {
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int barHeight = metrics.height() + 8;
    return metrics.horizontalAdvance(caption) + 6 * barHeight;
}

} // namespace

NewSiteBox::NewSiteBox(QWidget* owner, const QString& current) : QInputDialog(owner) {
    setWindowTitle(loadString(Str::NewSiteTitle));
    setLabelText(loadString(Str::NewSitePrompt));
    setTextValue(current);
    // Left to its contents the box is narrower than its caption, which the
    // title bar then cuts short. The box takes its size from its layout, so
    // the field for the address is made wider, and gains the room.
    if (auto* field = findChild<QLineEdit*>()) {
        const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
        const int wanted = titleBarWidth(windowTitle(), font()) - margins.left() - margins.right();
        field->setMinimumWidth(std::max(field->minimumSizeHint().width(), wanted));
    }
}

QString NewSiteBox::ask(QWidget* owner, const QString& current) {
    NewSiteBox box(owner, current);
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

void NewSiteBox::showEvent(QShowEvent* event) {
    QInputDialog::showEvent(event);
    if (!event->spontaneous())
        centreOverOwner(this);
}
