// The port's windows and their device contexts: what stands behind HWND and HDC.
#ifndef LUMIVANE_PORT_WIN32_WINDOW_H
#define LUMIVANE_PORT_WIN32_WINDOW_H

#include <windows.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <string>

struct HDC__ {
    HWND window = nullptr;
    // What wgl makes of the device context when a pixel format is set.
    int pixelFormat = 0; // 0 until SetPixelFormat
    GLXFBConfig config = nullptr;
    Window glWindow = 0; // child window with the pixel format's visual
    Colormap glColormap = 0;
    GLXWindow glxWindow = 0;
    // Another client destroyed glWindow (the GLX window goes with it); its parent may live on.
    bool glWindowGone = false;
    // Undoes the above; set by whoever made the device context a GL drawable, and called by
    // the window as it goes, so that the windows need not know the GL layer.
    void (*releaseDrawable)(HDC__* dc) = nullptr;
    HFONT font = nullptr; // selected font; null means the stock font
};

struct HWND__ {
    std::string className;
    HINSTANCE instance = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HCURSOR cursor = nullptr;
    Window xWindow = 0; // the client area, unless a window manager made it larger
    int clientWidth = 0;
    int clientHeight = 0;
    // Where the client area lies in the X window: in its middle once a window manager
    // enlarged it (the rest shows the window's black background).
    int clientX = 0;
    int clientY = 0;
    bool visible = false;
    // The X window was destroyed by another client: the port no longer touches it.
    bool gone = false;
    HDC__ dc;
};

namespace port {

// The live window behind a handle, or null for a handle that is not (or no longer) one.
HWND__* FindWindowRecord(HWND window);
// The window whose client area is this X window, or null.
HWND FindWindowByXWindow(Window xWindow);
// The window whose device context draws into this X window (the pixel format's child), or null.
HWND FindWindowByGLWindow(Window glWindow);
// The live device context behind a handle, or null.
HDC__* FindDC(HDC dc);

// Keeps the client area at the size the program asked for when the X window is given
// another size (a window manager that maximises or goes full screen despite the fixed size).
void KeepClientArea(HWND window, int width, int height);
// Another client destroyed the window's X window.
void MarkWindowGone(HWND window);
// Another client destroyed the child the window's device context draws into.
void MarkGLWindowGone(HWND window);
// True once after windows were lost (destroyed, or reported gone by an X error).
bool TakeWindowLoss();
// Posts WM_CLOSE to every window, as the system asks them when the session ends; false when
// there is no window to ask.
bool CloseEveryWindow();

// The frame Windows adds around a client area for these styles, in pixels per side.
RECT FrameInsets(DWORD style, DWORD exStyle);

// True while a device context holds the font.
bool IsSelectedInAnyDC(HFONT font);

} // namespace port

#endif
