#include "win32/cursor_and_icon.h"

#include "common/trace.h"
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

void ApplyCursor(Window xWindow, HCURSOR cursor) {
    Display* display = XDisplay();
    if (display == nullptr || xWindow == 0) return;
    if (cursorShowCount < 0) {
        XDefineCursor(display, xWindow, HiddenCursor(display));
    } else if (cursor == &arrowCursor) {
        if (arrowXCursor == 0) arrowXCursor = XCreateFontCursor(display, arrowCursor.shape);
        XDefineCursor(display, xWindow, arrowXCursor);
    } else {
        XUndefineCursor(display, xWindow);
    }
}

int ChangeCursorShowCount(bool show) {
    cursorShowCount += show ? 1 : -1;
    return cursorShowCount;
}

}  // namespace port

// Only the system's stock icons and cursors exist: the program has no resources of its own.
HICON WINAPI LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (instance != nullptr) return port::Refuse(port::Layer::win32, "LoadIcon: only stock icons, no module's own");
    switch (port::ResourceId(name)) {
    case 32512:
        return &port::applicationIcon;
    case 32517:
        return &port::windowsLogoIcon;
    default:
        return port::Refuse(port::Layer::win32, "LoadIcon: no stock icon %d", port::ResourceId(name));
    }
}

HCURSOR WINAPI LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (instance != nullptr) {
        return port::Refuse(port::Layer::win32, "LoadCursor: only stock cursors, no module's own");
    }
    if (port::ResourceId(name) != 32512) {
        return port::Refuse(port::Layer::win32, "LoadCursor: no stock cursor %d but the arrow",
                            port::ResourceId(name));
    }
    return &port::arrowCursor;
}
