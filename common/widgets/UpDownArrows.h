#pragma once

#include <QWidget>

class QToolButton;

// A pair of arrow buttons stacked one above the other, standing beside a text
// field. It keeps no value: each click (auto-repeating while held) only says
// "up" or "down", and the owner decides what that means for its field.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void up();
    void down();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
};
