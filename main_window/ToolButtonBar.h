#pragma once

#include <QKeySequence>
#include <QSize>
#include <QWidget>

class QAction;
class QIcon;

// A row of tool buttons, one per action, flush against each other from the
// left: the window's small fixed toolbar, without the machinery of a movable
// Qt toolbar (its extension menu alone loads every image plug-in).
class ToolButtonBar : public QWidget {
    Q_OBJECT
public:
    explicit ToolButtonBar(QWidget* parent = nullptr);

    // Adds a button for a new action owned by the bar. The buttons stay out
    // of the tab order, so `shortcut` is the keyboard's way to a button; its
    // tool tip names the key.
    QAction* addAction(const QIcon& icon, const QString& toolTip,
                       const QKeySequence& shortcut = {});
    // The button that shows `action`; null for an action not on the bar.
    QWidget* widgetForAction(QAction* action) const;
    void setIconSize(const QSize& size);

signals:
    void actionTriggered(QAction* action);

private:
    QSize iconSize_{16, 16};
};
