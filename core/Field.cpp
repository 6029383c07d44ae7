/*
 * Defines the simulation's shared state, zeroed or set to defaults at start, and the operations
 * that fill, toggle and count Cells in place.
 */
#include "Field.h"

#include <algorithm>
#include <cstdlib>

CellBuffer Cells{};
CellBuffer NextCells{};

// The extern declaration in Field.h gives this const external linkage; without it, other files
// could not link to it.
const std::int32_t GridSize = FieldSize;
bool StopFlag = false;
std::int32_t Iteration = 0;
std::int32_t StepDelay = 0;
std::int32_t ColorScale = 5000;

std::int32_t SweepX = 0, SweepY = 0;
std::int32_t ScanX = 0, ScanY = 0;
std::int32_t WrappedX = 0, WrappedY = 0;
std::int32_t NeighborCount = 0;

void FillField(std::int32_t kind) {
    for (auto& column : Cells) {
        for (CellValue& cell : column) {
            switch (kind) {
                case FillDead:
                    cell = 0;
                    break;
                case FillAlive:
                    cell = 1;
                    break;
                case FillRandom:
                    // One draw per cell, so a seed reproduces its field only while the loop order
                    // stays the same.
                    cell = RandomBelow(2);
                    break;
                default:
                    // An unknown kind leaves the cells as they were.
                    break;
            }
        }
    }
}

std::int32_t RandomBelow(std::int32_t n) {
    if (n == 0) {
        return 0;
    }
    return std::rand() % n;
}

void ToggleCell(std::int32_t x, std::int32_t y) {
    // A cell born in generation 37 becomes 0, and a second toggle gives 1, not 37.
    Cells[x][y] = Cells[x][y] == 0 ? 1 : 0;
}

std::int32_t CountLiveCells() {
    const CellValue* const first = &Cells[0][0];
    return static_cast<std::int32_t>(
        std::count_if(first, first + CellCount, [](CellValue value) { return value > 0; }));
}
