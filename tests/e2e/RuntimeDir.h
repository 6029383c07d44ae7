// A private folder for a Wayland session's sockets, removed with its owner.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace e2e {

class RuntimeDir {
  public:
    RuntimeDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vivlings-wayland-XXXXXX").string();
        // mkdtemp creates the folder, open to its owner alone, and writes the unique name over the
        // X's in place, so pattern is the real path only once this succeeds.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a runtime folder");
        }
        path_ = pattern;
    }
    ~RuntimeDir() {
        std::error_code ignored;
        // With an error_code a failed removal is dropped instead of thrown out of the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    RuntimeDir(const RuntimeDir&) = delete;
    RuntimeDir& operator=(const RuntimeDir&) = delete;

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace e2e
