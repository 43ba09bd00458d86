/*
 * Gives a test its own X server and a client connection through which it acts as the user and
 * observes the screen. Keys go in through the XTest extension, while windows, properties and
 * pixels are read back with plain Xlib calls. Open has to succeed before the other session methods
 * are of use, and Abandon ends the connection. Waiting is done by polling against a steady-clock
 * deadline, and requests that change something are followed by XSync, so the server has handled
 * them before the method returns.
 */
#include "reliability/x_display.h"

#include "support/session.h"

#include <X11/Xatom.h>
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
int IgnoreXError(Display*, XErrorEvent*) {
    // Xlib ignores this value. What counts is that its default handler, which ends the process, is
    // replaced; a failed request then shows only in the result of the call that made it.
    return 0;
}

bool Expired(std::chrono::steady_clock::time_point until) {
    return std::chrono::steady_clock::now() >= until;
}

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The key of an X keysym name ("Escape", "F1"), or 0 where the server has none.
KeyCode CodeOf(Display* display, const char* keysymName) {
    // Both an unknown name and a known symbol with no key on this server come out as 0, which the
    // key methods treat as failure before sending anything.
    const KeySym symbol = XStringToKeysym(keysymName);
    return symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
}

} // namespace

bool PrivateXServer::Start(const std::vector<std::string>& extraArguments) {
    std::vector<std::string> arguments = {"+extension", "GLX"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    // On a second Start the new server is constructed before the assignment destroys the old one,
    // so both exist for a moment.
    server = std::make_unique<testing_support::XServer>("1024x768x24", arguments);
    name = server->DisplayName();
    return server->Running();
}

PrivateXServer::PrivateXServer() = default;

PrivateXServer::~PrivateXServer() {
    Kill();
}

void PrivateXServer::Kill() {
    // Resetting an empty pointer does nothing, so the destructor may follow an explicit Kill.
    server.reset();
}

XSession::~XSession() {
    Abandon();
}

bool XSession::Open(const std::string& displayName) {
    // The handler belongs to the whole process, not to this connection, so it also covers any
    // other display the test opens.
    XSetErrorHandler(IgnoreXError);
    display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return false;
    int event, error, major, minor;
    // Without XTest the result is false although the connection is open; it stays so until Abandon
    // or the destructor closes it.
    return XTestQueryExtension(display, &event, &error, &major, &minor);
}

void XSession::Abandon() {
    if (display != nullptr)
        XCloseDisplay(display);
    // Cleared so that a second Abandon, or the destructor after one, does not close the same
    // connection twice.
    display = nullptr;
}

unsigned long XSession::WaitForWindow(const char* title, std::chrono::milliseconds timeout) {
    if (display == nullptr)
        return 0;
    // The deadline is tested after each pass, so even a zero timeout gets one complete look at the
    // tree.
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
        // Without a window manager the program's window is a child of the root; with one it
        // sits one or two levels down inside the frame, so walk the whole tree.
        std::vector<Window> pending{DefaultRootWindow(display)};
        // The vector serves as a stack. XQueryTree lists children from bottom to top, so the
        // topmost sibling is popped, and its subtree searched, before those below it.
        while (!pending.empty()) {
            Window w = pending.back();
            pending.pop_back();
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(display, w, &name) && name != nullptr) {
                bool match = std::strcmp(name, title) == 0;
                XFree(name);
                // IsViewable requires the ancestors to be mapped too, so a titled window inside a
                // frame not yet shown does not count. The search then goes on into its children.
                if (match && XGetWindowAttributes(display, w, &attributes) &&
                    attributes.map_state == IsViewable)
                    return w;
            }
            Window root, parent, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display, w, &root, &parent, &children, &count)) {
                pending.insert(pending.end(), children, children + count);
                if (children != nullptr)
                    XFree(children);
            }
        }
        Pause(50);
    } while (!Expired(until));
    return 0;
}

bool XSession::WaitForDrawnFrame(unsigned long window, std::chrono::milliseconds timeout) {
    if (display == nullptr)
        return false;
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes)) {
            // This yields null when the window is not viewable or lies partly off the screen; the
            // loop then tries again after the pause.
            XImage* image =
                XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
            if (image != nullptr) {
                bool drawn = false;
                // Every second pixel of every second row is enough to tell a drawn frame from a
                // black one. At 640x480 that is at most 76,800 reads instead of 307,200.
                for (int y = 0; y < image->height && !drawn; y += 2)
                    for (int x = 0; x < image->width && !drawn; x += 2)
                        drawn = XGetPixel(image, x, y) != 0;
                XDestroyImage(image);
                if (drawn)
                    return true;
            }
        }
        Pause(50);
    } while (!Expired(until));
    return false;
}

bool XSession::PressKey(unsigned long window, const char* keysymName,
                        std::chrono::milliseconds hold) {
    if (display == nullptr)
        return false;
    const KeyCode code = CodeOf(display, keysymName);
    if (code == 0)
        return false;
    // No window manager gives the focus away here: take it for the program's window.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    // The focus change must take effect first, because a fake key goes to whichever window has the
    // focus when the server handles it.
    XSync(display, False);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    // Pushes the press out before the sleep. Left in Xlib's buffer, it would reach the server
    // together with the release and the hold would be lost.
    XSync(display, False);
    // Held across several frames: a press and release taken in one pump would cancel out.
    std::this_thread::sleep_for(hold);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    return true;
}

// Sends one half of a keystroke to the window that has the focus, without moving the focus as
// PressKey does. The caller must pair each press with a release, or the server goes on treating
// the key as down.
bool XSession::Key(const char* keysymName, bool press) {
    if (display == nullptr)
        return false;
    const KeyCode code = CodeOf(display, keysymName);
    if (code == 0)
        return false;
    XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
    XSync(display, False);
    return true;
}

bool XSession::Tap(const char* keysymName) {
    if (display == nullptr)
        return false;
    const KeyCode code = CodeOf(display, keysymName);
    if (code == 0)
        return false;
    // Press and release go out back to back, so the receiver may find both in one pass over its
    // events. PressKey is the one that holds the key between them.
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    return true;
}

// Reads what the window manager publishes on the root window. With no such property the answer is
// 0, so WaitUntilActive on a real window runs to its timeout when no manager maintains it.
unsigned long XSession::ActiveWindow() {
    const std::vector<unsigned long> active =
        Cardinals(DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : active[0];
}

bool XSession::WaitUntilActive(unsigned long window, std::chrono::milliseconds timeout) {
    if (display == nullptr)
        return false;
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
        if (ActiveWindow() == window)
            return true;
        Pause(20);
    } while (!Expired(until));
    return false;
}

// The window belongs to this connection, so Abandon also makes it disappear. XSync only ensures
// that the requests were handled; a window manager may still place, frame or show it later.
unsigned long XSession::OpenWindow(const char* title) {
    if (display == nullptr)
        return 0;
    const int screen = DefaultScreen(display);
    Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 700, 100, 200, 150, 0,
                                   BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, w, title);
    XMapWindow(display, w);
    XSync(display, False);
    return w;
}

bool XSession::Size(unsigned long window, int& width, int& height) {
    XWindowAttributes attributes;
    if (display == nullptr || !XGetWindowAttributes(display, window, &attributes))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool XSession::OnlyChild(unsigned long window, int& x, int& y, int& width, int& height) {
    if (display == nullptr)
        return false;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    // The id is copied out before the list is freed. No children and several children both give 0,
    // and so false.
    const Window child = count == 1 ? children[0] : 0;
    if (children != nullptr)
        XFree(children);
    XWindowAttributes attributes;
    if (child == 0 || !XGetWindowAttributes(display, child, &attributes))
        return false;
    // The position is relative to the parent window, not to the screen. On the failure paths
    // above, the caller's variables are left untouched.
    x = attributes.x;
    y = attributes.y;
    width = attributes.width;
    height = attributes.height;
    return true;
}

// Only asks for the size. A window manager may intercept the request and adjust it, so the result
// has to be read back with Size.
void XSession::Resize(unsigned long window, int width, int height) {
    if (display == nullptr)
        return;
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

// Counts pixels that are not black outside a rectangle given in the window's own coordinates. A
// result of -1 means the picture could not be taken, which differs from 0, a wholly black
// surround.
long XSession::NonBlackOutside(unsigned long window, int x, int y, int width, int height) {
    int windowWidth = 0, windowHeight = 0;
    if (!Size(window, windowWidth, windowHeight))
        return -1;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(windowWidth),
                              static_cast<unsigned>(windowHeight), AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    long count = 0;
    for (int row = 0; row < image->height; ++row) {
        for (int column = 0; column < image->width; ++column) {
            // The right and bottom edges are exclusive: x = 10 with width = 20 covers columns 10
            // to 29, and column 30 is already outside.
            const bool inside = column >= x && column < x + width && row >= y && row < y + height;
            if (!inside && XGetPixel(image, column, row) != 0)
                ++count;
        }
    }
    XDestroyImage(image);
    return count;
}

std::vector<unsigned long> XSession::Cardinals(unsigned long window, const char* property) {
    std::vector<unsigned long> values;
    if (display == nullptr)
        return values;
    Atom name = XInternAtom(display, property, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so up to 4 MiB is read. Any property type is accepted as long
    // as its items are 32 bits wide, which lets ActiveWindow read a window id this way.
    if (XGetWindowProperty(display, window, name, 0, 1 << 20, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands out 32-bit items as longs.
        const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

std::string XSession::Text(unsigned long window, const char* property) {
    std::string text;
    if (display == nullptr)
        return text;
    Atom name = XInternAtom(display, property, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // 1024 units of 32 bits make 4096 bytes; a longer text is cut there.
    if (XGetWindowProperty(display, window, name, 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
        // The explicit count keeps zero bytes inside the value, as in WM_CLASS, which holds two
        // strings each ended by a zero.
        text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr)
        XFree(data);
    return text;
}

// Finds out by trying to take the keyboard: AlreadyGrabbed means another client holds it. A grab
// that succeeds is released at once, and the XSync makes sure the release has been handled before
// the caller goes on.
bool XSession::KeyboardGrabbed() {
    if (display == nullptr)
        return false;
    const int result = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (result == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    return result == AlreadyGrabbed;
}
