#pragma once

#include <QFont>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <cstddef>
#include <vector>

class QAbstractButton;
class QPaintEvent;
class QStyle;

// Repaints a button by copying the pixels its own painting gave before,
// when the button looks as it did then (state, text, icon, size, colours,
// font, style) and the window beneath it holds the same pixels: the style's
// drawing is then bound to give the same pixels again, and the copy costs a
// fraction of it. The hover highlights that the moving cursor turns on and off
// as it crosses the buttons become copies; the look of the next crossing is
// painted off the screen, over the same pixels, as soon as a look is new or
// the window's activation may have changed it.
//
// Qt's own buttons in Qt's own styles that do not animate them paint from
// their look alone. Any other button's painting may depend on more (a style
// that animates, a button that paints more than its state): that is checked
// the first time a look comes back, by painting it for real once more, and a
// button whose painting differs then is left to paint itself from then on.
class ButtonPaintMemo final : public QObject {
public:
    // A QToolButton or a QPushButton; the memo lives as long as the button.
    static ButtonPaintMemo* attach(QAbstractButton* button);

    // Paints so far that were copies; for tests.
    int copies() const { return copies_; }
    // Whether the button was found to paint more than its look.
    bool givenUp() const { return givenUp_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ButtonPaintMemo(QAbstractButton* button);

    // Everything of the button's own that its painting reads.
    struct Look {
        const QStyle* style = nullptr;
        int state = 0;
        int features = 0;
        int direction = 0;
        int arrow = 0;
        int toolButtonStyle = 0;
        int subControls = 0;
        int activeSubControls = 0;
        QSize size;
        QSize iconSize;
        qreal ratio = 0;
        qint64 palette = 0;
        qint64 icon = 0;
        QFont font;
        QString text;
        bool operator==(const Look&) const = default;
    };
    struct Memo {
        Look look;
        QImage beneath; // the window's pixels under the button before it painted
        QImage painted; // the same pixels after
        bool confirmed = false;
    };

    Look look() const;
    // Paints the button for real through its own event handling.
    void paintForReal(QPaintEvent* event);
    bool paint(QPaintEvent* event);
    void keep(Memo memo);
    // Paints, off the screen, the button's look now and the look it has when
    // the pointer next crosses it, over the pixels it was last painted on.
    void askToPrepare();
    void prepareLooks();
    // Paints the look the button has now, unless it is kept already.
    void prepare();

    static constexpr std::size_t kKept = 8;

    QAbstractButton* button_;
    std::vector<Memo> memos_; // the newest last
    bool painting_ = false;
    const QStyle* trustedStyle_ = nullptr; // the style `trusted_` was told for
    bool trusted_ = false;
    bool givenUp_ = false;
    bool preparing_ = false;
    QImage lastBeneath_; // what lay under the button at its last real paint
    int copies_ = 0;
};
