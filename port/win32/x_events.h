// X input events of the port's windows as Windows messages.
#ifndef LUMIVANE_PORT_WIN32_X_EVENTS_H
#define LUMIVANE_PORT_WIN32_X_EVENTS_H

#include <X11/Xlib.h>

namespace port {

// Moves every X event already received into the queue; never waits.
void ReceiveXEvents();

// Turns one X event of a port window into queued messages.
void QueueXEvent(Display* display, XEvent& event);

// Key and button state as the messages report it, for the async queries.
void NoteKeyPressed(int virtualKey);
bool TakePressedSinceQuery(int virtualKey);

} // namespace port

#endif
