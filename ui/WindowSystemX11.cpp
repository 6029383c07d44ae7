// The window-system layer on Linux: X through xcb, Wayland through its client
// library.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QByteArrayList>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "WindowSystem.h"

namespace {

// open() takes the lowest free descriptor: each closed one of 0 to 2 in turn.
void OpenClosedStandardStreams() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            open("/dev/null", O_RDWR);  // NOLINT(android-cloexec-open): it stays open on purpose
        }
    }
}

// 0 when something listens on the Unix socket, else connect()'s error.
int LocalConnectError(const std::string& path) {
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    if (path.size() >= sizeof local.sun_path) {
        return ENAMETOOLONG;
    }
    path.copy(local.sun_path, path.size());
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool listens =
        probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    const int error = listens ? 0 : errno;
    close(probe);
    return error;
}

// What DISPLAY's X server does with a connection. An X server that turns a
// client away sends its reason, which libxcb writes to the standard error:
// it wrote it already when Qt tried, and is heard here unseen.
enum class XAnswer { Accepts, Refuses, None };

XAnswer AskXServer() {
    std::array<int, 2> reason{};
    if (pipe2(reason.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return XAnswer::None;
    }
    const int standardError = dup(STDERR_FILENO);
    dup2(reason[1], STDERR_FILENO);
    xcb_connection_t* const connection = xcb_connect(nullptr, nullptr);
    dup2(standardError, STDERR_FILENO);
    close(standardError);
    close(reason[1]);
    char first = 0;
    const bool said = read(reason[0], &first, 1) == 1;
    close(reason[0]);
    const bool accepted = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return accepted ? XAnswer::Accepts : said ? XAnswer::Refuses : XAnswer::None;
}

std::optional<std::string> XServerFailure() {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        return "no X display is named (DISPLAY is not set)";
    }
    const std::string named = "display \"" + display.toStdString() + "\" (DISPLAY)";
    switch (AskXServer()) {
        case XAnswer::Accepts:
            return std::nullopt;
        case XAnswer::Refuses:
            return "the X server on " + named + " refused the connection";
        case XAnswer::None:
            return "no X server answers on " + named;
    }
    return std::nullopt;
}

// Why no Wayland compositor can be reached where libwayland looks for one: no
// socket, a socket that nothing listens on (its compositor ended without
// removing it), or one closed to this user. libwayland writes its own word
// when XDG_RUNTIME_DIR is missing.
std::optional<std::string> WaylandCompositorFailure() {
    // A socket handed over by the compositor is Qt's to judge.
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET")) {
        return std::nullopt;
    }
    const QByteArray named = qgetenv("WAYLAND_DISPLAY");
    const std::string name = named.isEmpty() ? "wayland-0" : named.toStdString();
    const std::string variable =
        named.isEmpty() ? " (WAYLAND_DISPLAY is not set)" : " (WAYLAND_DISPLAY)";
    const std::string runtimeDir = qgetenv("XDG_RUNTIME_DIR").toStdString();
    const bool path = name.front() == '/';  // else looked up in XDG_RUNTIME_DIR
    const std::string absent = "no Wayland compositor answers on \"" + name + "\"" + variable;
    if (!path && runtimeDir.empty()) {
        return absent + "; XDG_RUNTIME_DIR is not set";
    }
    const std::string socketPath = path ? name : runtimeDir + "/" + name;
    const std::string socket = "the Wayland socket \"" + socketPath + "\"" + variable;
    switch (const int error = LocalConnectError(socketPath)) {
        case 0:
            return std::nullopt;
        case ENOENT:
            return absent;
        case ECONNREFUSED:
            return socket + " refused the connection: no compositor listens on it";
        case EACCES:
        case EPERM:
            return socket + " is closed to this user";
        default:
            return socket + " cannot be connected to: " + std::strerror(error);
    }
}

// The platforms that Qt tries, in its order: the ones QT_QPA_PLATFORM lists,
// or by default Wayland where a Wayland session is announced, then X.
QByteArrayList PlatformsTried() {
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (asked.isEmpty()) {
        return qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ? QByteArrayList{"wayland", "xcb"}
                                                            : QByteArrayList{"xcb"};
    }
    QByteArrayList names;
    for (const QByteArray& entry : asked.split(';')) {
        names.append(entry.split(':').first());  // options follow a colon
    }
    return names;
}

// Why Qt could start none of its platforms, when each failed for want of a
// display server; nothing when one of them has its server (Qt failed for
// another reason, which it tells itself).
std::optional<std::string> DisplayFailure() {
    std::string missing;
    for (const QByteArray& platform : PlatformsTried()) {
        std::optional<std::string> failure;
        if (platform == "xcb") {
            failure = XServerFailure();
        } else if (platform.startsWith("wayland")) {
            failure = WaylandCompositorFailure();
        }
        if (!failure) {
            return std::nullopt;
        }
        missing += (missing.empty() ? "" : "; ") + *failure;
    }
    return "cannot open its window: " + missing;
}

// The connection watched, set by the main thread; Qt warns from its event
// reading threads too. Before Qt 6.5 Qt offers no Wayland display to watch:
// a compositor that no longer answers a connection of its own tells the loss.
std::atomic<xcb_connection_t*> XConnection{nullptr};
std::atomic<wl_display*> WaylandDisplay{nullptr};
std::atomic<bool> WaylandUnwatched{false};
std::array<char, 512> LostLine{};  // made before any thread can need it
std::size_t LostLineSize = 0;
std::atomic_flag LossTold;
QtMessageHandler QtHandler = nullptr;

bool DisplayLost() {
    if (xcb_connection_t* const connection = XConnection.load()) {
        return xcb_connection_has_error(connection) != 0;
    }
    wl_display* const display = WaylandDisplay.load();
    return display != nullptr && wl_display_get_error(display) != 0;
}

bool CompositorAnswers() {
    wl_display* const display = wl_display_connect(nullptr);
    const bool answers = display != nullptr && wl_display_roundtrip(display) >= 0;
    if (display != nullptr) {
        wl_display_disconnect(display);
    }
    return answers;
}

void ExitOnAlarm(int /*signal*/) {
    _exit(1);
}

// Tells the loss and ends the process at once: the program keeps nothing to
// save, and the usual end would tear down windows that reach nothing. The
// first thread tells it; nothing holds the end back for more than a second,
// neither a standard error that nobody reads nor another thread.
[[noreturn]] void EndForLostDisplay() {
    std::signal(SIGALRM, ExitOnAlarm);
    alarm(1);
    if (!LossTold.test_and_set()) {
        // One write: a pipe takes a line this short (under PIPE_BUF) whole.
        [[maybe_unused]] const ssize_t written =
            write(STDERR_FILENO, LostLine.data(), LostLineSize);
        std::_Exit(1);
    }
    for (;;) {
        pause();
    }
}

// What Qt says while the application object connects is held back: where no
// display answers, Qt's account of its failed platforms gives way to the
// program's one line.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::mutex HeldLock;
bool Holding = false;

std::vector<HeldMessage>& Held() {
    static std::vector<HeldMessage> held;
    return held;
}

void ReleaseHeldMessages() {
    std::vector<HeldMessage> held;
    {
        const std::lock_guard lock(HeldLock);
        Holding = false;
        held.swap(Held());
    }
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        QtHandler(message.type, context, message.text);
    }
}

// Qt's start has failed: where every platform tried lacks its display server,
// the program says why in one line and ends.
void EndIfNoDisplay() {
    if (const std::optional<std::string> failure = DisplayFailure()) {
        std::fputs(("vivlings: " + *failure + "\n").c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

// Whatever Qt says once the display is lost gives way to the program's line
// and end. Installed while the process has one thread.
void FilterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool warning = type != QtDebugMsg && type != QtInfoMsg;
    if (DisplayLost() || (warning && WaylandUnwatched && !CompositorAnswers())) {
        EndForLostDisplay();
    }
    std::unique_lock lock(HeldLock);
    const bool starting = Holding;
    if (starting && type != QtFatalMsg) {
        Held().push_back({type, context.category, message});
        return;
    }
    lock.unlock();
    if (starting) {  // Qt's start failed
        EndIfNoDisplay();
        ReleaseHeldMessages();  // Qt failed for a reason of its own, and tells it
    }
    QtHandler(type, context, message);
}

void MakeLostLine(const char* what, const char* variable, const char* unset) {
    const QByteArray name = qgetenv(variable);
    const int size = std::snprintf(LostLine.data(), LostLine.size(),
                                   "vivlings: lost the %s \"%s\" (%s); the window is gone\n", what,
                                   name.isEmpty() ? unset : name.constData(), variable);
    LostLineSize = std::min(static_cast<std::size_t>(std::max(size, 0)), LostLine.size() - 1);
}

class DestroyWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

  public:
    DestroyWatch(QWidget& window, std::function<void()> destroyed)
        : QObject(&window), window_(window.winId()), destroyed_(std::move(destroyed)) {
        qApp->installNativeEventFilter(this);
    }
    ~DestroyWatch() override { qApp->removeNativeEventFilter(this); }
    DestroyWatch(const DestroyWatch&) = delete;
    DestroyWatch& operator=(const DestroyWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message,
                           qintptr* /*result*/) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Only the server's own word counts: an event another client sent
        // has the top bit of its type set.
        if (eventType == "xcb_generic_event_t" && event->response_type == XCB_DESTROY_NOTIFY &&
            reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == window_) {
            destroyed_();
        }
        return false;
    }

  private:
    const WId window_;
    const std::function<void()> destroyed_;
};

// The X server's atom for a name, made when it has none yet.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t asked =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* const reply = xcb_intern_atom_reply(connection, asked, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);  // xcb hands its replies over from malloc
    return atom;
}

}  // namespace

std::string CheckDisplay() {
    Q_ASSERT_X(QCoreApplication::instance() == nullptr, "CheckDisplay", "called too late");
    OpenClosedStandardStreams();
    std::signal(SIGPIPE, SIG_IGN);  // a broken connection is told as a loss
    Holding = true;
    QtHandler = qInstallMessageHandler(FilterQtMessage);
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    const bool x = qEnvironmentVariableIsSet("DISPLAY");
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        return {};
    }
    if (!wayland && !x) {
        return "no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    }
    if (wayland && x) {
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    }
    return {};
}

void WatchDisplay() {
    ReleaseHeldMessages();
    if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        MakeLostLine("X server on display", "DISPLAY", "");
        XConnection = x11->connection();
    } else if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        MakeLostLine("Wayland compositor on", "WAYLAND_DISPLAY", "wayland-0");
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) && QT_CONFIG(wayland)
        using Wayland = QNativeInterface::QWaylandApplication;
        if (const auto* wayland = qGuiApp->nativeInterface<Wayland>()) {
            WaylandDisplay = wayland->display();
        }
#else
        WaylandUnwatched = true;
#endif
    } else {
        return;  // a platform without a display server (offscreen, say)
    }
    // Qt's reading thread wakes the event loop when the connection breaks.
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &EndIfDisplayLost);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &EndIfDisplayLost);
}

void EndIfDisplayLost() {
    if (DisplayLost()) {
        EndForLostDisplay();
    }
}

void FlushWindowSystem() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && x11->connection() != nullptr) {
        xcb_flush(x11->connection());
    }
}

bool ProgramPlacesWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void NameDesktopEntry(const QWidget& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* const connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {  // not on X (Qt's offscreen platform has the interface too)
        return;
    }
    const QByteArray entry = QGuiApplication::desktopFileName().toUtf8();
    const xcb_atom_t text = InternAtom(connection, "UTF8_STRING");
    for (const char* property : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                            static_cast<xcb_window_t>(window.winId()),
                            InternAtom(connection, property), text, 8,
                            static_cast<uint32_t>(entry.size()), entry.constData());
    }
}

void OnDestroyedFromOutside(QWidget& window, const std::function<void()>& destroyed) {
    new DestroyWatch(window, destroyed);  // owned by the window
}

#include "WindowSystemX11.moc"
