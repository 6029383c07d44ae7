// The picture resources the window shows: the background photograph and the
// program icon, checked both as raw BMP bytes and as Qt's reader delivers them.

#include <gtest/gtest.h>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string ResourceDir = VIVLINGS_RESOURCE_DIR;
const std::string PhotographPath = ResourceDir + "/background.bmp";
const std::string IconPath = ResourceDir + "/icon.bmp";

Bytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// An unsigned little-endian number of size bytes at offset.
std::uint32_t LittleEndian(const Bytes& bytes, std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i > 0; --i) {
        value = value << 8 | bytes.at(offset + i - 1);
    }
    return value;
}

QImage ReadWithQt(const std::string& path) {
    return QImage(QString::fromStdString(path));
}

// ---------------------------------------------------------------------------
// The photograph: 500 pixels wide, 500 rows of picture and a red bottom row.

constexpr int PhotoWidth = 500;
constexpr int PhotoHeight = 501;
constexpr int PictureRows = 500;
constexpr std::size_t PhotoFileSize = 751554;

const Bytes& Photograph() {
    static const Bytes bytes = ReadFile(PhotographPath);
    return bytes;
}

// Where pixel (x, y), y from the top, is stored: rows go bottom-up, B G R each.
std::size_t PhotoPixelOffset(int x, int y) {
    return 54 + static_cast<std::size_t>(PhotoHeight - 1 - y) * 1500 +
           3 * static_cast<std::size_t>(x);
}

struct Bgr {
    int blue;
    int green;
    int red;
};

Bgr StoredPixel(int x, int y) {
    const std::size_t at = PhotoPixelOffset(x, y);
    const Bytes& bytes = Photograph();
    return {bytes.at(at), bytes.at(at + 1), bytes.at(at + 2)};
}

struct HeaderField {
    const char* name;
    std::size_t offset;
    std::size_t size;
    std::uint32_t expected;
};

TEST(Photograph, HasTheExpectedFileSize) {
    EXPECT_EQ(Photograph().size(), PhotoFileSize);
}

TEST(Photograph, HeaderFieldsHoldTheExpectedValues) {
    const HeaderField fields[] = {
        {"bfType", 0, 2, 0x4D42},  // "BM"
        {"bfSize", 2, 4, 751554},
        {"bfReserved1", 6, 2, 0},
        {"bfReserved2", 8, 2, 0},
        {"bfOffBits", 10, 4, 54},
        {"biSize", 14, 4, 40},
        {"biWidth", 18, 4, 500},
        {"biHeight", 22, 4, 501},
        {"biPlanes", 26, 2, 1},
        {"biBitCount", 28, 2, 24},
        {"biCompression", 30, 4, 0},
        {"biSizeImage", 34, 4, 751500},
        {"biXPelsPerMeter", 38, 4, 2834},
        {"biYPelsPerMeter", 42, 4, 2834},
        {"biClrUsed", 46, 4, 0},
        {"biClrImportant", 50, 4, 0},
    };
    ASSERT_GE(Photograph().size(), 54u);
    for (const HeaderField& field : fields) {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(LittleEndian(Photograph(), field.offset, field.size), field.expected);
    }
}

TEST(Photograph, BottomRowIsPureRed) {
    ASSERT_EQ(Photograph().size(), PhotoFileSize);
    for (int x = 0; x < PhotoWidth; ++x) {
        const Bgr pixel = StoredPixel(x, PhotoHeight - 1);
        ASSERT_TRUE(pixel.blue == 0 && pixel.green == 0 && pixel.red == 255) << "at x=" << x;
    }
}

// The field's red cells must stand out: the picture has no pure red, and no
// pixel leans toward red at all (red never exceeds blue).
TEST(Photograph, PictureRowsStayClearOfRed) {
    ASSERT_EQ(Photograph().size(), PhotoFileSize);
    int pureRed = 0;
    int reddish = 0;
    for (int y = 0; y < PictureRows; ++y) {
        for (int x = 0; x < PhotoWidth; ++x) {
            const Bgr pixel = StoredPixel(x, y);
            pureRed += pixel.blue == 0 && pixel.green == 0 && pixel.red == 255 ? 1 : 0;
            reddish += pixel.red > pixel.blue ? 1 : 0;
        }
    }
    EXPECT_EQ(pureRed, 0);
    EXPECT_EQ(reddish, 0);
}

// WCAG's relative luminance of an sRGB color.
double RelativeLuminance(const Bgr& pixel) {
    const auto linear = [](int channel) {
        const double value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(pixel.red) + 0.7152 * linear(pixel.green) + 0.0722 * linear(pixel.blue);
}

double Contrast(double luminance, double other) {
    return (std::max(luminance, other) + 0.05) / (std::min(luminance, other) + 0.05);
}

// A cell set alive by a press or a reset is painted black, the ramp's last
// color is white: each stands at WCAG contrast 3:1 or more against nearly
// every pixel of the picture, so that wherever a live cell lies it shows.
TEST(Photograph, BlackAndWhiteCellsStandOutAlmostEverywhere) {
    ASSERT_EQ(Photograph().size(), PhotoFileSize);
    int blackShows = 0;
    int whiteShows = 0;
    for (int y = 0; y < PictureRows; ++y) {
        for (int x = 0; x < PhotoWidth; ++x) {
            const double luminance = RelativeLuminance(StoredPixel(x, y));
            blackShows += Contrast(luminance, 0.0) >= 3.0 ? 1 : 0;
            whiteShows += Contrast(luminance, 1.0) >= 3.0 ? 1 : 0;
        }
    }
    const double pixels = PhotoWidth * PictureRows;
    EXPECT_GE(blackShows / pixels, 0.95)
        << "a black cell stands out on " << blackShows << " pixels";
    EXPECT_GE(whiteShows / pixels, 0.95)
        << "a white cell stands out on " << whiteShows << " pixels";
}

// Still a picture: a ground with paler parts on it, not a flat field.
TEST(Photograph, PictureHasAGroundAndPaleDetail) {
    ASSERT_EQ(Photograph().size(), PhotoFileSize);
    std::vector<int> blues;
    for (int y = 0; y < PictureRows; ++y) {
        for (int x = 0; x < PhotoWidth; ++x) {
            blues.push_back(StoredPixel(x, y).blue);
        }
    }
    std::sort(blues.begin(), blues.end());
    const int darkest = blues.front();
    const int palest = blues.back();
    const int median = blues[blues.size() / 2];
    EXPECT_GE(palest - darkest, 40);
    // The ground takes most of the picture; the parts are paler.
    EXPECT_LT(median - darkest, (palest - darkest) / 2);
    const auto pale = std::count_if(blues.begin(), blues.end(), [&](int blue) {
        return blue >= darkest + (palest - darkest) / 2;
    });
    EXPECT_GT(pale, static_cast<long>(blues.size() / 50));
}

TEST(Photograph, QtReadsEveryPixelAsStored) {
    ASSERT_EQ(Photograph().size(), PhotoFileSize);
    const QImage image = ReadWithQt(PhotographPath);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), PhotoWidth);
    ASSERT_EQ(image.height(), PhotoHeight);
    int mismatches = 0;
    for (int y = 0; y < PhotoHeight; ++y) {
        for (int x = 0; x < PhotoWidth; ++x) {
            const QRgb read = image.pixel(x, y);
            const Bgr stored = StoredPixel(x, y);
            const bool same = qAlpha(read) == 255 && qBlue(read) == stored.blue &&
                              qGreen(read) == stored.green && qRed(read) == stored.red;
            if (!same && mismatches++ == 0) {
                ADD_FAILURE() << "first mismatch at (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// ---------------------------------------------------------------------------
// The icon: 32x32, four patterns of 3x3-pixel cells on black.

constexpr int IconSide = 32;
constexpr int CellSide = 3;

constexpr QRgb Black = 0xFF000000;
constexpr QRgb Lime = 0xFF00FF00;
constexpr QRgb Fuchsia = 0xFFFF00FF;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Silver = 0xFFC0C0C0;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Aqua = 0xFF00FFFF;

struct IconCell {
    int left;  // top-left pixel
    int top;
    QRgb colour;
};

const IconCell IconCells[] = {
    // beehive
    {6, 5, Lime},
    {9, 5, Lime},
    {3, 8, Lime},
    {12, 8, Lime},
    {6, 11, Lime},
    {9, 11, Lime},
    // plus: fuchsia middle, white above and below, silver left and right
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

std::vector<QRgb> ExpectedIcon() {
    std::vector<QRgb> pixels(IconSide * IconSide, Black);
    for (const IconCell& cell : IconCells) {
        for (int dy = 0; dy < CellSide; ++dy) {
            for (int dx = 0; dx < CellSide; ++dx) {
                pixels.at(static_cast<std::size_t>((cell.top + dy) * IconSide + cell.left + dx)) =
                    cell.colour;
            }
        }
    }
    return pixels;
}

TEST(Icon, IsAFourBitImageWithTheSixteenStandardColours) {
    const Bytes bytes = ReadFile(IconPath);
    ASSERT_GE(bytes.size(), 54u + 16u * 4u);
    EXPECT_EQ(LittleEndian(bytes, 18, 4), 32u);  // width
    EXPECT_EQ(LittleEndian(bytes, 22, 4), 32u);  // height
    EXPECT_EQ(LittleEndian(bytes, 28, 2), 4u);   // bits per pixel
    EXPECT_EQ(LittleEndian(bytes, 30, 4), 0u);   // uncompressed
    const QRgb palette[] = {
        0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
        0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
        0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
    };
    const std::size_t table = 14 + LittleEndian(bytes, 14, 4);
    for (std::size_t i = 0; i < std::size(palette); ++i) {
        SCOPED_TRACE("palette entry " + std::to_string(i));
        const std::size_t at = table + 4 * i;  // B, G, R, reserved
        EXPECT_EQ(qRgb(bytes.at(at + 2), bytes.at(at + 1), bytes.at(at)), palette[i]);
    }
}

TEST(Icon, ShowsTheFourPatternsOnBlack) {
    const QImage image = ReadWithQt(IconPath);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), IconSide);
    ASSERT_EQ(image.height(), IconSide);
    const std::vector<QRgb> expected = ExpectedIcon();
    for (int y = 0; y < IconSide; ++y) {
        for (int x = 0; x < IconSide; ++x) {
            EXPECT_EQ(image.pixel(x, y), expected.at(static_cast<std::size_t>(y * IconSide + x)))
                << "at (" << x << ", " << y << ")";
        }
    }
}

}  // namespace
