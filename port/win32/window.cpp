// Top-level windows over X windows, their device contexts, and the cursor over them.
#include "win32/window.h"

#include "common/trace.h"
#include "win32/cursor_and_icon.h"
#include "win32/message_queue.h"
#include "win32/window_class.h"
#include "win32/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace port {

namespace {
// Each record is allocated on its own, so its address stays put when the vector grows. That
// address is the HWND itself, and the address of its dc member is the HDC. A window is listed from
// the end of CreateWindowEx until the end of DestroyWindow.
std::vector<std::unique_ptr<HWND__>> windows;
// The window SetFocus last gave the input focus to, kept so that the next call can return it.
// DestroyWindow clears it, or SetFocus could hand out a dead handle.
HWND focusWindow = nullptr;
// Set when a window or its GL child is marked gone; TakeWindowLoss reads and clears it.
bool windowLost = false;

// Window-manager decoration hints (_MOTIF_WM_HINTS), as window managers read them.
struct MotifHints {
    // Xlib takes properties of format 32 as arrays of C long, even where a long has 64 bits, so
    // every field must be long-sized. The order and the number of fields, five, are part of the
    // property.
    unsigned long flags;
    unsigned long functions;
    unsigned long decorations;
    long inputMode;
    unsigned long status;
};
// These bits go into `flags` and say which of the later fields hold something.
const unsigned long motifFunctions = 1, motifDecorations = 2;
const unsigned long motifFuncResize = 2, motifFuncMove = 4, motifFuncMinimize = 8,
                    motifFuncMaximize = 16, motifFuncClose = 32;
const unsigned long motifDecorBorder = 2, motifDecorResize = 4, motifDecorTitle = 8,
                    motifDecorMenu = 16, motifDecorMinimize = 32, motifDecorMaximize = 64;

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set. A plain non-zero
// test would take a window with only a thin border for a captioned one.
bool HasCaption(DWORD style) {
    return (style & WS_CAPTION) == WS_CAPTION;
}

// Captions are ANSI (Latin-1 for the characters the program uses); _NET_WM_NAME is UTF-8.
std::string Utf8FromLatin1(const char* text) {
    std::string out;
    // Read as unsigned, since a plain char may be negative from 0x80 up and would then pass the
    // ASCII test below.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c < 0x80) {
            out += char(*c);
        } else {
            // Two bytes hold the range 0x80 to 0xFF. For 0xE9 the top two bits give 0xC0 | 3 =
            // 0xC3, and the low six give 0x80 | 0x29 = 0xA9.
            out += char(0xC0 | (*c >> 6));
            out += char(0x80 | (*c & 0x3F));
        }
    }
    return out;
}

// Who owns the window, so that a window manager can name the process (and end it when asked
// to kill the window), and the class's icon.
void SetOwnerHints(Display* display, HWND__& window, HICON icon) {
    const XAtoms& atoms = Atoms();
    // Zeroed, and filled to one byte less than its size, so the name ends in a null even if
    // gethostname cuts it short.
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) == 0 && host[0] != 0) {
        char* names[] = {host};
        XTextProperty text{};
        if (XStringListToTextProperty(names, 1, &text)) {
            XSetWMClientMachine(display, window.xWindow, &text);
            XFree(text.value);
        }
    }
    // A long, not a pid_t, because Xlib reads a format 32 item as a long.
    const long pid = long(getpid());
    XChangeProperty(display, window.xWindow, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    const std::vector<unsigned long> pixels = IconProperty(icon);
    if (!pixels.empty()) {
        XChangeProperty(display, window.xWindow, atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(pixels.data()), int(pixels.size()));
    }
}

void SetWindowManagerHints(Display* display, HWND__& window, int x, int y, const char* caption) {
    const XAtoms& atoms = Atoms();
    const char* title = caption != nullptr ? caption : "";
    XStoreName(display, window.xWindow, title);
    // Without memory for the UTF-8 caption the window manager reads WM_NAME instead.
    try {
        const std::string utf8 = Utf8FromLatin1(title);
        XChangeProperty(display, window.xWindow, atoms.netWmName, atoms.utf8String, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                        int(utf8.size()));
    } catch (const std::bad_alloc&) {
    }

    // The size is fixed unless the style has a sizing border.
    if (XSizeHints* size = XAllocSizeHints()) {
        // USPosition presents the position as the user's own choice, which window managers tend to
        // respect more than a program's suggestion. NorthWestGravity makes x and y the corner of
        // the outer frame, as they are in CreateWindowEx.
        size->flags = PPosition | USPosition | PWinGravity;
        size->x = x;
        size->y = y;
        size->win_gravity = NorthWestGravity;
        if (!(window.style & WS_THICKFRAME)) {
            // Equal minimum and maximum sizes are how a client tells the window manager that it
            // cannot be resized.
            size->flags |= PMinSize | PMaxSize;
            size->min_width = size->max_width = window.clientWidth;
            size->min_height = size->max_height = window.clientHeight;
        }
        XSetWMNormalHints(display, window.xWindow, size);
        XFree(size);
    }
    if (XWMHints* wm = XAllocWMHints()) {
        wm->flags = InputHint | StateHint;
        wm->input = True;
        wm->initial_state = NormalState;
        XSetWMHints(display, window.xWindow, wm);
        XFree(wm);
    }
    if (XClassHint* classHint = XAllocClassHint()) {
        classHint->res_name = const_cast<char*>("lumivane");
        classHint->res_class = const_cast<char*>(window.className.c_str());
        XSetClassHint(display, window.xWindow, classHint);
        XFree(classHint);
    }
    // With this protocol set, the close button sends the client a message; without it a window
    // manager may simply cut the connection.
    Atom protocols[] = {atoms.wmDeleteWindow};
    XSetWMProtocols(display, window.xWindow, protocols, 1);

    MotifHints motif{};
    motif.flags = motifFunctions | motifDecorations;
    // Moving is always allowed; the other functions follow the style. For WS_CAPTION | WS_SYSMENU
    // | WS_MINIMIZEBOX the functions come to 4 + 32 + 8 = 44 and the decorations to 2 + 8 + 16 +
    // 32 = 58.
    motif.functions = motifFuncMove;
    if (window.style & WS_SYSMENU)
        motif.functions |= motifFuncClose;
    if (window.style & WS_THICKFRAME)
        motif.functions |= motifFuncResize;
    if (window.style & WS_MINIMIZEBOX)
        motif.functions |= motifFuncMinimize;
    if (window.style & WS_MAXIMIZEBOX)
        motif.functions |= motifFuncMaximize;
    // A style without caption or border leaves the decorations at 0. As the flags declare that
    // field valid, this asks for no frame at all, not for the default one.
    if (HasCaption(window.style)) {
        motif.decorations = motifDecorBorder | motifDecorTitle;
        if (window.style & WS_SYSMENU)
            motif.decorations |= motifDecorMenu;
        if (window.style & WS_THICKFRAME)
            motif.decorations |= motifDecorResize;
        if (window.style & WS_MINIMIZEBOX)
            motif.decorations |= motifDecorMinimize;
        if (window.style & WS_MAXIMIZEBOX)
            motif.decorations |= motifDecorMaximize;
    } else if (window.style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) {
        motif.decorations = motifDecorBorder;
    }
    XChangeProperty(display, window.xWindow, atoms.motifWmHints, atoms.motifWmHints, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&motif), 5);

    // A popup that covers the whole screen is a full-screen window.
    const int screen = DefaultScreen(display);
    // The test is for covering, not for an exact match, so a popup that reaches past the screen
    // edges counts too. Writing the state property directly works only before the window is
    // mapped; afterwards the window manager has to be asked by a message.
    if ((window.style & WS_POPUP) && !HasCaption(window.style) && x <= 0 && y <= 0 &&
        x + window.clientWidth >= DisplayWidth(display, screen) &&
        y + window.clientHeight >= DisplayHeight(display, screen)) {
        Atom state[] = {atoms.netWmStateFullscreen};
        XChangeProperty(display, window.xWindow, atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(state), 1);
    }
}

void ApplyCursorToAllWindows() {
    for (const auto& record : windows)
        ApplyCursor(record->xWindow, record->cursor);
    if (Display* display = XDisplay())
        XFlush(display);
}

// Waiting matters because XSetInputFocus fails with BadMatch on a window that is not viewable yet.
// The wait gives up after 200 tries of 5 ms, about a second, and `visible` is set even then.
void Map(Display* display, HWND__& window) {
    XMapWindow(display, window.xWindow);
    WaitUntilViewable(display, window.xWindow);
    window.visible = true;
}
} // namespace

// The handle is only compared, not dereferenced, until it matches a listed record. A stale or
// made-up handle therefore gives null instead of a bad read.
HWND__* FindWindowRecord(HWND window) {
    if (window == nullptr)
        return nullptr;
    for (const auto& record : windows) {
        if (record.get() == window)
            return record.get();
    }
    return nullptr;
}

HWND FindWindowByXWindow(Window xWindow) {
    for (const auto& record : windows) {
        if (record->xWindow == xWindow)
            return record.get();
    }
    return nullptr;
}

HWND FindWindowByGLWindow(Window glWindow) {
    // Windows without a GL child hold 0 here, so a search for 0 would wrongly match the first of
    // them.
    if (glWindow == 0)
        return nullptr;
    for (const auto& record : windows) {
        if (record->dc.glWindow == glWindow)
            return record.get();
    }
    return nullptr;
}

HDC__* FindDC(HDC dc) {
    if (dc == nullptr)
        return nullptr;
    for (const auto& record : windows) {
        // The context is part of its window's record, so it lives exactly as long as the window
        // does.
        if (&record->dc == dc)
            return &record->dc;
    }
    return nullptr;
}

bool IsSelectedInAnyDC(HFONT font) {
    for (const auto& record : windows) {
        // A context on the stock font holds null, so a null argument matches it.
        if (record->dc.font == font)
            return true;
    }
    return false;
}

void KeepClientArea(HWND handle, int width, int height) {
    HWND__* window = FindWindowRecord(handle);
    if (window == nullptr)
        return;
    // Centres the client area and never gives a negative offset. A 640 by 480 client in a 1920 by
    // 1080 X window lies at (1920 - 640) / 2 = 640 and (1080 - 480) / 2 = 300.
    const int x = width > window->clientWidth ? (width - window->clientWidth) / 2 : 0;
    const int y = height > window->clientHeight ? (height - window->clientHeight) / 2 : 0;
    if (x == window->clientX && y == window->clientY)
        return;
    // The offsets are stored even when there is no GL child to move, since they describe where the
    // client area lies either way.
    window->clientX = x;
    window->clientY = y;
    Display* display = XDisplay();
    if (display != nullptr && window->dc.glWindow != 0 && !window->gone &&
        !window->dc.glWindowGone) {
        XMoveWindow(display, window->dc.glWindow, x, y);
    }
}

void MarkWindowGone(HWND handle) {
    HWND__* window = FindWindowRecord(handle);
    // Marking twice must do nothing, or one loss would be reported again. The record stays listed,
    // so the handle remains valid until DestroyWindow.
    if (window == nullptr || window->gone)
        return;
    Trace(Layer::win32, "another client destroyed window %p: the program is asked to quit",
          static_cast<void*>(handle));
    window->gone = true;
    window->visible = false;
    windowLost = true;
}

// The picture is lost, so the run ends as for the whole window; the window itself is still
// there to be destroyed.
void MarkGLWindowGone(HWND handle) {
    HWND__* window = FindWindowRecord(handle);
    if (window == nullptr || window->gone || window->dc.glWindowGone)
        return;
    Trace(Layer::win32,
          "another client destroyed the GL window of window %p: the program is asked to quit",
          static_cast<void*>(handle));
    window->dc.glWindowGone = true;
    windowLost = true;
}

bool TakeWindowLoss() {
    for (const auto& record : windows) {
        // The list behind ReportedGone is not emptied by a look, so an id can be found there on
        // every call. This skip, and the early return in MarkGLWindowGone, keep an old loss from
        // raising the flag again.
        if (record->gone)
            continue;
        // The X window is tested first, since its GL child goes with it. An id of 0, for a window
        // without a GL child, is never reported gone.
        if (ReportedGone(record->xWindow)) {
            MarkWindowGone(record.get());
        } else if (ReportedGone(record->dc.glWindow) || ReportedGone(record->dc.glxWindow)) {
            MarkGLWindowGone(record.get());
        }
    }
    // Reading and clearing together lets each loss be told once; several losses before the call
    // merge into one.
    const bool lost = windowLost;
    windowLost = false;
    return lost;
}

bool CloseEveryWindow() {
    bool any = false;
    for (const auto& record : windows) {
        // The message is queued and no window procedure runs here, so the list cannot change under
        // the loop.
        MSG msg{};
        msg.hwnd = record.get();
        msg.message = WM_CLOSE;
        PostToQueue(msg);
        any = true;
    }
    return any;
}

// The frame of a classic Windows window: fixed dialog frame 3, sizing frame 4, caption 19,
// client edge 2 pixels.
RECT FrameInsets(DWORD style, DWORD exStyle) {
    // The widest frame wins. WS_CAPTION contains WS_DLGFRAME, so a captioned window without a
    // sizing border gets 3 pixels a side and 3 + 19 = 22 on top.
    LONG side = 0;
    if (style & WS_THICKFRAME) {
        side = 4;
    } else if (style & WS_DLGFRAME) {
        side = 3;
    } else if (style & WS_BORDER) {
        side = 1;
    }
    if (exStyle & WS_EX_CLIENTEDGE)
        side += 2;
    RECT insets{side, side, side, side};
    if (HasCaption(style))
        insets.top += 19;
    return insets;
}

} // namespace port

// Fills a record, creates the X window, sets its hints, maps it if asked, and lists the record
// only when the server has accepted everything. On an early return the unique_ptr frees the
// record. The window procedure is not called from here.
HWND WINAPI CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                           int y, int width, int height, HWND parent, HMENU menu,
                           HINSTANCE instance, LPVOID param) {
    (void)menu;
    (void)param;
    // Only top-level windows: the program makes nothing else.
    if (parent != nullptr || (style & WS_CHILD)) {
        return port::Refuse(port::Layer::win32,
                            "CreateWindowEx: only top-level windows, no child windows");
    }
    port::WindowClass* windowClass = port::FindWindowClass(className, instance);
    if (windowClass == nullptr) {
        // A value this small is a class atom in place of a pointer, so it must not be printed as a
        // string.
        if (uintptr_t(className) <= 0xFFFF) {
            return port::Refuse(port::Layer::win32,
                                "CreateWindowEx: class atom %u: only class names work",
                                unsigned(uintptr_t(className)));
        }
        return port::Refuse(port::Layer::win32, "CreateWindowEx: no window class \"%s\"",
                            className);
    }
    Display* display = port::XDisplay();
    if (display == nullptr)
        return port::Refuse(port::Layer::win32, "CreateWindowEx: no X display");

    // The X window is the client area; the frame Windows would draw is the window manager's.
    const RECT insets = port::FrameInsets(style, exStyle);
    // The caller gives the outer size. With a fixed caption frame, 646 by 505 leaves 646 - 3 - 3 =
    // 640 by 505 - 22 - 3 = 480.
    int clientWidth = width - insets.left - insets.right;
    int clientHeight = height - insets.top - insets.bottom;
    // X refuses a window of zero size, and a negative one would become huge in the unsigned
    // conversion below.
    if (clientWidth < 1)
        clientWidth = 1;
    if (clientHeight < 1)
        clientHeight = 1;

    // What the window's record needs is allocated before the X window is made.
    std::unique_ptr<HWND__> window;
    try {
        window = std::make_unique<HWND__>();
        window->className = windowClass->name;
        // With the room reserved now, the push_back at the end cannot throw and leave an X window
        // that no record owns.
        port::windows.reserve(port::windows.size() + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    window->instance = windowClass->instance;
    window->proc = windowClass->proc;
    window->cursor = windowClass->cursor;
    window->style = style;
    window->exStyle = exStyle;
    window->clientWidth = clientWidth;
    window->clientHeight = clientHeight;
    window->dc.window = window.get();

    XSetWindowAttributes attributes{};
    // The class has no background brush, so Windows would leave the client area as it is; but
    // the X window may be made larger than the client area, and what lies outside it must not
    // show stale screen contents.
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    attributes.border_pixel = 0;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                            FocusChangeMask | StructureNotifyMask;
    // Stays active to the end of the function, so it also catches errors from the hints, the
    // mapping and the cursor. Its constructor first waits out earlier requests, whose errors would
    // otherwise be blamed on this window.
    port::XErrorTrap trap(display);
    window->xWindow =
        XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(clientWidth),
                      unsigned(clientHeight), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    // XCreateWindow returns an id before the server has judged the request; Failed waits for the
    // verdict. There is nothing to destroy yet on this path.
    if (trap.Failed() || window->xWindow == 0) {
        return port::Refuse(port::Layer::win32, "CreateWindowEx: no X window: %s", trap.Reason());
    }
    // Hints go on before mapping, as a window manager reads them when the window is mapped.
    port::SetWindowManagerHints(display, *window, x, y, windowName);
    port::SetOwnerHints(display, *window, windowClass->icon);
    // The server maps the window (and paints its background) while the cursor is made, which
    // no window manager reads.
    const bool visible = style & WS_VISIBLE;
    if (visible) {
        XMapWindow(display, window->xWindow);
        // Sends the buffered requests now; otherwise the server would not start on them until
        // something later flushed the buffer.
        XFlush(display);
    }
    port::ApplyCursor(window->xWindow, window->cursor);
    if (visible) {
        port::WaitUntilViewable(display, window->xWindow);
        window->visible = true;
    }
    XFlush(display);
    if (trap.Failed()) {
        // The text lies in the trap itself, which outlives the Refuse call below. After a lost
        // connection the X window must not be touched, hence the test before destroying it.
        const char* reason = trap.Reason();
        if (!port::DisplayLost())
            XDestroyWindow(display, window->xWindow);
        return port::Refuse(port::Layer::win32, "CreateWindowEx: setting up the X window: %s",
                            reason);
    }
    HWND handle = window.get();
    // From here on the handle can be found. Moving the unique_ptr does not move the record, so
    // `handle` and dc.window stay right.
    port::windows.push_back(std::move(window));
    // Balanced by the decrement in DestroyWindow; the count tells whether the class may go.
    ++windowClass->windowCount;
    return handle;
}

BOOL WINAPI DestroyWindow(HWND handle) {
    HWND__* window = port::FindWindowRecord(handle);
    if (window == nullptr)
        return port::Refuse(port::Layer::win32, "DestroyWindow: %p is no window",
                            static_cast<void*>(handle));
    // Called directly while the record is still listed and the X window not yet destroyed, so the
    // procedure can still use the handle and its device context.
    if (window->proc != nullptr)
        window->proc(handle, WM_DESTROY, 0, 0);
    // Must come before XDestroyWindow, which would take the GL child away while the GL layer still
    // draws into it.
    if (window->dc.releaseDrawable != nullptr)
        window->dc.releaseDrawable(&window->dc);
    if (Display* display = port::XDisplay()) {
        // Another client may destroy the window just before this request arrives. The trap takes
        // up the resulting error, and nobody asks for it, since the window is gone either way.
        port::XErrorTrap trap(display);
        // and the GL child with it; another client may have done that already
        if (!window->gone)
            XDestroyWindow(display, window->xWindow);
        XFlush(display);
    }
    if (port::WindowClass* windowClass =
            port::FindWindowClass(window->className.c_str(), window->instance)) {
        --windowClass->windowCount;
    }
    // After WM_DESTROY, so that messages the procedure has just posted to its own window are
    // dropped too.
    port::RemoveMessagesFor(handle);
    if (port::focusWindow == handle)
        port::focusWindow = nullptr;
    // Erasing frees the record, and with it the device context. It has to stay the last step, as
    // the lines above still read the record.
    for (auto it = port::windows.begin(); it != port::windows.end(); ++it) {
        if (it->get() == window) {
            port::windows.erase(it);
            break;
        }
    }
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND handle, int command) {
    HWND__* window = port::FindWindowRecord(handle);
    if (window == nullptr)
        return port::Refuse(port::Layer::win32, "ShowWindow: %p is no window",
                            static_cast<void*>(handle));
    // The result is the earlier visibility, as on Windows, not success: showing a hidden window
    // returns FALSE.
    const BOOL wasVisible = window->visible ? TRUE : FALSE;
    Display* display = port::XDisplay();
    if (display == nullptr) {
        port::Trace(port::Layer::win32, "ShowWindow: no X display");
        return wasVisible;
    }
    if (window->gone)
        return wasVisible;
    if (command == SW_HIDE) {
        XUnmapWindow(display, window->xWindow);
        // Cleared so that a later show maps the window again and SetForegroundWindow does not try
        // to focus it.
        window->visible = false;
    } else if (!window->visible) {
        port::Map(display, *window);
    }
    XFlush(display);
    return wasVisible;
}

BOOL WINAPI SetForegroundWindow(HWND handle) {
    HWND__* window = port::FindWindowRecord(handle);
    Display* display = port::XDisplay();
    if (window == nullptr) {
        return port::Refuse(port::Layer::win32, "SetForegroundWindow: %p is no window",
                            static_cast<void*>(handle));
    }
    if (display == nullptr)
        return port::Refuse(port::Layer::win32, "SetForegroundWindow: no X display");
    if (window->gone)
        return port::Refuse(port::Layer::win32,
                            "SetForegroundWindow: another client destroyed the window");
    port::XErrorTrap trap(display);
    XRaiseWindow(display, window->xWindow);
    // A hidden window is only raised, because focusing one that is not viewable is an X error. The
    // handle SetFocus remembers is not changed here.
    if (window->visible)
        XSetInputFocus(display, window->xWindow, RevertToParent, CurrentTime);
    if (trap.Failed())
        return port::Refuse(port::Layer::win32, "SetForegroundWindow: %s", trap.Reason());
    return TRUE;
}

HWND WINAPI SetFocus(HWND handle) {
    const HWND previous = port::focusWindow;
    // Null only forgets the window; the X input focus stays where it is.
    if (handle == nullptr) {
        port::focusWindow = nullptr;
        return previous;
    }
    HWND__* window = port::FindWindowRecord(handle);
    Display* display = port::XDisplay();
    if (window == nullptr)
        return port::Refuse(port::Layer::win32, "SetFocus: %p is no window",
                            static_cast<void*>(handle));
    if (display == nullptr)
        return port::Refuse(port::Layer::win32, "SetFocus: no X display");
    if (window->gone)
        return port::Refuse(port::Layer::win32, "SetFocus: another client destroyed the window");
    port::XErrorTrap trap(display);
    XSetInputFocus(display, window->xWindow, RevertToParent, CurrentTime);
    if (trap.Failed())
        return port::Refuse(port::Layer::win32, "SetFocus: %s", trap.Reason());
    // Recorded only after the server has accepted the request, so a refused call leaves the
    // earlier focus window in place.
    port::focusWindow = handle;
    return previous;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (rect == nullptr)
        return port::Refuse(port::Layer::win32, "AdjustWindowRectEx: no rectangle");
    // The reverse of the sum in CreateWindowEx, using the same insets. A client of 0, 0, 640, 480
    // with a fixed caption frame becomes -3, -22, 643, 483, which is 646 by 505 outside.
    const RECT insets = port::FrameInsets(style, exStyle);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    if (menu)
        rect->top -= 19; // one menu bar line
    return TRUE;
}

// Every window has its own device context, as with CS_OWNDC: the program asks for no other.
HDC WINAPI GetDC(HWND handle) {
    HWND__* window = port::FindWindowRecord(handle);
    if (window == nullptr)
        return port::Refuse(port::Layer::win32, "GetDC: %p is no window",
                            static_cast<void*>(handle));
    // Points into the window's record, so it is the same handle on every call and ends with
    // DestroyWindow. No count is kept, which is why ReleaseDC only checks the pair and frees
    // nothing.
    return &window->dc;
}

int WINAPI ReleaseDC(HWND handle, HDC dc) {
    HWND__* window = port::FindWindowRecord(handle);
    if (window == nullptr || dc != &window->dc) {
        return port::Refuse(port::Layer::win32,
                            "ReleaseDC: %p is not the device context of window %p",
                            static_cast<void*>(dc), static_cast<void*>(handle));
    }
    return 1;
}

// The cursor shows over the port's windows while the count is zero or more.
int WINAPI ShowCursor(BOOL show) {
    const int count = port::ChangeCursorShowCount(show != FALSE);
    // Works back to the count before this call. Showing from -1 gives 0, so the cursor was hidden
    // and now appears; going from 1 to 2 changes nothing visible, and the windows are left alone.
    const bool wasShown = (show ? count - 1 : count + 1) >= 0;
    if (wasShown != (count >= 0))
        port::ApplyCursorToAllWindows();
    return count;
}
