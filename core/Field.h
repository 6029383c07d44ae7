// The field of cells and every counter and switch of the simulation.
//
// The state is deliberately module-level: the window's handlers and the
// painter read and write it directly, and operations take no arguments where
// the state can be reached from here.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 is a dead cell; a positive value is a live cell holding the generation in
// which it was born (1 for cells set alive by a fill or a toggle).
using CellValue = std::int32_t;

inline constexpr int FieldSize = 100;

// Indexed [x][y]: the cells of one column lie next to each other, and the
// columns follow one another, CellCount values in one run from
// &buffer[0][0]. A plain array: the step hands its columns on as pointers,
// and the painter, the tests and the benchmarks read it as both.
// NOLINTNEXTLINE(modernize-avoid-c-arrays)
using CellBuffer = CellValue[FieldSize][FieldSize];
inline constexpr std::ptrdiff_t CellCount = std::ptrdiff_t{FieldSize} * FieldSize;

extern CellBuffer Cells;      // the current generation
extern CellBuffer NextCells;  // the next generation, written only by the step

extern const std::int32_t GridSize;  // the bound of the edge wrap, always 100
extern bool StopFlag;                // a run repeats while this is false
extern std::int32_t Iteration;       // generations since the last reset
extern std::int32_t StepDelay;       // pause after each generation, in ms
extern std::int32_t ColorScale;      // divisor of the age color ramp

// Working variables of the generation step; between two steps they mean nothing.
extern std::int32_t SweepX, SweepY;      // the cell being decided
extern std::int32_t ScanX, ScanY;        // the neighbor examined, before the wrap
extern std::int32_t WrappedX, WrappedY;  // the same neighbor after the wrap
extern std::int32_t NeighborCount;       // live neighbors of (SweepX, SweepY)

inline constexpr std::int32_t FillDead = 0;
inline constexpr std::int32_t FillAlive = 1;
inline constexpr std::int32_t FillRandom = 2;

// Sets every cell of Cells, column by column, top to bottom: 0 for kind 0, 1 for
// kind 1, RandomBelow(2) for kind 2. Writes nothing but Cells.
void FillField(std::int32_t kind);

// The remainder of the next draw of the standard generator (std::rand) divided
// by n; 0 without a draw when n is 0.
std::int32_t RandomBelow(std::int32_t n);

// A dead cell becomes 1, a live one 0. The caller keeps x and y inside the field.
void ToggleCell(std::int32_t x, std::int32_t y);

// How many cells of Cells are alive.
std::int32_t CountLiveCells();
