// A child process started with an exact argument list and environment, and
// killed and reaped when its owner goes away, so that no test leaves a
// program or server running behind it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// How a child process ended: by exit() with a code, or by a signal.
struct ExitStatus {
    bool exited = false;
    int code = 0;
    int signal = 0;

    bool ExitedWith(int expected) const { return exited && code == expected; }
    std::string Describe() const;
};

struct SpawnOptions {
    // arguments[0] is the path of the program to run.
    std::vector<std::string> arguments;
    // The child's whole environment, as NAME=value entries.
    std::vector<std::string> environment;
    // Descriptors that stay open in the child although marked close-on-exec here.
    std::vector<int> inheritedFds;
    // Where the child's standard output and error go; empty keeps ours.
    std::string outputPath;
    // Descriptors the child starts without (0, 1 or 2, say), as a launcher
    // that closed them would start it.
    std::vector<int> closedFds;
    // Starts the child in a process group of its own and ends the whole group
    // with it, for programs that start helpers of their own (a session bus
    // and the services it starts, say).
    bool ownGroup = false;
};

class ChildProcess {
  public:
    // Throws std::runtime_error when the program cannot be started.
    explicit ChildProcess(const SpawnOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // The exit status once the child has ended within the timeout, else nothing.
    std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds timeout);

    // Asks the child to end with SIGTERM and kills it when it has not ended
    // within the grace period.
    void Terminate(std::chrono::milliseconds grace);

    // Ends the child at once with SIGKILL and reaps it.
    void Kill();

  private:
    bool Reap(int waitOptions);

    // Sends the signal to the child, or to its whole group.
    void Signal(int number) const;

    pid_t pid_ = -1;
    bool ownGroup_ = false;
    std::optional<ExitStatus> status_;
};

// Our own environment with the variables named in `removed` left out and the
// NAME=value entries of `added` set, replacing any of the same name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& added,
                                         const std::vector<std::string>& removed);

// A figure in KiB from /proc/PID/status, by its name there: "VmRSS" (the
// whole resident memory), "RssAnon" (the process's own allocations, without
// the pages of libraries and fonts it happens to touch); nothing once the
// process is gone.
std::optional<long> StatusKiB(pid_t pid, const std::string& name);

// Sets a variable of our own environment, for the libraries this process
// uses, and gives it back its former value, or none, when it goes away.
class ScopedVariable {
  public:
    ScopedVariable(const std::string& name, const std::string& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    std::string name_;
    std::optional<std::string> former_;
};

}  // namespace e2e
