// ChangeDisplaySettings: the port changes no video mode, so a mode succeeds only when the
// screen already shows it.
#include "win32/x11_display.h"

#include <windows.h>

#include <X11/Xutil.h>

#include <cstddef>

namespace {
// The bits per pixel Windows would report for the screen: those of its pixmap format.
int ScreenBitsPerPixel(Display* display) {
    const int depth = DefaultDepth(display, DefaultScreen(display));
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    int bits = depth;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    }
    if (formats != nullptr) XFree(formats);
    return bits;
}
}  // namespace

LONG WINAPI ChangeDisplaySettings(DEVMODE* mode, DWORD flags) {
    (void)flags;
    // Back to the registry's mode: nothing was changed, so there is nothing to undo.
    if (mode == nullptr) return DISP_CHANGE_SUCCESSFUL;
    if (mode->dmSize < offsetof(DEVMODE, dmPelsHeight) + sizeof(DWORD)) return DISP_CHANGE_BADMODE;
    Display* display = port::XDisplay();
    if (display == nullptr) return DISP_CHANGE_FAILED;
    const int screen = DefaultScreen(display);
    if ((mode->dmFields & DM_PELSWIDTH) && long(mode->dmPelsWidth) != DisplayWidth(display, screen)) {
        return DISP_CHANGE_BADMODE;
    }
    if ((mode->dmFields & DM_PELSHEIGHT) &&
        long(mode->dmPelsHeight) != DisplayHeight(display, screen)) {
        return DISP_CHANGE_BADMODE;
    }
    if ((mode->dmFields & DM_BITSPERPEL) && int(mode->dmBitsPerPel) != ScreenBitsPerPixel(display)) {
        return DISP_CHANGE_BADMODE;
    }
    return port::DisplayLost() ? DISP_CHANGE_FAILED : DISP_CHANGE_SUCCESSFUL;
}
