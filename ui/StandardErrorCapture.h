// Takes what the process writes to its standard error while a capture lives.
// The X and Wayland client libraries write their own lines there when a
// connection fails (libxcb the X server's reason for turning a client away,
// libwayland a missing XDG_RUNTIME_DIR); the display check says them in its
// one line instead.
//
// Nothing written meanwhile is lost. It goes to a file in memory, which no
// amount fills or blocks. What is not taken is written to the standard error
// when the capture ends. Should the process end while the capture runs (a
// crash with a sanitizer's report or glibc's abort message, a fatal signal, a
// library calling exit), a watcher process, started with the capture and
// ended with it, writes everything captured to the standard error as it was.
//
// Descriptor 2 belongs to the whole process, so a capture holds only:
// - while the process has a single thread: another thread's writes would be
//   taken as well, and its crash report could not be told from the rest;
// - while nothing else moves descriptor 2;
// - while no other process is started: it would inherit the capture as its
//   standard error.
// The display check runs before the application object exists, when Qt has
// started no thread yet. Where the capture cannot be set up, nothing is
// captured and everything goes to the standard error as usual.
#pragma once

#include <sys/types.h>

#include <string>

class StandardErrorCapture {
  public:
    StandardErrorCapture();
    // Ends the capture; what was not taken goes to the standard error.
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Ends the capture and returns everything written since it began, as it
    // was written. Nothing of it reaches the standard error.
    std::string Taken();

  private:
    // Puts the standard error back and lets the watcher go.
    void End();
    std::string ReadCaptured() const;

    int captured_ = -1;  // the file in memory that descriptor 2 writes to
    int saved_ = -1;     // the standard error from before
    int watcherPipe_ = -1;
    pid_t watcher_ = -1;
};
