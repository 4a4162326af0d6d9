#pragma once

#include <QList>
#include <QPoint>

// How often the horizontal direction of travel reverses in a run of pointer
// positions: a pointer that turns at a window's edges reverses again and again.
inline int horizontalTurns(const QList<QPoint>& at) {
    int turns = 0, direction = 0;
    for (int i = 1; i < at.size(); ++i) {
        const int d = at[i].x() - at[i - 1].x();
        if (d == 0)
            continue;
        const int now = d > 0 ? 1 : -1;
        if (direction && now != direction)
            ++turns;
        direction = now;
    }
    return turns;
}
