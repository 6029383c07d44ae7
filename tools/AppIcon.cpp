/*
 * Redraws a small icon, a grid of solid cells on a plain background, at other sizes and packs the
 * results into Icns and Ico files. Both packers ask Render for each size they hold, encode what it
 * returns as PNG and build the container around those bytes in memory. Render checks the source,
 * then either enlarges it by a whole factor or has the cells painted anew on the grid GridAt
 * gives. No state is kept between calls, and bad input or a failed encoding ends in
 * std::runtime_error.
 */
#include "AppIcon.h"

#include <QBuffer>
#include <QDataStream>
#include <QPainter>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace appicon {

namespace {

// The right and bottom edges are exclusive, so neighbouring cells never share a pixel.
bool InsideGrid(int x, int y) {
    const int gridSide = GridCells * SourceGrid.cellSide;
    return x >= SourceGrid.left && x < SourceGrid.left + gridSide && y >= SourceGrid.top &&
           y < SourceGrid.top + gridSide;
}

// The colour of every cell, row by row; throws when a cell is not one solid
// square or a pixel outside the grid is not the background.
std::array<QRgb, GridCells * GridCells> ReadCells(const QImage& icon) {
    // The top left pixel sets the background that the other pixels outside the grid must match
    // exactly.
    const QRgb background = icon.pixel(0, 0);
    for (int y = 0; y < SourceSide; ++y) {
        for (int x = 0; x < SourceSide; ++x) {
            if (!InsideGrid(x, y) && icon.pixel(x, y) != background) {
                throw std::runtime_error("the icon has a pixel outside its cells at (" +
                                         std::to_string(x) + ", " + std::to_string(y) + ")");
            }
        }
    }
    std::array<QRgb, GridCells * GridCells> cells{};
    for (int row = 0; row < GridCells; ++row) {
        for (int column = 0; column < GridCells; ++column) {
            const int left = SourceGrid.left + column * SourceGrid.cellSide;
            const int top = SourceGrid.top + row * SourceGrid.cellSide;
            // The cell's top left pixel stands for the whole cell once the loops below find no
            // other colour in it.
            const QRgb colour = icon.pixel(left, top);
            for (int y = top; y < top + SourceGrid.cellSide; ++y) {
                for (int x = left; x < left + SourceGrid.cellSide; ++x) {
                    if (icon.pixel(x, y) != colour) {
                        throw std::runtime_error("the icon's cell at (" + std::to_string(left) +
                                                 ", " + std::to_string(top) +
                                                 ") is not one solid square");
                    }
                }
            }
            cells[static_cast<std::size_t>(row * GridCells + column)] = colour;
        }
    }
    return cells;
}

QImage DrawCells(const QImage& icon, int size) {
    const auto cells = ReadCells(icon);
    const Grid grid = GridAt(size);
    QImage image(size, size, QImage::Format_RGB32);
    // Fills the margins too, since the cells painted below cover only the grid.
    image.fill(icon.pixel(0, 0));
    QPainter painter(&image);
    for (int row = 0; row < GridCells; ++row) {
        for (int column = 0; column < GridCells; ++column) {
            painter.fillRect(grid.left + column * grid.cellSide, grid.top + row * grid.cellSide,
                             grid.cellSide, grid.cellSide,
                             QColor(cells[static_cast<std::size_t>(row * GridCells + column)]));
        }
    }
    return image;
}

}  // namespace

Grid GridAt(int size) {
    if (std::find(Sizes.begin(), Sizes.end(), size) == Sizes.end()) {
        throw std::runtime_error("no icon is drawn at " + std::to_string(size) + " pixels");
    }
    if (size % SourceSide == 0) {
        // At 64, for example, the scale is 2, so the cell side and both margins double.
        const int scale = size / SourceSide;
        return {SourceGrid.cellSide * scale, SourceGrid.left * scale, SourceGrid.top * scale};
    }
    if (size == 48) {
        // 48 is one and a half times 32, so no whole scale fits: the cells are 5 pixels wide and
        // the source's margins stay as they are.
        return {5, SourceGrid.left, SourceGrid.top};
    }
    return {2, 0, 0};
}

QImage Render(const QImage& icon, int size) {
    if (icon.width() != SourceSide || icon.height() != SourceSide) {
        throw std::runtime_error("the icon is not 32 x 32 pixels");
    }
    // RGB32 carries no alpha, so the exact pixel comparisons in ReadCells depend on colour alone.
    const QImage source = icon.convertToFormat(QImage::Format_RGB32);
    // Called for its checks only, so that the scaled path below refuses a malformed icon too.
    ReadCells(source);
    if (size % SourceSide == 0) {
        // Fast transformation repeats pixels without blending, which keeps the cell edges sharp at
        // a whole factor.
        return source.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return DrawCells(source, size);
}

namespace {

QByteArray Png(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw std::runtime_error("cannot write the icon as PNG");
    }
    return png;
}

}  // namespace

QByteArray Icns(const QImage& icon) {
    // A chunk is a four-byte type, a length and the data. The length is big-endian, QDataStream's
    // default, and counts its own eight header bytes: 100 bytes of data give 108. Append keeps the
    // type already in the array.
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray bytes(type, 4);
        QDataStream(&bytes, QIODevice::Append) << static_cast<quint32>(8 + data.size());
        return bytes + data;
    };
    QByteArray images;
    for (const IcnsImage& image : IcnsImages) {
        images += chunk(image.type, Png(Render(icon, image.size)));
    }
    // The outer chunk has the same layout, so its length covers the whole file.
    return chunk("icns", images);
}

QByteArray Ico(const QImage& icon) {
    QByteArray header;
    QDataStream directory(&header, QIODevice::WriteOnly);
    directory.setByteOrder(QDataStream::LittleEndian);
    directory << quint16{0} << quint16{1} << static_cast<quint16>(IcoSizes.size());
    QByteArray images;
    // The images follow a 6-byte header and one 16-byte entry per size; three sizes would put the
    // first image at 54.
    const auto imagesStart = static_cast<quint32>(6 + 16 * IcoSizes.size());
    for (const int size : IcoSizes) {
        const QByteArray png = Png(Render(icon, size));
        // 256 does not fit the byte and is written as 0.
        const auto side = static_cast<quint8>(size % 256);
        // The offset is taken before this image is appended: if the first starts at 54 and has 100
        // bytes, the second starts at 154.
        directory << side << side << quint8{0} << quint8{0} << quint16{1} << quint16{32}
                  << static_cast<quint32>(png.size())
                  << static_cast<quint32>(imagesStart + static_cast<quint32>(images.size()));
        images += png;
    }
    return header + images;
}

}  // namespace appicon
