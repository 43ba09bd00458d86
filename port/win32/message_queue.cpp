/*
 * Keeps waiting messages in one deque shared by these functions, oldest first. Posting appends at
 * the back, taking scans from the front and copies out the first match, and a dying window's
 * messages are dropped.
 */
#include "win32/message_queue.h"

#include <deque>

namespace port {
namespace {
std::deque<MSG> queue;

bool ForWindow(const MSG& msg, HWND window) {
    if (window == nullptr)
        return true;
    // The value -1 selects only messages that belong to no window.
    if (window == reinterpret_cast<HWND>(intptr_t(-1)))
        return msg.hwnd == nullptr;
    return msg.hwnd == window;
}
} // namespace

void PostToQueue(const MSG& msg) {
    queue.push_back(msg);
}

bool InFilterRange(UINT message, UINT filterMin, UINT filterMax) {
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message >= filterMin && message <= filterMax;
}

bool TakeQueuedMessage(MSG& msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (ForWindow(*it, window) && InFilterRange(it->message, filterMin, filterMax)) {
            msg = *it;
            // The erase invalidates the iterator, so the loop must return right after it.
            if (remove)
                queue.erase(it);
            return true;
        }
    }
    return false;
}

void RemoveMessagesFor(HWND window) {
    for (auto it = queue.begin(); it != queue.end();) {
        it = it->hwnd == window ? queue.erase(it) : it + 1;
    }
}

} // namespace port
