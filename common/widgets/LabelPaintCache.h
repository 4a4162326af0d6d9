#pragma once

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <vector>

class QLabel;

// Paints a label from pictures of its own painting, one for each of the last
// few texts it showed. A label whose texts come back again and again (the hint
// line), or that lies under buttons that repaint as the pointer crosses them,
// then costs a copy where it cost a text layout and a glyph run each time.
// The first paint of a text is the label's own; its picture is taken once the
// event loop is free, and any change of size, font, colours, state or scale
// drops them all. Texts the label is known to show can be pictured before it
// first shows them, so even their first paint is a copy. The label is made to fill its own
// background, in its own colours, so a picture holds every pixel it covers.
class LabelPaintCache final : public QObject {
public:
    // Keeps pictures of the last `texts` texts the label showed.
    LabelPaintCache(QLabel* label, std::size_t texts);
    ~LabelPaintCache() override;

    // Takes the picture of the text the label shows now, unless one is kept.
    // Called right after the text changed, it spares the label its own paint
    // of the new text: the paint that follows is a copy already.
    void takePicture();

    // The label will show these texts: each time it is painted in a new look,
    // their pictures are taken once the event loop is free, without the label
    // showing them. Keep room for them all.
    void expect(const QStringList& texts);

    // Paints so far that were copies of a picture; for tests.
    int copies() const { return copies_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Picture {
        QString text;
        QPixmap pixmap;
    };
    // What every picture was painted at.
    struct Look {
        QSize size;
        qreal ratio = 0;
        QFont font;
        qint64 palette = 0;
        bool enabled = false;
        bool active = false;
        bool operator==(const Look&) const = default;
    };

    Look look() const;
    const Picture* find(const QString& text) const;
    void keep(const QString& text, QPixmap pixmap);
    void takeExpected();
    // The label as it would paint `text`, at the look `now`.
    QPixmap paintedWith(const QString& text, const Look& now);

    QLabel* label_;
    std::size_t limit_;
    std::vector<Picture> pictures_; // the last one taken last
    Look look_;
    bool painting_ = false; // the label paints a picture of itself
    bool pictureAsked_ = false;
    QStringList expected_;
    bool expectedAsked_ = false;
    bool expectedTaken_ = false;    // for the look now
    std::unique_ptr<QLabel> stand_; // paints expected texts in the label's stead
    int copies_ = 0;
};
