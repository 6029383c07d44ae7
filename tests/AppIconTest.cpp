// The application icon at every installed size: the right size, only the
// icon's own colours (no blend from smoothing), and each of the 32 x 32 icon's
// cells again as one solid square, all of the same size, on the background.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>

#include "AppIcon.h"

namespace {

// One size under test. The grid's left and top give the top-left pixel of cell (0, 0) in the
// rendered icon, and cellSide the pixels along each side of a cell.
struct SizeCase {
    int size;
    appicon::Grid grid;
};

// Where each size's cells are expected, worked out by hand from the 32 x 32
// icon's grid (cells of 3 pixels from (3, 5)).
constexpr SizeCase SizeCases[] = {
    {16, {2, 0, 0}},  {32, {3, 3, 5}},     {48, {5, 3, 5}},
    {64, {6, 6, 10}}, {128, {12, 12, 20}}, {256, {24, 24, 40}},
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to name the parameter in
// its messages, instead of dumping the struct's bytes.
void PrintTo(const SizeCase& sizeCase, std::ostream* out) {
    *out << sizeCase.size << " pixels";
}

// Loads a fresh image on each call, so a test may alter its own. RGB32 gives every pixel full
// alpha, so colours compare as plain QRgb values. A file that can't be read gives a null image.
QImage SourceIcon() {
    return QImage(VIVLINGS_RESOURCE_DIR "/icon.bmp").convertToFormat(QImage::Format_RGB32);
}

// The colour of the cell's square, or nothing when the square is not solid.
std::optional<QRgb> SolidSquare(const QImage& image, int left, int top, int side) {
    // The corner pixel is the reference: one differing pixel makes the square not solid. The whole
    // square must lie inside the image, since pixel() has no valid result outside it.
    const QRgb colour = image.pixel(left, top);
    for (int y = top; y < top + side; ++y) {
        for (int x = left; x < left + side; ++x) {
            if (image.pixel(x, y) != colour) {
                return std::nullopt;
            }
        }
    }
    return colour;
}

class AppIconSize : public ::testing::TestWithParam<SizeCase> {};

// Covers the whole rendered image in two passes: first the pixels outside the grid, then the cells
// inside it.
TEST_P(AppIconSize, KeepsEveryCellAsOneSquareOnTheBackground) {
    const QImage source = SourceIcon();
    ASSERT_FALSE(source.isNull());
    const SizeCase& expected = GetParam();
    const QImage icon =
        appicon::Render(source, expected.size).convertToFormat(QImage::Format_RGB32);
    // Fatal checks, because the loops below place the expected grid in this image and would
    // otherwise read past its edges.
    ASSERT_EQ(icon.width(), expected.size);
    ASSERT_EQ(icon.height(), expected.size);

    const appicon::Grid grid = expected.grid;
    const int gridSide = appicon::GridCells * grid.cellSide;
    // The corner pixel lies in the margin, as the source grid begins at (3, 5), so it has the
    // background's colour.
    const QRgb background = source.pixel(0, 0);
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            // The right and bottom bounds are exclusive. At 32 pixels, with cells of 3 from (3,
            // 5), x = 2 is still margin and x = 3 belongs to the first column.
            const bool inGrid = x >= grid.left && x < grid.left + gridSide && y >= grid.top &&
                                y < grid.top + gridSide;
            if (!inGrid) {
                ASSERT_EQ(icon.pixel(x, y), background) << "at (" << x << ", " << y << ")";
            }
        }
    }
    const appicon::Grid from = appicon::SourceGrid;
    for (int row = 0; row < appicon::GridCells; ++row) {
        for (int column = 0; column < appicon::GridCells; ++column) {
            // One pixel stands for the whole source cell. For column 1, row 0 it is (6, 5); at
            // size 64 the matching square starts at (6 + 1 * 6, 10) = (12, 10) and ends at (17,
            // 15).
            const QRgb want =
                source.pixel(from.left + column * from.cellSide, from.top + row * from.cellSide);
            const auto got = SolidSquare(icon, grid.left + column * grid.cellSide,
                                         grid.top + row * grid.cellSide, grid.cellSide);
            // Must be fatal: reading an empty optional in the next line would be undefined.
            ASSERT_TRUE(got.has_value()) << "cell (" << column << ", " << row << ") is not solid";
            EXPECT_EQ(*got, want) << "cell (" << column << ", " << row << ")";
        }
    }
}

// Collects the source's distinct colours and looks up every rendered pixel among them. It needs no
// expected grid, so it finds a blended colour wherever it lies.
TEST_P(AppIconSize, UsesOnlyTheIconsColours) {
    const QImage source = SourceIcon();
    std::set<QRgb> palette;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            palette.insert(source.pixel(x, y));
        }
    }
    const QImage icon =
        appicon::Render(source, GetParam().size).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            ASSERT_TRUE(palette.count(icon.pixel(x, y)) == 1)
                << "a colour not in the icon at (" << x << ", " << y << ")";
        }
    }
}

// Each test's name ends in its size, such as 48. GoogleTest needs these suffixes to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EverySize, AppIconSize, ::testing::ValuesIn(SizeCases),
                         [](const auto& sizeCase) { return std::to_string(sizeCase.param.size); });

// Checks the computed grid itself against the table, so a wrong position shows here as a number
// and not only as wrong pixels above.
TEST(AppIcon, TheGridOfEverySizeIsTheOneWorkedOut) {
    for (const SizeCase& expected : SizeCases) {
        const appicon::Grid grid = appicon::GridAt(expected.size);
        EXPECT_EQ(grid.cellSide, expected.grid.cellSide) << expected.size;
        EXPECT_EQ(grid.left, expected.grid.left) << expected.size;
        EXPECT_EQ(grid.top, expected.grid.top) << expected.size;
    }
}

// Each image carries a single fault, so the exception can have no other cause. The second fault,
// (7, 6), is the middle of the cell covering (6, 5) to (8, 7), which a check of the cell's corners
// alone would miss.
TEST(AppIcon, RefusesAnIconOffItsGrid) {
    QImage shifted = SourceIcon();
    // A pixel of the margin left of the grid, in a cell's colour.
    shifted.setPixel(0, 10, qRgb(255, 0, 0));
    EXPECT_THROW(appicon::Render(shifted, 16), std::runtime_error);
    QImage split = SourceIcon();
    // One pixel of the beehive's first cell (at (6, 5)) in another colour.
    split.setPixel(7, 6, qRgb(255, 255, 255));
    EXPECT_THROW(appicon::Render(split, 256), std::runtime_error);
}

// The PNG types of a macOS icon file and the size each stands for, as the
// file format defines them.
constexpr appicon::IcnsImage IcnsTypes[] = {
    {"icp4", 16}, {"icp5", 32}, {"icp6", 64}, {"ic07", 128}, {"ic08", 256},
};

// QDataStream reads big-endian by default, the order of an icns file. With fewer than four bytes
// left the result is 0.
quint32 BigEndianAt(const QByteArray& bytes, qsizetype at) {
    quint32 value = 0;
    QDataStream(bytes.mid(at, 4)) >> value;
    return value;
}

// Walks the file entry by entry, each found from the length of the one before, so both the order
// of the types and the lengths must be right.
TEST(AppIcon, IcnsHoldsEachSizeAsAPngUnderItsType) {
    const QImage icon = SourceIcon();
    const QByteArray file = appicon::Icns(icon);
    ASSERT_GE(file.size(), 8);
    EXPECT_EQ(file.left(4), "icns");
    // The length in the header counts the whole file, these eight header bytes included.
    EXPECT_EQ(BigEndianAt(file, 4), static_cast<quint32>(file.size()));
    qsizetype at = 8;
    for (const appicon::IcnsImage& expected : IcnsTypes) {
        ASSERT_LE(at + 8, file.size()) << "no room for " << expected.type;
        EXPECT_EQ(file.mid(at, 4), expected.type);
        // An entry's length includes its own 8 bytes of type and length. A length of 108 means 100
        // bytes of PNG, and the next entry begins 108 bytes after this one.
        const qsizetype length = BigEndianAt(file, at + 4);
        ASSERT_GT(length, 8) << expected.type;
        ASSERT_LE(at + length, file.size()) << expected.type;
        const QImage png = QImage::fromData(file.mid(at + 8, length - 8), "PNG");
        // QImage's comparison also looks at the pixel format, so the decoded PNG is converted
        // before it is compared.
        EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), appicon::Render(icon, expected.size))
            << expected.type;
        at += length;
    }
    EXPECT_EQ(at, file.size()) << "bytes after the last image";
}

// Reads from the last byte down, moving the earlier result up 8 bits each time: the bytes 0, 1
// give 1 * 256 + 0 = 256. The cast to quint8 keeps a byte above 127 from turning negative. A
// length above 4 would not fit the result.
quint32 LittleEndianAt(const QByteArray& bytes, qsizetype at, int length) {
    quint32 value = 0;
    for (int i = length - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<quint8>(bytes.at(at + i));
    }
    return value;
}

TEST(AppIcon, IcoHoldsEachSizeAsAPngItsDirectoryEntryDescribes) {
    const QImage icon = SourceIcon();
    const QByteArray file = appicon::Ico(icon);
    constexpr int sizes[] = {16, 32, 48, 256};
    // A 6-byte header and four 16-byte directory entries, 70 bytes in all, come before the first
    // image.
    ASSERT_GE(file.size(), 6 + 16 * 4);
    EXPECT_EQ(LittleEndianAt(file, 0, 2), 0u);
    EXPECT_EQ(LittleEndianAt(file, 2, 2), 1u) << "type 1 is an icon, 2 a cursor";
    ASSERT_EQ(LittleEndianAt(file, 4, 2), std::size(sizes));
    qsizetype expectedOffset = 6 + 16 * 4;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const int size = sizes[i];
        // The entry for 48 pixels, i = 2, starts at byte 6 + 16 * 2 = 38.
        const qsizetype entry = 6 + 16 * static_cast<qsizetype>(i);
        // A width or height of 0 stands for 256.
        const quint32 side = LittleEndianAt(file, entry, 1);
        EXPECT_EQ(side == 0 ? 256 : static_cast<int>(side), size);
        EXPECT_EQ(LittleEndianAt(file, entry + 1, 1), side) << size;
        EXPECT_EQ(LittleEndianAt(file, entry + 4, 2), 1u) << size << ": planes";
        EXPECT_EQ(LittleEndianAt(file, entry + 6, 2), 32u) << size << ": bits per pixel";
        const qsizetype length = LittleEndianAt(file, entry + 8, 4);
        // Counted from the start of the file, not from the entry.
        const qsizetype offset = LittleEndianAt(file, entry + 12, 4);
        EXPECT_EQ(offset, expectedOffset) << size << ": the images follow each other";
        ASSERT_LE(offset + length, file.size()) << size;
        const QImage png = QImage::fromData(file.mid(offset, length), "PNG");
        EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), appicon::Render(icon, size)) << size;
        expectedOffset = offset + length;
    }
    EXPECT_EQ(expectedOffset, file.size()) << "bytes after the last image";
}

}  // namespace
