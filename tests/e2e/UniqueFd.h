// An owned file descriptor, closed when its owner goes away.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace e2e {

// Holds one file descriptor, with -1 standing for none, and closes it on destruction or when
// another is moved in. Copying is deleted, so two owners cannot close the same number. MakePipe
// gives both new ends an owner at once.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        // Without this check a self-move would close the descriptor and leave -1.
        if (this != &other) {
            Reset();
            fd_ = other.Release();
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_ = -1;
};

struct FdPair {
    UniqueFd read;
    UniqueFd write;
};

// A pipe whose both ends are closed on exec.
inline FdPair MakePipe() {
    int fds[2] = {-1, -1};
    // Setting O_CLOEXEC in the creating call leaves no gap in which another thread's fork and exec
    // could inherit the ends.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe failed: ") + std::strerror(errno));
    }
    return FdPair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

}  // namespace e2e
