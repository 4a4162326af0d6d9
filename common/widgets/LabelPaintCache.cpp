#include "common/widgets/LabelPaintCache.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

LabelPaintCache::LabelPaintCache(QLabel* label, std::size_t texts)
    : QObject(label), label_(label), limit_(std::max<std::size_t>(texts, 1)) {
    label->setAutoFillBackground(true);
    label->installEventFilter(this);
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
    }
    QPixmap pixmap(label_->size() * now.ratio);
    pixmap.setDevicePixelRatio(now.ratio);
    painting_ = true;
    label_->render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    painting_ = false;
    if (pictures_.size() >= limit_)
        pictures_.erase(pictures_.begin());
    pictures_.push_back({text, std::move(pixmap)});
}
