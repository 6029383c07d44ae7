/*
 * Creates a uniquely named file or folder from one shared name pattern, and removes it by its path
 * on destruction.
 */
#include "TempFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace e2e {
namespace {

// With TMPDIR unset, "vivlings-output" gives "/tmp/vivlings-output-XXXXXX"; mkstemp and mkdtemp
// need the six X's last.
std::string PatternFor(const std::string& prefix) {
    const char* directory = std::getenv("TMPDIR");
    return std::string(directory != nullptr ? directory : "/tmp") + "/" + prefix + "-XXXXXX";
}

}  // namespace

TempFile::TempFile(const std::string& prefix) : path_(PatternFor(prefix)) {
    const int fd = mkstemp(path_.data());
    if (fd < 0) {
        throw std::runtime_error("cannot create " + path_ + ": " + std::strerror(errno));
    }
    close(fd);
}

TempFile::~TempFile() {
    unlink(path_.c_str());
}

std::string TempFile::Contents() const {
    const std::ifstream in(path_);
    std::ostringstream text;
    // An empty or unreadable file inserts nothing and sets failbit on text, which does not throw
    // by default, so the result is an empty string.
    text << in.rdbuf();
    return text.str();
}

TempDirectory::TempDirectory(const std::string& prefix) : path_(PatternFor(prefix)) {
    if (mkdtemp(path_.data()) == nullptr) {
        throw std::runtime_error("cannot create " + path_ + ": " + std::strerror(errno));
    }
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace e2e
