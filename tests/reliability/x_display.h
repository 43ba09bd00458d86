// A private virtual X server for one test, and what a test does on it: find the program's
// window, give it the focus, press its keys through XTest, look at what it drew.
#ifndef LUMIVANE_TESTS_RELIABILITY_X_DISPLAY_H
#define LUMIVANE_TESTS_RELIABILITY_X_DISPLAY_H

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace testing_support {
class XServer;
}

// An Xvfb of its own, so no other test's window or focus can interfere and the server can be
// killed under the program.
class PrivateXServer {
  public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // extraArguments: more server options, for example "-wr" for a white root window.
    bool Start(const std::vector<std::string>& extraArguments = {});
    // ":N"
    const std::string& Name() const { return name; }
    void Kill();

  private:
    std::unique_ptr<testing_support::XServer> server;
    std::string name;
};

// A client connection to the server the program runs on.
class XSession {
  public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool Open(const std::string& displayName);
    // Waits for a viewable top-level window with this exact name; 0 when none came in time.
    unsigned long WaitForWindow(const char* title, std::chrono::milliseconds timeout);
    // Waits until the window shows something other than black (a frame was presented).
    bool WaitForDrawnFrame(unsigned long window, std::chrono::milliseconds timeout);
    // Gives the window the keyboard focus, then presses and releases the key named by an X
    // keysym name ("Escape", "F1", "1", "space"), holding it long enough for a frame to see it.
    bool PressKey(unsigned long window, const char* keysymName,
                  std::chrono::milliseconds hold = std::chrono::milliseconds(150));
    // One key event through XTest, to whichever window has the focus; nothing waits between
    // a Tap's press and release.
    bool Key(const char* keysymName, bool press);
    bool Tap(const char* keysymName);
    // The window the window manager reports active (_NET_ACTIVE_WINDOW), or 0.
    unsigned long ActiveWindow();
    bool WaitUntilActive(unsigned long window, std::chrono::milliseconds timeout);
    // A plain top-level window of the test's own with this name, mapped; 0 on failure.
    unsigned long OpenWindow(const char* title);
    // Size of a window, and where its only child lies in it; false when it cannot be read.
    bool Size(unsigned long window, int& width, int& height);
    bool OnlyChild(unsigned long window, int& x, int& y, int& width, int& height);
    // Resizes a top-level window as a window manager would, ignoring its size hints.
    void Resize(unsigned long window, int width, int height);
    // The pixels of the window outside the rectangle that are not black; -1 when it cannot be
    // read.
    long NonBlackOutside(unsigned long window, int x, int y, int width, int height);
    // A window property of 32-bit items, and one of text.
    std::vector<unsigned long> Cardinals(unsigned long window, const char* property);
    std::string Text(unsigned long window, const char* property);
    // True while another client holds the keyboard (a window manager's menu).
    bool KeyboardGrabbed();
    // The server's connection closed under us; the session is then unusable.
    void Abandon();

  private:
    Display* display = nullptr;
};

#endif
