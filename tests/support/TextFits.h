#pragma once

// Whether a control shows its text whole and where that text stands, read
// from the control as it paints: what a person sees, whatever the style and
// the fonts.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

namespace TextFits {

// Where a field draws its text cursor at `position` (the box the field
// reports is centred on it).
inline qreal cursorX(QLineEdit& edit, int position) {
    edit.setCursorPosition(position);
    edit.grab(); // the field works out its scrolling as it paints
    return edit.inputMethodQuery(Qt::ImCursorRectangle).toRectF().center().x();
}

// How far the text cursor travels from the start of a field's text to its
// end, as the field places it. A field too narrow for its text scrolls it,
// and the cursor travels less than the text is wide.
inline qreal cursorTravel(QLineEdit& edit) {
    return cursorX(edit, int(edit.text().size())) - cursorX(edit, 0);
}

// True when the field shows its whole text: the cursor crosses the text as
// far as in a field wide enough for any text in the same font.
inline bool showsWholeText(QLineEdit& edit) {
    QLineEdit wide(edit.text());
    wide.setFont(edit.font());
    wide.resize(1000, edit.height());
    return cursorTravel(edit) == cursorTravel(wide);
}

// Where the text of a field begins, in the coordinates of `ancestor`.
inline int textStart(QLineEdit& edit, const QWidget* ancestor) {
    return edit.mapTo(ancestor, QPoint(qRound(cursorX(edit, 0)), 0)).x();
}

// The first column of `widget`, in the coordinates of `ancestor`, where its
// text has ink (a pixel much darker than the background); -1 for none.
inline int firstInkColumn(QWidget& widget, const QWidget* ancestor) {
    const QPixmap picture = widget.grab();
    const QImage image = picture.toImage();
    const qreal scale = picture.devicePixelRatio();
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return widget.mapTo(ancestor, QPoint(int(x / scale), 0)).x();
    return -1;
}

} // namespace TextFits
