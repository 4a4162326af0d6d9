#pragma once

// The bare movers' own work: a read and an XTest move of 3 px each way from
// where the pointer is, through Tavrin's own pointer port, turning at the
// window's frame, woken only for the moves, `msApart` milliseconds apart in
// turn; the first move, half a second after start, puts the pointer in the
// middle of the window.
#include "platform/pointer/x11/X11Cursor.h"

#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <utility>
#include <vector>

class MovesInside {
public:
    MovesInside(QWidget& window, std::vector<int> msApart)
        : window_(window), msApart_(std::move(msApart)) {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setSingleShot(true);
        QObject::connect(&tick_, &QTimer::timeout, [this] { move(); });
        QTimer::singleShot(500, [this] {
            const QRect frame = window_.frameGeometry();
            cursor_.moveTo(frame.center().x(), frame.center().y());
            tick_.start(msApart_[0]);
        });
    }

private:
    void move() {
        ScreenPoint p;
        cursor_.read(p);
        const QRect frame = window_.frameGeometry();
        if (p.x + dx_ < frame.left() || p.x + dx_ > frame.right())
            dx_ = -dx_;
        if (p.y + dy_ < frame.top() || p.y + dy_ > frame.bottom())
            dy_ = -dy_;
        cursor_.moveTo(p.x + dx_, p.y + dy_);
        tick_.start(msApart_[step_++ % msApart_.size()]);
    }

    QWidget& window_;
    std::vector<int> msApart_;
    X11Cursor cursor_;
    QTimer tick_;
    std::size_t step_ = 0;
    int dx_ = 3, dy_ = 3;
};
