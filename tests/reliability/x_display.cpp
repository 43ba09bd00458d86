#include "reliability/x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A window may vanish between listing and asking about it; that is no failure here.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool Expired(std::chrono::steady_clock::time_point until) { return std::chrono::steady_clock::now() >= until; }

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

bool PrivateXServer::Start() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    const std::string fd = std::to_string(ends[1]);
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The server picks a free display itself and writes its number to the pipe when it is
        // ready, so parallel tests cannot race for a display number.
        fcntl(ends[1], F_SETFD, 0);
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        setpgid(0, 0);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "+extension", "GLX", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    std::string number;
    pollfd waiting{ends[0], POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Expired(until) && number.find('\n') == std::string::npos) {
        if (poll(&waiting, 1, 100) <= 0) continue;
        char c;
        if (read(ends[0], &c, 1) != 1) break;
        number += c;
    }
    close(ends[0]);
    if (number.find('\n') == std::string::npos) {
        Kill();
        return false;
    }
    name = ":" + number.substr(0, number.find('\n'));
    return true;
}

void PrivateXServer::Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

XSession::~XSession() { Abandon(); }

bool XSession::Open(const std::string& displayName) {
    XSetErrorHandler(IgnoreXError);
    display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) return false;
    int event, error, major, minor;
    return XTestQueryExtension(display, &event, &error, &major, &minor);
}

void XSession::Abandon() {
    if (display != nullptr) XCloseDisplay(display);
    display = nullptr;
}

unsigned long XSession::WaitForWindow(const char* title, std::chrono::milliseconds timeout) {
    if (display == nullptr) return 0;
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
        // Without a window manager the program's window is a child of the root; with one it
        // sits one or two levels down inside the frame, so walk the whole tree.
        std::vector<Window> pending{DefaultRootWindow(display)};
        while (!pending.empty()) {
            Window w = pending.back();
            pending.pop_back();
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(display, w, &name) && name != nullptr) {
                bool match = std::strcmp(name, title) == 0;
                XFree(name);
                if (match && XGetWindowAttributes(display, w, &attributes) && attributes.map_state == IsViewable)
                    return w;
            }
            Window root, parent, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display, w, &root, &parent, &children, &count)) {
                pending.insert(pending.end(), children, children + count);
                if (children != nullptr) XFree(children);
            }
        }
        Pause(50);
    } while (!Expired(until));
    return 0;
}

bool XSession::WaitForDrawnFrame(unsigned long window, std::chrono::milliseconds timeout) {
    if (display == nullptr) return false;
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes)) {
            XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
            if (image != nullptr) {
                bool drawn = false;
                for (int y = 0; y < image->height && !drawn; y += 2)
                    for (int x = 0; x < image->width && !drawn; x += 2) drawn = XGetPixel(image, x, y) != 0;
                XDestroyImage(image);
                if (drawn) return true;
            }
        }
        Pause(50);
    } while (!Expired(until));
    return false;
}

bool XSession::PressKey(unsigned long window, const char* keysymName, std::chrono::milliseconds hold) {
    if (display == nullptr) return false;
    KeySym symbol = XStringToKeysym(keysymName);
    KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (code == 0) return false;
    // No window manager gives the focus away here: take it for the program's window.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XSync(display, False);
    // Held across several frames: a press and release taken in one pump would cancel out.
    std::this_thread::sleep_for(hold);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    return true;
}
