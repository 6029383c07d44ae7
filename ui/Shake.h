#pragma once

// Moves the main window around squares of 10 down to 1 pixels below and right
// of its place, five times over, and leaves it exactly where it stood.
void ShakeWindow();
