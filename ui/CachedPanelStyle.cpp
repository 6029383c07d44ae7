/*
 * Paints line edit panels from the single picture a style object holds, redrawn whenever the key
 * differs from the last, so boxes with different keys that share the object replace each other's
 * picture.
 */
#include "CachedPanelStyle.h"

#include <QPainter>
#include <QStyleOptionFrame>
#include <QWidget>

std::optional<QRgb> PlainGround(const QWidget* widget) {
    const QWidget* const parent = widget == nullptr ? nullptr : widget->parentWidget();
    if (parent == nullptr || !parent->isWindow() || widget->autoFillBackground()) {
        return std::nullopt;
    }
    const QBrush& brush = parent->palette().brush(parent->backgroundRole());
    // A gradient or texture varies from point to point and a translucent color lets other pixels
    // through, so neither gives one ground color.
    if (brush.style() != Qt::SolidPattern || !brush.isOpaque()) {
        return std::nullopt;
    }
    return brush.color().rgb();
}

void CachedPanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                     QPainter* painter, const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    const std::optional<QRgb> ground = PlainGround(widget);
    if (element != PE_PanelLineEdit || frame == nullptr || !ground) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    const PanelKey key{frame->rect.size(),
                       ratio,
                       static_cast<int>(frame->state),
                       static_cast<qint64>(frame->palette.cacheKey()),
                       frame->lineWidth,
                       frame->midLineWidth,
                       static_cast<int>(frame->features),
                       frame->direction,
                       *ground};
    if (panel_.isNull() || !(key == key_)) {
        // Sized in device pixels: a 100 by 20 frame at ratio 2 gets 200 by 40, and the ratio set
        // next keeps the drawing in logical units.
        panel_ = QPixmap(frame->rect.size() * ratio);
        panel_.setDevicePixelRatio(ratio);
        panel_.fill(QColor::fromRgb(*ground));
        // The key leaves out the position, so the panel is drawn at the origin and only the copy
        // places it.
        QStyleOptionFrame atOrigin = *frame;
        atOrigin.rect.moveTopLeft(QPoint(0, 0));
        QPainter onPanel(&panel_);
        QProxyStyle::drawPrimitive(element, &atOrigin, &onPanel, widget);
        key_ = key;
    }
    painter->drawPixmap(frame->rect.topLeft(), panel_);
}
