#pragma once

#include "common/MotionPorts.h"

#include <QPointer>
#include <memory>

class QWidget;

// A top-level widget as the mover sees it: its frame rectangle in screen
// device pixels (right and bottom one past the last pixel) and its state.
class QtWindowFrame final : public WindowPort {
public:
    explicit QtWindowFrame(QWidget* window);

    bool rect(ScreenRect& rect) override;
    WindowShowState state() const override;

private:
    QPointer<QWidget> window_;
};

// The frame of `window` as a window port: what the program hands its main
// window for its own frame.
std::unique_ptr<WindowPort> makeQtWindowFrame(QWidget* window);
