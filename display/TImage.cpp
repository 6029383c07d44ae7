#include "TImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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
    if (Pen.Color == Brush.Color &&
        image_.FillAndMarkInBatch(left, top, right, bottom, Pen.Color)) {
        return;
    }
    // Too thin to have an inside, or one color for outline and inside: one fill.
    if (right - left <= 2 || bottom - top <= 2 || Pen.Color == Brush.Color) {
        image_.Fill(left, top, right, bottom, Pen.Color);
    } else {
        image_.Fill(left, top, right, top + 1, Pen.Color);
        image_.Fill(left, bottom - 1, right, bottom, Pen.Color);
        image_.Fill(left, top + 1, left + 1, bottom - 1, Pen.Color);
        image_.Fill(right - 1, top + 1, right, bottom - 1, Pen.Color);
        image_.Fill(left + 1, top + 1, right - 1, bottom - 1, Brush.Color);
    }
    image_.MarkForRepaint(QRect(left, top, right - left, bottom - top));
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
    pictureFile_ = path;
    TakePicture(QImage(path));
}

void TImage::AssignPicture(const TImage& source) {
    TakePicture(source.Picture().copy());
    transparent_ = source.transparent_;
}

void TImage::setTransparent(bool transparent) {
    transparent_ = transparent;
    update();
}

void TImage::TakePicture(QImage picture) {
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    shown_ = QImage(picture_.size(), QImage::Format_ARGB32_Premultiplied);
    pixels_ = {};
    shownStale_ = true;
    pictureBehind_ = false;
    update();
}

const QImage& TImage::Picture() const {
    CatchUpPicture();
    return picture_;
}

void TImage::CatchUpPicture() const {
    if (!pictureBehind_) {
        return;
    }
    const QRgb key = SeeThroughKey();  // the bottom row is never behind
    for (int y = 0; y < picture_.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture_.scanLine(y));
        const auto* shownRow = reinterpret_cast<const QRgb*>(shown_.constScanLine(y));
        for (int x = 0; x < picture_.width(); ++x) {
            row[x] = shownRow[x] == 0 ? key : shownRow[x];
        }
    }
    pictureBehind_ = false;
}

QRgb TImage::SeeThroughKey() const {
    const auto* bottomRow =
        reinterpret_cast<const QRgb*>(picture_.constScanLine(picture_.height() - 1));
    return bottomRow[0];
}

const TImage::Pixels& TImage::WritablePixels() {
    // bits() makes the pixels this image's own where a copy of the image
    // shares them, at a cost on every call, so they are kept until the
    // picture is replaced; isDetached() notices a copy taken since.
    if (pixels_.picture == nullptr || !picture_.isDetached() || !shown_.isDetached() ||
        picture_.constBits() != reinterpret_cast<const uchar*>(pixels_.picture)) {
        pixels_.picture = reinterpret_cast<QRgb*>(picture_.bits());
        pixels_.shown = reinterpret_cast<QRgb*>(shown_.bits());
        pixels_.stride = picture_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
        pixels_.width = picture_.width();
        pixels_.height = picture_.height();
    }
    return pixels_;
}

namespace {

using Four = std::array<QRgb, 4>;

void Store(QRgb* at, const Four& four) {
    std::memcpy(at, four.data(), sizeof four);
}

// Rows of `width` pixels from `first` on, `stride` pixels apart: four pixels
// per store, the last four of a row overlapping those before where the width
// is not a multiple of four.
void FillRows(QRgb* first, qsizetype stride, int width, int rows, QRgb rgb) {
    const Four four{rgb, rgb, rgb, rgb};
    QRgb* row = first;
    if (width < 4) {
        for (int y = 0; y < rows; ++y, row += stride) {
            std::fill(row, row + width, rgb);
        }
    } else if (width <= 8) {  // two stores a row: a cell's square
        for (int y = 0; y < rows; ++y, row += stride) {
            Store(row, four);
            Store(row + width - 4, four);
        }
    } else {
        for (int y = 0; y < rows; ++y, row += stride) {
            for (int x = 0; x < width - 4; x += 4) {
                Store(row + x, four);
            }
            Store(row + width - 4, four);
        }
    }
}

}  // namespace

void TImage::Fill(int left, int top, int right, int bottom, Color color) {
    CatchUpPicture();
    const Pixels pixels = WritablePixels();  // a copy: the fills cannot change it
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, pixels.width);
    bottom = std::min(bottom, pixels.height);
    if (left >= right || top >= bottom) {
        return;
    }
    const qsizetype first = top * pixels.stride + left;
    const QRgb rgb = ToRgb(color);
    FillRows(pixels.picture + first, pixels.stride, right - left, bottom - top, rgb);
    // A change of the bottom-left pixel changes the key of every pixel; the
    // copy is then rebuilt whole before it is next drawn.
    shownStale_ = shownStale_ || (left == 0 && bottom == pixels.height);
    if (!shownStale_) {
        const QRgb key = pixels.picture[(pixels.height - 1) * pixels.stride];
        FillRows(pixels.shown + first, pixels.stride, right - left, bottom - top,
                 rgb == key ? 0 : rgb);
    }
}

void TImage::MarkForRepaint(const QRect& area) {
    if (batchDepth_ == 0) {
        UpdateArea(area);
    } else {
        GrowPendingRepaint(area);  // marked as one when the batch ends
    }
}

void TImage::UpdateArea(const QRect& area) {
    // At a fractional device pixel ratio, a device pixel across the area's
    // right or bottom edge shows the area's last pixel, yet Qt leaves it out
    // of a repaint of the area: the area grows by the pixel beyond each edge.
    const qreal ratio = devicePixelRatioF();
    update(ratio == std::floor(ratio) ? area : area.adjusted(0, 0, 1, 1));
}

inline void TImage::GrowPendingRepaint(const QRect& area) {
    if (pendingRepaint_.isNull()) {
        pendingRepaint_ = area;
    } else {
        pendingRepaint_.setCoords(std::min(pendingRepaint_.left(), area.left()),
                                  std::min(pendingRepaint_.top(), area.top()),
                                  std::max(pendingRepaint_.right(), area.right()),
                                  std::max(pendingRepaint_.bottom(), area.bottom()));
    }
}

bool TImage::FillAndMarkInBatch(int left, int top, int right, int bottom, Color color) {
    // The pixels and the key were taken when the batch began. Above the
    // bottom row the key cannot change, so a fill of the copy alone keeps it
    // exact.
    const Pixels& pixels = pixels_;
    if (batchDepth_ == 0 || !transparent_ || shownStale_ || pixels.shown == nullptr || left < 0 ||
        top < 0 || right > pixels.width || bottom >= pixels.height) {
        return false;
    }
    const QRgb rgb = ToRgb(color);
    FillRows(pixels.shown + top * pixels.stride + left, pixels.stride, right - left, bottom - top,
             rgb == batchKey_ ? 0 : rgb);
    pictureBehind_ = true;
    GrowPendingRepaint(QRect(left, top, right - left, bottom - top));
    return true;
}

void TImage::BeginMarkBatch() {
    if (batchDepth_++ == 0 && !picture_.isNull()) {
        WritablePixels();  // made this image's own for the batch
        batchKey_ = SeeThroughKey();
    }
}

void TImage::EndMarkBatch() {
    if (--batchDepth_ == 0 && !pendingRepaint_.isNull()) {
        UpdateArea(pendingRepaint_);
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
    CatchUpPicture();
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
    const QImage& image = transparent_ ? shown_ : Picture();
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
    EmitPress(*event, PressPosition(*event));
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}
