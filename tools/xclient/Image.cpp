/*
 * Prints colours, points and rectangles for streams and sizes an image's pixel store.
 */
#include "Image.h"

namespace xclient {

std::ostream& operator<<(std::ostream& out, const Rgb& color) {
    // As std::uint8_t the channels would print as characters; int makes them numbers.
    return out << "RGB(" << int{color.red} << ", " << int{color.green} << ", " << int{color.blue}
               << ")";
}

std::ostream& operator<<(std::ostream& out, const Point& point) {
    return out << "(" << point.x << ", " << point.y << ")";
}

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
    return out << "(" << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height
               << ")";
}

// Widened before multiplying, so that the product can't overflow int.
Image::Image(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

}  // namespace xclient
