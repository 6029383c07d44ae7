// One generation of the Game of Life on the wrapped field: a dead cell with
// exactly three live neighbors is born holding Iteration, a live cell with two
// or three survives holding its value, every other cell is dead.
#pragma once

#include <cstdint>

// Live cells of Cells among the eight neighbors of (SweepX, SweepY), opposite
// edges meeting. Left in NeighborCount and returned.
std::int32_t CountNeighbors();

// Decides every cell of NextCells from Cells and Iteration alone.
void ComputeNextGeneration();

// Copies NextCells over Cells.
void CommitGeneration();
