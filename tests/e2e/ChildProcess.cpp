/*
 * Starts a program with fork and execve, follows it until it is reaped, and prepares the
 * environment for such programs or for this process. The constructor returns once the exec has
 * succeeded, or throws with the child's errno, which comes back through a pipe. Every later wait
 * goes through Reap, which records the exit status once in status_; Terminate and Kill look there
 * before they signal. The destructor kills what is left.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "UniqueFd.h"

extern char** environ;

namespace e2e {

namespace {

// Null-terminated pointer arrays for exec, built before the fork so that the
// child calls nothing but async-signal-safe functions.
std::vector<char*> PointersTo(const std::vector<std::string>& strings) {
    // The pointers borrow the strings' own buffers, so the vector passed in must stay alive and
    // unchanged until the exec.
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& text : strings) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

std::string NameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// Runs in the forked child: redirects output, keeps the inherited descriptors
// open and executes the program. Reports a failed exec through errorFd.
[[noreturn]] void ExecChild(char* const* arguments, char* const* environment,
                            const std::vector<int>& inheritedFds, const std::vector<int>& closedFds,
                            int outputFd, int errorFd, bool ownGroup) {
    if (ownGroup) {
        setpgid(0, 0);
    }
    if (outputFd >= 0) {
        // The copies dup2 makes do not carry the close-on-exec flag, so they outlast the exec.
        dup2(outputFd, STDOUT_FILENO);
        dup2(outputFd, STDERR_FILENO);
    }
    for (const int fd : inheritedFds) {
        fcntl(fd, F_SETFD, 0);
    }
    // After the redirection, so that a 1 or 2 listed here ends up closed even when an output file
    // was given.
    for (const int fd : closedFds) {
        close(fd);
    }
    execve(arguments[0], arguments, environment);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(errorFd, &error, sizeof error);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which exit() would
    // run and flush a second time.
    _exit(127);
}

}  // namespace

std::string ExitStatus::Describe() const {
    if (exited) {
        return "exited with code " + std::to_string(code);
    }
    return "ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

ChildProcess::ChildProcess(const SpawnOptions& options) {
    if (options.arguments.empty()) {
        throw std::invalid_argument("no program to start");
    }
    const std::vector<char*> arguments = PointersTo(options.arguments);
    const std::vector<char*> environment = PointersTo(options.environment);

    UniqueFd output;
    if (!options.outputPath.empty()) {
        output = UniqueFd(
            open(options.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!output.Valid()) {
            throw std::runtime_error("cannot open " + options.outputPath + ": " +
                                     std::strerror(errno));
        }
    }
    // Closed by a successful exec, so reading it returns nothing unless the
    // child wrote its errno after a failed one.
    FdPair execErrors = MakePipe();

    ownGroup_ = options.ownGroup;
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        ExecChild(arguments.data(), environment.data(), options.inheritedFds, options.closedFds,
                  output.Get(), execErrors.write.Get(), options.ownGroup);
    }

    if (ownGroup_) {
        setpgid(pid_, pid_);  // also here, so that no signal can come before the child's own call
    }
    // A write end left open here would keep the read below from seeing end of file after a
    // successful exec.
    execErrors.write.Reset();  // the child holds the only write end now
    int childErrno = 0;
    ssize_t got = 0;
    do {
        got = read(execErrors.read.Get(), &childErrno, sizeof childErrno);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        // The destructor does not run for a constructor that throws, so the failed child is reaped
        // here.
        Reap(0);
        throw std::runtime_error("cannot run " + options.arguments[0] + ": " +
                                 std::strerror(childErrno));
    }
}

ChildProcess::~ChildProcess() {
    Kill();
}

// Blocks with 0, only looks with WNOHANG. False means still running or a failed waitpid. Once the
// child is reaped its pid may be given to another process, so the kept status answers and waitpid
// is not called again.
bool ChildProcess::Reap(int waitOptions) {
    if (status_) {
        return true;
    }
    int raw = 0;
    pid_t result = 0;
    do {
        result = waitpid(pid_, &raw, waitOptions);
    } while (result < 0 && errno == EINTR);
    if (result != pid_) {
        return false;
    }
    ExitStatus status;
    status.exited = WIFEXITED(raw);
    status.code = status.exited ? WEXITSTATUS(raw) : 0;
    status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    status_ = status;
    return true;
}

std::optional<ExitStatus> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Looks before checking the clock, so a timeout of zero still finds a child that has already
    // ended.
    while (!Reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

void ChildProcess::Signal(int number) const {
    // A negative pid addresses the whole process group.
    kill(ownGroup_ ? -pid_ : pid_, number);
}

void ChildProcess::Terminate(std::chrono::milliseconds grace) {
    if (pid_ <= 0) {
        return;
    }
    if (!status_) {
        Signal(SIGTERM);
        // The result is not needed: Kill below ends a child that outlasted the grace period, and
        // what remains of its group.
        WaitForExit(grace);
    }
    Kill();
}

void ChildProcess::Kill() {
    if (pid_ <= 0) {
        return;
    }
    // What the child started may outlive it in its group.
    if (!status_ || ownGroup_) {
        Signal(SIGKILL);
    }
    Reap(0);
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& added,
                                         const std::vector<std::string>& removed) {
    // Inherited entries of an added name are dropped too, so that the name does not appear twice:
    // with PATH=/a inherited and PATH=/b added, only PATH=/b remains.
    std::vector<std::string> names = removed;
    for (const std::string& entry : added) {
        names.push_back(NameOf(entry));
    }
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        if (std::find(names.begin(), names.end(), NameOf(text)) == names.end()) {
            result.push_back(text);
        }
    }
    result.insert(result.end(), added.begin(), added.end());
    return result;
}

ScopedVariable::ScopedVariable(const std::string& name, const std::string& value) : name_(name) {
    if (const char* former = std::getenv(name.c_str()); former != nullptr) {
        // Copied before setenv, which may invalidate the string getenv points to.
        former_ = former;
    }
    setenv(name.c_str(), value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
    if (former_) {
        setenv(name_.c_str(), former_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

std::optional<long> StatusKiB(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string label = name + ":";
    for (std::string line; std::getline(status, line);) {
        // The colon keeps a name from matching a longer one that starts with it. stol skips the
        // blanks and stops at the unit: "VmRSS:   1234 kB" gives 1234.
        if (line.rfind(label, 0) == 0) {
            return std::stol(line.substr(label.size()));
        }
    }
    return std::nullopt;
}

}  // namespace e2e
