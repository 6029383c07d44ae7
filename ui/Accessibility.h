// What a screen reader finds in the main window beyond Qt's own interfaces:
// the window as a window, the overlay as one image named "Field" that tells
// the field's state whenever it is asked, and no photograph.
#pragma once

#include <QString>

// Lets Qt build these interfaces for the main window and its overlay. Runs
// before the window's controls exist, so that no other interface is made and
// kept for them first; a second call adds nothing.
void InstallAccessibleInterfaces();

// The field's size, how many of its cells are alive, and the generation.
QString FieldDescription();
