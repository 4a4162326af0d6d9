#include "common/widgets/CursorShapes.h"

#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

void loadCursorShapes(const QWidget& window) {
    std::vector<Qt::CursorShape> shapes;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->testAttribute(Qt::WA_SetCursor))
            continue;
        const Qt::CursorShape shape = control->cursor().shape();
        if (shape != Qt::BitmapCursor &&
            std::find(shapes.begin(), shapes.end(), shape) == shapes.end())
            shapes.push_back(shape);
    }
    if (shapes.empty())
        return;
    // A native window that is never shown: the shapes are loaded for its
    // screen and kept by Qt for every window there.
    QWindow probe(window.screen());
    probe.create();
    for (Qt::CursorShape shape : shapes)
        probe.setCursor(shape);
}
