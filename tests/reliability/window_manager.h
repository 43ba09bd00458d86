// A real window manager on a test's private X server, and the command-line tools a user
// points at the program's window (xdotool, wmctrl, xkill).
#ifndef LUMIVANE_TESTS_RELIABILITY_WINDOW_MANAGER_H
#define LUMIVANE_TESTS_RELIABILITY_WINDOW_MANAGER_H

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// Bare: no window manager at all.
enum class WindowManagerKind { Bare, Openbox, Xfwm4 };

const char* NameOf(WindowManagerKind kind);

class WindowManager {
  public:
    WindowManager() = default;
    ~WindowManager() { Stop(); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // True when the window manager's program is installed (None always is).
    static bool Installed(WindowManagerKind kind);
    // Starts it on the display, its settings and session bus kept in `home`, and waits until
    // it has announced itself on the root window (_NET_SUPPORTING_WM_CHECK).
    bool Start(WindowManagerKind kind, const std::string& display, const std::string& home);
    void Stop();

  private:
    pid_t pid = -1;
};

// The full path of a program on PATH, or empty.
std::string FindTool(const std::string& name);

// Runs a tool to its end (at most `timeout`) with DISPLAY set; true when it exited with 0.
bool RunTool(const std::vector<std::string>& arguments, const std::string& display,
             std::chrono::milliseconds timeout = std::chrono::seconds(20));

#endif
