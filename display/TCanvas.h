// The drawing surface of an image control: a solid one-pixel pen that
// outlines and a solid brush that fills, drawing colors unchanged onto the
// image's picture. Each drawing marks the area it changed for repaint on the
// image; nothing is repainted at once.
#pragma once

#include <QPainter>
#include <QRect>

#include "AgeColor.h"

class TImage;

struct TPen {
    ::Color Color = 0x00000000;
};

struct TBrush {
    ::Color Color = 0x00FFFFFF;
};

class TCanvas {
  public:
    // Draws on `picture`, which `image` shows.
    TCanvas(QImage& picture, TImage& image) : picture_(picture), image_(image) {}

    TPen Pen;
    TBrush Brush;

    // Outlines columns left..right-1 and rows top..bottom-1 with the pen and
    // fills the inside with the brush; right and bottom are excluded.
    void Rectangle(int left, int top, int right, int bottom);

    // Many drawings as one: while a batch lives, they share one painter and
    // one repaint mark, made when the batch ends, also by an error.
    class MarkBatch {
      public:
        explicit MarkBatch(TCanvas& canvas);
        ~MarkBatch();
        MarkBatch(const MarkBatch&) = delete;
        MarkBatch& operator=(const MarkBatch&) = delete;

      private:
        TCanvas& canvas_;
    };

  private:
    QImage& picture_;
    TImage& image_;
    QPainter painter_;
    int batchDepth_ = 0;
    QRect drawn_;  // in the current batch, not yet marked
};

using MarkBatch = TCanvas::MarkBatch;
