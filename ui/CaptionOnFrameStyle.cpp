/*
 * Lays out and paints group boxes with the caption across the frame's top line. Both overrides
 * first ask Placed whether the box is theirs and otherwise pass the call on to the base style.
 * Painting takes its rectangles from the same functions as the layout, so the gap in the frame and
 * the caption stay together. The frame is drawn first, shifted by a drop measured from a trial
 * drawing and kept in the object, and the base style then adds the rest.
 */
#include "CaptionOnFrameStyle.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QStyleOptionComplex>
#include <QStyleOptionFrame>
#include <algorithm>

namespace {

// From the box's left edge to its caption, in pixels.
constexpr int CaptionIndent = 8;

}  // namespace

CaptionOnFrameStyle::CaptionOnFrameStyle(const QString& key, QObject* parent) : QProxyStyle(key) {
    setParent(parent);
}

const QStyleOptionGroupBox* CaptionOnFrameStyle::Placed(ComplexControl control,
                                                        const QStyleOptionComplex* option) {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || box == nullptr ||
        box->subControls.testFlag(SC_GroupBoxCheckBox)) {
        return nullptr;
    }
    return box;
}

QRect CaptionOnFrameStyle::CaptionRect(const QStyleOptionGroupBox& box) {
    // The caption's own spaces keep the frame's line clear of its letters.
    const QSize text = box.fontMetrics.size(Qt::TextShowMnemonic, box.text);
    // Laid out from the left, then mirrored for right-to-left: in a box 200 wide at x 0, a caption
    // 50 wide moves from x 8 to x 142.
    const QRect caption(box.rect.left() + CaptionIndent, box.rect.top(), text.width(),
                        box.fontMetrics.height());
    return visualRect(box.direction, box.rect, caption);
}

QRect CaptionOnFrameStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                          SubControl subControl, const QWidget* widget) const {
    const QStyleOptionGroupBox* const box = Placed(control, option);
    if (box == nullptr) {
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
    const int captionHeight = box->text.isEmpty() ? 0 : box->fontMetrics.height();
    // The frame's top line runs through the middle of the caption.
    const QRect frame = box->rect.adjusted(0, captionHeight / 2, 0, 0);
    switch (subControl) {
        case SC_GroupBoxLabel:
            return CaptionRect(*box);
        case SC_GroupBoxFrame:
            return frame;
        case SC_GroupBoxContents: {
            const bool flat = (box->features & QStyleOptionFrame::Flat) != 0;
            const int border = flat ? 0 : proxy()->pixelMetric(PM_DefaultFrameWidth, box, widget);
            // Together with the frame's own offset this starts the contents a full caption height
            // plus the border below the box's top, odd heights included: with 17, the frame drops
            // 8 and 9 are added here.
            return frame.adjusted(border, border + captionHeight - captionHeight / 2, -border,
                                  -border);
        }
        default:
            return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

int CaptionOnFrameStyle::FrameDrop(const QStyleOptionFrame& frame, const QWidget* widget) const {
    // What the style draws depends on the style (this object's), the font
    // and the frame's size alone; its colors do not move it.
    if (knownDrop_ && knownDrop_->size == frame.rect.size() &&
        knownDrop_->font == frame.fontMetrics) {
        return knownDrop_->drop;
    }
    // Drawn once aside, over nothing.
    QStyleOptionFrame aside(frame);
    aside.rect.moveTo(0, 0);
    QImage probe(aside.rect.size(), QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&probe);
        proxy()->drawPrimitive(PE_FrameGroupBox, &aside, &painter, widget);
    }
    knownDrop_ = KnownDrop{frame.fontMetrics, frame.rect.size(), FirstDrawnRow(probe)};
    return knownDrop_->drop;
}

int CaptionOnFrameStyle::FirstDrawnRow(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(row, row + image.width(), [](QRgb pixel) { return qAlpha(pixel) != 0; })) {
            return y;
        }
    }
    // An image with no rows or nothing drawn counts as no drop, which leaves the frame where it
    // was.
    return 0;
}

void CaptionOnFrameStyle::drawComplexControl(ComplexControl control,
                                             const QStyleOptionComplex* option, QPainter* painter,
                                             const QWidget* widget) const {
    const QStyleOptionGroupBox* const box = Placed(control, option);
    if (box == nullptr || !box->subControls.testFlag(SC_GroupBoxFrame)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The frame with a gap where the caption crosses it, then the style's
    // caption alone.
    QStyleOptionFrame frame;
    // Copies only the part both option types share, such as state, palette and font metrics; the
    // rectangle and the frame's own fields are set below.
    frame.QStyleOption::operator=(*box);
    frame.rect = subControlRect(control, option, SC_GroupBoxFrame, widget);
    frame.features = box->features;
    frame.lineWidth = box->lineWidth;
    frame.midLineWidth = box->midLineWidth;
    painter->save();
    QRegion outside(box->rect);
    if (!box->text.isEmpty()) {
        outside -= CaptionRect(*box);
    }
    // Intersecting keeps whatever clip the caller had set, and the frame's line is left out behind
    // the caption.
    painter->setClipRegion(outside, Qt::IntersectClip);
    // The drop is measured before the top moves, and the bottom stays put: with the frame's top at
    // 8 and a drop of 5, the rectangle starts at 3 and the line lands on 8.
    frame.rect.setTop(frame.rect.top() - FrameDrop(frame, widget));
    proxy()->drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
    painter->restore();

    QStyleOptionGroupBox rest(*box);
    // With the frame still set, the base style would draw a second one, unbroken, through the
    // caption.
    rest.subControls &= ~SC_GroupBoxFrame;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);
}
