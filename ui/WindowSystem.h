#pragma once

// Hands every request buffered for the window system to it now. Qt collects
// its X requests and sends them when it next processes events; a window move
// that must be seen at once is flushed through here.
void FlushWindowSystem();

// Where a Wayland session also offers X, asks Qt for X, on which a program may
// place and move its own window. Call before the application object exists.
void PreferX11();
