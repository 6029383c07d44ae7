/*
 * Fills rectangles through one QPainter, which opens and closes with the outermost MarkBatch.
 * Rectangle holds a batch of its own: a lone call begins, draws and marks at once, while inside a
 * caller's batch it only raises the depth and adds to drawn_. The last batch to end marks the
 * united area.
 */
#include "TCanvas.h"

#include <QImage>

#include "TImage.h"

namespace {

QColor ToQColor(Color color) {
    return {static_cast<int>(color & 0xFFU), static_cast<int>((color >> 8) & 0xFFU),
            static_cast<int>((color >> 16) & 0xFFU)};
}

}  // namespace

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
    // A single color needs no second fill, and a side of 2 or less has no inside; 5 x 5 leaves 3 x
    // 3.
    if (Brush.Color != Pen.Color && area.width() > 2 && area.height() > 2) {
        painter_.fillRect(area.adjusted(1, 1, -1, -1), ToQColor(Brush.Color));
    }
    drawn_ |= area & picture_.rect();
}

TCanvas::MarkBatch::MarkBatch(TCanvas& canvas) : canvas_(canvas) {
    if (canvas_.batchDepth_++ == 0) {
        if (!canvas_.picture_.isNull()) {
            canvas_.painter_.begin(&canvas_.picture_);
        }
    }
}

TCanvas::MarkBatch::~MarkBatch() {
    if (--canvas_.batchDepth_ == 0) {
        if (canvas_.painter_.isActive()) {
            canvas_.painter_.end();
        }
        if (!canvas_.drawn_.isEmpty()) {
            canvas_.image_.MarkForRepaint(canvas_.drawn_);
        }
        canvas_.drawn_ = QRect();
    }
}
