// Paints the field onto the overlay's canvas: every cell a solid 5 x 5 square,
// dead cells in the see-through red, live ones in their age color; nothing is
// redrawn at once.
#pragma once

class TCanvas;

inline constexpr int CellPixels = 5;

// The overlay's canvas, set when the window is created.
extern TCanvas* FieldCanvas;

// Every cell from Cells, column by column.
void PaintAll();

// Only the cells that differ between Cells and NextCells, in their new value.
void PaintChanges();
