/*
 * Turns a reading of the screen into one bit per cell, row by row, and works out the following
 * generation from such bits alone.
 */
#include "Life.h"

namespace monkey {
namespace {

using e2e::FieldSize;

std::size_t IndexOf(int x, int y) {
    // Adding FieldSize first keeps the remainder from going negative: on 100 columns, x = -1 gives
    // 99, the opposite edge.
    const int wrappedX = (x + FieldSize) % FieldSize;
    const int wrappedY = (y + FieldSize) % FieldSize;
    return static_cast<std::size_t>(wrappedY * FieldSize + wrappedX);
}

int LiveNeighbours(const Liveness& field, int x, int y) {
    int count = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if ((dx != 0 || dy != 0) && field[IndexOf(x + dx, y + dy)]) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace

Liveness LivenessOf(const e2e::FieldView& view) {
    Liveness live;
    for (int y = 0; y < FieldSize; ++y) {
        for (int x = 0; x < FieldSize; ++x) {
            live[IndexOf(x, y)] = view.At({x, y}) != e2e::Look::Photograph;
        }
    }
    return live;
}

Liveness NextGeneration(const Liveness& now) {
    Liveness next;
    for (int y = 0; y < FieldSize; ++y) {
        for (int x = 0; x < FieldSize; ++x) {
            const int neighbours = LiveNeighbours(now, x, y);
            // Goes into a separate set, because cells visited later still count their neighbours
            // in the unchanged now.
            next[IndexOf(x, y)] = neighbours == 3 || (neighbours == 2 && now[IndexOf(x, y)]);
        }
    }
    return next;
}

}  // namespace monkey
