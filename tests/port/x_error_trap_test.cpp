// X error traps: each error belongs to the trap that was open when its request was sent, also
// when a trap finds the server has already answered everything and does not wait for it.
#include <gtest/gtest.h>

#include "win32/x11_display.h"

#include <cstring>

namespace {
// A request that fails: destroying a window of ours that was never made.
void FailingRequest(Display* display) {
    XDestroyWindow(display, XAllocID(display));
}

// A request the server answers, with no error.
void AnsweredRequest(Display* display) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, DefaultRootWindow(display), &attributes);
}
} // namespace

TEST(XErrorTrap, EachErrorBelongsToTheTrapItsRequestWasSentIn) {
    Display* display = port::XDisplay();
    ASSERT_NE(display, nullptr);

    // Before any trap, unanswered: not the next trap's.
    FailingRequest(display);
    {
        port::XErrorTrap trap(display);
        EXPECT_FALSE(trap.Failed());
    }

    // With everything answered before it, and also after a check that found nothing.
    XSync(display, False);
    {
        port::XErrorTrap trap(display);
        AnsweredRequest(display);
        EXPECT_FALSE(trap.Failed());
        EXPECT_FALSE(trap.Failed());
        FailingRequest(display);
        EXPECT_TRUE(trap.Failed());
        EXPECT_NE(std::strstr(trap.Reason(), "BadWindow"), nullptr) << trap.Reason();
    }

    // The next trap, right after one that failed, starts clean.
    {
        port::XErrorTrap trap(display);
        EXPECT_FALSE(trap.Failed());
    }

    // An error of a trap that closes without asking stays in it, not in the one around it.
    {
        port::XErrorTrap outer(display);
        AnsweredRequest(display);
        {
            port::XErrorTrap inner(display);
            FailingRequest(display);
        }
        EXPECT_FALSE(outer.Failed());
        FailingRequest(display);
        EXPECT_TRUE(outer.Failed());
    }
}
