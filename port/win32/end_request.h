// Requests from outside to end the program: SIGTERM, SIGINT and SIGHUP, which a desktop
// sends where Windows would ask its windows to close when the session ends.
#ifndef LUMIVANE_PORT_WIN32_END_REQUEST_H
#define LUMIVANE_PORT_WIN32_END_REQUEST_H

namespace port {

// From now on the first of these signals is only noted, for the message queue to turn into
// a request to close; a second one ends the process at once, as the signal would have.
void CatchEndRequests();

// True once after such a signal arrived.
bool TakeEndRequest();
// True while one waits to be taken.
bool EndRequested();

} // namespace port

#endif
