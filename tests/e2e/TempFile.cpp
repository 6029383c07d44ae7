#include "TempFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace e2e {

TempFile::TempFile(const std::string& prefix) {
    const char* directory = std::getenv("TMPDIR");
    std::string pattern =
        std::string(directory != nullptr ? directory : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("cannot create " + pattern + ": " + std::strerror(errno));
    }
    close(fd);
    path_ = name.data();
}

TempFile::~TempFile() {
    unlink(path_.c_str());
}

std::string TempFile::Contents() const {
    const std::ifstream in(path_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace e2e
