// Pixels as the screen shows them, and the points and rectangles that say
// where on the screen they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace xclient {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& color);

struct Point {
    int x = 0;
    int y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

std::ostream& operator<<(std::ostream& out, const Point& point);

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // Halves round toward zero: {10, 20, 5, 4} has its centre at (12, 22).
    Point Center() const { return {x + width / 2, y + height / 2}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& rect);

class Image {
  public:
    Image() = default;
    Image(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb At(int x, int y) const { return pixels_[Index(x, y)]; }
    void Set(int x, int y, Rgb color) { pixels_[Index(x, y)] = color; }

    // Sizes count as well as pixels: a 2 x 3 and a 3 x 2 image differ even when their pixel lists
    // are the same.
    friend bool operator==(const Image&, const Image&) = default;

  private:
    // Rows lie one after another: in an image 4 wide, (1, 2) is at 2 * 4 + 1 = 9. Nothing checks
    // the range, so callers keep x below the width and y below the height, and neither negative.
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<Rgb> pixels_;
};

}  // namespace xclient
