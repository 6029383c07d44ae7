#include "StandardErrorCapture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;  // nowhere left to say it
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Copies the whole file to `to`, from its start. Async-signal-safe: the
// watcher runs it in a child of a process that may have had threads.
void CopyFile(int from, int to) {
    char buffer[4096];
    for (off_t offset = 0;;) {
        const ssize_t size = pread(from, buffer, sizeof buffer, offset);
        if (size < 0 && errno == EINTR) {
            continue;
        }
        if (size <= 0) {
            return;
        }
        WriteAll(to, buffer, static_cast<std::size_t>(size));
        offset += size;
    }
}

// The watcher: waits until the capturing process lets it go with one byte,
// or ends without doing so, and then writes what it captured. Its own
// standard error is the one from before the capture.
[[noreturn]] void Watch(int captured, int letGo) {
    char byte = 0;
    ssize_t size = 0;
    do {
        size = read(letGo, &byte, 1);
    } while (size < 0 && errno == EINTR);
    if (size != 1) {
        CopyFile(captured, STDERR_FILENO);
    }
    _exit(0);  // not exit(): the capturing process's exit handlers are its own
}

}  // namespace

StandardErrorCapture::StandardErrorCapture() {
    std::fflush(stderr);
    const int captured = memfd_create("vivlings-stderr", MFD_CLOEXEC);
    int pipeEnds[2] = {-1, -1};
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (captured < 0 || saved < 0 || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        for (const int fd : {captured, saved}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        return;
    }
    const pid_t watcher = fork();
    if (watcher == 0) {
        close(pipeEnds[1]);
        Watch(captured, pipeEnds[0]);
    }
    close(pipeEnds[0]);
    if (watcher < 0 || dup2(captured, STDERR_FILENO) < 0) {
        close(pipeEnds[1]);  // a watcher, if there is one, writes the empty file
        if (watcher > 0) {
            waitpid(watcher, nullptr, 0);
        }
        close(captured);
        close(saved);
        return;
    }
    captured_ = captured;
    saved_ = saved;
    watcherPipe_ = pipeEnds[1];
    watcher_ = watcher;
}

StandardErrorCapture::~StandardErrorCapture() {
    End();
    if (captured_ >= 0) {
        const std::string text = ReadCaptured();
        WriteAll(STDERR_FILENO, text.data(), text.size());
        close(captured_);
    }
}

std::string StandardErrorCapture::Taken() {
    End();
    std::string text;
    if (captured_ >= 0) {
        text = ReadCaptured();
        close(captured_);
        captured_ = -1;
    }
    return text;
}

void StandardErrorCapture::End() {
    if (saved_ < 0) {
        return;
    }
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
    const char letGo = 0;  // the text is in hand: the watcher need not write it
    WriteAll(watcherPipe_, &letGo, 1);
    close(watcherPipe_);
    watcherPipe_ = -1;
    while (waitpid(watcher_, nullptr, 0) < 0 && errno == EINTR) {
    }
    watcher_ = -1;
}

std::string StandardErrorCapture::ReadCaptured() const {
    std::string text;
    char buffer[4096];
    for (off_t offset = 0;;) {
        const ssize_t size = pread(captured_, buffer, sizeof buffer, offset);
        if (size < 0 && errno == EINTR) {
            continue;
        }
        if (size <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(size));
        offset += size;
    }
}
