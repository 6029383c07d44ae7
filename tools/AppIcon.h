// The application icon at the sizes desktops ask for, drawn from the program's
// 32 x 32 icon so that its squares stay crisp: never a blend of two colours.
#pragma once

#include <QByteArray>
#include <QImage>
#include <array>

namespace appicon {

// The sizes installed in the icon theme, in pixels.
inline constexpr std::array<int, 6> Sizes{16, 32, 48, 64, 128, 256};

// Where the icon's cells lie: squares of cellSide pixels, GridCells by
// GridCells of them, the top-left one starting at pixel (left, top). Every
// pixel outside the cells is background.
struct Grid {
    int cellSide = 0;
    int left = 0;
    int top = 0;
};

inline constexpr int GridCells = 8;
inline constexpr int SourceSide = 32;
// The 32 x 32 icon: cells of 3 pixels, the grid starting at pixel (3, 5).
inline constexpr Grid SourceGrid{3, 3, 5};

// The grid of the icon at a size of Sizes. Multiples of 32 are the icon scaled
// by nearest neighbour. Between them whole cells keep every square the same
// size: 48 has cells of 5 pixels with the 32's margins; 16 has cells of 2
// pixels and no margin, as a scaled-down icon would turn 3-pixel cells into
// squares of 1 or 2 pixels.
Grid GridAt(int size);

// The icon, given as read from its file, at a size of Sizes. Throws
// std::runtime_error for an icon that is not 32 x 32, not on SourceGrid, or a
// size that is not one of Sizes.
QImage Render(const QImage& icon, int size);

// The four-letter types under which a macOS icon file (.icns) holds a PNG of
// the icon at each size of Sizes that it knows.
struct IcnsImage {
    const char* type;
    int size;
};
inline constexpr std::array<IcnsImage, 5> IcnsImages{
    {{"icp4", 16}, {"icp5", 32}, {"icp6", 64}, {"ic07", 128}, {"ic08", 256}}};

// The icon as a macOS icon file: the type "icns" and the file's length, then
// each of IcnsImages as its type, its length and the PNG. Lengths are 32-bit
// big-endian and count their 8 bytes of type and length. Throws as Render does.
QByteArray Icns(const QImage& icon);

// The sizes a Windows icon file (.ico) holds: the small and large icons of
// the shell and the title bar at 100 %, 150 % and 200 %, and Explorer's
// largest view.
inline constexpr std::array<int, 4> IcoSizes{16, 32, 48, 256};

// The icon as a Windows icon file: the directory (reserved 0, type 1, the
// number of images), one 16-byte entry per size of IcoSizes (its width and
// height, 0 for 256; no palette; one plane of 32 bits; the image's length and
// where it starts), then each image as a PNG. Numbers are little-endian.
// Throws as Render does.
QByteArray Ico(const QImage& icon);

}  // namespace appicon
