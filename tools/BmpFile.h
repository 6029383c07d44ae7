// A small writer of uncompressed Windows BMP files: a 14-byte file header, a
// 40-byte information header, an optional colour table and the pixel rows,
// every number little-endian. The caller hands pixels top row first; the file
// stores them bottom row first, as a positive height requires.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace bmp {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// 72 dots per inch, the resolution most programs write.
inline constexpr std::int32_t PixelsPerMeter = 2834;

inline constexpr std::uint32_t FileHeaderSize = 14;
inline constexpr std::uint32_t InfoHeaderSize = 40;

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutU32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFu));
    }
}

inline void PutS32(Bytes& out, std::int32_t value) {
    PutU32(out, static_cast<std::uint32_t>(value));
}

// Bytes in one stored row: whole 32-bit words.
inline std::uint32_t RowStride(std::int32_t width, std::uint16_t bitsPerPixel) {
    const auto bits = static_cast<std::uint32_t>(width) * bitsPerPixel;
    return (bits + 31u) / 32u * 4u;
}

struct Layout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t paletteEntries = 0;
};

// Both headers for an uncompressed image; the pixel data follows the colour table.
inline Bytes Headers(const Layout& layout) {
    const std::uint32_t imageSize =
        RowStride(layout.width, layout.bitsPerPixel) * static_cast<std::uint32_t>(layout.height);
    const std::uint32_t pixelOffset = FileHeaderSize + InfoHeaderSize + 4u * layout.paletteEntries;
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    PutU32(out, pixelOffset + imageSize);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU32(out, pixelOffset);
    PutU32(out, InfoHeaderSize);
    PutS32(out, layout.width);
    PutS32(out, layout.height);
    PutU16(out, 1);  // planes
    PutU16(out, layout.bitsPerPixel);
    PutU32(out, 0);  // no compression
    PutU32(out, imageSize);
    PutS32(out, PixelsPerMeter);
    PutS32(out, PixelsPerMeter);
    PutU32(out, layout.paletteEntries);
    PutU32(out, 0);  // every colour counts as important
    return out;
}

// A 24-bit image: width * height pixels, top row first, each row left to right.
inline Bytes Encode24(std::int32_t width, std::int32_t height, const std::vector<Rgb>& pixels) {
    Bytes out = Headers({width, height, 24, 0});
    const std::uint32_t padding = RowStride(width, 24) - 3u * static_cast<std::uint32_t>(width);
    for (std::int32_t y = height - 1; y >= 0; --y) {
        const auto rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::int32_t x = 0; x < width; ++x) {
            const Rgb& pixel = pixels.at(rowStart + static_cast<std::size_t>(x));
            out.push_back(pixel.blue);
            out.push_back(pixel.green);
            out.push_back(pixel.red);
        }
        out.insert(out.end(), padding, 0);
    }
    return out;
}

using Palette16 = std::array<Rgb, 16>;

// A 4-bit image: palette indices (0..15) top row first; two pixels a byte,
// the left one in the high nibble.
inline Bytes Encode4(std::int32_t width, std::int32_t height, const Palette16& palette,
                     const std::vector<std::uint8_t>& indices) {
    Bytes out = Headers({width, height, 4, static_cast<std::uint32_t>(palette.size())});
    for (const Rgb& colour : palette) {
        out.push_back(colour.blue);
        out.push_back(colour.green);
        out.push_back(colour.red);
        out.push_back(0);
    }
    const std::uint32_t padding =
        RowStride(width, 4) - (static_cast<std::uint32_t>(width) + 1u) / 2u;
    for (std::int32_t y = height - 1; y >= 0; --y) {
        const auto rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::int32_t x = 0; x < width; x += 2) {
            const std::size_t left = rowStart + static_cast<std::size_t>(x);
            const unsigned high = indices.at(left) & 0x0Fu;
            // past the right edge of an odd width the low nibble stays 0
            const unsigned low = x + 1 < width ? indices.at(left + 1) & 0x0Fu : 0u;
            out.push_back(static_cast<std::uint8_t>(high << 4 | low));
        }
        out.insert(out.end(), padding, 0);
    }
    return out;
}

// Writes the bytes to path, replacing the file; false when it cannot.
inline bool Save(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

}  // namespace bmp
