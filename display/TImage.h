// An image control that owns its picture and can draw it see-through.
//
// With Transparent set, every pixel equal in all 24 bits to the picture's
// bottom-left pixel is left out, so whatever lies below the control shows
// there. Drawing on the canvas changes the picture only and marks the control
// for repaint; the window shows it the next time it processes its events.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "AgeColor.h"

class QPainter;
class TImage;

struct TPen {
    ::Color Color = 0x00000000;
};

struct TBrush {
    ::Color Color = 0x00FFFFFF;
};

// A solid one-pixel pen that outlines and a solid brush that fills, drawing
// colors unchanged onto the image's picture.
class TCanvas {
  public:
    explicit TCanvas(TImage& image) : image_(image) {}

    TPen Pen;
    TBrush Brush;

    // Outlines columns left..right-1 and rows top..bottom-1 with the pen and
    // fills the inside with the brush; right and bottom are excluded.
    void Rectangle(int left, int top, int right, int bottom);

  private:
    friend class MarkBatch;
    TImage& image_;
};

// Merges the repaint marks of many drawings on a canvas into one: while a
// batch lives, each drawing grows one pending rectangle, which is marked when
// the batch ends, also when it ends by an error. Nothing is repainted at once
// either way.
class MarkBatch {
  public:
    explicit MarkBatch(TCanvas& canvas);
    ~MarkBatch();
    MarkBatch(const MarkBatch&) = delete;
    MarkBatch& operator=(const MarkBatch&) = delete;

  private:
    TImage& image_;
};

class TImage : public QWidget {
    Q_OBJECT
    // The file the picture is read from; the form names it.
    Q_PROPERTY(QString pictureFile READ PictureFile WRITE setPictureFile)
    Q_PROPERTY(bool transparent READ Transparent WRITE setTransparent)

  public:
    explicit TImage(QWidget* parent = nullptr);

    // The picture as painted so far. It keeps its pixels exactly, whatever
    // the screen's depth: it is converted for the screen only when drawn.
    const QImage& Picture() const;
    void setPicture(const QImage& picture);
    const QString& PictureFile() const { return pictureFile_; }
    // Reads the picture with Qt's image reader; a file that cannot be read
    // leaves the image without a picture.
    void setPictureFile(const QString& path);
    // Gives this image its own deep copy of the source's picture and its
    // see-through setting; no later drawing here reaches the source.
    void AssignPicture(const TImage& source);

    bool Transparent() const { return transparent_; }
    void setTransparent(bool transparent);

    TCanvas Canvas{*this};

  signals:
    // Any mouse button pressed on the image, the second press of a double
    // click included; x and y are in picture pixels.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class TCanvas;
    friend class MarkBatch;

    // The pixels that fills write: both images have the same size and the
    // same row length, so one offset reaches a pixel in either.
    struct Pixels {
        QRgb* picture = nullptr;
        QRgb* shown = nullptr;
        qsizetype stride = 0;  // pixels from one row to the next
        int width = 0;
        int height = 0;
    };
    void TakePicture(QImage picture);
    const Pixels& WritablePixels();
    // Fills columns left..right-1 and rows top..bottom-1, clipped, of the
    // picture and of its see-through copy.
    void Fill(int left, int top, int right, int bottom, ::Color color);
    // Fills and marks such a rectangle in the common case of a batch on a
    // see-through image, where it lies inside the picture above its bottom
    // row: in the see-through copy alone, which the window draws, leaving the
    // picture behind. False, with nothing done, in any other case.
    bool FillAndMarkInBatch(int left, int top, int right, int bottom, ::Color color);
    // Brings the picture up to date with the see-through copy, which holds
    // every pixel of it: a clear pixel is one of the key color.
    void CatchUpPicture() const;
    QRgb SeeThroughKey() const;
    void MarkForRepaint(const QRect& area);
    // Asks Qt to repaint the area, with the device pixels that show part of it.
    void UpdateArea(const QRect& area);
    void GrowPendingRepaint(const QRect& area);
    void BeginMarkBatch();
    void EndMarkBatch();
    void RebuildShown();
    // Where a press is, in picture pixels, with the fraction it has at a
    // fractional scale factor.
    QPointF PressPosition(const QMouseEvent& event) const;
    // Reports a press at a position in picture pixels, with its fraction.
    void EmitPress(const QMouseEvent& event, QPointF at);
    // Draws the area of the image at a fractional device pixel ratio.
    static void DrawScaled(QPainter& painter, const QImage& image, const QRect& area, qreal ratio);

    QString pictureFile_;
    mutable QImage picture_;  // the picture itself, opaque RGB
    QImage shown_;            // what is drawn: the picture with key pixels made clear
    bool transparent_ = false;
    bool shownStale_ = true;              // the copy lacks fills of the picture
    mutable bool pictureBehind_ = false;  // the picture lacks fills of the copy
    int batchDepth_ = 0;
    QRect pendingRepaint_;  // drawn in the current batch, not yet marked
    QRgb batchKey_ = 0;     // the key when the current batch began
    Pixels pixels_;         // empty until first written, and after a new picture
};
