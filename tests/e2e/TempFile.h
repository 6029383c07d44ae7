// Uniquely named temporary files and folders, removed when their owners go away.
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

class TempDirectory {
  public:
    // Creates an empty folder named after the prefix in $TMPDIR or /tmp,
    // open to its owner alone.
    explicit TempDirectory(const std::string& prefix);
    // Removes the folder with everything in it.
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace e2e
