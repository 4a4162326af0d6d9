#include "common/widgets/ButtonPaintMemo.h"

#include <QCoreApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace {

// The style options the buttons build for their own paint events.
struct ToolButtonOption : QToolButton {
    static void read(const QToolButton& button, QStyleOptionToolButton* option) {
        (button.*(&ToolButtonOption::initStyleOption))(option);
    }
};
struct PushButtonOption : QPushButton {
    static void read(const QPushButton& button, QStyleOptionButton* option) {
        (button.*(&PushButtonOption::initStyleOption))(option);
    }
};

// Whether the pixels of `image` at `at` are those of `part`.
bool samePixels(const QImage& image, const QRect& at, const QImage& part) {
    if (part.size() != at.size() || part.format() != image.format())
        return false;
    const int offset = at.x() * image.depth() / 8;
    const auto bytes = std::size_t(at.width()) * std::size_t(image.depth()) / 8;
    for (int y = 0; y < at.height(); ++y)
        if (std::memcmp(image.constScanLine(at.y() + y) + offset, part.constScanLine(y), bytes) !=
            0)
            return false;
    return true;
}

// Whether a button paints from its look alone: one of Qt's own buttons (no
// painting of its own added) in one of Qt's styles that draw buttons without
// animating them.
bool paintsFromItsLook(const QAbstractButton& button) {
    // The class itself, not what its meta-object says: a class that paints
    // may leave the meta-object out.
    const std::type_info& kind = typeid(button);
    if (kind != typeid(QToolButton) && kind != typeid(QPushButton))
        return false;
    const QStyle* style = button.style();
    if (const auto* proxy = qobject_cast<const QProxyStyle*>(style))
        style = proxy->baseStyle();
    const QString name = style->name();
    return name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
}

} // namespace

ButtonPaintMemo* ButtonPaintMemo::attach(QAbstractButton* button) {
    if (!qobject_cast<QToolButton*>(button) && !qobject_cast<QPushButton*>(button))
        return nullptr;
    return new ButtonPaintMemo(button);
}

ButtonPaintMemo::ButtonPaintMemo(QAbstractButton* button) : QObject(button), button_(button) {
    button->installEventFilter(this);
}

ButtonPaintMemo::Look ButtonPaintMemo::look() const {
    Look look;
    look.style = button_->style();
    look.ratio = button_->devicePixelRatioF();
    look.font = button_->font();
    const QStyleOption* common = nullptr;
    QStyleOptionToolButton tool;
    QStyleOptionButton push;
    if (const auto* b = qobject_cast<const QToolButton*>(button_)) {
        ToolButtonOption::read(*b, &tool);
        look.features = int(tool.features);
        look.arrow = int(tool.arrowType);
        look.toolButtonStyle = int(tool.toolButtonStyle);
        look.subControls = int(tool.subControls);
        look.activeSubControls = int(tool.activeSubControls);
        look.iconSize = tool.iconSize;
        look.icon = tool.icon.cacheKey();
        look.text = tool.text;
        common = &tool;
    } else {
        PushButtonOption::read(*static_cast<const QPushButton*>(button_), &push);
        look.features = int(push.features);
        look.iconSize = push.iconSize;
        look.icon = push.icon.cacheKey();
        look.text = push.text;
        common = &push;
    }
    look.state = int(common->state);
    look.direction = int(common->direction);
    look.size = common->rect.size();
    look.palette = common->palette.cacheKey();
    return look;
}

bool ButtonPaintMemo::eventFilter(QObject* watched, QEvent* event) {
    if (watched != button_ || event->type() != QEvent::Paint || painting_ || givenUp_)
        return false;
    return paint(static_cast<QPaintEvent*>(event));
}

void ButtonPaintMemo::paintForReal(QPaintEvent* event) {
    painting_ = true;
    QCoreApplication::sendEvent(button_, event);
    painting_ = false;
}

bool ButtonPaintMemo::paint(QPaintEvent* event) {
    // Only a paint of the whole button, at a scale whose pixels fall on the
    // device's own.
    const QRect whole = button_->rect();
    if (!(QRegion(whole) - event->region()).isEmpty())
        return false;
    const Look now = look();
    if (now.ratio != std::floor(now.ratio) || now.ratio <= 0)
        return false;

    QImage* window = nullptr;
    QRect at;
    Memo* memo = nullptr;
    QImage beneath;
    {
        // Painting on the window's own pixels, as a repaint does; a widget
        // rendered elsewhere (a grab, a print) paints itself.
        QPainter probe(button_);
        QPaintDevice* device = probe.paintEngine() ? probe.paintEngine()->paintDevice() : nullptr;
        const QTransform toDevice = probe.deviceTransform();
        if (!device || device->devType() != QInternal::Image ||
            toDevice.type() > QTransform::TxScale)
            return false;
        window = static_cast<QImage*>(device);
        at = toDevice.mapRect(QRectF(whole)).toAlignedRect();
        if (window->depth() % 8 != 0 || !window->rect().contains(at))
            return false;
        for (Memo& m : memos_)
            if (m.look == now && samePixels(*window, at, m.beneath))
                memo = &m;
        if (memo && memo->confirmed) {
            probe.setCompositionMode(QPainter::CompositionMode_Source);
            probe.drawImage(QPointF(0, 0), memo->painted);
            ++copies_;
            return true;
        }
        if (!memo)
            beneath = window->copy(at);
    }
    paintForReal(event);
    QImage painted = window->copy(at);
    painted.setDevicePixelRatio(now.ratio);
    if (memo) {
        // The look came back: the second real paint must match the first.
        if (painted == memo->painted) {
            memo->confirmed = true;
        } else {
            givenUp_ = true;
            memos_.clear();
        }
        return true;
    }
    if (trustedStyle_ != now.style) {
        trustedStyle_ = now.style;
        trusted_ = paintsFromItsLook(*button_);
    }
    keep({now, beneath, std::move(painted), trusted_});
    if (trusted_ && !hoverAsked_) {
        // Not from inside a paint: a widget cannot be painted twice at once.
        hoverAsked_ = true;
        hoverSeed_ = {now, std::move(beneath), {}, true};
        QMetaObject::invokeMethod(this, &ButtonPaintMemo::prepareOtherHover, Qt::QueuedConnection);
    }
    return true;
}

void ButtonPaintMemo::keep(Memo memo) {
    if (memos_.size() >= kKept)
        memos_.erase(memos_.begin());
    memos_.push_back(std::move(memo));
}

void ButtonPaintMemo::prepareOtherHover() {
    hoverAsked_ = false;
    Memo seed = std::move(hoverSeed_);
    if (givenUp_ || !trusted_ || !(look() == seed.look))
        return;
    // The look the pointer's next crossing gives, painted over the same
    // pixels as the one just painted, as the window would paint it.
    const bool under = button_->testAttribute(Qt::WA_UnderMouse);
    button_->setAttribute(Qt::WA_UnderMouse, !under);
    Memo crossed{look(), seed.beneath, seed.beneath.copy(), true};
    if (crossed.look.state != (seed.look.state ^ int(QStyle::State_MouseOver))) {
        button_->setAttribute(Qt::WA_UnderMouse, under);
        return;
    }
    crossed.painted.setDevicePixelRatio(seed.look.ratio);
    painting_ = true;
    button_->render(&crossed.painted, QPoint(), QRegion(), QWidget::DrawChildren);
    painting_ = false;
    button_->setAttribute(Qt::WA_UnderMouse, under);
    for (const Memo& m : memos_)
        if (m.look == crossed.look && m.beneath == crossed.beneath)
            return;
    keep(std::move(crossed));
}
