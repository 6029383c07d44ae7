#include "Shake.h"

#include "Unit1.h"

void ShakeWindow() {
    constexpr int passes = 5;
    constexpr int largestStep = 10;
    // Each move reads the current position and sets the new one; nothing is
    // saved and restored, and no event is processed in between.
    for (int pass = 0; pass < passes; ++pass) {
        for (int d = largestStep; d >= 1; --d) {
            Form1->SetTop(Form1->Top() + d);
            Form1->SetLeft(Form1->Left() + d);
            Form1->SetTop(Form1->Top() - d);
            Form1->SetLeft(Form1->Left() - d);
        }
    }
}
