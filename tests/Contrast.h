// The contrast of two opaque colors as WCAG 2 defines it, from 1 (the same
// luminance) to 21 (black on white): what the tests measure text against.
#pragma once

#include <QColor>
#include <algorithm>
#include <cmath>

// The contrast that normal text must reach against its ground (WCAG's AA).
inline constexpr double ReadableContrast = 4.5;

inline double RelativeLuminance(const QColor& color) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

inline double ContrastRatio(const QColor& first, const QColor& second) {
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
