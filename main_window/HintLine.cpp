#include "main_window/HintLine.h"

#include "common/widgets/LabelPaintCache.h"
#include "common/widgets/UpDownArrows.h"
#include "main_window/ToolButtonBar.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

HintLine::HintLine(QLabel* line, QWidget* window) : line_(line), window_(window) {
    // Bold, a touch larger than the controls' face, light on dark.
    QFont font = line->font();
    font.setBold(true);
    font.setPointSizeF(8.25);
    line->setFont(font);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, window->palette().color(QPalette::Dark));
    colours.setColor(QPalette::WindowText, window->palette().color(QPalette::Light));
    line->setPalette(colours);
    // The line shows a handful of texts over and over as the pointer
    // crosses the controls: each is laid out once, before the pointer first
    // comes to its control.
    pictures_ = new LabelPaintCache(line, kKeptLooks);
    pictures_->expect({line->text()});
}

void HintLine::set(const QString& text) {
    ++writes_;
    // The same words again leave the line as it is, unpainted.
    if (line_->text() != text) {
        line_->setText(text);
        pictures_->takePicture();
    }
}

QString HintLine::text() const {
    return line_->text();
}

void HintLine::watch(QWidget* widget, Tracking tracking) {
    // Without tracking a control sees the pointer's moves only while a button
    // is held; a click needs none.
    if (tracking == Tracking::Moves)
        widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

void HintLine::hintOver(QWidget* control, Str::Id hint, Write write) {
    over_.push_back({control, hint, write});
    pictures_->expect({loadString(hint)});
    watch(control);
    if (auto* arrows = qobject_cast<UpDownArrows*>(control)) {
        for (QWidget* button : {arrows->upButton(), arrows->downButton()}) {
            over_.push_back({button, hint, write});
            watch(button);
        }
    }
}

void HintLine::hintOnClick(QWidget* label, Str::Id hint) {
    clicked_.push_back({label, hint, Write::Always});
    pictures_->expect({loadString(hint)});
    watch(label, Tracking::Clicks);
}

void HintLine::hintOverToolbar(ToolButtonBar* bar,
                               std::vector<std::pair<QAction*, Str::Id>> buttons) {
    toolbar_ = bar;
    toolbarButtons_ = std::move(buttons);
    for (const auto& [action, hint] : toolbarButtons_)
        pictures_->expect({loadString(hint)});
    watch(bar);
    for (QAction* action : bar->actions())
        if (QWidget* button = bar->widgetForAction(action))
            watch(button);
}

bool HintLine::eventFilter(QObject* watched, QEvent* event) {
    const bool move = event->type() == QEvent::MouseMove;
    if (!move && event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    for (const Control& c : clicked_) {
        if (c.widget != widget)
            continue;
        // A click: the left button let go over the label itself.
        if (!move && mouse->button() == Qt::LeftButton &&
            widget->rect().contains(mouse->position().toPoint()))
            set(c.hint);
        return false;
    }
    if (!move)
        return false;
    if (toolbar_ && (widget == toolbar_ || widget->parentWidget() == toolbar_)) {
        const QPoint p = widget->mapTo(window_, mouse->position().toPoint());
        toolbarHint(toolbar_->mapFrom(window_, p).x());
        return endOfTheMove(mouse);
    }
    for (const Control& c : over_) {
        if (c.widget != widget)
            continue;
        const QString hint = loadString(c.hint);
        if (c.write == Write::Always || text() != hint)
            set(hint);
        return endOfTheMove(mouse);
    }
    return false;
}

bool HintLine::endOfTheMove(QMouseEvent* move) {
    // With no button held the named control does nothing with the move, and
    // the window counts only moves over its own surface: the move ends here,
    // at the cost of naming, instead of going on through every control
    // below it to the window.
    if (move->buttons() != Qt::NoButton)
        return false;
    move->accept();
    return true;
}

void HintLine::toolbarHint(int x) {
    for (const auto& [action, hint] : toolbarButtons_) {
        const QWidget* button = toolbar_->widgetForAction(action);
        if (!button)
            continue;
        const float left = button->x();
        const float right = left + float(button->width());
        if (left <= x && x <= right) {
            set(hint);
            return;
        }
    }
}
