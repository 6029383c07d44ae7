#include "XvfbServer.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "UniqueFd.h"

namespace e2e {

namespace {

using std::chrono::milliseconds;

// Generous: a loaded machine may take a while to start the server.
constexpr milliseconds StartTimeout(20000);
constexpr milliseconds StopGrace(5000);

// Reads what the server writes to -displayfd: its display number and a
// newline. Empty when the pipe closes or nothing complete arrives in time.
std::string ReadDisplayNumber(int fd, milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return {};
        }
        pollfd request{fd, POLLIN, 0};
        if (poll(&request, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char chunk[32];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            return {};
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text.substr(0, text.find('\n'));
}

}  // namespace

XvfbServer::XvfbServer(const std::string& screen, const std::vector<std::string>& moreOptions)
    : log_("vivlings-xvfb") {
    FdPair announce = MakePipe();
    SpawnOptions options;
    options.arguments = {"/usr/bin/Xvfb", "-displayfd", std::to_string(announce.write.Get()),
                         "-screen",       "0",          screen,
                         "-nolisten",     "tcp",        "-retro"};
    options.arguments.insert(options.arguments.end(), moreOptions.begin(), moreOptions.end());
    options.environment = EnvironmentWith({}, {});
    options.inheritedFds = {announce.write.Get()};
    options.outputPath = log_.Path();
    process_ = std::make_unique<ChildProcess>(options);
    announce.write.Reset();

    const std::string number = ReadDisplayNumber(announce.read.Get(), StartTimeout);
    if (number.empty()) {
        process_->Kill();
        throw std::runtime_error("Xvfb did not start; its output:\n" + log_.Contents());
    }
    displayName_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    // SIGTERM lets the server remove its socket and lock file.
    process_->Terminate(StopGrace);
}

}  // namespace e2e
