// Stock icons and cursors, and the cursor's show count.
#include "win32/objects.h"
#include "win32/x11_display.h"

#include <X11/cursorfont.h>

struct HICON__ {
    int id;
};
struct HCURSOR__ {
    int id;
    unsigned int shape;  // X cursor font glyph
};

namespace port {
namespace {
HICON__ applicationIcon{32512};
HICON__ windowsLogoIcon{32517};
HCURSOR__ arrowCursor{32512, XC_left_ptr};
int cursorShowCount = 0;
Cursor arrowXCursor = 0;
Cursor hiddenXCursor = 0;

Cursor HiddenCursor(Display* display) {
    if (hiddenXCursor == 0) {
        const char empty[1] = {0};
        Pixmap blank = XCreateBitmapFromData(display, DefaultRootWindow(display), empty, 1, 1);
        XColor black{};
        hiddenXCursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
        XFreePixmap(display, blank);
    }
    return hiddenXCursor;
}

int ResourceId(LPCSTR name) {
    return uintptr_t(name) <= 0xFFFF ? int(uintptr_t(name)) : -1;
}

}  // namespace

void ApplyCursor(HWND__* window) {
    Display* display = XDisplay();
    if (display == nullptr || window == nullptr || window->xWindow == 0) return;
    if (cursorShowCount < 0) {
        XDefineCursor(display, window->xWindow, HiddenCursor(display));
    } else if (window->cursor == &arrowCursor) {
        if (arrowXCursor == 0) arrowXCursor = XCreateFontCursor(display, arrowCursor.shape);
        XDefineCursor(display, window->xWindow, arrowXCursor);
    } else {
        XUndefineCursor(display, window->xWindow);
    }
}

}  // namespace port

// Only the system's stock icons and cursors exist: the program has no resources of its own.
HICON WINAPI LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (instance != nullptr) return nullptr;
    switch (port::ResourceId(name)) {
    case 32512:
        return &port::applicationIcon;
    case 32517:
        return &port::windowsLogoIcon;
    default:
        return nullptr;
    }
}

HCURSOR WINAPI LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (instance != nullptr) return nullptr;
    return port::ResourceId(name) == 32512 ? &port::arrowCursor : nullptr;
}

// The cursor shows over the port's windows while the count is zero or more.
int WINAPI ShowCursor(BOOL show) {
    const bool wasShown = port::cursorShowCount >= 0;
    port::cursorShowCount += show ? 1 : -1;
    if (wasShown != (port::cursorShowCount >= 0)) port::ApplyCursorToAllWindows();
    return port::cursorShowCount;
}
