#include "win32/x11_display.h"

#include "common/trace.h"
#include "win32/virtual_keys.h"

#include <windows.h>

#include <X11/XKBlib.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

namespace port {
namespace {
Display* display = nullptr;
bool lost = false;
bool detectableAutoRepeat = false;
XAtoms atoms{};
XErrorTrap* activeTrap = nullptr;
ModifierMasks modifiers{Mod1Mask, ControlMask, ShiftMask};
// The latest resources the server said are gone; a few suffice, as the port has a few
// windows, each checked as soon as the events are read.
const int goneCapacity = 16;
XID goneResources[goneCapacity] = {};
int goneNext = 0;

void NoteGone(XID resource) {
    for (XID gone : goneResources) {
        if (gone == resource)
            return;
    }
    goneResources[goneNext] = resource;
    goneNext = (goneNext + 1) % goneCapacity;
}

void ReadModifierMapping(Display* d) {
    XModifierKeymap* map = XGetModifierMapping(d);
    if (map == nullptr)
        return;
    ModifierMasks found{0, 0, 0};
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
            if (code == 0)
                continue;
            const int virtualKey = VirtualKeyFromKeysym(XkbKeycodeToKeysym(d, code, 0, 0));
            const unsigned int bit = 1u << modifier;
            if (virtualKey == VK_MENU)
                found.alt |= bit;
            if (virtualKey == VK_CONTROL)
                found.control |= bit;
            if (virtualKey == VK_SHIFT)
                found.shift |= bit;
        }
    }
    XFreeModifiermap(map);
    modifiers = found;
}

void Lose() {
    if (!lost)
        Trace(Layer::win32, "the X server went away: every window call fails from now on");
    lost = true;
}

// The server is gone: remember it, and let Xlib return instead of ending the process, so
// the program can leave through its normal shutdown.
int HandleIOError(Display*) {
    Lose();
    return 0;
}
void ReturnFromIOError(Display*, void*) {
    Lose();
}

void Intern(Display* d) {
    // One round trip for all of them.
    char* names[] = {const_cast<char*>("WM_PROTOCOLS"),
                     const_cast<char*>("WM_DELETE_WINDOW"),
                     const_cast<char*>("_NET_WM_NAME"),
                     const_cast<char*>("UTF8_STRING"),
                     const_cast<char*>("_MOTIF_WM_HINTS"),
                     const_cast<char*>("_NET_WM_STATE"),
                     const_cast<char*>("_NET_WM_STATE_FULLSCREEN"),
                     const_cast<char*>("_NET_WM_WINDOW_TYPE"),
                     const_cast<char*>("_NET_WM_WINDOW_TYPE_DIALOG"),
                     const_cast<char*>("_NET_WM_PID"),
                     const_cast<char*>("_NET_WM_ICON")};
    Atom* const slots[] = {&atoms.wmProtocols,
                           &atoms.wmDeleteWindow,
                           &atoms.netWmName,
                           &atoms.utf8String,
                           &atoms.motifWmHints,
                           &atoms.netWmState,
                           &atoms.netWmStateFullscreen,
                           &atoms.netWmWindowType,
                           &atoms.netWmWindowTypeDialog,
                           &atoms.netWmPid,
                           &atoms.netWmIcon};
    static_assert(sizeof names / sizeof names[0] == sizeof slots / sizeof slots[0],
                  "a slot for every name");
    constexpr int kCount = int(sizeof names / sizeof names[0]);
    Atom interned[kCount] = {};
    XInternAtoms(d, names, kCount, False, interned);
    for (int i = 0; i < kCount; ++i)
        *slots[i] = interned[i];
}
} // namespace

// An X error must never end the process: a trap records it, anything else is dropped.
int HandleXError(Display*, XErrorEvent* event) {
    if (event->error_code == BadWindow || event->error_code == BadDrawable) {
        NoteGone(event->resourceid);
    }
    if (activeTrap != nullptr && activeTrap->errorCode == 0) {
        activeTrap->errorCode = event->error_code;
    }
    return 0;
}

Display* XDisplay() {
    if (lost)
        return nullptr;
    if (display != nullptr)
        return display;
    // Installed before the first connection, so that no X error can abort us.
    static const bool handlersInstalled = [] {
        XSetErrorHandler(HandleXError);
        XSetIOErrorHandler(HandleIOError);
        // Writing to a server that died must be an error return, not a fatal signal.
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            signal(SIGPIPE, SIG_IGN);
        }
        return true;
    }();
    (void)handlersInstalled;
    Display* opened = XOpenDisplay(nullptr);
    if (opened == nullptr) {
        static bool said = false;
        if (!said) {
            said = true;
            const char* name = getenv("DISPLAY");
            Trace(Layer::win32, "cannot open the X display \"%s\": every window call fails",
                  name != nullptr ? name : "");
        }
        return nullptr;
    }
    XSetIOErrorExitHandler(opened, ReturnFromIOError, nullptr);
    Intern(opened);
    ReadModifierMapping(opened);
    // A held key then repeats as presses alone, as Windows repeats WM_KEYDOWN.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(opened, True, &supported);
    detectableAutoRepeat = supported == True;
    display = opened;
    return display;
}

bool DisplayLost() {
    return lost;
}

bool DetectableAutoRepeat() {
    return detectableAutoRepeat;
}

const XAtoms& Atoms() {
    return atoms;
}

const ModifierMasks& Modifiers() {
    return modifiers;
}

void RefreshModifiers(XMappingEvent& event) {
    XRefreshKeyboardMapping(&event);
    if (event.request == MappingModifier || event.request == MappingKeyboard) {
        if (Display* d = XDisplay())
            ReadModifierMapping(d);
    }
}

bool ReportedGone(XID resource) {
    if (resource == 0)
        return false;
    for (XID gone : goneResources) {
        if (gone == resource)
            return true;
    }
    return false;
}

namespace {
// Every request up to this one has been answered, or is one of Settle's no-ops.
unsigned long settledThrough = 0;
Display* settledDisplay = nullptr;

// Waits until the server has dealt with every request sent so far, so that their errors have
// reached the handler. When it has already answered the last of them (a sync or a reply just
// before), there is nothing to wait for. The no-op first makes Xlib count the requests GLX
// sent through xcb behind its back; it cannot fail, so it needs no answer.
void Settle(Display* d) {
    XNoOp(d);
    if (lost)
        return;
    const unsigned long noOp = NextRequest(d) - 1;
    unsigned long answered = LastKnownRequestProcessed(d);
    if (settledDisplay == d && settledThrough > answered)
        answered = settledThrough;
    if (answered + 1 < noOp) {
        XSync(d, False);
        if (lost)
            return;
    }
    settledDisplay = d;
    settledThrough = noOp;
}
} // namespace

XErrorTrap::XErrorTrap(Display* d) : display(d), outer(activeTrap) {
    if (display != nullptr && !lost)
        Settle(display);
    activeTrap = this;
}

XErrorTrap::~XErrorTrap() {
    if (display != nullptr && !lost)
        Settle(display);
    activeTrap = outer;
}

bool XErrorTrap::Failed() {
    if (display != nullptr && !lost)
        Settle(display);
    return errorCode != 0 || lost;
}

const char* XErrorTrap::Reason() {
    if (lost || display == nullptr)
        return "the X server went away";
    char text[128] = "";
    XGetErrorText(display, errorCode, text, sizeof text);
    std::snprintf(reason, sizeof reason, "X error %d (%s)", errorCode, text);
    return reason;
}

void WaitUntilViewable(Display* d, Window window) {
    for (int attempt = 0; attempt < 200 && !lost; ++attempt) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(d, window, &attributes))
            return;
        if (attributes.map_state == IsViewable)
            return;
        const timespec pause{0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

} // namespace port
