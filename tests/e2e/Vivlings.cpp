/*
 * Turns pixels grabbed from the screen into one look per cell, and works out the positions where
 * the window and its cells should be. DeadFieldPicture builds the reference image, and each
 * FieldView is made by comparing a grab with it, square by square. After that, views are counted
 * and compared by look alone, without going back to pixels.
 */
#include "Vivlings.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Poll.h"

namespace e2e {

std::ostream& operator<<(std::ostream& out, const Cell& cell) {
    return out << "cell(" << cell.x << ", " << cell.y << ")";
}

std::ostream& operator<<(std::ostream& out, Look look) {
    switch (look) {
        case Look::Photograph:
            return out << "photograph";
        case Look::Black:
            return out << "black";
        case Look::Colored:
            return out << "colored";
        case Look::Mixed:
            return out << "mixed";
    }
    return out << "unknown";
}

Point CellCenter(Cell cell) {
    // The halved cell size rounds down to 2, the middle of pixels 0 to 4: cell (50, 37) gives
    // (272, 207).
    return {FieldOrigin.x + cell.x * CellPixels + CellPixels / 2,
            FieldOrigin.y + cell.y * CellPixels + CellPixels / 2};
}

Image DeadFieldPicture(const Image& photograph) {
    // This row lies below those copied by the loop, so the colour must be read from the photograph
    // itself.
    const Rgb seeThrough = photograph.At(0, photograph.Height() - 1);
    Image picture(FieldArea.width, FieldArea.height);
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const Rgb pixel = photograph.At(x, y);
            picture.Set(x, y, pixel == seeThrough ? WindowColor : pixel);
        }
    }
    return picture;
}

namespace {

Look LookOf(const Image& field, const Image& deadPicture, Cell cell) {
    // Both images begin at the field's corner, so FieldOrigin is not added here as it is in
    // CellCenter.
    const int left = cell.x * CellPixels;
    const int top = cell.y * CellPixels;
    const Rgb first = field.At(left, top);
    bool photograph = true;
    bool solid = true;
    for (int y = top; y < top + CellPixels; ++y) {
        for (int x = left; x < left + CellPixels; ++x) {
            const Rgb pixel = field.At(x, y);
            photograph = photograph && pixel == deadPicture.At(x, y);
            solid = solid && pixel == first;
        }
    }
    // Tested before solidity, so a live black cell over a black part of the picture counts as
    // Photograph, not Black.
    if (photograph) {
        return Look::Photograph;
    }
    if (!solid) {
        return Look::Mixed;
    }
    return first == Rgb{0, 0, 0} ? Look::Black : Look::Colored;
}

}  // namespace

int CellsLikeLiveWhenDead(const Image& deadPicture) {
    // Relies on a new Image being black: the squares that then match deadPicture are its black
    // ones.
    const Image black(deadPicture.Width(), deadPicture.Height());
    return FieldView(black, deadPicture).Count(Look::Photograph);
}

FieldView::FieldView(const Image& field, const Image& deadPicture) {
    for (int y = 0; y < FieldSize; ++y) {
        for (int x = 0; x < FieldSize; ++x) {
            looks_[Index({x, y})] = LookOf(field, deadPicture, {x, y});
        }
    }
}

int FieldView::Count(Look look) const {
    return static_cast<int>(std::count(looks_.begin(), looks_.end(), look));
}

std::vector<Cell> FieldView::Differences(const FieldView& other) const {
    std::vector<Cell> cells;
    for (int x = 0; x < FieldSize; ++x) {
        for (int y = 0; y < FieldSize; ++y) {
            if (At({x, y}) != other.At({x, y})) {
                cells.push_back({x, y});
            }
        }
    }
    return cells;
}

std::vector<Cell> FieldView::CellsLooking(Look look) const {
    std::vector<Cell> cells;
    for (int x = 0; x < FieldSize; ++x) {
        for (int y = 0; y < FieldSize; ++y) {
            if (At({x, y}) == look) {
                cells.push_back({x, y});
            }
        }
    }
    return cells;
}

Point FrameOffset() {
    const char* given = std::getenv("VIVLINGS_E2E_FRAME");
    if (given == nullptr || *given == '\0') {
        return {};
    }
    Point offset;
    char comma = 0;
    std::istringstream text(given);
    // The eof check rejects trailing text: "4,23" passes, while "4,23px" stops at the p and
    // throws.
    if (!(text >> offset.x >> comma >> offset.y) || comma != ',' || !text.eof()) {
        throw std::invalid_argument(std::string("VIVLINGS_E2E_FRAME is not X,Y: ") + given);
    }
    return offset;
}

Point DesignedInside() {
    const Point frame = FrameOffset();
    return {DesignedPosition.x + frame.x, DesignedPosition.y + frame.y};
}

std::vector<Point> ShakePositions(Point start) {
    std::vector<Point> positions;
    Point at = start;
    const auto moveTo = [&](Point next) {
        at = next;
        positions.push_back(at);
    };
    for (int pass = 0; pass < 5; ++pass) {
        // Each round ends where it began, so passes do not drift: from (183, 38), d = 10 gives
        // (183, 48), (193, 48), (193, 38), (183, 38). Five passes of ten rounds make 200
        // positions, the start itself not being listed beforehand.
        for (int d = 10; d >= 1; --d) {
            moveTo({at.x, at.y + d});
            moveTo({at.x + d, at.y});
            moveTo({at.x, at.y - d});
            moveTo({at.x - d, at.y});
        }
    }
    return positions;
}

std::optional<Rect> AwaitWindowOnScreen(const xclient::XClient& x) {
    std::optional<xclient::WindowId> window;
    // The condition also stores the window it finds, so the id is at hand once the wait succeeds.
    if (!WaitUntil([&] { return (window = x.FindOnScreen(Caption)).has_value(); })) {
        return std::nullopt;
    }
    return x.ScreenRect(*window);
}

}  // namespace e2e
