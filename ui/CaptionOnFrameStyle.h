// The application's style for a group box whose caption sits on the frame's
// top line near its left end, with the frame drawn from the box's own
// rectangle. Everything else, the colors and the frame's look included, is
// the style's own.
#pragma once

#include <QFontMetrics>
#include <QProxyStyle>
#include <QSize>
#include <QString>
#include <optional>

class QImage;
class QStyleOptionFrame;
class QStyleOptionGroupBox;

class CaptionOnFrameStyle : public QProxyStyle {
    Q_OBJECT

  public:
    // Over a new instance of the style named `key` (the application's, as
    // QStyle::name() gives it), owned by `parent` if one is given.
    explicit CaptionOnFrameStyle(const QString& key, QObject* parent = nullptr);

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;

  private:
    // The box's caption and frame placed here; nothing for a box with a
    // check box, which keeps the style's own layout.
    static const QStyleOptionGroupBox* Placed(ComplexControl control,
                                              const QStyleOptionComplex* option);
    static QRect CaptionRect(const QStyleOptionGroupBox& box);
    // How far below the top of the rectangle it is given the style draws a
    // group box's frame: some (Fusion) keep room above it for a caption, and
    // the frame is then drawn that much higher. Found by drawing the frame
    // aside, once for each font and size of frame it is asked for in turn.
    int FrameDrop(const QStyleOptionFrame& frame, const QWidget* widget) const;
    static int FirstDrawnRow(const QImage& image);

    // The frame drop last found, with the font and size of frame it holds for.
    struct KnownDrop {
        QFontMetrics font;
        QSize size;
        int drop = 0;
    };
    mutable std::optional<KnownDrop> knownDrop_;
};
