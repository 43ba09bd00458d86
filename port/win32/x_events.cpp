#include "win32/x_events.h"

#include "win32/message_queue.h"
#include "win32/virtual_keys.h"
#include "win32/window.h"
#include "win32/x11_display.h"

#include <mmsystem.h>

#include <X11/keysym.h>

namespace port {
namespace {
// Down state of every virtual key as the messages so far report it: the "previous state"
// bit of key messages and the Alt context come from here.
bool keyDown[256] = {};
bool pressedSinceQuery[256] = {};
POINT lastCursor = {};

LPARAM PointParam(int x, int y) {
    return LPARAM(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}

WPARAM MouseKeyFlags(unsigned int state) {
    WPARAM flags = 0;
    if (state & Button1Mask) flags |= MK_LBUTTON;
    if (state & Button2Mask) flags |= MK_MBUTTON;
    if (state & Button3Mask) flags |= MK_RBUTTON;
    if (state & ShiftMask) flags |= MK_SHIFT;
    if (state & ControlMask) flags |= MK_CONTROL;
    return flags;
}

void Queue(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int rootX, int rootY) {
    lastCursor.x = rootX;
    lastCursor.y = rootY;
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
    msg.pt = lastCursor;
    PostToQueue(msg);
}

bool IsKeypad(KeySym keysym) { return keysym >= XK_KP_Space && keysym <= XK_KP_9; }

// Without detectable auto-repeat the server sends a release right before each repeated
// press, with the same time stamp: such a release is not passed on.
bool IsRepeatRelease(Display* display, const XKeyEvent& release) {
    if (DetectableAutoRepeat() || XEventsQueued(display, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(display, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode &&
           next.xkey.time == release.time;
}

void QueueKey(Display* display, HWND window, XKeyEvent& key) {
    const bool press = key.type == KeyPress;
    if (!press && IsRepeatRelease(display, key)) return;
    KeySym keysym = XLookupKeysym(&key, 0);
    if ((key.state & Mod2Mask) && IsKeypad(keysym)) {
        const KeySym withNumLock = XLookupKeysym(&key, 1);
        if (withNumLock != NoSymbol) keysym = withNumLock;
    }
    const int virtualKey = VirtualKeyFromKeysym(keysym);
    if (virtualKey == 0) return;
    const bool wasDown = keyDown[virtualKey];
    keyDown[virtualKey] = press;
    if (press) pressedSinceQuery[virtualKey] = true;
    // Keys pressed with Alt (and F10) are system keys; Ctrl+Alt is not.
    const bool altHeld = virtualKey == VK_MENU ? press || wasDown : keyDown[VK_MENU];
    const bool system = (altHeld && !keyDown[VK_CONTROL]) || virtualKey == VK_F10;
    const UINT message = press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN)
                               : (system ? WM_SYSKEYUP : WM_KEYUP);
    uint32_t bits = 1;  // repeat count
    bits |= (uint32_t(key.keycode >= 8 ? key.keycode - 8 : 0) & 0xFF) << 16;
    if (IsExtendedKey(keysym)) bits |= 1u << 24;
    if (system && altHeld) bits |= 1u << 29;
    if (press ? wasDown : true) bits |= 1u << 30;
    if (!press) bits |= 1u << 31;
    Queue(window, message, WPARAM(virtualKey), LPARAM(int32_t(bits)), key.x_root, key.y_root);
}

void QueueButton(HWND window, XButtonEvent& button) {
    const bool press = button.type == ButtonPress;
    const LPARAM where = PointParam(button.x, button.y);
    unsigned int state = button.state;
    UINT message = 0;
    switch (button.button) {
    case Button1:
        message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        state ^= Button1Mask;
        if (press) pressedSinceQuery[VK_LBUTTON] = true;
        break;
    case Button2:
        message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        state ^= Button2Mask;
        if (press) pressedSinceQuery[VK_MBUTTON] = true;
        break;
    case Button3:
        message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        state ^= Button3Mask;
        if (press) pressedSinceQuery[VK_RBUTTON] = true;
        break;
    case Button4:
    case Button5:
        // The wheel: one notch per press, in screen coordinates as WM_MOUSEWHEEL has them.
        if (!press) return;
        Queue(window, WM_MOUSEWHEEL,
              MouseKeyFlags(state) | (WPARAM(uint16_t(button.button == Button4 ? 120 : -120)) << 16),
              PointParam(button.x_root, button.y_root), button.x_root, button.y_root);
        return;
    default:
        return;
    }
    Queue(window, message, MouseKeyFlags(state), where, button.x_root, button.y_root);
}
}  // namespace

void NoteKeyPressed(int virtualKey) {
    if (virtualKey >= 0 && virtualKey < 256) pressedSinceQuery[virtualKey] = true;
}

bool TakePressedSinceQuery(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= 256) return false;
    const bool pressed = pressedSinceQuery[virtualKey];
    pressedSinceQuery[virtualKey] = false;
    return pressed;
}

void QueueXEvent(Display* display, XEvent& event) {
    HWND window = FindWindowByXWindow(event.xany.window);
    if (window == nullptr) return;
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        QueueKey(display, window, event.xkey);
        break;
    case ButtonPress:
    case ButtonRelease:
        QueueButton(window, event.xbutton);
        break;
    case MotionNotify:
        Queue(window, WM_MOUSEMOVE, MouseKeyFlags(event.xmotion.state),
              PointParam(event.xmotion.x, event.xmotion.y), event.xmotion.x_root,
              event.xmotion.y_root);
        break;
    case ClientMessage:
        // The close box: Windows sends it as the system command, which DefWindowProc
        // turns into WM_CLOSE.
        if (event.xclient.message_type == Atoms().wmProtocols && event.xclient.format == 32 &&
            Atom(event.xclient.data.l[0]) == Atoms().wmDeleteWindow) {
            Queue(window, WM_SYSCOMMAND, SC_CLOSE, 0, lastCursor.x, lastCursor.y);
        }
        break;
    default:
        break;
    }
}

void ReceiveXEvents() {
    Display* display = XDisplay();
    if (display == nullptr) return;
    while (!DisplayLost() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (DisplayLost()) return;
        QueueXEvent(display, event);
    }
}

}  // namespace port
