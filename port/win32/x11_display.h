// The port's one connection to the X server, and how it survives the server going away.
#ifndef LUMIVANE_PORT_WIN32_X11_DISPLAY_H
#define LUMIVANE_PORT_WIN32_X11_DISPLAY_H

#include <X11/Xlib.h>

namespace port {

// The connection, opened on first use. Null when there is no server to talk to, and for good
// once the connection has been lost: after that no port call touches X again.
Display* XDisplay();

// True once the server went away under a connection that was open.
bool DisplayLost();

// True when the server reports held keys as repeated presses with no release between.
bool DetectableAutoRepeat();

// Atoms the port uses, interned when the connection opens.
struct XAtoms {
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom netWmName;
    Atom utf8String;
    Atom motifWmHints;
    Atom netWmState;
    Atom netWmStateFullscreen;
    Atom netWmWindowType;
    Atom netWmWindowTypeDialog;
    Atom netWmPid;
    Atom netWmIcon;
};
const XAtoms& Atoms();

// The modifier bits of the X key and pointer events that stand for Alt, Ctrl and Shift in the
// server's current modifier mapping.
struct ModifierMasks {
    unsigned int alt;
    unsigned int control;
    unsigned int shift;
};
const ModifierMasks& Modifiers();
// Reads the mapping again after the server announced a change.
void RefreshModifiers(XMappingEvent& event);

// True when an X error said that this window or drawable no longer exists (another client
// destroyed it).
bool ReportedGone(XID resource);

// Catches the X errors of the requests made while it lives, instead of letting them pass
// unseen; Failed() waits for the server's answer.
class XErrorTrap {
  public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    bool Failed();
    // What failed, for a trace: the X error's name, or that the server went away. The text
    // lives in the trap, so a refusal can say why without allocating.
    const char* Reason();

  private:
    Display* display;
    XErrorTrap* outer;
    int errorCode = 0;
    char reason[160] = "";
    friend int HandleXError(Display*, XErrorEvent*);
};

// Waits until a freshly mapped window is viewable (a window manager may delay it), bounded.
void WaitUntilViewable(Display* display, Window window);

} // namespace port

#endif
