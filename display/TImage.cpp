#include "TImage.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <vector>

namespace {

int Floor(qreal value) {
    return static_cast<int>(std::floor(value));
}

}  // namespace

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

void TImage::setPicture(const QImage& picture) {
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    update();
}

void TImage::setPictureFile(const QString& path) {
    pictureFile_ = path;
    setPicture(ReadPicture(path));
}

void TImage::AssignPicture(const TImage& source) {
    setPicture(source.picture_.copy());
    setTransparent(source.transparent_);
}

void TImage::setTransparent(bool transparent) {
    transparent_ = transparent;
    update();
}

void TImage::MarkForRepaint(QRect area) {
    // Every pixel is measured against the bottom-left one: where that may
    // have changed, so may what shows through anywhere.
    const QRect changed = area.contains(0, picture_.height() - 1) ? picture_.rect() : area;
    // At a fractional device pixel ratio, a device pixel across the area's
    // right or bottom edge shows the area's last pixel, yet Qt leaves it out
    // of a repaint of the area: the area grows by the pixel beyond each edge.
    const qreal ratio = devicePixelRatioF();
    update(ratio == std::floor(ratio) ? changed : changed.adjusted(0, 0, 1, 1));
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
    if (!transparent_ && ratio == std::floor(ratio)) {
        painter.drawImage(area.topLeft(), picture_, area);
        return;
    }
    // Device pixel d shows picture pixel floor(d / ratio), the pixel that a
    // press on it names; the device pixels that cover the area are drawn one
    // to one, the see-through key clear.
    const QRect device(QPoint(Floor(area.left() * ratio), Floor(area.top() * ratio)),
                       QPoint(static_cast<int>(std::ceil((area.right() + 1) * ratio)) - 1,
                              static_cast<int>(std::ceil((area.bottom() + 1) * ratio)) - 1));
    std::vector<int> columns;
    for (int x = device.left(); x <= device.right(); ++x) {
        columns.push_back(Floor(x / ratio));
    }
    QImage shown(device.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb key = picture_.pixel(0, picture_.height() - 1);
    const QRgb clear = transparent_ ? 0 : key;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(picture_.constScanLine(Floor(y / ratio)));
        auto* to = reinterpret_cast<QRgb*>(shown.scanLine(y - device.top()));
        for (const int column : columns) {
            *to++ = from[column] == key ? clear : from[column];
        }
    }
    shown.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(device.topLeft()) / ratio, shown);
}

bool TImage::eventFilter(QObject* watched, QEvent* event) {
    // Qt finds the widget under a press at the press position rounded to
    // whole pixels: the right half of the image's last pixel column, which a
    // fractional device pixel can be, goes to the widget beside the image.
    // Such a press on the parent is this image's when the image lies under it.
    const auto type = event->type();
    if (watched != parentWidget() ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)) {
        return false;
    }
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    const QPointF at = mouse.scenePosition() - QPointF(mapTo(window(), QPoint(0, 0)));
    if (parentWidget()->childAt(pos() + QPoint(Floor(at.x()), Floor(at.y()))) != this) {
        return false;
    }
    Press(mouse, at);
    return true;
}

void TImage::mousePressEvent(QMouseEvent* event) {
    // Qt hands a widget inside a window the press position rounded to whole
    // pixels, which at a fractional device pixel names the next pixel from
    // the pixel's middle on; the position in the window keeps the fraction.
    // An event sent straight to this widget carries its own position in
    // place of the window's, and is taken as it is.
    const QPointF inWindow = event->scenePosition() - QPointF(mapTo(window(), QPoint(0, 0)));
    const bool rounded = (inWindow - event->position()).manhattanLength() <= 1;
    Press(*event, rounded ? inWindow : event->position());
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void TImage::Press(const QMouseEvent& event, QPointF at) {
    emit MouseDown(event.button(), event.modifiers(), Floor(at.x()), Floor(at.y()));
}
