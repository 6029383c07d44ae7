// A style that draws a line edit's panel exactly as the application's style
// does, but from a picture of it drawn once: a box whose text changes many
// times a second then repaints its panel with one copy instead of an
// antialiased outline each time.
//
// The picture holds the panel drawn over the plain color of the window that
// the box lies in, as the window paints it first, so that the copy gives the
// same pixels as drawing afresh. A box whose ground is anything else is drawn
// afresh every time.
#pragma once

#include <QPixmap>
#include <QProxyStyle>
#include <QSize>
#include <optional>

// The plain color that `widget` is painted over: that of the window the
// widget lies in directly, which fills itself with its background before its
// children paint. Nothing where the ground is not known to be one color.
std::optional<QRgb> PlainGround(const QWidget* widget);

class CachedPanelStyle : public QProxyStyle {
  public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

  private:
    // What the panel's pixels depend on; the picture is drawn again when it changes.
    struct PanelKey {
        QSize size;
        qreal devicePixelRatio = 0;
        int state = 0;
        qint64 palette = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        int features = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QRgb ground = 0;

        friend bool operator==(const PanelKey&, const PanelKey&) = default;
    };

    mutable PanelKey key_;
    mutable QPixmap panel_;
};
