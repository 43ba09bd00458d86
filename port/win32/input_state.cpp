#include "common/trace.h"
#include "win32/virtual_keys.h"
#include "win32/x11_display.h"
#include "win32/x_events.h"

#include <windows.h>

SHORT WINAPI GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= 256) {
        return port::Refuse(port::Layer::win32, "GetAsyncKeyState: %d is no virtual key", virtualKey);
    }
    port::ReceiveXEvents();
    Display* display = port::XDisplay();
    bool down = false;
    if (display != nullptr) {
        if (virtualKey == VK_LBUTTON || virtualKey == VK_RBUTTON || virtualKey == VK_MBUTTON) {
            Window root, child;
            int rootX, rootY, x, y;
            unsigned int mask = 0;
            if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX,
                              &rootY, &x, &y, &mask)) {
                const unsigned int button = virtualKey == VK_LBUTTON   ? Button1Mask
                                            : virtualKey == VK_RBUTTON ? Button3Mask
                                                                       : Button2Mask;
                down = (mask & button) != 0;
            }
        } else {
            char keymap[32] = {};
            XQueryKeymap(display, keymap);
            KeySym keysyms[8];
            const int count = port::KeysymsOfVirtualKey(virtualKey, keysyms, 8);
            for (int i = 0; i < count && !down; ++i) {
                const unsigned int code = XKeysymToKeycode(display, keysyms[i]);
                if (code != 0 && code < 256) down = (keymap[code / 8] >> (code % 8)) & 1;
            }
        }
        if (port::DisplayLost()) down = false;
    }
    // High bit: down now; low bit: pressed since the previous query.
    SHORT state = down ? SHORT(0x8000) : SHORT(0);
    if (port::TakePressedSinceQuery(virtualKey)) state = SHORT(state | 1);
    return state;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (point == nullptr) return port::Refuse(port::Layer::win32, "GetCursorPos: no point to fill");
    Display* display = port::XDisplay();
    if (display == nullptr) return port::Refuse(port::Layer::win32, "GetCursorPos: no X display");
    Window root, child;
    int rootX = 0, rootY = 0, x, y;
    unsigned int mask;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x,
                       &y, &mask) ||
        port::DisplayLost()) {
        return port::Refuse(port::Layer::win32, "GetCursorPos: the X server does not say where the pointer is");
    }
    point->x = rootX;
    point->y = rootY;
    return TRUE;
}
