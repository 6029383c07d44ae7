// Draws the program icon: four Game of Life patterns on black, 32x32 pixels,
// each live cell a 3x3 block, written as a 4-bit BMP with the 16 standard colours.
//
// Usage: draw_icon OUTPUT.bmp

#include <cstdint>
#include <iostream>
#include <vector>

#include "BmpFile.h"

namespace {

constexpr std::int32_t IconSide = 32;
constexpr std::int32_t CellSide = 3;

// The 16 standard colours, in their customary order.
constexpr bmp::Palette16 StandardColours{{
    {0, 0, 0},        // 0 black
    {128, 0, 0},      // 1 maroon
    {0, 128, 0},      // 2 green
    {128, 128, 0},    // 3 olive
    {0, 0, 128},      // 4 navy
    {128, 0, 128},    // 5 purple
    {0, 128, 128},    // 6 teal
    {192, 192, 192},  // 7 silver
    {128, 128, 128},  // 8 grey
    {255, 0, 0},      // 9 red
    {0, 255, 0},      // 10 lime
    {255, 255, 0},    // 11 yellow
    {0, 0, 255},      // 12 blue
    {255, 0, 255},    // 13 fuchsia
    {0, 255, 255},    // 14 aqua
    {255, 255, 255},  // 15 white
}};

enum Colour : std::uint8_t {
    Black = 0,
    Silver = 7,
    Red = 9,
    Lime = 10,
    Fuchsia = 13,
    Aqua = 14,
    White = 15,
};

struct Cell {
    std::int32_t left;  // top-left pixel of the 3x3 block
    std::int32_t top;
    Colour colour;
};

// Every live cell of the icon.
constexpr Cell Cells[] = {
    // beehive
    {6, 5, Lime},
    {9, 5, Lime},
    {3, 8, Lime},
    {12, 8, Lime},
    {6, 11, Lime},
    {9, 11, Lime},
    // plus of five cells
    {21, 8, Fuchsia},
    {21, 5, White},
    {21, 11, White},
    {18, 8, Silver},
    {24, 8, Silver},
    // beacon
    {9, 17, Red},
    {12, 17, Red},
    {9, 20, Red},
    {12, 20, Red},
    {3, 23, Red},
    {6, 23, Red},
    {3, 26, Red},
    {6, 26, Red},
    // glider
    {18, 17, Aqua},
    {18, 20, Aqua},
    {24, 20, Aqua},
    {18, 23, Aqua},
    {21, 23, Aqua},
};

std::vector<std::uint8_t> PaintCells() {
    std::vector<std::uint8_t> indices(IconSide * IconSide, Black);
    for (const Cell& cell : Cells) {
        for (std::int32_t dy = 0; dy < CellSide; ++dy) {
            for (std::int32_t dx = 0; dx < CellSide; ++dx) {
                const auto at =
                    static_cast<std::size_t>((cell.top + dy) * IconSide + cell.left + dx);
                indices.at(at) = cell.colour;
            }
        }
    }
    return indices;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: draw_icon OUTPUT.bmp\n";
        return 2;
    }
    const bmp::Bytes file = bmp::Encode4(IconSide, IconSide, StandardColours, PaintCells());
    if (!bmp::Save(argv[1], file)) {
        std::cerr << "draw_icon: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
