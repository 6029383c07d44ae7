#include "PaintAhead.h"

#include <QBackingStore>
#include <QEvent>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPainter>
#include <QWindow>
#include <cmath>

#include "CachedPanelStyle.h"

namespace {

// The pixel format of the window's back buffer that the box is painted into,
// so that the picture holds exactly the pixels that painting there would give.
std::optional<QImage::Format> BackBufferFormat(const QWidget& widget) {
    QBackingStore* const store = widget.window()->backingStore();
    QPaintDevice* const device = store == nullptr ? nullptr : store->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) {
        return std::nullopt;
    }
    return static_cast<const QImage*>(device)->format();
}

}  // namespace

PaintAhead::PaintAhead(QLineEdit& box) : QObject(&box), box_(box) {
    box.installEventFilter(this);
    connect(&box, &QLineEdit::textChanged, this, &PaintAhead::PaintPicture);
}

std::optional<PaintAhead::Look> PaintAhead::LookNow() const {
    // A box that the window system does not show waits for the window's
    // repaint: none is coming before it is shown.
    const QWindow* const shown = box_.window()->windowHandle();
    const qreal ratio = box_.devicePixelRatioF();
    if (shown == nullptr || !shown->isExposed() || !box_.isVisible() || box_.hasFocus() ||
        ratio != std::floor(ratio)) {
        return std::nullopt;
    }
    const std::optional<QRgb> ground = PlainGround(&box_);
    const std::optional<QImage::Format> format = BackBufferFormat(box_);
    if (!ground || !format) {
        return std::nullopt;
    }
    return Look{box_.text(),
                box_.cursorPosition(),
                box_.selectionStart(),
                box_.selectionLength(),
                static_cast<int>(box_.alignment()),
                box_.hasFrame(),
                box_.textMargins(),
                box_.isEnabled(),
                box_.isActiveWindow(),
                box_.palette().cacheKey(),
                box_.size(),
                ratio,
                *ground,
                *format};
}

void PaintAhead::PaintPicture() {
    ready_ = false;
    const std::optional<Look> look = LookNow();
    if (!look) {
        return;
    }
    const QSize pixels = look->size * look->devicePixelRatio;
    if (picture_.size() != pixels || picture_.format() != look->format) {
        picture_ = QImage(pixels, look->format);
    }
    picture_.setDevicePixelRatio(look->devicePixelRatio);
    // The box paints over the window's plain ground, as on the screen.
    picture_.fill(QColor::fromRgb(look->ground));
    painting_ = true;
    box_.render(&picture_, QPoint(), QRegion(), QWidget::RenderFlags());
    painting_ = false;
    pictured_ = *look;
    ready_ = true;
}

bool PaintAhead::DrawPicture() {
    const bool ready = ready_;
    ready_ = false;
    if (!ready) {
        return false;
    }
    const std::optional<Look> look = LookNow();
    if (!look || !(*look == pictured_)) {
        return false;
    }
    QPainter painter(&box_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture_);
    return true;
}

bool PaintAhead::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &box_ || painting_) {
        return false;
    }
    if (event->type() != QEvent::Paint) {
        ready_ = false;
        return false;
    }
    return DrawPicture();
}
