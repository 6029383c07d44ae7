#include "TImage.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

int Floor(qreal value) {
    return static_cast<int>(std::floor(value));
}

QColor ToQColor(Color color) {
    return {static_cast<int>(color & 0xFFU), static_cast<int>((color >> 8) & 0xFFU),
            static_cast<int>((color >> 16) & 0xFFU)};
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
    // Where the key (bottom-left) may have changed, so may the whole picture.
    const QRect changed = area.contains(0, picture_.height() - 1) ? picture_.rect() : area;
    // A fractional device pixel across the right or bottom edge shows the
    // area's last pixel, yet Qt leaves it out of the repaint.
    const qreal ratio = devicePixelRatioF();
    update(ratio == std::floor(ratio) || changed.isEmpty() ? changed
                                                           : changed.adjusted(0, 0, 1, 1));
}

void TImage::paintEvent(QPaintEvent* event) {
    const QRect area = event->rect() & picture_.rect();
    if (area.isEmpty()) {
        return;
    }
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // At a whole ratio Qt draws a picture pixel as a square; at a fractional one
    // device pixel d shows picture pixel floor(d / ratio), the one a press names.
    const bool whole = ratio == std::floor(ratio);
    if (!transparent_ && whole) {
        painter.drawImage(area.topLeft(), picture_, area);
        return;
    }
    const qreal scale = whole ? 1 : ratio;
    const QRect device =
        QRectF(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale).toAlignedRect();
    std::vector<int> columns;
    for (int x = device.left(); x <= device.right() && !whole; ++x) {
        columns.push_back(Floor(x / ratio));
    }
    QImage shown(device.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb key = picture_.pixel(0, picture_.height() - 1);
    const auto seen = [key, clear = transparent_ ? 0 : key](QRgb pixel) {
        return pixel == key ? clear : pixel;  // opaque pixels, premultiplied as they are
    };
    for (int y = device.top(); y <= device.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(picture_.constScanLine(Floor(y / scale)));
        auto* to = reinterpret_cast<QRgb*>(shown.scanLine(y - device.top()));
        if (whole) {
            std::transform(from + device.left(), from + device.right() + 1, to, seen);
        }
        for (const int column : columns) {
            *to++ = seen(from[column]);
        }
    }
    shown.setDevicePixelRatio(scale);
    painter.drawImage(QPointF(device.topLeft()) / scale, shown);
}

bool TImage::eventFilter(QObject* watched, QEvent* event) {
    // Qt finds the widget under a press at its position rounded: the right half
    // of the image's last pixel column goes to the parent, yet is the image's.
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
    // Qt hands a widget the press position rounded, the window's keeps the
    // fraction; an event sent straight here carries only its own position.
    const QPointF inWindow = event->scenePosition() - QPointF(mapTo(window(), QPoint(0, 0)));
    const bool rounded = (inWindow - event->position()).manhattanLength() <= 1;
    Press(*event, rounded ? inWindow : event->position());
}

void TImage::Press(const QMouseEvent& event, QPointF at) {
    emit MouseDown(event.button(), event.modifiers(), Floor(at.x()), Floor(at.y()));
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) {
        return;
    }
    const QRect area(left, top, right - left, bottom - top);
    const MarkBatch batch(*this);
    if (!painter_.isActive()) {  // no picture to draw on
        return;
    }
    // The outline is what the pen leaves of the whole; the inside the brush's.
    painter_.fillRect(area, ToQColor(Pen.Color));
    if (Brush.Color != Pen.Color && area.width() > 2 && area.height() > 2) {
        painter_.fillRect(area.adjusted(1, 1, -1, -1), ToQColor(Brush.Color));
    }
    drawn_ |= area & picture_.rect();
}

TCanvas::MarkBatch::MarkBatch(TCanvas& canvas) : canvas_(canvas) {
    if (canvas_.batchDepth_++ == 0 && !canvas_.picture_.isNull()) {
        canvas_.painter_.begin(&canvas_.picture_);
    }
}

TCanvas::MarkBatch::~MarkBatch() {
    if (--canvas_.batchDepth_ == 0 && canvas_.painter_.isActive()) {
        canvas_.painter_.end();
        canvas_.image_.MarkForRepaint(std::exchange(canvas_.drawn_, QRect()));
    }
}
