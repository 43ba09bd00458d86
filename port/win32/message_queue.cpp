#include "win32/message_queue.h"

#include "win32/end_request.h"
#include "win32/objects.h"
#include "win32/x11_display.h"

#include <mmsystem.h>

#include <deque>

namespace port {
namespace {
std::deque<MSG> queue;
bool quitPending = false;
int quitCode = 0;
bool lossReported = false;

bool InRange(UINT message, UINT filterMin, UINT filterMax) {
    if (filterMin == 0 && filterMax == 0) return true;
    return message >= filterMin && message <= filterMax;
}

bool ForWindow(const MSG& msg, HWND window) {
    if (window == nullptr) return true;
    if (window == reinterpret_cast<HWND>(intptr_t(-1))) return msg.hwnd == nullptr;
    return msg.hwnd == window;
}

LRESULT CallWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND__* record = FindWindowRecord(window);
    if (record == nullptr || record->proc == nullptr) return 0;
    return record->proc(window, message, wParam, lParam);
}
}  // namespace

void PostToQueue(const MSG& msg) { queue.push_back(msg); }

void RemoveMessagesFor(HWND window) {
    for (auto it = queue.begin(); it != queue.end();) {
        it = it->hwnd == window ? queue.erase(it) : it + 1;
    }
}

}  // namespace port

BOOL WINAPI PeekMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (msg == nullptr) return FALSE;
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
    if (port::TakeEndRequest() && !port::CloseEveryWindow()) {
        port::quitPending = true;
        port::quitCode = 0;
    }
    for (auto it = port::queue.begin(); it != port::queue.end(); ++it) {
        if (port::ForWindow(*it, window) && port::InRange(it->message, filterMin, filterMax)) {
            *msg = *it;
            if (removeMsg & PM_REMOVE) port::queue.erase(it);
            return TRUE;
        }
    }
    // As on Windows, the quit message comes only once the queue is otherwise empty, and only
    // to a query that is not limited to one window.
    const bool threadQuery = window == nullptr || window == reinterpret_cast<HWND>(intptr_t(-1));
    if (port::quitPending && threadQuery && port::InRange(WM_QUIT, filterMin, filterMax)) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = WPARAM(intptr_t(port::quitCode));
        msg->time = timeGetTime();
        if (removeMsg & PM_REMOVE) port::quitPending = false;
        return TRUE;
    }
    return FALSE;
}

// Windows turns key presses into character messages here; nothing in the program reads them,
// so the port produces none and only reports whether the message was a key message.
BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (msg == nullptr) return FALSE;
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
    if (msg == nullptr || msg->hwnd == nullptr) return 0;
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
        if ((wParam & 0xFFF0) == SC_CLOSE) port::CallWindow(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}
