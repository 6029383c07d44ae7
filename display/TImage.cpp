#include "TImage.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

QImage ReadPicture(const QString& path) {
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

TImage::TImage(QWidget* parent) : QWidget(parent) {
    if (parent != nullptr) {
        parent->installEventFilter(this);
    }
}

bool TImage::eventFilter(QObject* watched, QEvent* event) {
    // Qt finds the widget under a press at the press position rounded to
    // whole pixels: the right half of the image's last pixel column, which a
    // fractional device pixel can be, goes to the widget beside the image.
    // Such a press on the parent is this image's when the image is what lies
    // under it.
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (!press || watched != parentWidget()) {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF inParent =
        mouse->scenePosition() - QPointF(parentWidget()->mapTo(window(), QPoint(0, 0)));
    const QPoint pixel(static_cast<int>(std::floor(inParent.x())),
                       static_cast<int>(std::floor(inParent.y())));
    if (parentWidget()->childAt(pixel) != this) {
        return false;
    }
    EmitPress(*mouse, inParent - QPointF(pos()));
    return true;
}

void TImage::EmitPress(const QMouseEvent& event, QPointF at) {
    // The picture pixel under the pointer: the one that holds the position.
    emit MouseDown(event.button(), event.modifiers(), static_cast<int>(std::floor(at.x())),
                   static_cast<int>(std::floor(at.y())));
}

void TImage::setPicture(const QImage& picture) {
    TakePicture(picture);
}

void TImage::setPictureFile(const QString& path) {
    const bool changed = path != pictureFile_;
    pictureFile_ = path;
    TakePicture(ReadPicture(path));
    if (changed) {
        emit PictureFileChanged();
    }
}

void TImage::AssignPicture(const TImage& source) {
    TakePicture(source.picture_.copy());
    setTransparent(source.transparent_);
}

void TImage::setTransparent(bool transparent) {
    const bool changed = transparent != transparent_;
    transparent_ = transparent;
    update();
    if (changed) {
        emit TransparentChanged();
    }
}

void TImage::TakePicture(const QImage& picture) {
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    update();
}

void TImage::MarkForRepaint(QRect area) {
    // Every pixel is measured against the bottom-left one: where that may
    // have changed, so may what shows through anywhere.
    const bool keyDrawn = area.contains(0, picture_.height() - 1);
    const QRect changed = keyDrawn ? picture_.rect() : area;
    // At a fractional device pixel ratio, a device pixel across the area's
    // right or bottom edge shows the area's last pixel, yet Qt leaves it out
    // of a repaint of the area: the area grows by the pixel beyond each edge.
    const qreal ratio = devicePixelRatioF();
    update(ratio == std::floor(ratio) ? changed : changed.adjusted(0, 0, 1, 1));
}

QRgb TImage::SeeThroughKey() const {
    return reinterpret_cast<const QRgb*>(picture_.constScanLine(picture_.height() - 1))[0];
}

QImage TImage::SeeThroughArea(QRect area) const {
    // The picture's pixels are opaque: premultiplied, they are drawn as they
    // are, and a clear one leaves what lies below.
    QImage shown(area.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb key = SeeThroughKey();
    for (int y = 0; y < area.height(); ++y) {
        const auto* from =
            reinterpret_cast<const QRgb*>(picture_.constScanLine(area.top() + y)) + area.left();
        std::transform(from, from + area.width(), reinterpret_cast<QRgb*>(shown.scanLine(y)),
                       [key](QRgb pixel) { return pixel == key ? 0 : pixel; });
    }
    return shown;
}

void TImage::paintEvent(QPaintEvent* event) {
    const QRect area = event->rect() & picture_.rect();
    if (area.isEmpty()) {
        return;
    }
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // At a whole ratio, each picture pixel becomes a whole square of device
    // pixels.
    if (ratio != std::floor(ratio)) {
        DrawScaled(painter, area, ratio);
    } else if (transparent_) {
        DrawSeeThrough(painter, area);
    } else {
        painter.drawImage(area.topLeft(), picture_, area);
    }
}

void TImage::DrawSeeThrough(QPainter& painter, QRect area) const {
    // Band by band: a band's see-through pixels are still in the cache when
    // they are drawn.
    constexpr int BandRows = 16;
    for (int top = area.top(); top <= area.bottom(); top += BandRows) {
        const QRect band(area.left(), top, area.width(),
                         std::min(BandRows, area.bottom() + 1 - top));
        painter.drawImage(band.topLeft(), SeeThroughArea(band));
    }
}

void TImage::DrawScaled(QPainter& painter, QRect area, qreal ratio) const {
    // Device pixel d shows picture pixel floor(d / ratio), the pixel that a
    // press on it names. The device pixels that cover the area are drawn
    // one to one.
    const int left = static_cast<int>(std::floor(area.left() * ratio));
    const int top = static_cast<int>(std::floor(area.top() * ratio));
    const int right = static_cast<int>(std::ceil((area.right() + 1) * ratio));
    const int bottom = static_cast<int>(std::ceil((area.bottom() + 1) * ratio));
    QImage device(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
    const auto source = [ratio](int d) { return static_cast<int>(std::floor(d / ratio)); };
    std::vector<int> columns(static_cast<std::size_t>(right - left));
    for (int x = left; x < right; ++x) {
        columns[static_cast<std::size_t>(x - left)] = source(x);
    }
    // Opaque, the key is a color like any other.
    const QRgb key = SeeThroughKey();
    const QRgb clear = transparent_ ? 0 : key;
    for (int y = top; y < bottom; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(picture_.constScanLine(source(y)));
        auto* to = reinterpret_cast<QRgb*>(device.scanLine(y - top));
        for (const int column : columns) {
            const QRgb pixel = from[column];
            *to++ = pixel == key ? clear : pixel;
        }
    }
    device.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(left / ratio, top / ratio), device);
}

QPointF TImage::PressPosition(const QMouseEvent& event) const {
    // Qt hands a widget inside a window the press position rounded to whole
    // pixels, which at a fractional device pixel names the next pixel from
    // the pixel's middle on. The position in the window keeps the fraction.
    // An event sent straight to this widget carries its own position in
    // place of the window's; its position is then taken as it is.
    const QPointF inWindow = event.scenePosition() - QPointF(mapTo(window(), QPoint(0, 0)));
    const QPointF given = event.position();
    const bool samePlace =
        std::abs(inWindow.x() - given.x()) <= 0.5 && std::abs(inWindow.y() - given.y()) <= 0.5;
    return samePlace ? inWindow : given;
}

void TImage::mousePressEvent(QMouseEvent* event) {
    EmitPress(*event, PressPosition(*event));
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}
