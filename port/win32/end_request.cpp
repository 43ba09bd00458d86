#include "win32/end_request.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>

namespace port {
namespace {
const int endSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Counted, not only flagged: a driver's threads may have no signal blocked, so two signals
// can run the handler at once on two threads, each before the other has put the defaults
// back.
std::atomic<int> endSignalsTaken{0};
std::atomic<bool> endRequested{false};
// Which of them are ours; one ignored by whoever started us stays ignored throughout.
volatile sig_atomic_t caught[3] = {0, 0, 0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler may use only lock-free atomics");

// Only async-signal-safe calls: the count, the flag, and the signals' own actions put back.
void OnEndSignal(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    if (endSignalsTaken.fetch_add(1) > 0) {
        // The second, whichever thread runs the first: end now, by this signal.
        sigaction(signal, &fallback, nullptr);
        sigset_t self;
        sigemptyset(&self);
        sigaddset(&self, signal);
        pthread_sigmask(SIG_UNBLOCK, &self, nullptr);
        raise(signal);
        return;
    }
    endRequested.store(true);
    for (int i = 0; i < 3; ++i) {
        if (caught[i])
            sigaction(endSignals[i], &fallback, nullptr);
    }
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
    for (int i = 0; i < 3; ++i) {
        // A signal ignored by whoever started us (nohup) stays ignored.
        struct sigaction current {};
        if (sigaction(endSignals[i], nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        caught[i] = 1;
        sigaction(endSignals[i], &action, nullptr);
    }
}

bool EndRequested() {
    return endRequested.load();
}

bool TakeEndRequest() {
    return endRequested.exchange(false);
}

} // namespace port
