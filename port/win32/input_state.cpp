#include "common/trace.h"
#include "win32/x11_display.h"
#include "win32/x_events.h"

#include <windows.h>

// Both answer from what the X events have told, as Windows answers from its own input state:
// no trip to the server in calls a program makes every frame.
SHORT WINAPI GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= 256) {
        return port::Refuse(port::Layer::win32, "GetAsyncKeyState: %d is no virtual key",
                            virtualKey);
    }
    port::ReceiveXEvents();
    const bool down = !port::DisplayLost() && port::AsyncKeyDown(virtualKey);
    // High bit: down now; low bit: pressed since the previous query.
    SHORT state = down ? SHORT(0x8000) : SHORT(0);
    if (port::TakePressedSinceQuery(virtualKey))
        state = SHORT(state | 1);
    return state;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (point == nullptr)
        return port::Refuse(port::Layer::win32, "GetCursorPos: no point to fill");
    if (port::DisplayLost())
        return port::Refuse(port::Layer::win32, "GetCursorPos: no X display");
    POINT position{};
    if (!port::PointerPosition(position)) {
        return port::Refuse(port::Layer::win32,
                            "GetCursorPos: the X server does not say where the pointer is");
    }
    *point = position;
    return TRUE;
}
