#include "TImage.h"

#include <QMouseEvent>
#include <QPainter>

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

TImage::TImage(QWidget* parent) : QWidget(parent) {}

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

void TImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) {
        return;
    }
    QPainter painter(this);
    if (!transparent_) {
        painter.drawImage(0, 0, picture_);
        return;
    }
    if (shownStale_) {
        RebuildShown();
    }
    painter.drawImage(0, 0, shown_);
}

void TImage::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    emit MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}
