// The drawing surface of an image control: a pen and a brush that draw on the
// image's picture.
#pragma once

#include <QRect>

#include "AgeColor.h"

class QImage;
class TImage;

struct TPen {
    ::Color Color = 0x00000000;
};

struct TBrush {
    ::Color Color = 0x00FFFFFF;
};

// A solid one-pixel pen that outlines and a solid brush that fills, drawing
// colors unchanged onto the picture. Each drawing marks the area it changed
// for repaint on the image; nothing is repainted at once.
class TCanvas {
  public:
    // Draws on `picture`, which `image` shows.
    TCanvas(QImage& picture, TImage& image) : picture_(picture), image_(image) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen Pen;
    TBrush Brush;

    // Outlines columns left..right-1 and rows top..bottom-1 with the pen and
    // fills the inside with the brush; right and bottom are excluded.
    void Rectangle(int left, int top, int right, int bottom);

    // Merges the repaint marks of many drawings into one: while a batch
    // lives, each drawing grows one pending area, which is marked when the
    // batch ends, also when it ends by an error.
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
    // Fills columns left..right-1 and rows top..bottom-1, clipped to the
    // picture.
    void Fill(int left, int top, int right, int bottom, ::Color color);
    void Mark(QRect area);

    QImage& picture_;
    TImage& image_;
    int batchDepth_ = 0;
    QRect pendingMark_;  // drawn in the current batch, not yet marked
};

using MarkBatch = TCanvas::MarkBatch;
