// X input events of the port's windows as Windows messages.
#ifndef LUMIVANE_PORT_WIN32_X_EVENTS_H
#define LUMIVANE_PORT_WIN32_X_EVENTS_H

#include <windows.h>

#include <X11/Xlib.h>

namespace port {

// Moves every X event already received into the queue; never waits.
void ReceiveXEvents();

// Turns one X event of a port window into queued messages.
void QueueXEvent(Display* display, XEvent& event);

// Key and button state as the messages report it, for the async queries.
void NoteKeyPressed(int virtualKey);
bool TakePressedSinceQuery(int virtualKey);
// Down now, as the events so far tell; never asks the server.
bool AsyncKeyDown(int virtualKey);
// The cursor in screen coordinates as its events so far tell; the server is asked only when
// no event has told it yet. False without a display.
bool PointerPosition(POINT& position);

} // namespace port

#endif
