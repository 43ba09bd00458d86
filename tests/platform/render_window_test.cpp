// The window's life as the log tells it, and the input the pump records.
// gtest before X11, whose None and Bool macros it would trip over.
#include <gtest/gtest.h>

#include "platform/render_window.h"

#include "port/win32/message_queue.h"
#include "port/win32/x11_display.h"
#include "support/session.h"

#include <GL/gl.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

using testing_support::ReadLines;
using testing_support::ScratchDirectory;
using testing_support::TestInput;

namespace {
// A caption of its own, so that windows of tests running beside this one are not mistaken
// for it.
const char* const title = "Render Window Test";

// Builds the log that a successful 640 by 480 Create should leave, in order; an empty string is a
// blank line. Only the bit counts vary, so the caller passes in what the live context reports,
// while the window size is fixed in the text.
std::vector<std::string> CreateLines(int red, int green, int blue, int alpha, int depth,
                                     int stencil) {
    return {"<-> Window Class Registered",
            "<-> Window Created.",
            "<-> DC Created",
            "<-> Pixel Format Found.",
            "<-> Pixel Format set.",
            "<-> GL Rendering Context Created.",
            "<-> GL Rendering Context Activated.",
            "",
            "<-> Window Size: (640, 480)",
            "<-> Color Buffer Bits (R, G, B, A): (" + std::to_string(red) + ", " +
                std::to_string(green) + ", " + std::to_string(blue) + ", " + std::to_string(alpha) +
                ")",
            "<-> Depth Buffer Bits: " + std::to_string(depth),
            "<-> Stencil Buffer Bits: " + std::to_string(stencil),
            "",
            "<-> Window Created!",
            "",
            "<-> Font created successfully."};
}

// Starts with the blank line that separates it from what came before, so appending it to
// CreateLines gives the log of one whole window life.
const std::vector<std::string> destroyLines = {"",
                                               "<-> DC and RC released.",
                                               "<-> Rendering Context Released.",
                                               "<-> Device Context Released.",
                                               "<-> hWnd released.",
                                               "<-> Class unregistered."};

int GLInteger(GLenum name) {
    // glGetIntegerv writes nothing when it fails, so a refused query yields -1, which no real bit
    // count can be. A context must be current when this is called.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// Pumps until `done` holds or about two seconds have passed.
template <class Done> bool PumpUntil(RenderWindow& window, Done done) {
    // 200 rounds with a 10 ms pause make the two seconds. The condition is checked after the pump,
    // so at least one pump runs even if it already holds.
    for (int i = 0; i < 200; ++i) {
        // Once the loop has ended, no further round can help, but messages handled in this last
        // pump may have met the condition, so it is asked once more.
        if (!window.PumpMessages())
            return done();
        if (done())
            return true;
        testing_support::Pause(10);
    }
    return false;
}
} // namespace

TEST(RenderWindow, LogsEveryStepOfCreateAndDestroy) {
    ScratchDirectory scratch;
    RenderWindow window;
    ASSERT_TRUE(window.Create(title, 640, 480, 32, 32, 0, 0));
    // What the log reports as obtained is what the context really has.
    const std::vector<std::string> expected =
        CreateLines(GLInteger(GL_RED_BITS), GLInteger(GL_GREEN_BITS), GLInteger(GL_BLUE_BITS),
                    GLInteger(GL_ALPHA_BITS), GLInteger(GL_DEPTH_BITS), GLInteger(GL_STENCIL_BITS));
    EXPECT_EQ(ReadLines("Error Log.txt"), expected);
    EXPECT_EQ(GLInteger(GL_ALPHA_BITS), 8); // 32 colour bits ask for alpha
    EXPECT_GE(GLInteger(GL_DEPTH_BITS), 24);
    EXPECT_NE(window.fontBase, 0u);
    EXPECT_FALSE(window.fullscreen);

    window.Destroy();
    // Destroy adds to the log that Create began, so the full text is the creation lines followed
    // by the closing ones.
    std::vector<std::string> all = expected;
    all.insert(all.end(), destroyLines.begin(), destroyLines.end());
    EXPECT_EQ(ReadLines("Error Log.txt"), all);
    EXPECT_EQ(window.hRC, nullptr);
}

TEST(RenderWindow, WindowHasFixedClientAreaCaptionAndCloseBox) {
    ScratchDirectory scratch;
    TestInput input;
    ASSERT_TRUE(input.Ready());
    RenderWindow window;
    ASSERT_TRUE(window.Create(title, 640, 480, 32, 32, 0, 0));
    // The checks below ask the X server about the window, not the RenderWindow object, so they see
    // what a window manager would see.
    Display* display = input.XDisplay();
    const Window x = input.FindWindow(title);
    ASSERT_NE(x, 0u);

    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, x, &attributes));
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    EXPECT_EQ(attributes.map_state, IsViewable);
    int rootX = -1, rootY = -1;
    Window child;
    // Maps the window's own origin to root coordinates. The x and y in the attributes are relative
    // to the parent, which need not be the root.
    XTranslateCoordinates(display, x, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child);
    EXPECT_EQ(rootX, 0);
    EXPECT_EQ(rootY, 0);

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display, x, &hints, &supplied));
    // X has no fixed-size switch: equal minimum and maximum hints ask for it. The size fields mean
    // something only when their flags are set, so the flags are checked first.
    ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
    EXPECT_EQ(hints.min_width, 640);
    EXPECT_EQ(hints.max_width, 640);
    EXPECT_EQ(hints.min_height, 480);
    EXPECT_EQ(hints.max_height, 480);

    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(display, x, &protocols, &count));
    // A window that lists this protocol is sent a message when its close box is used, so the
    // program can end in its own way.
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    bool closable = false;
    for (int i = 0; i < count; ++i)
        closable = closable || protocols[i] == deleteWindow;
    // The list was allocated by Xlib and belongs to the caller.
    XFree(protocols);
    EXPECT_TRUE(closable);
    window.Destroy();
    EXPECT_EQ(input.FindWindow(title, 0), 0u);
}

TEST(RenderWindow, KeysSetAndClearTheirFlagsByVirtualKeyCode) {
    ScratchDirectory scratch;
    TestInput input;
    ASSERT_TRUE(input.Ready());
    RenderWindow window;
    ASSERT_TRUE(window.Create(title, 640, 480, 32, 32, 0, 0));
    // Pairs an X keysym with the Windows virtual-key code expected as the index into `keys`.
    // Letters use the capital's ASCII code, so XK_a gives 0x41, and left Shift and Control give
    // the general codes 0x10 and 0x11, not the ones for the left side.
    const struct {
        KeySym keysym;
        int code;
    } keys[] = {{XK_Escape, 0x1B},   {XK_F1, 0x70},  {XK_F12, 0x7B},       {XK_1, 0x31},
                {XK_3, 0x33},        {XK_a, 0x41},   {XK_z, 0x5A},         {XK_space, 0x20},
                {XK_Left, 0x25},     {XK_Up, 0x26},  {XK_Right, 0x27},     {XK_Down, 0x28},
                {XK_Return, 0x0D},   {XK_Tab, 0x09}, {XK_BackSpace, 0x08}, {XK_Shift_L, 0x10},
                {XK_Control_L, 0x11}};
    const Window x = input.FindWindow(title);
    for (const auto& key : keys) {
        SCOPED_TRACE(key.code);
        input.Focus(x);
        input.Key(key.keysym, true);
        // The release is sent only after the press has been seen, so setting and clearing are each
        // observed on their own.
        EXPECT_TRUE(PumpUntil(window, [&] { return window.keys[key.code]; }));
        input.Key(key.keysym, false);
        EXPECT_TRUE(PumpUntil(window, [&] { return !window.keys[key.code]; }));
    }
    // Sweeps the whole table, to catch a key that also set an entry other than its own and left it
    // set.
    for (bool flag : window.keys)
        EXPECT_FALSE(flag);
    window.Destroy();
}

TEST(RenderWindow, HeldKeyKeepsSettingItsFlag) {
    ScratchDirectory scratch;
    TestInput input;
    ASSERT_TRUE(input.Ready());
    RenderWindow window;
    ASSERT_TRUE(window.Create(title, 640, 480, 32, 32, 0, 0));
    input.Focus(input.FindWindow(title));
    input.Key(XK_space, true);
    // The frame loop clears a handled flag; the keyboard's repeat sets it again.
    int sets = 0;
    // The press accounts for one set, so reaching four needs at least three repeats. 150 frames of
    // 10 ms give the keyboard's initial delay and those repeats about a second and a half.
    for (int frame = 0; frame < 150 && sets < 4; ++frame) {
        window.PumpMessages();
        if (window.keys[VK_SPACE]) {
            ++sets;
            window.keys[VK_SPACE] = false;
        }
        testing_support::Pause(10);
    }
    input.Key(XK_space, false);
    window.PumpMessages();
    EXPECT_GE(sets, 4);
    // A repeat queued before the release may still set the flag, so this keeps pumping until the
    // release has been handled.
    EXPECT_TRUE(PumpUntil(window, [&] { return !window.keys[VK_SPACE]; }));
    window.Destroy();
}

namespace {
// CountRelease reads the wanted key code from here and leaves its count here;
// WaitForQueuedReleases sets both before each scan.
int releasesOf = 0;
int releasesQueued = 0;
// Counts the queued releases of one key code without taking any event.
Bool CountRelease(Display*, XEvent* event, XPointer) {
    if (event->type == KeyRelease && int(event->xkey.keycode) == releasesOf)
        ++releasesQueued;
    // Refusing each event makes XCheckIfEvent walk the entire queue and remove nothing, so the
    // pump still finds it all.
    return False;
}

// Waits until the port's connection holds `count` releases of the key, unread.
bool WaitForQueuedReleases(KeySym key, int count) {
    Display* display = port::XDisplay();
    // Key events carry the keyboard's key code, not the keysym, so the key is translated once for
    // the comparison.
    releasesOf = XKeysymToKeycode(display, key);
    for (int i = 0; i < 200; ++i) {
        // Each scan starts again from the head of the queue; without the reset, one release would
        // be counted anew in every round.
        releasesQueued = 0;
        XEvent unused;
        XCheckIfEvent(display, &unused, CountRelease, nullptr);
        if (releasesQueued >= count)
            return true;
        testing_support::Pause(10);
    }
    return false;
}
} // namespace

// Taps whose press and release both come between two frames, as tools and remote desktops
// send them: each press is seen by exactly one frame, whether the frame clears the flag (F1)
// or leaves it set (Escape).
TEST(RenderWindow, EveryTapBetweenTwoFramesActsOnce) {
    ScratchDirectory scratch;
    TestInput input;
    ASSERT_TRUE(input.Ready());
    RenderWindow window;
    ASSERT_TRUE(window.Create(title, 640, 480, 32, 32, 0, 0));
    input.Focus(input.FindWindow(title));
    // About 100 ms of pumping lets the events of creation and focus pass before any frame is
    // counted.
    for (int i = 0; i < 10; ++i) {
        window.PumpMessages();
        testing_support::Pause(10);
    }
    const struct {
        int taps;
        bool frameClearsTheFlag;
    } cases[] = {{1, true}, {3, true}, {1, false}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.taps << " taps, cleared " << c.frameClearsTheFlag);
        for (int i = 0; i < c.taps; ++i) {
            input.Key(XK_F1, true);
            input.Key(XK_F1, false);
        }
        // Nothing is pumped until all releases are queued. Otherwise a tap could arrive spread
        // over several frames, or after the counting had finished.
        ASSERT_TRUE(WaitForQueuedReleases(XK_F1, c.taps));
        int framesSeeingIt = 0;
        // Allows each tap one frame that sees the flag set and one that sees it clear, with three
        // to spare: 3 taps get 9 frames. No pause is needed, as the events are already queued.
        for (int frame = 0; frame < 2 * c.taps + 3; ++frame) {
            window.PumpMessages();
            if (window.keys[VK_F1]) {
                ++framesSeeingIt;
                if (c.frameClearsTheFlag)
                    window.keys[VK_F1] = false;
            }
        }
        // A lower count means that presses were merged or lost; a higher one means that a flag
        // stayed set into a second frame for the same tap.
        EXPECT_EQ(framesSeeingIt, c.taps);
        EXPECT_FALSE(window.keys[VK_F1]);
    }
    window.Destroy();
}

TEST(RenderWindow, CloseBoxAndAltF4EndTheLoopWithExitCodeZero) {
    for (const bool useAltF4 : {false, true}) {
        SCOPED_TRACE(useAltF4 ? "Alt+F4" : "close box");
        ScratchDirectory scratch;
        TestInput input;
        ASSERT_TRUE(input.Ready());
        RenderWindow window;
        ASSERT_TRUE(window.Create(title, 640, 480, 32, 32, 0, 0));
        input.Focus(input.FindWindow(title));
        if (useAltF4) {
            // Alt is held around the whole F4 tap, which is what makes it a system key.
            input.Key(XK_Alt_L, true);
            input.Tap(XK_F4);
            input.Key(XK_Alt_L, false);
        } else {
            input.SendClose(input.FindWindow(title));
        }
        bool quit = false;
        for (int i = 0; i < 200 && !quit; ++i) {
            // PumpMessages returns false when the loop should end, and `msg` then still holds the
            // quit message, whose wParam is the exit code checked below.
            quit = !window.PumpMessages();
            testing_support::Pause(10);
        }
        EXPECT_TRUE(quit);
        EXPECT_EQ(window.msg.message, UINT(WM_QUIT));
        EXPECT_EQ(window.msg.wParam, 0u);
        // System keys leave the table alone, and the window stays until Destroy.
        EXPECT_FALSE(window.keys[VK_F4]);
        EXPECT_FALSE(window.keys[VK_MENU]);
        EXPECT_NE(input.FindWindow(title, 0), 0u);
        window.Destroy();
    }
}

TEST(RenderWindow, MouseButtonStaysSetUntilPolledUp) {
    ScratchDirectory scratch;
    TestInput input;
    ASSERT_TRUE(input.Ready());
    RenderWindow window;
    ASSERT_TRUE(window.Create(title, 640, 480, 32, 32, 0, 0));
    // The port knows the cursor from its events, as they come in.
    const auto cursorAt = [](int x, int y) {
        POINT cursor{};
        return GetCursorPos(&cursor) && cursor.x == x && cursor.y == y;
    };
    input.MoveTo(100, 120);
    EXPECT_TRUE(PumpUntil(window, [&] { return cursorAt(100, 120); }));
    // Each poll moves the current position to the previous one before reading the cursor: the
    // first gives (0, 0) then (100, 120), the second has 100 as its previous x and 110 as its
    // current one.
    window.PollMouse();
    EXPECT_EQ(window.prevMouseX, 0);
    EXPECT_EQ(window.prevMouseY, 0);
    EXPECT_EQ(window.mouseX, 100);
    EXPECT_EQ(window.mouseY, 120);
    input.MoveTo(110, 130);
    EXPECT_TRUE(PumpUntil(window, [&] { return cursorAt(110, 130); }));
    window.PollMouse();
    EXPECT_EQ(window.prevMouseX, 100);
    EXPECT_EQ(window.mouseX, 110);
    EXPECT_EQ(window.mouseY, 130);

    const Window x = input.FindWindow(title);
    for (const unsigned int button : {Button1, Button3}) {
        SCOPED_TRACE(button);
        input.Focus(x);
        // A reference, so that the conditions below read the window's live flag and not a copy
        // taken before the press.
        bool& flag = button == Button1 ? window.leftButton : window.rightButton;
        input.Button(button, true);
        EXPECT_TRUE(PumpUntil(window, [&] { return flag; }));
        window.PollMouse();
        EXPECT_TRUE(flag); // still held
        input.Button(button, false);
        // The condition polls in each round before it reads the flag, since the flag is expected
        // to fall through PollMouse once the port has taken in the release.
        EXPECT_TRUE(PumpUntil(window, [&] {
            window.PollMouse();
            return !flag;
        }));
        EXPECT_FALSE(flag);
    }
    window.Destroy();
}

// Another client destroys the window the picture is drawn into, not the top-level window.
// Whether or not drawing meets X errors for it (some drivers' swaps say nothing), the
// port's own events tell, and the loop ends as the window's loss ends it.
TEST(RenderWindow, LosingThePictureWindowEndsTheLoop) {
    for (const bool drawing : {false, true}) {
        SCOPED_TRACE(drawing ? "drawing" : "not drawing");
        ScratchDirectory scratch;
        TestInput input;
        ASSERT_TRUE(input.Ready());
        RenderWindow window;
        ASSERT_TRUE(window.Create(title, 640, 480, 32, 32, 0, 0));
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        // The top-level window must have exactly one child, the one the picture is drawn into;
        // that is what makes children[0] the right window to destroy.
        ASSERT_TRUE(XQueryTree(input.XDisplay(), input.FindWindow(title), &root, &parent, &children,
                               &count));
        ASSERT_EQ(count, 1u);
        XDestroyWindow(input.XDisplay(), children[0]);
        XFree(children);
        // Waits until the server has carried out the destruction, so that the first frame already
        // runs without the picture window.
        XSync(input.XDisplay(), False);
        int frames = 0;
        while (frames < 100 && window.PumpMessages()) {
            if (drawing) {
                glClear(GL_COLOR_BUFFER_BIT);
                window.Present();
            }
            ++frames;
            testing_support::Pause(10);
        }
        // Reaching 100 frames would mean that the pump never reported the end.
        EXPECT_LT(frames, 100);
        EXPECT_EQ(window.msg.message, UINT(WM_QUIT));
        window.Destroy();
        // The last line of a normal Destroy shows that the cleanup ran to its end even though the
        // picture window was already gone.
        EXPECT_EQ(ReadLines("Error Log.txt").back(), "<-> Class unregistered.");
        // The window itself was still there, and went with the program's Destroy.
        XSync(port::XDisplay(), False);
        EXPECT_EQ(input.FindWindow(title, 0), 0u);
    }
}

TEST(RenderWindow, KeyCodesBeyondTheTableAreIgnored) {
    ScratchDirectory scratch;
    RenderWindow window;
    ASSERT_TRUE(window.Create(title, 640, 480, 32, 32, 0, 0));
    // Marks with a value no poll in this test could put there, since PollMouse is not called; a
    // change would show a stray write.
    window.prevMouseX = 0x5A5A5A5A;
    window.prevMouseY = 0x5A5A5A5A;
    // Besides lying past the table, some codes would turn into valid indices if narrowed: 256 cut
    // to a byte is 0 and 300 is 44, while 0x10000 cut to 16 bits is 0. The last has all bits set
    // and would be -1 as a signed number.
    for (const WPARAM code : {WPARAM(256), WPARAM(300), WPARAM(0x10000), ~WPARAM(0)}) {
        MSG message{};
        message.hwnd = window.hWnd;
        message.message = WM_KEYDOWN;
        message.wParam = code;
        port::PostToQueue(message);
    }
    // The odd codes must not end the loop either.
    EXPECT_TRUE(window.PumpMessages());
    for (bool flag : window.keys)
        EXPECT_FALSE(flag);
    EXPECT_EQ(window.prevMouseX, 0x5A5A5A5A);
    EXPECT_EQ(window.prevMouseY, 0x5A5A5A5A);
    window.Destroy();
}
