// ChangeDisplaySettings: the port changes no video mode, so a mode succeeds only when the
// screen already shows it.
#include "common/trace.h"
#include "win32/x11_display.h"

#include <windows.h>

#include <X11/Xutil.h>

#include <cstddef>

namespace {
// The bits per pixel Windows would report for the screen: those of its pixmap format.
int ScreenBitsPerPixel(Display* display) {
    // Depth counts the bits that carry colour, while a pixel may take more room: a screen of depth
    // 24 is commonly stored in 32 bits per pixel, and a caller asking for 32 must find it equal.
    const int depth = DefaultDepth(display, DefaultScreen(display));
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    // The depth stands in when no format matches or the list is null, as count then stays 0 and
    // the loop is skipped.
    int bits = depth;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth)
            bits = formats[i].bits_per_pixel;
    }
    if (formats != nullptr)
        XFree(formats);
    return bits;
}
} // namespace

// Answers by comparison alone: a null mode succeeds before the display is looked at, a value the
// screen does not have gives DISP_CHANGE_BADMODE, and an absent or lost X server gives
// DISP_CHANGE_FAILED.
LONG WINAPI ChangeDisplaySettings(DEVMODE* mode, DWORD flags) {
    (void)flags;
    // Back to the registry's mode: nothing was changed, so there is nothing to undo.
    if (mode == nullptr)
        return DISP_CHANGE_SUCCESSFUL;
    // The caller's structure must reach to the end of dmPelsHeight, the furthest field read below,
    // before any of them is touched.
    if (mode->dmSize < offsetof(DEVMODE, dmPelsHeight) + sizeof(DWORD)) {
        port::Trace(port::Layer::win32, "ChangeDisplaySettings: a DEVMODE of %u bytes is too short",
                    unsigned(mode->dmSize));
        return DISP_CHANGE_BADMODE;
    }
    Display* display = port::XDisplay();
    if (display == nullptr) {
        port::Trace(port::Layer::win32, "ChangeDisplaySettings: no X display");
        return DISP_CHANGE_FAILED;
    }
    const int screen = DefaultScreen(display);
    // A value counts only when its bit in dmFields is set, so a mode that sets none of the three
    // bits passes as already shown.
    if ((mode->dmFields & DM_PELSWIDTH) &&
        long(mode->dmPelsWidth) != DisplayWidth(display, screen)) {
        port::Trace(port::Layer::win32,
                    "ChangeDisplaySettings: the port changes no mode, and the screen is %d, not "
                    "%lu pixels wide",
                    DisplayWidth(display, screen), (unsigned long)mode->dmPelsWidth);
        return DISP_CHANGE_BADMODE;
    }
    if ((mode->dmFields & DM_PELSHEIGHT) &&
        long(mode->dmPelsHeight) != DisplayHeight(display, screen)) {
        port::Trace(port::Layer::win32,
                    "ChangeDisplaySettings: the port changes no mode, and the screen is %d, not "
                    "%lu pixels high",
                    DisplayHeight(display, screen), (unsigned long)mode->dmPelsHeight);
        return DISP_CHANGE_BADMODE;
    }
    if ((mode->dmFields & DM_BITSPERPEL) &&
        int(mode->dmBitsPerPel) != ScreenBitsPerPixel(display)) {
        port::Trace(port::Layer::win32,
                    "ChangeDisplaySettings: the port changes no mode, and the screen has %d, "
                    "not %lu bits per pixel",
                    ScreenBitsPerPixel(display), (unsigned long)mode->dmBitsPerPel);
        return DISP_CHANGE_BADMODE;
    }
    // The sizes and formats compared above come from Xlib's own copy in the Display, so they match
    // even after the connection has gone; only this check notices the loss.
    if (port::DisplayLost()) {
        port::Trace(port::Layer::win32, "ChangeDisplaySettings: the X server went away");
        return DISP_CHANGE_FAILED;
    }
    return DISP_CHANGE_SUCCESSFUL;
}
