/*
 * Draws cells as squares through FieldCanvas, which must be set before either pass. Each pass
 * holds one MarkBatch, so its squares share one painter and one repaint mark. PaintChanges belongs
 * between ComputeNextGeneration and CommitGeneration: once NextCells is copied over Cells, the two
 * are equal and it would draw nothing.
 */
#include "FieldPainter.h"

#include "Field.h"
#include "TImage.h"

TCanvas* FieldCanvas = nullptr;

namespace {

// An age color that fails (a scale of 0) ends the pass; what is painted stays.
void PaintCell(int x, int y, CellValue value) {
    const Color color = value == 0 ? ColorRed : AgeColor(value, ColorScale);
    // Pen and brush share the color, so the square shows no outline.
    FieldCanvas->Pen.Color = color;
    FieldCanvas->Brush.Color = color;
    FieldCanvas->Rectangle(CellPixels * x, CellPixels * y, CellPixels * (x + 1),
                           CellPixels * (y + 1));
}

}  // namespace

void PaintAll() {
    const MarkBatch batch(*FieldCanvas);
    for (int x = 0; x < FieldSize; ++x) {
        for (int y = 0; y < FieldSize; ++y) {
            PaintCell(x, y, Cells[x][y]);
        }
    }
}

void PaintChanges() {
    const MarkBatch batch(*FieldCanvas);
    for (int x = 0; x < FieldSize; ++x) {
        for (int y = 0; y < FieldSize; ++y) {
            if (Cells[x][y] != NextCells[x][y]) {
                PaintCell(x, y, NextCells[x][y]);
            }
        }
    }
}
