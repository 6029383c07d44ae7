#pragma once

// Registers the photograph and the icon. The resources are linked from a
// static library, whose initializer the linker would otherwise drop. Safe to
// call more than once.
void LoadResources();
