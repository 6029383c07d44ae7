#include "Generation.h"

#include <algorithm>

#include "Field.h"

namespace {

// Live cells of (x, y - 1), (x, y) and (x, y + 1), rows wrapped. Kept for the
// whole field so that each column's sums serve its two neighbors as well.
// Shaped and indexed as the field's cells, and handed on by column as they are.
// NOLINTNEXTLINE(modernize-avoid-c-arrays)
std::int32_t ColumnTriples[FieldSize][FieldSize];

// What a cell adds to a count of live cells: 1 when it is alive, else 0.
constexpr std::int32_t LiveCount(CellValue value) {
    return value > 0 ? 1 : 0;
}

void SumColumnTriples(const CellValue* column, std::int32_t* triples) {
    constexpr int last = FieldSize - 1;
    triples[0] = LiveCount(column[last]) + LiveCount(column[0]) + LiveCount(column[1]);
    for (int y = 1; y < last; ++y) {
        triples[y] = LiveCount(column[y - 1]) + LiveCount(column[y]) + LiveCount(column[y + 1]);
    }
    triples[last] = LiveCount(column[last - 1]) + LiveCount(column[last]) + LiveCount(column[0]);
}

// With t the live cells of the 3 x 3 block including the cell itself, the rule
// reads: t = 3 gives a live cell (a survivor with two neighbors, or a birth),
// t = 4 keeps the cell as it is (a survivor with three, or a dead cell with
// four), any other t gives a dead cell. Branch-free, so the loop vectorizes.
void DecideColumn(const std::int32_t* left, const std::int32_t* middle, const std::int32_t* right,
                  const CellValue* current, CellValue* next, CellValue birth) {
    for (int y = 0; y < FieldSize; ++y) {
        const std::int32_t block = left[y] + middle[y] + right[y];
        const CellValue value = current[y];
        const CellValue born = value != 0 ? value : birth;
        next[y] = block == 3 ? born : (block == 4 ? value : 0);
    }
}

std::int32_t Wrap(std::int32_t coordinate) {
    if (coordinate < 0) {
        return GridSize - 1;
    }
    if (coordinate >= GridSize) {
        return 0;
    }
    return coordinate;
}

}  // namespace

std::int32_t CountNeighbors() {
    NeighborCount = 0;
    for (ScanX = SweepX - 1; ScanX <= SweepX + 1; ++ScanX) {
        WrappedX = Wrap(ScanX);
        for (ScanY = SweepY - 1; ScanY <= SweepY + 1; ++ScanY) {
            if (ScanX == SweepX && ScanY == SweepY) {
                continue;
            }
            WrappedY = Wrap(ScanY);
            NeighborCount += LiveCount(Cells[WrappedX][WrappedY]);
        }
    }
    return NeighborCount;
}

// Counts whole columns at once instead of calling CountNeighbors per cell: the
// same counts, decided on the old generation, at a fraction of the cost.
void ComputeNextGeneration() {
    for (int x = 0; x < FieldSize; ++x) {
        SumColumnTriples(Cells[x], ColumnTriples[x]);
    }
    for (SweepX = 0; SweepX < FieldSize; ++SweepX) {
        const int left = SweepX == 0 ? FieldSize - 1 : SweepX - 1;
        const int right = SweepX == FieldSize - 1 ? 0 : SweepX + 1;
        DecideColumn(ColumnTriples[left], ColumnTriples[SweepX], ColumnTriples[right],
                     Cells[SweepX], NextCells[SweepX], Iteration);
    }
    SweepY = FieldSize;
}

void CommitGeneration() {
    std::copy(&NextCells[0][0], &NextCells[0][0] + CellCount, &Cells[0][0]);
}
