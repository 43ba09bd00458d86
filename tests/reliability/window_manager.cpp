/*
 * Runs a window manager as a child process and runs short-lived tools beside it, both located
 * through one search of PATH. Start forks the manager into a process group of its own, then polls
 * the display until the manager has announced itself, has exited, or thirty seconds have passed.
 * Stop later signals that whole group and reaps the child. The two share pid, which is above zero
 * only while there is a child to stop.
 */
#include "reliability/window_manager.h"

#include "support/c_strings.h"

#include "reliability/child_process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

bool WindowManagerAnnounced(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    Atom check = XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A property that does not exist still yields Success, with a count of zero, so the count
    // decides the answer.
    bool found = XGetWindowProperty(connection, DefaultRootWindow(connection), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                 count == 1;
    if (data != nullptr)
        XFree(data);
    XCloseDisplay(connection);
    return found;
}

} // namespace

const char* NameOf(WindowManagerKind kind) {
    switch (kind) {
    case WindowManagerKind::Openbox:
        return "openbox";
    case WindowManagerKind::Xfwm4:
        return "xfwm4";
    default:
        return "bare";
    }
}

std::string FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The bound is inclusive and start moves past each colon. For "/a:/b" (size 5) start is 0,
    // then 3, then 6, which ends the loop after the last entry.
    while (start <= directories.size()) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos)
            end = directories.size();
        std::string candidate = directories.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

bool WindowManager::Installed(WindowManagerKind kind) {
    switch (kind) {
    case WindowManagerKind::Openbox:
        return !FindTool("openbox").empty();
    case WindowManagerKind::Xfwm4:
        // xfwm4 reads its settings through xfconf, which needs a session bus.
        return !FindTool("xfwm4").empty() && !FindTool("dbus-run-session").empty();
    default:
        return true;
    }
}

bool WindowManager::Start(WindowManagerKind kind, const std::string& display,
                          const std::string& home) {
    // Nothing is forked here, so pid stays as it was and a later Stop has no process to end.
    if (kind == WindowManagerKind::Bare)
        return true;
    std::vector<std::string> arguments;
    if (kind == WindowManagerKind::Openbox) {
        arguments = {FindTool("openbox"), "--sm-disable"};
    } else {
        arguments = {FindTool("dbus-run-session"), "--", FindTool("xfwm4"), "--compositor=off",
                     "--sm-client-disable"};
    }
    // This is the child's entire environment, since execve passes on nothing else. Settings, cache
    // and data therefore stay under home and out of the user's own directories.
    const std::vector<std::string> environment = {
        "DISPLAY=" + display, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_CACHE_HOME=" + home + "/.cache", "XDG_DATA_HOME=" + home + "/.local/share",
        // No accessibility bus: nothing but the window manager itself is wanted.
        "NO_AT_BRIDGE=1",
        "PATH=" +
            std::string(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin")};
    // What it says goes to a file beside its settings, for a test that fails to read.
    const std::string logPath = home + "/window-manager.log";
    // Both arrays are built before the fork, so the child need not allocate memory between fork
    // and execve, when another thread's lock on the allocator could have been copied in its held
    // state.
    std::vector<char*> argv = testing_support::CStrings(arguments);
    std::vector<char*> envp = testing_support::CStrings(environment);
    pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // A group of its own, so that its bus and helpers go with it.
        setpgid(0, 0);
        int quiet = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        // execve returns only when it fails. _exit then ends the child without running the exit
        // handlers and stream flushes it inherited from the test.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Parent and child both set the group, so it exists whichever runs first. If the child has
    // already called execve this call fails, but by then the child has made the group itself.
    setpgid(pid, pid);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        if (WindowManagerAnnounced(display))
            return true;
        // The child ended before announcing itself and is reaped by this call. Clearing pid keeps
        // Stop from signalling a number the system may since have given to another process.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Stop();
    return false;
}

// Asks the group to end, waits up to five seconds, then kills what is left. The guard matters
// because of the negation below: a pid of -1 would turn into a signal to process 1, and 0 would
// signal the test's own group.
void WindowManager::Stop() {
    if (pid <= 0)
        return;
    kill(-pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Sent even if the leader has already ended, because the bus or a helper may still be alive in
    // the group. The waitpid after it reaps a leader that outlasted the wait, and otherwise
    // returns at once.
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

bool RunTool(const std::vector<std::string>& arguments, const std::string& display,
             std::chrono::milliseconds timeout) {
    if (arguments.empty())
        return false;
    ChildOptions options;
    options.arguments = arguments;
    // The caller gives a bare name such as "xdotool", which is replaced by its full path. A tool
    // that is not installed ends the call here, before any process is started.
    options.arguments[0] = FindTool(arguments[0]);
    if (options.arguments[0].empty())
        return false;
    options.environment["DISPLAY"] = display;
    ChildProcess tool;
    if (!tool.Start(options))
        return false;
    if (!tool.WaitFor(timeout)) {
        tool.Kill();
        return false;
    }
    return tool.ExitedWith(0);
}
