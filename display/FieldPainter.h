// Paints the field onto the overlay's canvas: every cell a solid 5 x 5 square,
// dead cells in the see-through red, live cells in their age color. Painting
// only marks the overlay for repaint; nothing is redrawn at once.
#pragma once

class TCanvas;

inline constexpr int CellPixels = 5;

// The canvas of the overlay that the field is painted on; set when the window
// is created, before the first paint.
extern TCanvas* FieldCanvas;

// Every cell from Cells, column by column.
void PaintAll();

// Only the cells whose value differs between Cells and NextCells, in their new
// value: the births and deaths of the generation just computed.
void PaintChanges();
