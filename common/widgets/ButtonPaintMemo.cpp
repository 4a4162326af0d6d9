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
    if (watched != button_ || painting_ || givenUp_)
        return false;
    // A window that becomes active or inactive need not repaint its buttons,
    // and then their new looks have not been painted yet.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        askToPrepare();
    if (event->type() != QEvent::Paint)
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
    beneath.setDevicePixelRatio(now.ratio);
    lastBeneath_ = beneath;
    keep({now, std::move(beneath), std::move(painted), trusted_});
    askToPrepare();
    return true;
}

void ButtonPaintMemo::keep(Memo memo) {
    if (memos_.size() >= kKept)
        memos_.erase(memos_.begin());
    memos_.push_back(std::move(memo));
}

void ButtonPaintMemo::askToPrepare() {
    if (preparing_ || !trusted_ || givenUp_ || lastBeneath_.isNull())
        return;
    // Not from inside a paint: a widget cannot be painted twice at once.
    preparing_ = true;
    QMetaObject::invokeMethod(this, &ButtonPaintMemo::prepareLooks, Qt::QueuedConnection);
}

void ButtonPaintMemo::prepareLooks() {
    preparing_ = false;
    if (givenUp_ || !trusted_ || !button_->isVisible())
        return;
    // The look the button has now and, while the pointer is elsewhere, the
    // look the pointer's next crossing gives it, each painted over the pixels
    // it was last painted on, as the window would paint it.
    prepare();
    if (button_->underMouse())
        return;
    const QPointF centre = QRectF(button_->rect()).center();
    const QPointF global = button_->mapToGlobal(centre);
    const QPointF away(-1, -1);
    button_->setAttribute(Qt::WA_UnderMouse, true);
    QHoverEvent enter(QEvent::HoverEnter, centre, global, away);
    QCoreApplication::sendEvent(button_, &enter);
    prepare();
    QHoverEvent leave(QEvent::HoverLeave, away, global, centre);
    QCoreApplication::sendEvent(button_, &leave);
    button_->setAttribute(Qt::WA_UnderMouse, false);
}

void ButtonPaintMemo::prepare() {
    Memo memo{look(), lastBeneath_, {}, true};
    if (memo.look.ratio != lastBeneath_.devicePixelRatio())
        return;
    for (const Memo& m : memos_)
        if (m.look == memo.look && m.beneath == memo.beneath)
            return;
    memo.painted = lastBeneath_.copy();
    painting_ = true;
    button_->render(&memo.painted, QPoint(), QRegion(), QWidget::DrawChildren);
    painting_ = false;
    keep(std::move(memo));
}
