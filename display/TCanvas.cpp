#include "TCanvas.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cstring>

#include "TImage.h"

namespace {

QRgb ToRgb(Color color) {
    return qRgb(static_cast<int>(color & 0xFFU), static_cast<int>((color >> 8) & 0xFFU),
                static_cast<int>((color >> 16) & 0xFFU));
}

using Four = std::array<QRgb, 4>;

void Store(QRgb* at, Four four) {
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

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) {
        return;
    }
    // Too thin to have an inside, or one color for outline and inside: one fill.
    if (right - left <= 2 || bottom - top <= 2 || Pen.Color == Brush.Color) {
        Fill(left, top, right, bottom, Pen.Color);
    } else {
        Fill(left, top, right, top + 1, Pen.Color);
        Fill(left, bottom - 1, right, bottom, Pen.Color);
        Fill(left, top + 1, left + 1, bottom - 1, Pen.Color);
        Fill(right - 1, top + 1, right, bottom - 1, Pen.Color);
        Fill(left + 1, top + 1, right - 1, bottom - 1, Brush.Color);
    }
    Mark(QRect(left, top, right - left, bottom - top));
}

void TCanvas::Fill(int left, int top, int right, int bottom, Color color) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, picture_.width());
    bottom = std::min(bottom, picture_.height());
    if (left >= right || top >= bottom) {
        return;
    }
    // bits() gives the picture pixels of its own where a copy shares them.
    auto* const pixels = reinterpret_cast<QRgb*>(picture_.bits());
    const qsizetype stride = picture_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    FillRows(pixels + top * stride + left, stride, right - left, bottom - top, ToRgb(color));
}

void TCanvas::Mark(QRect area) {
    if (batchDepth_ == 0) {
        image_.MarkForRepaint(area);
    } else if (pendingMark_.isNull()) {
        pendingMark_ = area;
    } else {  // marked as one when the batch ends
        pendingMark_.setCoords(std::min(pendingMark_.left(), area.left()),
                               std::min(pendingMark_.top(), area.top()),
                               std::max(pendingMark_.right(), area.right()),
                               std::max(pendingMark_.bottom(), area.bottom()));
    }
}

TCanvas::MarkBatch::MarkBatch(TCanvas& canvas) : canvas_(canvas) {
    ++canvas_.batchDepth_;
}

TCanvas::MarkBatch::~MarkBatch() {
    if (--canvas_.batchDepth_ == 0 && !canvas_.pendingMark_.isNull()) {
        canvas_.image_.MarkForRepaint(canvas_.pendingMark_);
        canvas_.pendingMark_ = QRect();
    }
}
