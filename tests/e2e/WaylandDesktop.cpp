/*
 * Starts mutter or kwin_wayland as a child process under dbus-run-session and learns from inside
 * the session how clients can join it. The constructor writes a shell script into a private
 * runtime folder, has the compositor run it, and reads back the environment the script saves
 * there. The chosen variables land in session_, from which client programs and the input helper
 * get their environment. On KWin one helper process holds a pointer for the whole session, while
 * each move, click or key action runs a short-lived helper and waits for its exit.
 */
#include "WaylandDesktop.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "Poll.h"

namespace e2e {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// What the session hands its programs, as the first program of the session
// finds it.
const std::vector<std::string> SessionVariables = {"WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY",
                                                   "DBUS_SESSION_BUS_ADDRESS"};

// The session's first program: writes its environment where the test reads
// it, then waits for the session to end.
std::string WriteSessionReporter(const fs::path& folder) {
    const fs::path script = folder / "report-session";
    // The constructor polls only for the existence of "session", so the script fills session.part
    // first and renames it; a reader therefore never finds half an environment. The final sleep
    // keeps the script running, because KWin is started with --exit-with-session and would end
    // with it. The temporary stream closes at the end of this statement, so the script is complete
    // before anything executes it.
    std::ofstream(script) << "#!/bin/sh\n"
                             "env > \"$XDG_RUNTIME_DIR/session.part\"\n"
                             "mv \"$XDG_RUNTIME_DIR/session.part\" \"$XDG_RUNTIME_DIR/session\"\n"
                             "exec sleep 100000\n";
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
}

// kwin_wayland carries a file capability, which a sandbox whose bounding set
// lacks it refuses to execute ("Operation not permitted"). A copy has none,
// and runs the same, only without raising its own limits.
std::string RunnableProgram(const std::string& program, const fs::path& folder) {
    try {
        SpawnOptions probe;
        probe.arguments = {program, "--version"};
        probe.outputPath = "/dev/null";
        // Only whether the program can be started matters, so the probe is killed at once and its
        // version is not read. A refused start arrives as the std::runtime_error caught below.
        ChildProcess(probe).Kill();
        return program;
    } catch (const std::runtime_error&) {
        const fs::path copy = folder / fs::path(program).filename();
        // A program that is not installed also ends up here, and copy_file then throws out of the
        // constructor.
        fs::copy_file(program, copy);
        fs::permissions(copy, fs::perms::owner_all);
        return copy.string();
    }
}

std::map<std::string, std::string> ReadEnvironment(const fs::path& file) {
    std::map<std::string, std::string> variables;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // Splitting at the first '=' keeps later ones in the value: "A=unix:path=/tmp/b" gives the
        // name "A" and the value "unix:path=/tmp/b". Lines without '=' are skipped.
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            variables[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return variables;
}

}  // namespace

std::string ProgramOf(Compositor compositor) {
    return compositor == Compositor::Mutter ? "/usr/bin/mutter" : "/usr/bin/kwin_wayland";
}

WaylandDesktop::WaylandDesktop(Compositor compositor, bool xwayland) : compositor_(compositor) {
    chmod(runtime_.Path().c_str(), 0700);  // as a session's runtime folder is
    const std::string reporter = WriteSessionReporter(runtime_.Path());
    SpawnOptions options;
    options.arguments = {"/usr/bin/dbus-run-session", "--"};
    if (compositor == Compositor::Mutter) {
        options.arguments.insert(
            options.arguments.end(),
            {ProgramOf(compositor), "--wayland", "--headless", "--virtual-monitor", "1024x768"});
        if (!xwayland) {
            options.arguments.push_back("--no-x11");
        }
        // This second "--" is mutter's own and sets off the command it runs; the first one ended
        // the options of dbus-run-session.
        options.arguments.insert(options.arguments.end(), {"--", reporter});
    } else {
        options.arguments.insert(options.arguments.end(),
                                 {RunnableProgram(ProgramOf(compositor), runtime_.Path()),
                                  "--virtual", "--width", "1024", "--height", "768"});
        if (xwayland) {
            options.arguments.push_back("--xwayland");
        }
        options.arguments.insert(options.arguments.end(), {"--exit-with-session", reporter});
    }
    // Nothing of the test's own display or session leads the compositor
    // elsewhere; kwin is a Qt program itself.
    // kwin_wayland lets a client use its fake-input protocol only with this
    // set; the other compositor does not read it.
    options.environment = EnvironmentWith(
        {"XDG_RUNTIME_DIR=" + runtime_.Path(), "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"},
        {"WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM",
         "QT_SCALE_FACTOR", "QT_QPA_PLATFORMTHEME"});
    options.outputPath = log_.Path();
    options.ownGroup = true;
    process_ = std::make_unique<ChildProcess>(options);

    const fs::path reported = fs::path(runtime_.Path()) / "session";
    // An early exit of the process also ends the wait, so a failed start is reported without using
    // up the timeout. The file is then checked again, since the wait alone does not tell which of
    // the two happened.
    if (!WaitUntil([&] { return fs::exists(reported) || process_->WaitForExit(milliseconds(0)); },
                   PatientTimeout, milliseconds(50)) ||
        !fs::exists(reported)) {
        throw std::runtime_error(ProgramOf(compositor) +
                                 " did not start its session; its output:\n" + Log());
    }
    const auto all = ReadEnvironment(reported);
    for (const std::string& name : SessionVariables) {
        // A variable the session lacks gets no entry, so Variable gives an empty string for it, as
        // the DISPLAY check below relies on.
        if (const auto found = all.find(name); found != all.end()) {
            session_[name] = found->second;
        }
    }
    session_["XDG_RUNTIME_DIR"] = runtime_.Path();
    if (xwayland && Variable("DISPLAY").empty()) {
        throw std::runtime_error(ProgramOf(compositor) + " offers no X display; its output:\n" +
                                 Log());
    }
    // This comes last because the helper's environment is built from session_, which must be
    // complete by now.
    if (TakesOwnInput()) {
        HoldPointer();
    }
}

void WaylandDesktop::HoldPointer() {
    const fs::path held = fs::path(runtime_.Path()) / "pointer-held";
    SpawnOptions options;
    options.arguments = {VIVLINGS_KWIN_FAKE_INPUT, "hold", held.string()};
    options.environment = EnvironmentWith(ClientEnvironment(), {"DISPLAY"});
    pointerHolder_ = std::make_unique<ChildProcess>(options);
    // The helper is given this path and the file's appearance is taken as the sign that the
    // pointer is held; the helper itself keeps running.
    if (!WaitUntil([&] { return fs::exists(held); })) {
        throw std::runtime_error("kwin's fake input did not give its seat a pointer");
    }
}

WaylandDesktop::~WaylandDesktop() {
    // The compositor ends before the pointer holder, so the seat keeps its pointer for as long as
    // the session runs. Under mutter there is no holder.
    process_->Terminate(milliseconds(5000));
    if (pointerHolder_) {
        pointerHolder_->Terminate(milliseconds(1000));
    }
}

std::vector<std::string> WaylandDesktop::ClientEnvironment() const {
    std::vector<std::string> entries;
    for (const auto& [name, value] : session_) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

void WaylandDesktop::MovePointer(xclient::Point screen) const {
    FakeInput({"move", std::to_string(screen.x), std::to_string(screen.y)});
}

void WaylandDesktop::Click(xclient::Point screen) const {
    FakeInput({"click", std::to_string(screen.x), std::to_string(screen.y)});
}

void WaylandDesktop::PressKeys(const std::vector<int>& evdevCodes) const {
    std::vector<std::string> action{"key"};
    for (const int code : evdevCodes) {
        action.push_back(std::to_string(code));
    }
    FakeInput(action);
}

void WaylandDesktop::FakeInput(const std::vector<std::string>& action) const {
    // Calling this under mutter is a mistake in the test, hence std::logic_error and not the
    // std::runtime_error of a failed helper.
    if (!TakesOwnInput()) {
        throw std::logic_error(ProgramOf(compositor_) + " takes no input of its own here");
    }
    SpawnOptions options;
    options.arguments = {VIVLINGS_KWIN_FAKE_INPUT};
    options.arguments.insert(options.arguments.end(), action.begin(), action.end());
    options.environment = EnvironmentWith(ClientEnvironment(), {"DISPLAY"});
    ChildProcess input(options);
    const auto status = input.WaitForExit(PatientTimeout);
    // An empty status means the helper outlasted the timeout, so it is tested before it is
    // dereferenced. The message needs at least one word in the action, which every caller
    // supplies.
    if (!status || !status->ExitedWith(0)) {
        throw std::runtime_error("kwin's fake input failed at " + action.front() + ": " +
                                 (status ? status->Describe() : "still running"));
    }
}

std::string WaylandDesktop::Variable(const std::string& name) const {
    // A lookup with find leaves the map unchanged, as a const method must.
    const auto found = session_.find(name);
    return found == session_.end() ? std::string() : found->second;
}

}  // namespace e2e
