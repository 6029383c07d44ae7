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

#include "TCanvas.h"

// Reads a picture in the format that its file name ends with (".bmp"), without
// Qt's format detection, which loads every image format plugin to ask whether
// it reads the file. A file that cannot be read in that format gives a null
// image.
QImage ReadPicture(const QString& path);

class TImage : public QWidget {
    Q_OBJECT
    // The file the picture is read from; the form names it.
    Q_PROPERTY(QString pictureFile READ PictureFile WRITE setPictureFile)
    Q_PROPERTY(bool transparent READ Transparent WRITE setTransparent)

  public:
    explicit TImage(QWidget* parent = nullptr);

    // The picture as painted so far, its pixels exact whatever the screen.
    const QImage& Picture() const { return picture_; }
    void setPicture(const QImage& picture);
    const QString& PictureFile() const { return pictureFile_; }
    // Reads the picture (ReadPicture); a file that cannot be read leaves the
    // image without a picture.
    void setPictureFile(const QString& path);
    // Gives this image its own deep copy of the source's picture and its
    // see-through setting; no later drawing here reaches the source.
    void AssignPicture(const TImage& source);

    bool Transparent() const { return transparent_; }
    void setTransparent(bool transparent);

    // Asks for a repaint of a changed area of the picture, when the window
    // next processes its events; the canvas calls it.
    void MarkForRepaint(QRect area);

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
    // Reports a press at a position in picture pixels as the pixel holding it.
    void Press(const QMouseEvent& event, QPointF at);

    QString pictureFile_;
    QImage picture_;  // opaque RGB, the one copy of the pixels
    bool transparent_ = false;

  public:
    // Draws on the picture above.
    TCanvas Canvas{picture_, *this};
};
