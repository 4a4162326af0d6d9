#include "main_window/ToolButtonBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>

ToolButtonBar::ToolButtonBar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
}

QAction* ToolButtonBar::addAction(const QIcon& icon, const QString& toolTip,
                                  const QKeySequence& shortcut) {
    // The tool tip is the action's text too: the button shows only its
    // picture, and a screen reader names the button by the text.
    auto* action = new QAction(icon, toolTip, this);
    action->setShortcut(shortcut);
    action->setToolTip(
        shortcut.isEmpty()
            ? toolTip
            : QStringLiteral("%1 (%2)").arg(toolTip, shortcut.toString(QKeySequence::NativeText)));
    QWidget::addAction(action);

    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus); // like a toolbar's buttons
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(iconSize_);
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->insertWidget(row->count() - 1, button); // before the stretch
    connect(button, &QToolButton::triggered, this, &ToolButtonBar::actionTriggered);
    return action;
}

QWidget* ToolButtonBar::widgetForAction(QAction* action) const {
    for (QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (button->defaultAction() == action)
            return button;
    return nullptr;
}

void ToolButtonBar::setIconSize(const QSize& size) {
    iconSize_ = size;
    for (QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        button->setIconSize(size);
}
