// A uniquely named temporary file, removed when its owner goes away.
#pragma once

#include <string>

namespace e2e {

class TempFile {
  public:
    // Creates an empty file named after the prefix in $TMPDIR or /tmp.
    explicit TempFile(const std::string& prefix);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return path_; }
    std::string Contents() const;

  private:
    std::string path_;
};

}  // namespace e2e
