#include "win32/x_events.h"

#include "win32/message_queue.h"
#include "win32/virtual_keys.h"
#include "win32/window.h"
#include "win32/x11_display.h"

#include <mmsystem.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace port {
namespace {
// Down state of every virtual key as the X events so far report it: the "previous state"
// bit of key messages, the Alt context and the asynchronous key state come from here. The
// modifiers follow the state carried by every event, and the whole table is read again when
// the window gets the focus, as Windows brings the keyboard state in step on activation: a
// key released while another window (or the window manager's grab) had the keyboard is not
// left down.
bool keyDown[256] = {};
bool pressedSinceQuery[256] = {};

// The pointer as its events report it, in screen coordinates, so that asking for it costs
// no trip to the server. Only the first question, before any event, asks the server.
bool pointerKnown = false;
POINT pointer = {};
unsigned int buttonsDown = 0; // Button1Mask, Button2Mask, Button3Mask

void NotePointer(int rootX, int rootY, unsigned int state) {
    pointerKnown = true;
    pointer.x = rootX;
    pointer.y = rootY;
    buttonsDown = state & (Button1Mask | Button2Mask | Button3Mask);
}

// Alt, Ctrl and Shift as the event says they were just before it; `own` is the key of the
// event itself, whose own message decides its state.
void FollowModifiers(unsigned int state, int own) {
    const ModifierMasks& masks = Modifiers();
    if (own != VK_MENU)
        keyDown[VK_MENU] = (state & masks.alt) != 0;
    if (own != VK_CONTROL)
        keyDown[VK_CONTROL] = (state & masks.control) != 0;
    if (own != VK_SHIFT)
        keyDown[VK_SHIFT] = (state & masks.shift) != 0;
}

void ReadKeyboardState(Display* display) {
    char keymap[32] = {};
    XQueryKeymap(display, keymap);
    if (DisplayLost())
        return;
    bool down[256] = {};
    for (int code = 8; code < 256; ++code) {
        if (!((keymap[code / 8] >> (code % 8)) & 1))
            continue;
        const int virtualKey =
            VirtualKeyFromKeysym(XkbKeycodeToKeysym(display, KeyCode(code), 0, 0));
        if (virtualKey != 0)
            down[virtualKey] = true;
    }
    for (int key = 0; key < 256; ++key) {
        if (key != VK_LBUTTON && key != VK_RBUTTON && key != VK_MBUTTON)
            keyDown[key] = down[key];
    }
}

LPARAM PointParam(int x, int y) {
    return LPARAM(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}

WPARAM MouseKeyFlags(unsigned int state) {
    WPARAM flags = 0;
    if (state & Button1Mask)
        flags |= MK_LBUTTON;
    if (state & Button2Mask)
        flags |= MK_MBUTTON;
    if (state & Button3Mask)
        flags |= MK_RBUTTON;
    if (state & ShiftMask)
        flags |= MK_SHIFT;
    if (state & ControlMask)
        flags |= MK_CONTROL;
    return flags;
}

void Queue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
    msg.pt = pointer;
    PostToQueue(msg);
}

// Where a point of the X window lies in the client area (which a window manager that
// enlarged the window has moved into its middle); false outside the client area, where
// Windows would send non-client messages instead.
bool ClientPoint(HWND window, int x, int y, LPARAM& where) {
    const HWND__* record = FindWindowRecord(window);
    if (record == nullptr)
        return false;
    x -= record->clientX;
    y -= record->clientY;
    where = PointParam(x, y);
    return x >= 0 && y >= 0 && x < record->clientWidth && y < record->clientHeight;
}

bool IsKeypad(KeySym keysym) {
    return keysym >= XK_KP_Space && keysym <= XK_KP_9;
}

// Without detectable auto-repeat the server sends a release right before each repeated
// press, with the same time stamp: such a release is not passed on.
bool IsRepeatRelease(Display* display, const XKeyEvent& release) {
    if (DetectableAutoRepeat() || XEventsQueued(display, QueuedAfterReading) == 0)
        return false;
    XEvent next;
    XPeekEvent(display, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode &&
           next.xkey.time == release.time;
}

void QueueKey(Display* display, HWND window, XKeyEvent& key) {
    const bool press = key.type == KeyPress;
    if (!press && IsRepeatRelease(display, key))
        return;
    KeySym keysym = XLookupKeysym(&key, 0);
    if ((key.state & Mod2Mask) && IsKeypad(keysym)) {
        const KeySym withNumLock = XLookupKeysym(&key, 1);
        if (withNumLock != NoSymbol)
            keysym = withNumLock;
    }
    const int virtualKey = VirtualKeyFromKeysym(keysym);
    NotePointer(key.x_root, key.y_root, key.state);
    FollowModifiers(key.state, virtualKey);
    if (virtualKey == 0)
        return;
    const bool wasDown = keyDown[virtualKey];
    keyDown[virtualKey] = press;
    if (press)
        pressedSinceQuery[virtualKey] = true;
    // Keys pressed with Alt (and F10) are system keys; Ctrl+Alt is not.
    const bool altHeld = virtualKey == VK_MENU ? press || wasDown : keyDown[VK_MENU];
    const bool system = (altHeld && !keyDown[VK_CONTROL]) || virtualKey == VK_F10;
    const UINT message =
        press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    uint32_t bits = 1; // repeat count
    bits |= (uint32_t(key.keycode >= 8 ? key.keycode - 8 : 0) & 0xFF) << 16;
    if (IsExtendedKey(keysym))
        bits |= 1u << 24;
    if (system && altHeld)
        bits |= 1u << 29;
    if (press ? wasDown : true)
        bits |= 1u << 30;
    if (!press)
        bits |= 1u << 31;
    Queue(window, message, WPARAM(virtualKey), LPARAM(int32_t(bits)));
}

void QueueButton(HWND window, XButtonEvent& button) {
    const bool press = button.type == ButtonPress;
    LPARAM where = 0;
    const bool inClient = ClientPoint(window, button.x, button.y, where);
    FollowModifiers(button.state, 0);
    unsigned int state = button.state;
    UINT message = 0;
    switch (button.button) {
    case Button1:
        message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        state ^= Button1Mask;
        if (press)
            pressedSinceQuery[VK_LBUTTON] = true;
        break;
    case Button2:
        message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        state ^= Button2Mask;
        if (press)
            pressedSinceQuery[VK_MBUTTON] = true;
        break;
    case Button3:
        message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        state ^= Button3Mask;
        if (press)
            pressedSinceQuery[VK_RBUTTON] = true;
        break;
    case Button4:
    case Button5:
        // The wheel: one notch per press, in screen coordinates as WM_MOUSEWHEEL has them.
        NotePointer(button.x_root, button.y_root, button.state);
        if (!press)
            return;
        Queue(window, WM_MOUSEWHEEL,
              MouseKeyFlags(state) |
                  (WPARAM(uint16_t(button.button == Button4 ? 120 : -120)) << 16),
              PointParam(button.x_root, button.y_root));
        return;
    default:
        NotePointer(button.x_root, button.y_root, button.state);
        return;
    }
    // The state after the event: the button's own bit flipped.
    NotePointer(button.x_root, button.y_root, state);
    if (inClient)
        Queue(window, message, MouseKeyFlags(state), where);
}
} // namespace

void NoteKeyPressed(int virtualKey) {
    if (virtualKey >= 0 && virtualKey < 256)
        pressedSinceQuery[virtualKey] = true;
}

bool TakePressedSinceQuery(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= 256)
        return false;
    const bool pressed = pressedSinceQuery[virtualKey];
    pressedSinceQuery[virtualKey] = false;
    return pressed;
}

bool PointerPosition(POINT& position) {
    if (!pointerKnown) {
        Display* display = XDisplay();
        if (display == nullptr)
            return false;
        Window root, child;
        int rootX = 0, rootY = 0, x, y;
        unsigned int mask = 0;
        if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x,
                           &y, &mask) ||
            DisplayLost()) {
            return false;
        }
        NotePointer(rootX, rootY, mask);
    }
    position = pointer;
    return true;
}

bool AsyncKeyDown(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= 256)
        return false;
    switch (virtualKey) {
    case VK_LBUTTON:
        return (buttonsDown & Button1Mask) != 0;
    case VK_MBUTTON:
        return (buttonsDown & Button2Mask) != 0;
    case VK_RBUTTON:
        return (buttonsDown & Button3Mask) != 0;
    default:
        return keyDown[virtualKey];
    }
}

void QueueXEvent(Display* display, XEvent& event) {
    if (event.type == MappingNotify) {
        RefreshModifiers(event.xmapping);
        return;
    }
    // The GL child, destroyed by another client (ours goes only with its window's record).
    if (event.type == DestroyNotify && event.xdestroywindow.window == event.xdestroywindow.event) {
        if (HWND owner = FindWindowByGLWindow(event.xdestroywindow.window)) {
            MarkGLWindowGone(owner);
            return;
        }
    }
    HWND window = FindWindowByXWindow(event.xany.window);
    if (window == nullptr)
        return;
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        QueueKey(display, window, event.xkey);
        break;
    case ButtonPress:
    case ButtonRelease:
        QueueButton(window, event.xbutton);
        break;
    case MotionNotify: {
        NotePointer(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.state);
        FollowModifiers(event.xmotion.state, 0);
        LPARAM where = 0;
        if (ClientPoint(window, event.xmotion.x, event.xmotion.y, where)) {
            Queue(window, WM_MOUSEMOVE, MouseKeyFlags(event.xmotion.state), where);
        }
        break;
    }
    case EnterNotify:
    case LeaveNotify:
        NotePointer(event.xcrossing.x_root, event.xcrossing.y_root, event.xcrossing.state);
        break;
    case FocusIn:
        // Focus that only follows the pointer into the window says nothing of the keyboard.
        if (event.xfocus.detail != NotifyPointer)
            ReadKeyboardState(display);
        break;
    case ConfigureNotify:
        KeepClientArea(window, event.xconfigure.width, event.xconfigure.height);
        break;
    case DestroyNotify:
        // Our own DestroyWindow forgets the window first, so this is another client's doing.
        if (event.xdestroywindow.window == event.xdestroywindow.event)
            MarkWindowGone(window);
        break;
    case ClientMessage:
        // The close box: Windows sends it as the system command, which DefWindowProc
        // turns into WM_CLOSE.
        if (event.xclient.message_type == Atoms().wmProtocols && event.xclient.format == 32 &&
            Atom(event.xclient.data.l[0]) == Atoms().wmDeleteWindow) {
            Queue(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        break;
    default:
        break;
    }
}

void ReceiveXEvents() {
    Display* display = XDisplay();
    if (display == nullptr)
        return;
    while (!DisplayLost() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (DisplayLost())
            return;
        QueueXEvent(display, event);
    }
}

} // namespace port
