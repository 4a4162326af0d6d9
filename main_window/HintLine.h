#pragma once

#include "common/StringTable.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <utility>
#include <vector>

class LabelPaintCache;
class QAction;
class QLabel;
class QMouseEvent;
class QWidget;
class ToolButtonBar;

// The line at the top of the main window that names the control under the
// pointer, and where the window says why something cannot be done. Each
// control is told once which hint it gives; the line then follows the
// pointer over them by itself.
class HintLine final : public QObject {
public:
    // Whether a hint is written again when the line already shows it.
    enum class Write { Always, WhenChanged };

    // `line` is the label that shows the hints, on `window`.
    HintLine(QLabel* line, QWidget* window);

    // Writes `text`; every write counts, even of the text already shown.
    void set(const QString& text);
    void set(Str::Id hint) { set(loadString(hint)); }
    QString text() const;
    // How often the line has been written.
    int writes() const { return writes_; }

    // The pointer moving over `control` writes `hint`. An arrow pair's two
    // buttons speak for it.
    void hintOver(QWidget* control, Str::Id hint, Write write = Write::Always);
    // A click on `label` (the left button let go over it) writes `hint`; the
    // pointer moving over it writes nothing.
    void hintOnClick(QWidget* label, Str::Id hint);
    // The toolbar names the button under the pointer by its X alone; where
    // two buttons touch, the first one listed wins.
    void hintOverToolbar(ToolButtonBar* bar, std::vector<std::pair<QAction*, Str::Id>> buttons);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Control {
        QWidget* widget;
        Str::Id hint;
        Write write;
    };

    // More than the hints the controls give, with room for the line's own words.
    static constexpr std::size_t kKeptLooks = 12;

    enum class Tracking { Moves, Clicks };
    void watch(QWidget* widget, Tracking tracking = Tracking::Moves);
    // Ends a move over a named control; true when nothing else is to see it.
    static bool endOfTheMove(QMouseEvent* move);
    void toolbarHint(int x);

    QPointer<QLabel> line_;
    LabelPaintCache* pictures_; // owned by the line
    QPointer<QWidget> window_;
    std::vector<Control> over_;
    std::vector<Control> clicked_;
    ToolButtonBar* toolbar_ = nullptr;
    std::vector<std::pair<QAction*, Str::Id>> toolbarButtons_;
    int writes_ = 0;
};
