// What the port and platform tests share: a scratch working directory (scratch_directory.h),
// private X servers, child processes, and input sent through XTest.
#ifndef LUMIVANE_TESTS_SUPPORT_SESSION_H
#define LUMIVANE_TESTS_SUPPORT_SESSION_H

// GoogleTest (in scratch_directory.h) before Xlib: Xlib's macros would break its headers.
#include "support/scratch_directory.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace testing_support {

// An Xvfb of the test's own, on a display number nothing else uses.
class XServer {
  public:
    explicit XServer(const std::string& screen = "1024x768x24",
                     const std::vector<std::string>& extraArguments = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool Running() const { return pid > 0; }
    const std::string& DisplayName() const { return name; }
    void Kill();

  private:
    int pid = -1;
    std::string name;
};

// Runs a program with DISPLAY set to `display` (unset when empty) in directory `directory`.
struct ChildProcess {
    int pid = -1;
    // Waits at most `seconds`; true with the exit status when the child ended in time.
    bool Wait(double seconds, int& status);
    void KillNow();
};
ChildProcess Spawn(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& display, bool setDisplay, const std::string& directory);

// The directory holding the test executables (where helper programs are built).
std::string ExecutableDirectory();

// Input through XTest on a connection of the test's own to $DISPLAY.
class TestInput {
  public:
    // On $DISPLAY, or on the named display.
    explicit TestInput(const char* displayName = nullptr);
    ~TestInput();
    TestInput(const TestInput&) = delete;
    TestInput& operator=(const TestInput&) = delete;
    bool Ready() const { return display != nullptr; }
    Display* XDisplay() const { return display; }
    // Gives the window the keyboard focus and puts it on top, against windows of tests that
    // run beside this one.
    void Focus(Window window);
    void Key(KeySym keysym, bool press);
    void Tap(KeySym keysym);
    void MoveTo(int x, int y);
    void Button(unsigned int button, bool press);
    // The top-level window with this name, or 0 after `seconds` without one.
    Window FindWindow(const std::string& name, double seconds = 3.0);
    // Each waits up to `seconds` for its condition; false when it never held.
    bool WaitUntilViewable(Window window, double seconds);
    bool WaitUntilFocused(Window window, double seconds);
    bool WaitUntilGone(const std::string& name, double seconds);
    // Until the window shows a pixel that is not black: a frame was presented.
    bool WaitForDrawnFrame(Window window, double seconds);
    // What a window manager sends when the close box is clicked.
    void SendClose(Window window);

  private:
    Display* display = nullptr;
};

// What a window manager sends when the close box is clicked, queued on `display`; false when
// it could not be sent.
bool SendCloseRequest(Display* display, Window window);

// Waits up to `seconds` for a line of the file to equal `line`.
bool WaitForLine(const std::string& path, const std::string& line, double seconds);

// Sleeps this many milliseconds.
void Pause(int milliseconds);

} // namespace testing_support

#endif
