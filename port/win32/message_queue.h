// The thread's message queue: the messages posted and made from X events, not yet read.
#ifndef LUMIVANE_PORT_WIN32_MESSAGE_QUEUE_H
#define LUMIVANE_PORT_WIN32_MESSAGE_QUEUE_H

#include <windows.h>

namespace port {

// Appends a message to the queue, as PostMessage would.
void PostToQueue(const MSG& msg);

// True when the message lies in PeekMessage's filter range (0 to 0 takes every message).
bool InFilterRange(UINT message, UINT filterMin, UINT filterMax);

// Copies the oldest queued message that PeekMessage's window and range arguments select,
// and removes it if asked; false when there is none.
bool TakeQueuedMessage(MSG& msg, HWND window, UINT filterMin, UINT filterMax, bool remove);

// Drops the queued messages of a window that is being destroyed.
void RemoveMessagesFor(HWND window);

} // namespace port

#endif
