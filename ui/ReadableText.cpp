#include "ReadableText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The relative luminance of an sRGB channel's share, from 0 to 1.
double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& color) {
    return 0.2126 * Linear(color.redF()) + 0.7152 * Linear(color.greenF()) +
           0.0722 * Linear(color.blueF());
}

}  // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableTextColor(const QPalette& scheme, QPalette::ColorGroup group, const QColor& ground) {
    // A dark scheme's text colors are mostly light; one of them (the
    // tooltips', say) may still be dark.
    constexpr std::array textRoles{QPalette::WindowText,      QPalette::Text,
                                   QPalette::ButtonText,      QPalette::ToolTipText,
                                   QPalette::HighlightedText, QPalette::BrightText};
    for (const QPalette::ColorRole role : textRoles) {
        const QColor text = scheme.color(group, role);
        if (text.alpha() == 255 && ContrastRatio(text, ground) >= ReadableContrast) {
            return text;
        }
    }
    return Qt::black;
}
