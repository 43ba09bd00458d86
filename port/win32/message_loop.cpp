// The message loop's calls: reading the queue, the quit message, and calling window procedures.
#include "common/trace.h"
#include "win32/end_request.h"
#include "win32/message_queue.h"
#include "win32/window.h"
#include "win32/x11_display.h"
#include "win32/x_events.h"

#include <mmsystem.h>

namespace port {
namespace {
bool quitPending = false;
int quitCode = 0;
bool lossReported = false;

LRESULT CallWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND__* record = FindWindowRecord(window);
    if (record == nullptr) {
        return Refuse(Layer::win32, "message %#x for %p, which is no window", message,
                      static_cast<void*>(window));
    }
    if (record->proc == nullptr)
        return 0;
    return record->proc(window, message, wParam, lParam);
}
} // namespace
} // namespace port

BOOL WINAPI PeekMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (msg == nullptr)
        return port::Refuse(port::Layer::win32, "PeekMessage: no message to fill");
    port::ReceiveXEvents();
    // A lost display, or a window another client destroyed, ends the program the way closing
    // its window does.
    const bool windowLost = port::TakeWindowLoss();
    if ((port::DisplayLost() && !port::lossReported) || windowLost) {
        port::lossReported = port::lossReported || port::DisplayLost();
        port::quitPending = true;
        port::quitCode = 0;
    }
    // Asked to end from outside: the windows are asked to close; with none, the program
    // is asked to quit.
    if (port::TakeEndRequest()) {
        port::Trace(port::Layer::win32, "asked to end by a signal: the windows are asked to close");
        if (!port::CloseEveryWindow()) {
            port::quitPending = true;
            port::quitCode = 0;
        }
    }
    if (port::TakeQueuedMessage(*msg, window, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0)) {
        return TRUE;
    }
    // As on Windows, the quit message comes only once the queue is otherwise empty, and only
    // to a query that is not limited to one window.
    const bool threadQuery = window == nullptr || window == reinterpret_cast<HWND>(intptr_t(-1));
    if (port::quitPending && threadQuery && port::InFilterRange(WM_QUIT, filterMin, filterMax)) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = WPARAM(intptr_t(port::quitCode));
        msg->time = timeGetTime();
        if (removeMsg & PM_REMOVE)
            port::quitPending = false;
        return TRUE;
    }
    return FALSE;
}

// Windows turns key presses into character messages here; nothing in the program reads them,
// so the port produces none and only reports whether the message was a key message.
BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (msg == nullptr)
        return port::Refuse(port::Layer::win32, "TranslateMessage: no message");
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT WINAPI DispatchMessage(const MSG* msg) {
    if (msg == nullptr)
        return port::Refuse(port::Layer::win32, "DispatchMessage: no message");
    if (msg->hwnd == nullptr)
        return 0; // a thread message: no window to call
    return port::CallWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    port::quitPending = true;
    port::quitCode = exitCode;
}

LRESULT WINAPI DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the window to close, through the system command as on Windows.
        if (wParam == VK_F4 && (lParam & (LPARAM(1) << 29)) != 0) {
            port::CallWindow(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            port::CallWindow(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}
