// Text drawn straight on the window's fixed color stays readable under any
// color scheme: it keeps the system's window-text color where that reads,
// else it takes a text color of the scheme that does, or black.
#pragma once

#include <QColor>
#include <QPalette>

// The contrast of two opaque colors as WCAG 2 defines it: from 1 (the same
// luminance) to 21 (black on white).
double ContrastRatio(const QColor& first, const QColor& second);

// The contrast that normal text must reach against its ground (WCAG's AA).
inline constexpr double ReadableContrast = 4.5;

// The text color for `ground` in one color group of `scheme`: its window
// text where that reaches ReadableContrast, else the first of its other text
// colors that does, else black.
QColor ReadableTextColor(const QPalette& scheme, QPalette::ColorGroup group, const QColor& ground);
