// Paints a line edit ahead of the window's repaint: as soon as the box's text
// changes, the box's own painting runs into a picture of it, and the repaint
// that follows copies that picture. A run gives the Iterations box a new text
// in every tick, while the X server still copies the previous frame to the
// screen; the box's text is then laid out, shaped and drawn in that time, and
// the frame itself spends on the box no more than a copy.
//
// The picture stands in for one repaint, and only while the box looks as it
// did when it was painted: any event that reaches the box in between (focus,
// hover, resize, palette, activation, ...) sets it aside, and so does a change
// of its text, cursor, selection, alignment, frame or margins, which a program
// can make without one. A box with the keyboard focus (its cursor blinks
// without an event), a box over a ground that is not one plain color, a box
// at a fractional device pixel ratio and a box in a window that is not shown
// are painted as usual.
#pragma once

#include <QImage>
#include <QMargins>
#include <QObject>
#include <QSize>
#include <QString>
#include <optional>

class QLineEdit;

class PaintAhead : public QObject {
  public:
    // Watches `box` from now on; the box owns the watcher.
    explicit PaintAhead(QLineEdit& box);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What the box's pixels depend on besides the events it receives.
    struct Look {
        QString text;
        int cursor = 0;
        int selectionStart = 0;
        int selectionLength = 0;
        int alignment = 0;
        bool frame = false;
        QMargins margins;
        bool enabled = false;
        bool active = false;
        qint64 palette = 0;
        QSize size;
        qreal devicePixelRatio = 0;
        QRgb ground = 0;
        QImage::Format format = QImage::Format_Invalid;

        friend bool operator==(const Look&, const Look&) = default;
    };

    // The box's look now; nothing where a picture cannot stand in for it.
    std::optional<Look> LookNow() const;
    void PaintPicture();
    bool DrawPicture();

    QLineEdit& box_;
    QImage picture_;  // kept between texts, painted over each time
    Look pictured_;
    bool ready_ = false;
    bool painting_ = false;
};
