#include "TImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <vector>

namespace {

QRgb ToRgb(Color color) {
    return qRgb(static_cast<int>(color & 0xFFU), static_cast<int>((color >> 8) & 0xFFU),
                static_cast<int>((color >> 16) & 0xFFU));
}

}  // namespace

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) {
        return;
    }
    const QRect whole(left, top, right - left, bottom - top);
    const QRect inside = whole.adjusted(1, 1, -1, -1);
    // Too thin to have an inside, or one color for outline and inside: one fill.
    if (inside.isEmpty() || Pen.Color == Brush.Color) {
        image_.Fill(whole, Pen.Color);
    } else {
        image_.Fill(QRect(left, top, whole.width(), 1), Pen.Color);
        image_.Fill(QRect(left, bottom - 1, whole.width(), 1), Pen.Color);
        image_.Fill(QRect(left, top + 1, 1, inside.height()), Pen.Color);
        image_.Fill(QRect(right - 1, top + 1, 1, inside.height()), Pen.Color);
        image_.Fill(inside, Brush.Color);
    }
    image_.MarkForRepaint(whole);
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
    const QPointF at = inParent - QPointF(pos());
    emit MouseDown(mouse->button(), mouse->modifiers(), static_cast<int>(std::floor(at.x())),
                   static_cast<int>(std::floor(at.y())));
    return true;
}

void TImage::setPicture(const QImage& picture) {
    TakePicture(picture);
}

void TImage::setPictureFile(const QString& path) {
    pictureFile_ = path;
    TakePicture(QImage(path));
}

void TImage::AssignPicture(const TImage& source) {
    TakePicture(source.picture_.copy());
    transparent_ = source.transparent_;
}

void TImage::setTransparent(bool transparent) {
    transparent_ = transparent;
    update();
}

void TImage::TakePicture(QImage picture) {
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    shown_ = QImage(picture_.size(), QImage::Format_ARGB32_Premultiplied);
    shownStale_ = true;
    update();
}

QRgb TImage::SeeThroughKey() const {
    const auto* bottomRow =
        reinterpret_cast<const QRgb*>(picture_.constScanLine(picture_.height() - 1));
    return bottomRow[0];
}

void TImage::Fill(const QRect& area, Color color) {
    const QRect clipped = area & picture_.rect();
    if (clipped.isEmpty()) {
        return;
    }
    // A change of the bottom-left pixel changes the key of every pixel.
    shownStale_ = shownStale_ || clipped.contains(0, picture_.height() - 1);
    const QRgb rgb = ToRgb(color);
    FillRows(picture_, clipped, rgb);
    if (!shownStale_) {
        FillRows(shown_, clipped, rgb == SeeThroughKey() ? 0 : rgb);
    }
}

void TImage::FillRows(QImage& image, const QRect& area, QRgb rgb) {
    // The rows are reached from one pointer: asking the image for each row
    // would check its sharing every time.
    const auto stride = static_cast<std::ptrdiff_t>(image.bytesPerLine() / sizeof(QRgb));
    QRgb* row = reinterpret_cast<QRgb*>(image.bits()) + area.top() * stride + area.left();
    const int width = area.width();
    for (int y = area.top(); y <= area.bottom(); ++y, row += stride) {
        for (int x = 0; x < width; ++x) {
            row[x] = rgb;
        }
    }
}

void TImage::MarkForRepaint(const QRect& area) {
    if (batchDepth_ > 0) {
        pendingRepaint_ |= area;  // marked as one when the batch ends
    } else {
        update(area);
    }
}

void TImage::BeginMarkBatch() {
    ++batchDepth_;
}

void TImage::EndMarkBatch() {
    if (--batchDepth_ == 0 && !pendingRepaint_.isNull()) {
        update(pendingRepaint_);
        pendingRepaint_ = QRect();
    }
}

MarkBatch::MarkBatch(TCanvas& canvas) : image_(canvas.image_) {
    image_.BeginMarkBatch();
}

MarkBatch::~MarkBatch() {
    image_.EndMarkBatch();
}

void TImage::RebuildShown() {
    const QRgb key = SeeThroughKey();
    for (int y = 0; y < picture_.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture_.constScanLine(y));
        auto* shownRow = reinterpret_cast<QRgb*>(shown_.scanLine(y));
        for (int x = 0; x < picture_.width(); ++x) {
            shownRow[x] = row[x] == key ? 0 : row[x];
        }
    }
    shownStale_ = false;
}

void TImage::paintEvent(QPaintEvent* event) {
    if (picture_.isNull()) {
        return;
    }
    if (transparent_ && shownStale_) {
        RebuildShown();
    }
    const QImage& image = transparent_ ? shown_ : picture_;
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    if (ratio == std::floor(ratio)) {
        // Each picture pixel becomes a whole square of device pixels.
        painter.drawImage(0, 0, image);
    } else {
        DrawScaled(painter, image, event->rect(), ratio);
    }
}

void TImage::DrawScaled(QPainter& painter, const QImage& image, const QRect& area, qreal ratio) {
    // Device pixel d shows picture pixel floor(d / ratio), the pixel that a
    // press on it names. The device pixels that cover the area are drawn
    // one to one.
    const QRect picture = area & image.rect();
    if (picture.isEmpty()) {
        return;
    }
    const int left = static_cast<int>(std::floor(picture.left() * ratio));
    const int top = static_cast<int>(std::floor(picture.top() * ratio));
    const int right = static_cast<int>(std::ceil((picture.right() + 1) * ratio));
    const int bottom = static_cast<int>(std::ceil((picture.bottom() + 1) * ratio));
    QImage device(right - left, bottom - top, image.format());
    const auto source = [ratio](int d) { return static_cast<int>(std::floor(d / ratio)); };
    std::vector<int> columns(static_cast<std::size_t>(right - left));
    for (int x = left; x < right; ++x) {
        columns[static_cast<std::size_t>(x - left)] = source(x);
    }
    for (int y = top; y < bottom; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(source(y)));
        auto* to = reinterpret_cast<QRgb*>(device.scanLine(y - top));
        for (const int column : columns) {
            *to++ = from[column];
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
    // The picture pixel under the pointer: the one that holds the position.
    const QPointF at = PressPosition(*event);
    emit MouseDown(event->button(), event->modifiers(), static_cast<int>(std::floor(at.x())),
                   static_cast<int>(std::floor(at.y())));
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}
