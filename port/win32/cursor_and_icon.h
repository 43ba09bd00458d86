// Stock icons and cursors, and the cursor's show count.
#ifndef LUMIVANE_PORT_WIN32_CURSOR_AND_ICON_H
#define LUMIVANE_PORT_WIN32_CURSOR_AND_ICON_H

#include <windows.h>

#include <X11/Xlib.h>

#include <vector>

namespace port {

// Shows over an X window the cursor it should show now: none while the show count is
// negative, else the class's cursor.
void ApplyCursor(Window xWindow, HCURSOR cursor);

// The stock icon as the _NET_WM_ICON property holds it (width, height and ARGB pixels, for
// each of a few sizes); empty for no icon. everySample: every pixel sampled in full, as a
// check of the shortcut taken otherwise (the pictures are the same).
std::vector<unsigned long> IconProperty(HICON icon, bool everySample = false);

// Changes the show count by one, as ShowCursor does; returns the new count.
int ChangeCursorShowCount(bool show);

} // namespace port

#endif
