#include "platform/qt/QtWindowFrame.h"

#include <QWidget>
#include <cmath>

QtWindowFrame::QtWindowFrame(QWidget* window) : window_(window) {}

std::unique_ptr<WindowPort> makeQtWindowFrame(QWidget* window) {
    return std::make_unique<QtWindowFrame>(window);
}

bool QtWindowFrame::rect(ScreenRect& rect) {
    if (!window_)
        return false;
    // Qt works in device-independent pixels; the cursor lives in device pixels.
    const QRect frame = window_->frameGeometry();
    const double ratio = window_->devicePixelRatioF();
    // At a ratio of 1 (most screens) the two are the same and nothing rounds.
    auto device = [ratio](int v) {
        return ratio == 1.0 ? v : static_cast<int>(std::lround(v * ratio));
    };
    rect.left = device(frame.left());
    rect.top = device(frame.top());
    rect.right = device(frame.left() + frame.width());
    rect.bottom = device(frame.top() + frame.height());
    return true;
}

WindowShowState QtWindowFrame::state() const {
    if (!window_)
        return WindowShowState::Normal;
    const Qt::WindowStates states = window_->windowState();
    if (states & Qt::WindowMinimized)
        return WindowShowState::Minimized;
    // Full screen is not the normal state either: the whole screen bounds it.
    if (states & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return WindowShowState::Maximized;
    return WindowShowState::Normal;
}
