#include "common/widgets/UpDownArrows.h"

#include <QEvent>
#include <QToolButton>

UpDownArrows::UpDownArrows(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIconSize(QSize(7, 7));
        // Mouse tracking: pointer moves with no button held reach the
        // buttons too, so the owner can name the control under the pointer.
        b->setMouseTracking(true);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAccessibleName(QStringLiteral("Up"));
    down_->setAccessibleName(QStringLiteral("Down"));
    connect(up_, &QToolButton::clicked, this, &UpDownArrows::up);
    connect(down_, &QToolButton::clicked, this, &UpDownArrows::down);
    setMouseTracking(true); // and the pair itself
}

bool UpDownArrows::event(QEvent* event) {
    // A screen reader describes each arrow by the pair's tool tip, which
    // names the field it steps.
    if (event->type() == QEvent::ToolTipChange)
        for (QToolButton* b : {up_, down_})
            b->setAccessibleDescription(toolTip());
    return QWidget::event(event);
}

void UpDownArrows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}
