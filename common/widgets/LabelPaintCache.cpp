#include "common/widgets/LabelPaintCache.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

LabelPaintCache::LabelPaintCache(QLabel* label, std::size_t texts)
    : QObject(label), label_(label), limit_(std::max<std::size_t>(texts, 1)) {
    label->setAutoFillBackground(true);
    label->installEventFilter(this);
}

LabelPaintCache::~LabelPaintCache() = default;

void LabelPaintCache::expect(const QStringList& texts) {
    for (const QString& text : texts)
        if (!expected_.contains(text))
            expected_.push_back(text);
    expectedTaken_ = false;
}

LabelPaintCache::Look LabelPaintCache::look() const {
    return {label_->size(),      label_->devicePixelRatioF(),
            label_->font(),      label_->palette().cacheKey(),
            label_->isEnabled(), label_->isActiveWindow()};
}

const LabelPaintCache::Picture* LabelPaintCache::find(const QString& text) const {
    for (const Picture& p : pictures_)
        if (p.text == text)
            return &p;
    return nullptr;
}

bool LabelPaintCache::eventFilter(QObject* watched, QEvent* event) {
    if (watched != label_)
        return false;
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ContentsRectChange) {
        pictures_.clear();
        return false;
    }
    if (event->type() != QEvent::Paint || painting_)
        return false;
    const Look now = look();
    // At a fractional scale a copy would not fall on the device pixels the
    // label's own painting does.
    if (now.ratio != std::floor(now.ratio))
        return false;
    if (!(now == look_)) {
        pictures_.clear();
        look_ = now;
        expectedTaken_ = false;
    }
    if (!expectedTaken_ && !expectedAsked_ && !expected_.isEmpty()) {
        expectedAsked_ = true;
        QMetaObject::invokeMethod(this, &LabelPaintCache::takeExpected, Qt::QueuedConnection);
    }
    const Picture* picture = find(label_->text());
    if (!picture) {
        if (!pictureAsked_) {
            // Not from inside a paint: a widget cannot be painted twice at once.
            pictureAsked_ = true;
            QMetaObject::invokeMethod(this, &LabelPaintCache::takePicture, Qt::QueuedConnection);
        }
        return false;
    }
    QPainter painter(label_);
    painter.drawPixmap(0, 0, picture->pixmap);
    ++copies_;
    return true;
}

void LabelPaintCache::takePicture() {
    pictureAsked_ = false;
    const QString text = label_->text();
    if (find(text) || !label_->isVisible())
        return;
    const Look now = look();
    if (!(now == look_)) {
        pictures_.clear();
        look_ = now;
        expectedTaken_ = false;
    }
    keep(text, paintedWith(text, now));
}

void LabelPaintCache::takeExpected() {
    expectedAsked_ = false;
    const Look now = look();
    // Only the look the label was last painted in; a hidden stand-in paints
    // in the active colours, so an inactive or disabled label waits.
    if (!label_->isVisible() || !(now == look_) || !now.enabled || !now.active ||
        now.ratio != std::floor(now.ratio))
        return;
    expectedTaken_ = true;
    for (const QString& text : std::as_const(expected_))
        if (!find(text))
            keep(text, paintedWith(text, now));
}

void LabelPaintCache::keep(const QString& text, QPixmap pixmap) {
    if (pictures_.size() >= limit_)
        pictures_.erase(pictures_.begin());
    pictures_.push_back({text, std::move(pixmap)});
}

QPixmap LabelPaintCache::paintedWith(const QString& text, const Look& now) {
    QPixmap pixmap(now.size * now.ratio);
    pixmap.setDevicePixelRatio(now.ratio);
    if (text == label_->text()) {
        painting_ = true;
        label_->render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        painting_ = false;
        return pixmap;
    }
    // A label never shown, alike in everything that decides the painting.
    if (!stand_)
        stand_ = std::make_unique<QLabel>();
    QLabel& stand = *stand_;
    if (stand.style() != label_->style())
        stand.setStyle(label_->style());
    stand.setLayoutDirection(label_->layoutDirection());
    stand.setFont(label_->font());
    stand.setPalette(label_->palette());
    stand.setBackgroundRole(label_->backgroundRole());
    stand.setForegroundRole(label_->foregroundRole());
    stand.setAutoFillBackground(true);
    stand.setFrameStyle(label_->frameStyle());
    stand.setLineWidth(label_->lineWidth());
    stand.setMidLineWidth(label_->midLineWidth());
    stand.setContentsMargins(label_->contentsMargins());
    stand.setMargin(label_->margin());
    stand.setIndent(label_->indent());
    stand.setAlignment(label_->alignment());
    stand.setWordWrap(label_->wordWrap());
    stand.setTextFormat(label_->textFormat());
    stand.setText(text);
    stand.resize(now.size);
    stand.render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return pixmap;
}
