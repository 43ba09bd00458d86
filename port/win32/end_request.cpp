#include "win32/end_request.h"

#include <signal.h>

namespace port {
namespace {
const int endSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t endRequested = 0;

// Only async-signal-safe calls: the flag, and the signals' own actions put back for the next
// one.
void OnEndSignal(int) {
    endRequested = 1;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int signal : endSignals)
        sigaction(signal, &fallback, nullptr);
}
} // namespace

void CatchEndRequests() {
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    // No other of them may interrupt the handler before it has put the defaults back.
    sigemptyset(&action.sa_mask);
    for (int signal : endSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (int signal : endSignals) {
        // A signal ignored by whoever started us (nohup) stays ignored.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

bool EndRequested() {
    return endRequested != 0;
}

bool TakeEndRequest() {
    if (!endRequested)
        return false;
    endRequested = 0;
    return true;
}

} // namespace port
