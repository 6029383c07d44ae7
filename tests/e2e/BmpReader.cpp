/*
 * Loads a whole BMP file into memory, checks its header and length, and only then copies the pixel
 * rows into an xclient::Image. Header fields go through U32At and U16At, which assemble them byte
 * by byte, so the host's byte order and alignment do not matter.
 */
#include "BmpReader.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace e2e {

namespace {

using Bytes = std::vector<unsigned char>;

// Least significant byte first: the bytes 54, 0, 0, 0 give 54. An offset past the end throws
// std::out_of_range from at().
std::uint32_t U32At(const Bytes& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(bytes.at(offset + i)) << (8 * i);
    }
    return value;
}

std::uint16_t U16At(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

}  // namespace

xclient::Image ReadBmp24(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        throw std::runtime_error(path + " is no BMP file");
    }
    const std::uint32_t pixelOffset = U32At(bytes, 10);
    const auto width = static_cast<std::int32_t>(U32At(bytes, 18));
    const auto height = static_cast<std::int32_t>(U32At(bytes, 22));
    if (U16At(bytes, 28) != 24 || U32At(bytes, 30) != 0 || width <= 0 || height <= 0) {
        throw std::runtime_error(path + " is no uncompressed bottom-up 24-bit BMP");
    }
    // Rows are padded to a multiple of four bytes: a width of 5 has 15 bytes of pixels and a
    // stride of 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    if (bytes.size() < pixelOffset + stride * static_cast<std::size_t>(height)) {
        throw std::runtime_error(path + " is cut short");
    }
    xclient::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        // The file's last row is the image's top one.
        const std::size_t row = pixelOffset + static_cast<std::size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * 3;
            // Stored as blue, green, red.
            image.Set(x, y, xclient::Rgb{bytes[at + 2], bytes[at + 1], bytes[at]});
        }
    }
    return image;
}

}  // namespace e2e
