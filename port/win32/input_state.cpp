#include "win32/x11_display.h"
#include "win32/x_events.h"

#include <windows.h>

// Both answer from what the X events have told, as Windows answers from its own input state:
// no trip to the server in calls a program makes every frame.
SHORT WINAPI GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= 256) return 0;
    port::ReceiveXEvents();
    const bool down = !port::DisplayLost() && port::AsyncKeyDown(virtualKey);
    // High bit: down now; low bit: pressed since the previous query.
    SHORT state = down ? SHORT(0x8000) : SHORT(0);
    if (port::TakePressedSinceQuery(virtualKey)) state = SHORT(state | 1);
    return state;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (point == nullptr || port::DisplayLost()) return FALSE;
    POINT position{};
    if (!port::PointerPosition(position)) return FALSE;
    *point = position;
    return TRUE;
}
