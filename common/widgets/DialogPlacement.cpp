#include "common/widgets/DialogPlacement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {
// `from` kept within [low, high], or at `low` when the range is empty.
int within(int from, int low, int high) {
    return std::max(low, std::min(from, high));
}
} // namespace

void centreOverOwner(QWidget* dialog) {
    const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible())
        return; // Qt's own placement
    const QRect ownerArea = owner->geometry();
    QRect area(ownerArea.topLeft() + QPoint((ownerArea.width() - dialog->width()) / 2,
                                            (ownerArea.height() - dialog->height()) / 2),
               dialog->size());
    // The dialog gets a frame like its owner's; all of it stays on the screen.
    const QRect ownerFrame = owner->frameGeometry();
    const QMargins frame(ownerArea.left() - ownerFrame.left(), ownerArea.top() - ownerFrame.top(),
                         ownerFrame.right() - ownerArea.right(),
                         ownerFrame.bottom() - ownerArea.bottom());
    if (const QScreen* screen = owner->screen()) {
        const QRect room = screen->availableGeometry() - frame;
        area.moveTo(within(area.left(), room.left(), room.right() + 1 - area.width()),
                    within(area.top(), room.top(), room.bottom() + 1 - area.height()));
    }
    // A client-area position: the window manager adds the frame around it.
    dialog->setGeometry(area);
    dialog->setAttribute(Qt::WA_Moved, false); // as Qt leaves it: placed, not moved by the user
}
