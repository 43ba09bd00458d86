// A private virtual X server for one test, and what a test does on it: find the program's
// window, give it the focus, press its keys through XTest, look at what it drew.
#ifndef LUMIVANE_TESTS_RELIABILITY_X_DISPLAY_H
#define LUMIVANE_TESTS_RELIABILITY_X_DISPLAY_H

#include <sys/types.h>

#include <chrono>
#include <string>

typedef struct _XDisplay Display;

// An Xvfb of its own, so no other test's window or focus can interfere and the server can be
// killed under the program.
class PrivateXServer {
public:
    PrivateXServer() = default;
    ~PrivateXServer() { Kill(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool Start();
    // ":N"
    const std::string& Name() const { return name; }
    void Kill();

private:
    pid_t pid = -1;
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
    // The server's connection closed under us; the session is then unusable.
    void Abandon();

private:
    Display* display = nullptr;
};

#endif
