// A private virtual X server on a display number it picks itself, ended
// when its owner goes away.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempFile.h"

namespace e2e {

class XvfbServer {
  public:
    // Starts Xvfb with one screen of the given WIDTHxHEIGHTxDEPTH, and any
    // more of its options, and waits until it listens. Throws
    // std::runtime_error, with the server's own messages, when it does not
    // come up.
    explicit XvfbServer(const std::string& screen = "1024x768x24",
                        const std::vector<std::string>& moreOptions = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // The value for DISPLAY, e.g. ":3".
    const std::string& DisplayName() const { return displayName_; }

  private:
    TempFile log_;
    std::string displayName_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace e2e
