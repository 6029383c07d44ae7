// What the program's window looks like from outside: its caption and place,
// where its controls are, and how the field's cells appear on the screen.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "xclient/Image.h"
#include "xclient/XClient.h"

namespace e2e {

using xclient::Image;
using xclient::Point;
using xclient::Rect;
using xclient::Rgb;

inline constexpr char Caption[] = " Vivlings - with a Background - Colored by Age - Shaken";

// Where the window's outer top-left corner stands as it opens.
inline constexpr Point DesignedPosition{183, 38};

// Where the window's inside lies from its outer top-left corner, as the X
// server sees it without a window manager: nothing on Linux, where the window
// is its inside alone. Under Wine, which draws the Windows caption and border
// itself around an X window of the inside, tests/windows/run gives them in
// VIVLINGS_E2E_FRAME as "X,Y".
Point FrameOffset();
// Where the window's inside opens: the designed corner and the frame.
Point DesignedInside();
inline constexpr int ClientWidth = 662;
inline constexpr int ClientHeight = 541;

// The plain window colour, seen where no control or picture covers the window.
inline constexpr Rgb WindowColor{209, 223, 224};

// The field: 100 x 100 cells of 5 x 5 pixels, the top-left one at (20, 20)
// of the window's inside, over a photograph of 500 x 501 pixels.
inline constexpr int FieldSize = 100;
inline constexpr int CellPixels = 5;
inline constexpr Point FieldOrigin{20, 20};
inline constexpr Rect FieldArea{20, 20, 500, 500};
inline constexpr int PictureLastRow = 520;  // the photograph's bottom row, below every cell

// The controls, in the window's inside coordinates.
namespace control {
inline constexpr Rect Run{560, 144, 75, 25};
inline constexpr Rect Step{560, 184, 75, 25};
inline constexpr Rect Stop{560, 224, 75, 25};
inline constexpr Rect Random{560, 288, 75, 25};
inline constexpr Rect Dead{560, 328, 75, 25};
inline constexpr Rect Alive{560, 368, 75, 25};
inline constexpr Rect Iterations{568, 40, 57, 21};
inline constexpr Rect ReColor{560, 440, 75, 25};
inline constexpr Rect Slider{536, 88, 113, 33};  // 0 (Fast) at the left, 200 (Slow) at the right
}  // namespace control

struct Cell {
    int x = 0;
    int y = 0;

    friend bool operator==(const Cell&, const Cell&) = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& cell);

// The centre of a cell in the window's inside coordinates.
Point CellCenter(Cell cell);

// The field area as it shows with every cell dead: the photograph's top 500
// rows. The photograph is drawn see-through where a pixel has the colour of
// its bottom-left pixel, so the window colour shows there instead.
Image DeadFieldPicture(const Image& photograph);

// Cells whose square of the dead field picture is solid black, and so looks
// the same whether the cell is dead or live since the last reset.
int CellsLikeLiveWhenDead(const Image& deadPicture);

// How one cell's square appears.
enum class Look {
    Photograph,  // every pixel as in the dead field picture
    Black,       // solid black: a cell live since the last reset
    Colored,     // solid in another colour
    Mixed,       // anything else: not (yet) painted as a cell
};

std::ostream& operator<<(std::ostream& out, Look look);

// The field area read cell by cell.
class FieldView {
  public:
    // field is what the screen shows in FieldArea; deadPicture the same area
    // with every cell dead.
    FieldView(const Image& field, const Image& deadPicture);

    Look At(Cell cell) const { return looks_[Index(cell)]; }
    int Count(Look look) const;
    // Whether every cell has that look.
    bool AllLook(Look look) const { return Count(look) == FieldSize * FieldSize; }
    // Cells whose look differs from the other view's.
    std::vector<Cell> Differences(const FieldView& other) const;
    // Every cell of that look, column by column.
    std::vector<Cell> CellsLooking(Look look) const;

    friend bool operator==(const FieldView&, const FieldView&) = default;

  private:
    static std::size_t Index(Cell cell) {
        return static_cast<std::size_t>(cell.y * FieldSize + cell.x);
    }

    std::array<Look, FieldSize * FieldSize> looks_{};
};

// The screen positions a shaken window passes through, from its start: five
// passes, each of steps of 10 down to 1 pixels, each step moving it down,
// right, up and left, one move at a time.
std::vector<Point> ShakePositions(Point start);

// Waits until the program's window is viewable on the screen that `x` is
// connected to: the place of its inside there, or nothing when it never showed.
std::optional<Rect> AwaitWindowOnScreen(const xclient::XClient& x);

}  // namespace e2e
