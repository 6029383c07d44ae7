// An image control that owns its picture; Transparent leaves out every pixel equal
// in all 24 bits to the bottom-left one, so whatever lies below shows there.
#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "AgeColor.h"

class TImage;

struct TPen {
    ::Color Color = 0x00000000;
};

struct TBrush {
    ::Color Color = 0x00FFFFFF;
};

// The image's drawing surface: a solid pen and brush, colors unchanged; each
// drawing marks its area for repaint on the image, nothing repainted at once.
class TCanvas {
  public:
    // Draws on `picture`, which `image` shows.
    TCanvas(QImage& picture, TImage& image) : picture_(picture), image_(image) {}

    TPen Pen;
    TBrush Brush;

    // Outlines with the pen and fills with the brush; right and bottom excluded.
    void Rectangle(int left, int top, int right, int bottom);

    // Drawings as one while a batch lives: one painter, one repaint mark.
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

// Reads a picture in the format its file name ends with (".bmp"), without
// Qt's format detection, which loads every image format plugin to ask; a file
// that cannot be read so gives a null image.
QImage ReadPicture(const QString& path);

class TImage : public QWidget {
    Q_OBJECT
    // Set by the form, watched by none. clazy:excludeall=qproperty-without-notify
    Q_PROPERTY(QString pictureFile READ PictureFile WRITE setPictureFile)
    Q_PROPERTY(bool transparent READ Transparent WRITE setTransparent)

  public:
    explicit TImage(QWidget* parent = nullptr);

    // The picture as painted so far, its pixels exact whatever the screen.
    const QImage& Picture() const { return picture_; }
    void setPicture(const QImage& picture);
    const QString& PictureFile() const { return pictureFile_; }
    // Reads the picture (ReadPicture); an unreadable file leaves none.
    void setPictureFile(const QString& path);
    // Takes a deep copy of the source's picture and its see-through setting.
    void AssignPicture(const TImage& source);

    bool Transparent() const { return transparent_; }
    void setTransparent(bool transparent);

    // Asks for a repaint of a changed area when the window next processes events.
    void MarkForRepaint(QRect area);

  signals:
    // Any button pressed, a double click's second press too, at the picture pixel.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Press(const QMouseEvent& event, QPointF at);

    QString pictureFile_;
    QImage picture_;  // opaque RGB, the one copy of the pixels
    bool transparent_ = false;

  public:
    // Draws on the picture above.
    TCanvas Canvas{picture_, *this};
};
