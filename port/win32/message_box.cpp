// MessageBox as a small modal X11 dialog: the text, an icon, a row of buttons.
#include "common/trace.h"
#include "win32/end_request.h"
#include "win32/message_box_layout.h"
#include "win32/window.h"
#include "win32/x11_display.h"
#include "win32/x_events.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
// One answer the box can give. The results are nonzero, which lets 0 mean "no answer yet" in OnKey
// and in the dialog's loop.
struct Button {
    int result;
    const char* label;
    KeySym mnemonic; // the underlined letter of the Windows caption, or NoSymbol
};

// The low four bits of the type choose the set, so MB_YESNO | MB_ICONQUESTION (0x24) gives 4 here
// and 0x20 in IconGlyph. Order matters: it is the order from left to right and of Tab, and the
// first button starts with the focus. The list is never empty, which EscapeResult and the focus
// arithmetic rely on.
std::vector<Button> ButtonsOf(UINT type) {
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return {{IDOK, "OK", NoSymbol}, {IDCANCEL, "Cancel", NoSymbol}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Yes", XK_y}, {IDNO, "No", XK_n}, {IDCANCEL, "Cancel", NoSymbol}};
    case MB_YESNO:
        return {{IDYES, "Yes", XK_y}, {IDNO, "No", XK_n}};
    default:
        return {{IDOK, "OK", NoSymbol}};
    }
}

// Escape cancels where there is a Cancel button. A Yes/No box has none, and Windows then
// ignores Escape; here Escape answers No, so that the keyboard can always leave the box.
int EscapeResult(const std::vector<Button>& buttons) {
    for (const Button& button : buttons) {
        if (button.result == IDCANCEL)
            return IDCANCEL;
    }
    // Searched only after Cancel, so a box with Yes, No and Cancel answers IDCANCEL and not IDNO.
    for (const Button& button : buttons) {
        if (button.result == IDNO)
            return IDNO;
    }
    // Reached by the box with a lone OK button, which Escape therefore answers with IDOK.
    return buttons.front().result;
}

const char* IconGlyph(UINT type) {
    switch (type & 0xF0) {
    case MB_ICONERROR:
        return "X";
    case MB_ICONQUESTION:
        return "?";
    case MB_ICONEXCLAMATION:
        return "!";
    case MB_ICONINFORMATION:
        return "i";
    default:
        return nullptr;
    }
}

// Splits at line feeds and drops carriage returns, so "\r\n" is one break. There is always at
// least one line: null or empty text gives one empty line, and "a\n" gives "a" and an empty line
// that still takes up height.
std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines(1);
    for (const char* c = text != nullptr ? text : ""; *c; ++c) {
        if (*c == '\n') {
            lines.emplace_back();
        } else if (*c != '\r') {
            lines.back() += *c;
        }
    }
    return lines;
}

// What the box shows and its focus. Text, buttons, icon and font must be set before Layout, and
// the window and graphics context before Draw. It has no destructor: MessageBox releases the X
// resources itself.
struct Dialog {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XFontStruct* font = nullptr;
    std::vector<std::string> lines;
    std::vector<Button> buttons;
    const char* icon = nullptr;
    int width = 0, height = 0;
    int focused = 0;

    // Without a font the width is an estimate of six pixels a character, enough to size and centre
    // the text.
    int TextWidth(const std::string& text) const {
        return font != nullptr ? XTextWidth(font, text.data(), int(text.size()))
                               : 6 * int(text.size());
    }
    int LineHeight() const { return font != nullptr ? font->ascent + font->descent + 2 : 15; }
    int Ascent() const { return font != nullptr ? font->ascent : 11; }

    void Layout() {
        int textWidth = 0;
        for (const std::string& line : lines)
            textWidth = std::max(textWidth, TextWidth(line));
        const int iconArea =
            icon != nullptr ? port::messageBoxIconSize + port::messageBoxMargin : 0;
        const int count = int(buttons.size());
        const int row =
            count * port::messageBoxButtonWidth + (count - 1) * port::messageBoxButtonGap;
        // The widest of text, button row and a floor of 220. Two buttons make a row of 2 * 80 + 10
        // = 170, or 202 with margins, so a short text gets 220; three buttons make 260, so 292.
        width = std::max({2 * port::messageBoxMargin + iconArea + textWidth,
                          2 * port::messageBoxMargin + row, 220});
        const int textHeight = int(lines.size()) * LineHeight();
        // Three margins: above the text, between text and buttons, and below the buttons. The icon
        // can be taller than the text: one line beside an icon gives 48 + 32 + 26 = 106.
        height = 3 * port::messageBoxMargin +
                 std::max(textHeight, icon ? port::messageBoxIconSize : 0) +
                 port::messageBoxButtonHeight;
    }

    // Repaints the whole box from the current state, so it serves both exposure and a moved focus;
    // the white fill also wipes the thicker frame off the button that lost the focus.
    void Draw() {
        const unsigned long black = BlackPixel(display, DefaultScreen(display));
        const unsigned long white = WhitePixel(display, DefaultScreen(display));
        XSetForeground(display, gc, white);
        XFillRectangle(display, window, gc, 0, 0, unsigned(width), unsigned(height));
        XSetForeground(display, gc, black);
        int textX = port::messageBoxMargin;
        if (icon != nullptr) {
            const int size = port::messageBoxIconSize;
            // X measures arcs in 64ths of a degree, so 360 * 64 is a full circle.
            XDrawArc(display, window, gc, port::messageBoxMargin, port::messageBoxMargin,
                     unsigned(size), unsigned(size), 0, 360 * 64);
            XDrawString(display, window, gc, port::messageBoxMargin + (size - TextWidth(icon)) / 2,
                        port::messageBoxMargin + (size + Ascent()) / 2, icon, 1);
            textX += size + port::messageBoxMargin;
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            // XDrawString takes the baseline, not the top of the text, hence the ascent added to
            // each line's top.
            XDrawString(display, window, gc, textX,
                        port::messageBoxMargin + int(i) * LineHeight() + Ascent(), lines[i].data(),
                        int(lines[i].size()));
        }
        for (int i = 0; i < int(buttons.size()); ++i) {
            const port::ButtonRect r =
                port::MessageBoxButton(width, height, int(buttons.size()), i);
            XSetLineAttributes(display, gc, i == focused ? 2 : 1, LineSolid, CapButt, JoinMiter);
            // XDrawRectangle outlines one pixel more than the width and height it is given; the
            // minus one keeps the frame on the rectangle that ButtonAt tests.
            XDrawRectangle(display, window, gc, r.x, r.y, unsigned(r.width - 1),
                           unsigned(r.height - 1));
            const char* label = buttons[size_t(i)].label;
            const std::string text = label;
            XDrawString(display, window, gc, r.x + (r.width - TextWidth(text)) / 2,
                        r.y + (r.height + Ascent()) / 2 - 1, label, int(text.size()));
        }
        // The context keeps its line width between calls, and the icon's circle is drawn before
        // any width is set, so it would be thick on the next repaint if the last button had the
        // focus.
        XSetLineAttributes(display, gc, 1, LineSolid, CapButt, JoinMiter);
        XFlush(display);
    }

    // Tests the same rectangles Draw uses; -1 means the point is in a gap or outside the row.
    int ButtonAt(int x, int y) const {
        for (int i = 0; i < int(buttons.size()); ++i) {
            if (port::MessageBoxButton(width, height, int(buttons.size()), i).Contains(x, y))
                return i;
        }
        return -1;
    }

    // The answer a key gives, or 0 for a key that answers nothing.
    int OnKey(XKeyEvent& key) {
        // Index 0 is the key's unshifted symbol, so Y matches XK_y with Shift or Caps Lock on as
        // well.
        const KeySym keysym = XLookupKeysym(&key, 0);
        for (const Button& button : buttons) {
            if (button.mnemonic != NoSymbol && keysym == button.mnemonic)
                return button.result;
        }
        const int count = int(buttons.size());
        switch (keysym) {
        case XK_Return:
        case XK_KP_Enter:
        case XK_space:
            return buttons[size_t(focused)].result;
        case XK_Escape:
            return EscapeResult(buttons);
        case XK_Tab:
        case XK_Right:
            focused = (focused + 1) % count;
            Draw();
            return 0;
        case XK_ISO_Left_Tab:
        case XK_Left:
            // Adding count first keeps the remainder from going negative: from button 0 of 3, (0 +
            // 3 - 1) % 3 is 2, the last one.
            focused = (focused + count - 1) % count;
            Draw();
            return 0;
        default:
            return 0;
        }
    }
};
} // namespace

int WINAPI MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Display* display = port::XDisplay();
    if (display == nullptr) {
        return port::Refuse(port::Layer::win32, "MessageBox: no X display to show \"%s\": %s",
                            caption != nullptr ? caption : "", text != nullptr ? text : "");
    }
    Dialog dialog;
    dialog.display = display;
    dialog.lines = Lines(text);
    dialog.buttons = ButtonsOf(type);
    dialog.icon = IconGlyph(type);
    // Null when the server has no such font; the measuring methods then use their fixed estimates
    // and the context keeps its default font.
    dialog.font = XLoadQueryFont(display, "fixed");
    dialog.Layout();

    const int screen = DefaultScreen(display);
    int x = (DisplayWidth(display, screen) - dialog.width) / 2;
    int y = (DisplayHeight(display, screen) - dialog.height) / 2;
    HWND__* ownerWindow = port::FindWindowRecord(owner);
    if (ownerWindow != nullptr) {
        Window child;
        int ownerX = 0, ownerY = 0;
        // The owner's top left corner is translated to root coordinates, because a window manager
        // may have put the owner inside a frame window. An owner at 100 with a client width of 800
        // puts a box of 220 at 100 + 290 = 390.
        XTranslateCoordinates(display, ownerWindow->xWindow, DefaultRootWindow(display), 0, 0,
                              &ownerX, &ownerY, &child);
        x = ownerX + (ownerWindow->clientWidth - dialog.width) / 2;
        y = ownerY + (ownerWindow->clientHeight - dialog.height) / 2;
    }
    Window previousFocus = 0;
    int revert = 0;
    // Must be read before the dialog takes the focus, so that it can be given back at the end.
    XGetInputFocus(display, &previousFocus, &revert);

    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display, screen);
    attributes.event_mask =
        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    dialog.window = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(dialog.width),
                                  unsigned(dialog.height), 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    const port::XAtoms& atoms = port::Atoms();
    XStoreName(display, dialog.window, caption != nullptr ? caption : "Error");
    if (XSizeHints* size = XAllocSizeHints()) {
        size->flags = PPosition | PMinSize | PMaxSize;
        size->x = x;
        size->y = y;
        // Equal minimum and maximum ask the window manager not to resize the box; the layout is
        // computed once and does not follow a new size.
        size->min_width = size->max_width = dialog.width;
        size->min_height = size->max_height = dialog.height;
        XSetWMNormalHints(display, dialog.window, size);
        XFree(size);
    }
    // Without this protocol a window manager closing the box would typically cut the program's X
    // connection instead of sending the ClientMessage handled below.
    Atom protocols[] = {atoms.wmDeleteWindow};
    XSetWMProtocols(display, dialog.window, protocols, 1);
    Atom dialogType[] = {atoms.netWmWindowTypeDialog};
    XChangeProperty(display, dialog.window, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(dialogType), 1);
    if (ownerWindow != nullptr)
        XSetTransientForHint(display, dialog.window, ownerWindow->xWindow);
    dialog.gc = XCreateGC(display, dialog.window, 0, nullptr);
    if (dialog.font != nullptr)
        XSetFont(display, dialog.gc, dialog.font->fid);

    XMapRaised(display, dialog.window);
    // X refuses the focus to a window that is not viewable, so the map must have taken effect
    // first; the trap covers the box being hidden again in between.
    port::WaitUntilViewable(display, dialog.window);
    {
        port::XErrorTrap trap(display);
        XSetInputFocus(display, dialog.window, RevertToParent, CurrentTime);
    }

    // Modal: the dialog's own loop; events of the program's windows wait in the queue.
    int result = 0;
    // The button the mouse went down on, or -1.
    int pressed = -1;
    while (result == 0 && !port::DisplayLost()) {
        // Empties Xlib's queue before polling: events already read from the socket lie in that
        // queue, where poll cannot see them. XPending also sends out buffered requests.
        while (result == 0 && !port::DisplayLost() && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // The connection may be lost inside XNextEvent, and then the event is not to be used.
            if (port::DisplayLost())
                break;
            if (event.xany.window != dialog.window) {
                port::QueueXEvent(display, event);
                continue;
            }
            switch (event.type) {
            case Expose:
                // The count tells how many Expose events still follow, so a run of 2, 1, 0 draws
                // once, at the end.
                if (event.xexpose.count == 0)
                    dialog.Draw();
                break;
            case KeyPress:
                result = dialog.OnKey(event.xkey);
                break;
            case ButtonPress:
                if (event.xbutton.button == Button1)
                    pressed = dialog.ButtonAt(event.xbutton.x, event.xbutton.y);
                break;
            case ButtonRelease:
                // A click counts only when released over the button it began on; sliding off
                // before release takes it back.
                if (event.xbutton.button == Button1 && pressed >= 0 &&
                    dialog.ButtonAt(event.xbutton.x, event.xbutton.y) == pressed) {
                    result = dialog.buttons[size_t(pressed)].result;
                }
                pressed = -1;
                break;
            case ClientMessage:
                if (event.xclient.message_type == atoms.wmProtocols &&
                    Atom(event.xclient.data.l[0]) == atoms.wmDeleteWindow) {
                    result = EscapeResult(dialog.buttons);
                }
                break;
            default:
                break;
            }
        }
        if (result != 0 || port::DisplayLost())
            break;
        // Asked to end: the box goes as if closed, and the request waits for the message
        // loop, which asks the windows to close.
        if (port::EndRequested()) {
            result = EscapeResult(dialog.buttons);
            break;
        }
        // Waits for the server but at most 100 ms, so that an end request arriving without any X
        // event is still noticed soon.
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 100);
    }
    // Leaves before the cleanup below, whose requests need a live connection.
    if (port::DisplayLost())
        return port::Refuse(port::Layer::win32, "MessageBox: the X server went away");

    XFreeGC(display, dialog.gc);
    if (dialog.font != nullptr)
        XFreeFont(display, dialog.font);
    XDestroyWindow(display, dialog.window);
    // Focus goes back to the program's window that had it.
    if (port::FindWindowByXWindow(previousFocus) != nullptr) {
        // The program's window may have become hidden meanwhile, which makes setting the focus an
        // X error.
        port::XErrorTrap trap(display);
        XSetInputFocus(display, previousFocus, RevertToParent, CurrentTime);
    }
    // No event is read after this, so without the flush the destroyed box could stay on screen
    // until the next X call.
    XFlush(display);
    return result;
}
