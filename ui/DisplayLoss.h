// A display that goes away ends the program: one line on the standard error
// that says which, and exit code 1, whichever way the platform plugin of Qt
// itself would take (some end the process, some go on and warn on every pass
// of the event loop).
#pragma once

// Lets a write to a connection that broke fail instead of killing the process
// with SIGPIPE: the loss is then told and ended as below. Call before the
// application object connects to the display.
void IgnoreBrokenPipes();

// Watches the application's connection to its X server or Wayland compositor
// from here on; when it breaks, prints the one line and ends the program with
// exit code 1. Qt's own words about it are not passed on. Call once the
// application object exists.
void WatchDisplayConnection();

// Ends the program as above if the display is lost; for where the event loop
// returns after a loss that went unnoticed.
void EndIfDisplayLost();
