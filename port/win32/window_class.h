// The registered window classes.
#ifndef LUMIVANE_PORT_WIN32_WINDOW_CLASS_H
#define LUMIVANE_PORT_WIN32_WINDOW_CLASS_H

#include <windows.h>

#include <string>

namespace port {

struct WindowClass {
    std::string name;
    HINSTANCE instance = nullptr;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HCURSOR cursor = nullptr;
    HICON icon = nullptr;
    int windowCount = 0; // windows of the class that exist: it cannot go while there are any
};

// The class of that name (case does not matter, as on Windows) registered by `instance`,
// or else by any module; null when there is none.
WindowClass* FindWindowClass(LPCSTR name, HINSTANCE instance);

} // namespace port

#endif
