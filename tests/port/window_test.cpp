// The Win32 window, message and input calls of the port, seen from a window procedure.
#include <gtest/gtest.h>

#include <windows.h>

#include "port/win32/cursor_and_icon.h"
#include "port/win32/message_box_layout.h"
#include "port/win32/x11_display.h"
#include "support/session.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

using testing_support::Pause;
using testing_support::TestInput;

namespace {
// The helper threads below drive input on connections of their own.
const bool xThreads = XInitThreads() != 0;

struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// At file level because a window procedure is a plain function with no access to the fixture.
// Tests clear it just before the part they want to look at.
std::vector<Seen> seen;

// Sees messages that go straight to the procedure, such as WM_DESTROY, which Drain cannot return.
// Recording comes before DefWindowProc, so a message that the default handling causes is listed
// after its cause.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    seen.push_back({window, message, wParam, lParam});
    return DefWindowProc(window, message, wParam, lParam);
}

// A visible, focused window of class "PortTest" with the recording procedure.
class PortWindow : public ::testing::Test {
  protected:
    // The X window is looked up by its title on the test's own connection, so that input comes
    // from outside the port. The closing Drain and clear remove the messages of creation and
    // focus, and a test starts with an empty record.
    void SetUp() override {
        ASSERT_TRUE(xThreads);
        ASSERT_TRUE(input.Ready());
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.hInstance = GetModuleHandle(nullptr);
        windowClass.lpszClassName = "PortTest";
        ASSERT_NE(RegisterClass(&windowClass), 0);
        // Away from the top-left corner, where the windows of other tests open.
        window = CreateWindowEx(0, "PortTest", "Port Test", WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                                originX, originY, 300, 200, nullptr, nullptr,
                                GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        SetForegroundWindow(window);
        SetFocus(window);
        xWindow = input.FindWindow("Port Test");
        input.Focus(xWindow);
        Drain();
        seen.clear();
    }
    // The window goes before the class, since UnregisterClass refuses while a window of the class
    // exists. A test whose window is already gone sets `window` to null, so that it is not
    // destroyed a second time here.
    void TearDown() override {
        if (window != nullptr)
            DestroyWindow(window);
        UnregisterClass("PortTest", GetModuleHandle(nullptr));
        Drain();
    }

    // Pumps the queue the way the program does for a while, collecting what was taken.
    std::vector<MSG> Drain(int milliseconds = 50) {
        std::vector<MSG> taken;
        // The bound is inclusive: the default 50 makes six passes, and 0 still makes one.
        for (int waited = 0; waited <= milliseconds; waited += 10) {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                taken.push_back(msg);
                // WM_QUIT is kept as the last entry but not dispatched, and it ends the wait
                // early. Tests rely on that when they look at back().
                if (msg.message == WM_QUIT)
                    return taken;
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            Pause(10);
        }
        return taken;
    }

    // Keeps the order of arrival, so results can be compared as a sequence. The kinds must differ
    // from one another, because a message is added once for each match.
    static std::vector<MSG> Only(const std::vector<MSG>& messages, std::vector<UINT> kinds) {
        std::vector<MSG> kept;
        for (const MSG& msg : messages) {
            for (UINT kind : kinds) {
                if (msg.message == kind)
                    kept.push_back(msg);
            }
        }
        return kept;
    }

    // The picture of the pointer moved to (x, y): width, height, then its ARGB pixels.
    std::vector<unsigned long> PointerPictureAt(int x, int y) {
        input.MoveTo(x, y);
        std::vector<unsigned long> picture;
        // The result stays empty when the server gives no image. Width and height come first, so
        // comparing two results compares their shapes as well as their pixels.
        if (XFixesCursorImage* image = XFixesGetCursorImage(input.XDisplay())) {
            picture = {image->width, image->height};
            for (std::size_t i = 0; i < std::size_t(image->width) * image->height; ++i)
                picture.push_back(image->pixels[i] & 0xFFFFFFFFul); // 32-bit ARGB
            XFree(image);
        }
        return picture;
    }

    // Where the client area's corner is expected on the screen, with no allowance for a frame: a
    // pointer at originX + 40 = 940 must arrive as client x 40.
    static const int originX = 900, originY = 600;
    // Filled in by XFixesQueryExtension, which has to be called on the connection before the
    // pointer's picture is asked for.
    int fixesEvent = 0, fixesError = 0;
    TestInput input;
    HWND window = nullptr;
    Window xWindow = 0;
};
} // namespace

// X usually reports auto-repeat as pairs of release and press. The test wants the Win32 form: a
// run of key-downs and a single key-up at the very end.
TEST_F(PortWindow, HeldKeyRepeatsAsKeyDownsWithThePreviousStateBit) {
    input.Key(XK_a, true);
    // Long enough for the server's auto-repeat to begin and give at least two repeats, since four
    // messages are required below: three downs and the up.
    std::vector<MSG> messages = Drain(900);
    input.Key(XK_a, false);
    const std::vector<MSG> after = Drain(100);
    messages.insert(messages.end(), after.begin(), after.end());
    const std::vector<MSG> keys = Only(messages, {WM_KEYDOWN, WM_KEYUP});
    ASSERT_GE(keys.size(), 4u);
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].message, UINT(WM_KEYDOWN));
        EXPECT_EQ(keys[i].wParam, WPARAM('A'));
        EXPECT_EQ(keys[i].lParam & 0xFFFF, 1); // repeat count
        // Bit 30 tells whether the key was already down: 0 for the first press, 1 for the repeats.
        EXPECT_EQ((keys[i].lParam >> 30) & 1, i == 0 ? 0 : 1);
    }
    EXPECT_EQ(keys.back().message, UINT(WM_KEYUP));
    EXPECT_EQ(keys.back().wParam, WPARAM('A'));
    // What is left after the shift is bit 31, the key is being released, and bit 30, it was down
    // before. A key-up has both set, which gives 3. The cast to 32 bits keeps a wider or
    // sign-extended LPARAM out of the result.
    EXPECT_EQ(uint32_t(keys.back().lParam) >> 30, 3u);
    EXPECT_EQ(keys.back().hwnd, window);
}

TEST_F(PortWindow, AltCombinationsAreSystemKeysAndAltF4Closes) {
    input.Key(XK_Alt_L, true);
    input.Tap(XK_a);
    input.Key(XK_Alt_L, false);
    input.Tap(XK_F10);
    std::vector<MSG> keys = Only(Drain(), {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
    // A key pressed with Alt held comes as a system key, and so does F10 by itself. Bit 29,
    // checked below, tells the two apart.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'A'},    {WM_SYSKEYUP, 'A'},
        {WM_SYSKEYUP, VK_MENU},   {WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}};
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].message, expected[i].first);
        EXPECT_EQ(keys[i].wParam, expected[i].second);
    }
    EXPECT_EQ((keys[1].lParam >> 29) & 1, 1); // Alt was held
    EXPECT_EQ((keys[4].lParam >> 29) & 1, 0); // F10 alone

    // Alt+F4 reaches the window procedure as the close command, then WM_CLOSE, and
    // DefWindowProc's answer to WM_CLOSE destroys the window.
    seen.clear();
    input.Focus(xWindow);
    input.Key(XK_Alt_L, true);
    input.Tap(XK_F4);
    input.Key(XK_Alt_L, false);
    Drain();
    std::vector<UINT> closing;
    // The record is read here instead of Drain's result, because WM_CLOSE and WM_DESTROY follow
    // from the default handling while a message is being dispatched.
    for (const Seen& s : seen) {
        if (s.message == WM_SYSCOMMAND || s.message == WM_CLOSE || s.message == WM_DESTROY) {
            closing.push_back(s.message);
        }
    }
    EXPECT_EQ(closing, (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(DestroyWindow(window)); // already gone
    window = nullptr;
}

TEST_F(PortWindow, MouseButtonsArriveWithClientCoordinatesAndAsyncState) {
    input.MoveTo(originX + 40, originY + 30);
    Drain();
    // This query also uses up any "pressed since the last query" bit from earlier, so the values
    // below depend on this test's clicks alone.
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    input.Button(Button1, true);
    const std::vector<MSG> downs = Only(Drain(), {WM_LBUTTONDOWN});
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(LOWORD(downs[0].lParam), 40);
    EXPECT_EQ(HIWORD(downs[0].lParam), 30);
    EXPECT_EQ(downs[0].wParam & MK_LBUTTON, WPARAM(MK_LBUTTON));
    // The first query returns the high bit for "down" and the low bit for "pressed since the last
    // query", and clears the low one; the second therefore gives 0x8000. The cast avoids the
    // negative value of a SHORT whose high bit is set.
    EXPECT_EQ(uint16_t(GetAsyncKeyState(VK_LBUTTON)), 0x8001); // down, pressed since last
    EXPECT_EQ(uint16_t(GetAsyncKeyState(VK_LBUTTON)), 0x8000);
    input.Button(Button1, false);
    EXPECT_EQ(Only(Drain(), {WM_LBUTTONUP}).size(), 1u);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);

    input.Button(Button3, true);
    input.Button(Button3, false);
    const std::vector<MSG> right = Only(Drain(), {WM_RBUTTONDOWN, WM_RBUTTONUP});
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(right[0].message, UINT(WM_RBUTTONDOWN));
    // Pressed and released between two queries: only the low bit.
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 1);
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);

    POINT cursor{};
    // GetCursorPos speaks in screen coordinates, so the same point that the click gave as (40, 30)
    // is (940, 630) here.
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, originX + 40);
    EXPECT_EQ(cursor.y, originY + 30);
}

TEST_F(PortWindow, QuitComesAfterQueuedMessagesWithItsCode) {
    MSG msg{};
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)); // empty: returns at once
    input.Tap(XK_b);
    // The key's messages are queued before the quit is posted.
    for (int waited = 0; waited < 5000 && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
         waited += 10)
        Pause(10);
    PostQuitMessage(42);
    // The quit is already posted, yet the key's message is still the next one: WM_QUIT has to wait
    // until the queue is otherwise empty.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    const std::vector<MSG> messages = Drain();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().message, UINT(WM_QUIT));
    EXPECT_EQ(messages.back().wParam, WPARAM(42));
    EXPECT_EQ(messages.back().hwnd, nullptr);
    // Both key messages are still there, because the peeks above used PM_NOREMOVE.
    EXPECT_EQ(Only(messages, {WM_KEYDOWN, WM_KEYUP}).size(), 2u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)); // taken once
}

TEST_F(PortWindow, ClassesAreUniqueAndOutliveNoWindow) {
    WNDCLASS again{};
    again.lpfnWndProc = RecordingProc;
    again.hInstance = GetModuleHandle(nullptr);
    again.lpszClassName = "porttest"; // class names ignore case
    EXPECT_EQ(RegisterClass(&again), 0);
    EXPECT_FALSE(UnregisterClass("PortTest", GetModuleHandle(nullptr))); // a window exists
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "x", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                             GetModuleHandle(nullptr), nullptr),
              nullptr);
    EXPECT_TRUE(DestroyWindow(window));
    window = nullptr;
    // The window is gone, so the class can go too. Another spelling finds it, and the second
    // attempt below fails because nothing is left to remove.
    EXPECT_TRUE(UnregisterClass("PORTTEST", GetModuleHandle(nullptr)));
    EXPECT_FALSE(UnregisterClass("PortTest", GetModuleHandle(nullptr)));
    // Registers the class once more under its lower-case name, which leaves TearDown something to
    // unregister.
    EXPECT_NE(RegisterClass(&again), 0);
}

// AdjustWindowRectEx turns a client size into an outer size, and CreateWindowEx has to undo
// exactly that. In the first row 640 by 480 grows to 650 by 509, and the X window made from it
// must be 640 by 480 again, as it holds the client area alone.
TEST_F(PortWindow, FramedRectangleGivesExactlyTheClientSize) {
    const struct {
        DWORD style, exStyle;
        RECT grown;
        bool fixedSize;
    } cases[] = {
        {WS_CAPTION | WS_SYSMENU, WS_EX_CLIENTEDGE, {-5, -24, 645, 485}, true},
        {WS_POPUP, WS_EX_APPWINDOW, {0, 0, 640, 480}, true},
        {WS_OVERLAPPEDWINDOW, 0, {-4, -23, 644, 484}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        RECT rect{0, 0, 640, 480};
        ASSERT_TRUE(AdjustWindowRectEx(&rect, c.style, FALSE, c.exStyle));
        EXPECT_EQ(rect.left, c.grown.left);
        EXPECT_EQ(rect.top, c.grown.top);
        EXPECT_EQ(rect.right, c.grown.right);
        EXPECT_EQ(rect.bottom, c.grown.bottom);
        HWND framed = CreateWindowEx(c.exStyle, "PortTest", "Framed", c.style | WS_VISIBLE, originX,
                                     originY, rect.right - rect.left, rect.bottom - rect.top,
                                     nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(framed, nullptr);
        const Window x = input.FindWindow("Framed");
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(input.XDisplay(), x, &attributes));
        EXPECT_EQ(attributes.width, 640);
        EXPECT_EQ(attributes.height, 480);
        XSizeHints hints{};
        long supplied = 0;
        XGetWMNormalHints(input.XDisplay(), x, &hints, &supplied);
        // Equal treatment of both hints: a window counts as fixed when it states a minimum and a
        // maximum size. The zeroed structure makes a window without hints count as resizable.
        EXPECT_EQ((hints.flags & PMinSize) && (hints.flags & PMaxSize), c.fixedSize);
        EXPECT_TRUE(DestroyWindow(framed));
    }
    // ShowCursor returns the new show count, which starts at 0. The count belongs to the process,
    // so the pair has to balance or later tests would start with a hidden pointer.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST_F(PortWindow, AnXErrorFailsTheCallAndTheProgramGoesOn) {
    // Focus on a window that is not mapped is an X error (BadMatch); Xlib's default handler
    // would end the process.
    HWND hidden = CreateWindowEx(0, "PortTest", "Hidden", WS_CAPTION, 0, 0, 100, 100, nullptr,
                                 nullptr, GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(SetFocus(hidden), nullptr);
    // ShowWindow returns whether the window was visible before the call, hence false and then
    // true.
    EXPECT_FALSE(ShowWindow(hidden, SW_SHOW)); // was hidden
    EXPECT_TRUE(ShowWindow(hidden, SW_SHOW));
    // SetFocus returns the previous holder. Getting `hidden` here would mean that the failed
    // attempt had been recorded as a success; the next call must return it, because this attempt
    // works.
    EXPECT_NE(SetFocus(hidden), hidden);
    EXPECT_EQ(SetFocus(window), hidden);
    EXPECT_TRUE(DestroyWindow(hidden));
}

namespace {
// Answers the message box captioned `caption` once it is up: a key, or a click on a button.
std::thread Answer(const char* caption, std::vector<KeySym> keys, int clickButton,
                   int buttonCount) {
    // Everything is captured by value, since the thread outlives this call. The caption is copied
    // as a pointer, so its text has to last until the thread is joined; the callers pass literals.
    return std::thread([=] {
        // MessageBox blocks the test's thread until it is answered, so the answer comes from a
        // second thread with a connection of its own.
        TestInput helper;
        const Window box = helper.FindWindow(caption, 10);
        if (box == 0 || !helper.WaitUntilViewable(box, 10))
            return;
        // Windows of other tests may take the focus or lie on top: try again, and in the end
        // close the box, so that a lost answer fails the test instead of hanging it.
        for (int attempt = 0; attempt < 5; ++attempt) {
            helper.Focus(box);
            if (clickButton < 0) {
                for (KeySym key : keys)
                    helper.Tap(key);
            } else {
                XWindowAttributes attributes{};
                XGetWindowAttributes(helper.XDisplay(), box, &attributes);
                // The port's own layout function says where the button is, so the test follows a
                // change of layout. The click goes to the middle of the button: the window's
                // position plus the button's offset plus half its size.
                const port::ButtonRect button = port::MessageBoxButton(
                    attributes.width, attributes.height, buttonCount, clickButton);
                helper.MoveTo(attributes.x + button.x + button.width / 2,
                              attributes.y + button.y + button.height / 2);
                helper.Button(Button1, true);
                helper.Button(Button1, false);
            }
            if (helper.WaitUntilGone(caption, 2))
                return;
        }
        helper.SendClose(box);
    });
}
} // namespace

TEST_F(PortWindow, MessageBoxAnswersFromKeysAndButtons) {
    const struct {
        UINT type;
        std::vector<KeySym> keys;
        int click; // button index, or -1 for the keys
        int expected;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, {XK_y}, -1, IDYES},
        {MB_YESNO | MB_ICONQUESTION, {XK_n}, -1, IDNO},
        {MB_YESNO | MB_ICONEXCLAMATION, {XK_Return}, -1, IDYES},
        {MB_YESNO | MB_ICONEXCLAMATION, {XK_Escape}, -1, IDNO},
        {MB_YESNO, {XK_Tab, XK_Return}, -1, IDNO}, // Tab moves to No
        {MB_YESNO, {}, 0, IDYES},
        {MB_YESNO, {}, 1, IDNO},
        {MB_OK, {XK_Return}, -1, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.click << " " << c.expected);
        // The low four bits of the type choose the set of buttons and the icon lies above them:
        // MB_YESNO | MB_ICONQUESTION is 0x24, and 0x24 & 0xF is 4, which is MB_YESNO.
        const int buttons = (c.type & 0xF) == MB_YESNO ? 2 : 1;
        // Has to start before MessageBox, which does not return until someone answers.
        std::thread answer = Answer("Question", c.keys, c.click, buttons);
        EXPECT_EQ(MessageBox(nullptr, "Two lines\nof text", "Question", c.type), c.expected);
        answer.join();
        // The box must be gone before the next round, whose helper looks for the same caption and
        // could otherwise find the old one.
        EXPECT_EQ(input.FindWindow("Question", 0), 0u);
    }
    // What reaches the program's window while the box is up waits in the queue.
    std::thread closeThenAnswer([] {
        TestInput helper;
        const Window box = helper.FindWindow("Question", 10);
        if (box == 0)
            return;
        // The close request goes to the owner before the box is answered, so it arrives while
        // MessageBox is still running its own loop.
        helper.SendClose(helper.FindWindow("Port Test", 1));
        if (!helper.WaitUntilViewable(box, 10))
            return;
        helper.Focus(box);
        helper.Tap(XK_Return);
        if (!helper.WaitUntilGone("Question", 10))
            helper.SendClose(box);
    });
    EXPECT_EQ(MessageBox(window, "Owned", "Question", MB_YESNO), IDYES);
    closeThenAnswer.join();
    bool closeQueued = false;
    for (const MSG& msg : Drain()) {
        // The request shows up as WM_SYSCOMMAND with SC_CLOSE once the program reads its queue
        // again, so the box neither dropped it nor acted on it.
        closeQueued = closeQueued || (msg.message == WM_SYSCOMMAND && msg.wParam == SC_CLOSE);
    }
    EXPECT_TRUE(closeQueued);
    window = nullptr; // DefWindowProc closed it
}

TEST_F(PortWindow, PerFrameCallsSendTheServerNoRequest) {
    input.MoveTo(originX + 20, originY + 20);
    // Deals with the pointer's movement first, so that requests caused by it are not counted
    // below.
    Drain();
    // This is the port's connection, not the test's: request numbers are counted separately for
    // each connection.
    Display* display = port::XDisplay();
    ASSERT_NE(display, nullptr);
    // A request is what a round trip needs: none at all means none was made.
    const unsigned long before = NextRequest(display);
    for (int frame = 0; frame < 50; ++frame) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        for (int key : {VK_LBUTTON, VK_RBUTTON, VK_ESCAPE, VK_F1, int('A')})
            GetAsyncKeyState(key);
        POINT cursor{};
        EXPECT_TRUE(GetCursorPos(&cursor));
    }
    // The number of the next request has not moved in 50 frames. A state query or pointer query
    // that asked the server would have raised it.
    EXPECT_EQ(NextRequest(display), before);
}

// A window manager that makes the window larger: the client area keeps its size in the
// middle, and its mouse coordinates stay its own.
TEST_F(PortWindow, EnlargedWindowKeepsTheClientAreaAndItsCoordinates) {
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(input.XDisplay(), xWindow, &attributes));
    XResizeWindow(input.XDisplay(), xWindow, unsigned(attributes.width + 100),
                  unsigned(attributes.height + 60));
    // Waits until the server has carried out the resize, so that Drain finds the news of it.
    XSync(input.XDisplay(), False);
    Drain();
    // The extra 100 by 60 pixels are split evenly, which puts the client area's corner at (50, 30)
    // in the X window. The point (70, 40) is then client (20, 10), while (49, 30) lies one pixel
    // to the left of the client area and must give no message.
    const struct {
        int x, y; // in the X window
        bool message;
        int clientX, clientY;
    } moves[] = {{50 + 20, 30 + 10, true, 20, 10}, {10, 10, false, 0, 0}, {49, 30, false, 0, 0}};
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << move.x << ", " << move.y);
        input.MoveTo(originX + move.x, originY + move.y);
        const std::vector<MSG> moved = Only(Drain(), {WM_MOUSEMOVE});
        ASSERT_EQ(moved.size(), move.message ? 1u : 0u);
        if (move.message) {
            EXPECT_EQ(LOWORD(moved[0].lParam), move.clientX);
            EXPECT_EQ(HIWORD(moved[0].lParam), move.clientY);
        }
        // The screen position is still followed over the margins, where no mouse message is
        // delivered.
        POINT cursor{};
        ASSERT_TRUE(GetCursorPos(&cursor));
        EXPECT_EQ(cursor.x, originX + move.x);
        EXPECT_EQ(cursor.y, originY + move.y);
    }
}

// Alt goes down in the window and comes up in another one: once the window has the focus
// back, keys are keys again, and F4 alone closes nothing.
TEST_F(PortWindow, ModifiersReleasedElsewhereAreUpOnFocusIn) {
    Display* helper = input.XDisplay();
    const Window other =
        XCreateSimpleWindow(helper, DefaultRootWindow(helper), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(helper, other);
    // The window must be mapped before it is given the focus below; X refuses the focus to a
    // window that is not viewable.
    XSync(helper, False);
    input.Key(XK_Alt_L, true);
    EXPECT_EQ(Only(Drain(), {WM_SYSKEYDOWN}).size(), 1u);
    // The focus leaves while Alt is down, so the release goes to the other window and the port
    // gets no key-up for it.
    input.Focus(other);
    input.Key(XK_Alt_L, false);
    Drain();
    input.Focus(xWindow);
    Drain();
    EXPECT_EQ(GetAsyncKeyState(VK_MENU) & 0x8000, 0);
    input.Tap(XK_a);
    input.Tap(XK_F4);
    // Cleared before Drain, because the procedure runs only when messages are dispatched there.
    // The record then covers the two taps.
    seen.clear();
    const std::vector<MSG> keys = Only(Drain(), {WM_KEYDOWN, WM_SYSKEYDOWN});
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(keys[0].wParam, WPARAM('A'));
    EXPECT_EQ(keys[1].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(keys[1].wParam, WPARAM(VK_F4));
    // If Alt were still taken as held, F4 would have become the close command, and A would have
    // come as WM_SYSKEYDOWN.
    for (const Seen& s : seen)
        EXPECT_NE(s.message, UINT(WM_CLOSE));
    XDestroyWindow(helper, other);
    XSync(helper, False);
}

TEST_F(PortWindow, AWindowDestroyedByAnotherClientEndsTheLoop) {
    // Destroyed over the test's connection, without DestroyWindow, so the port learns of it from
    // the server alone.
    XDestroyWindow(input.XDisplay(), xWindow);
    XSync(input.XDisplay(), False);
    // An upper limit, not a fixed wait: Drain returns as soon as WM_QUIT arrives.
    const std::vector<MSG> messages = Drain(2000);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().message, UINT(WM_QUIT));
    EXPECT_EQ(messages.back().wParam, 0u);
    // The handle stays until the program lets it go, which then succeeds as usual.
    seen.clear();
    EXPECT_TRUE(DestroyWindow(window));
    window = nullptr;
    // WM_DESTROY comes from the program's own DestroyWindow, exactly once, even though the X
    // window no longer exists.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, UINT(WM_DESTROY));
}

TEST_F(PortWindow, WindowsNameTheirProcessHostAndClassIcon) {
    // Reads a window property as a list of numbers. A property that is missing or not in 32-bit
    // format gives an empty list, which is how a window without an icon is recognised below.
    const auto cardinals = [&](Window w, const char* name) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        XGetWindowProperty(input.XDisplay(), w, XInternAtom(input.XDisplay(), name, False), 0,
                           1 << 16, False, AnyPropertyType, &type, &format, &count, &after, &data);
        if (data != nullptr && format == 32) {
            // Xlib hands over 32-bit items as an array of unsigned long, also where a long has 64
            // bits. The mask drops whatever is in the upper half.
            const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                values.push_back(items[i] & 0xFFFFFFFFul);
        }
        if (data != nullptr)
            XFree(data);
        return values;
    };
    const struct {
        const char* className;
        LPCSTR icon;
    } cases[] = {
        {"NoIcon", nullptr}, {"ApplicationIcon", IDI_APPLICATION}, {"LogoIcon", IDI_WINLOGO}};
    // Filled in the order of the cases: index 0 is the class without an icon, 1 the application
    // icon and 2 the logo.
    std::vector<std::vector<unsigned long>> icons;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.hInstance = GetModuleHandle(nullptr);
        windowClass.hIcon = c.icon != nullptr ? LoadIcon(nullptr, c.icon) : nullptr;
        windowClass.lpszClassName = c.className;
        ASSERT_NE(RegisterClass(&windowClass), 0);
        HWND owned =
            CreateWindowEx(0, c.className, "Owned", WS_CAPTION | WS_VISIBLE, originX, originY, 100,
                           100, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(owned, nullptr);
        const Window x = input.FindWindow("Owned");
        EXPECT_EQ(cardinals(x, "_NET_WM_PID"),
                  std::vector<unsigned long>{static_cast<unsigned long>(getpid())});
        XTextProperty machine{};
        char host[256] = {};
        // One byte less than the buffer, so the last one stays zero and ends the string even if
        // the name fills the rest.
        ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
        ASSERT_TRUE(XGetWMClientMachine(input.XDisplay(), x, &machine));
        // The length comes from nitems; the value is not taken to end with a zero.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
        XFree(machine.value);
        icons.push_back(cardinals(x, "_NET_WM_ICON"));
        EXPECT_EQ(icons.back().empty(), c.icon == nullptr);
        EXPECT_TRUE(DestroyWindow(owned));
        EXPECT_TRUE(UnregisterClass(c.className, GetModuleHandle(nullptr)));
    }
    // 16, 32 and 48 pixels square, each a picture of its own.
    ASSERT_EQ(icons[1].size(), 3 + 16 * 16 + 3 + 32 * 32 + 3 + 48 * 48 - 3u);
    // A picture is its width, its height and then its pixels. The first takes 2 + 256 = 258
    // entries, so index 258 holds the width of the second. The three together make 258 + 1026 +
    // 2306 = 3590.
    EXPECT_EQ(icons[1][0], 16u);
    EXPECT_EQ(icons[1][2 + 16 * 16], 32u);
    EXPECT_NE(icons[1], icons[2]);
}

// A pixel no edge of the shape crosses is looked up once: the pictures must be those of every
// sample looked up.
TEST(PortIcons, StockIconsAreTheFullySampledPictures) {
    for (LPCSTR name : {IDI_APPLICATION, IDI_WINLOGO}) {
        HICON icon = LoadIcon(nullptr, name);
        ASSERT_NE(icon, nullptr);
        const std::vector<unsigned long> pictures = port::IconProperty(icon);
        // Checked before the comparison, because two empty lists would be equal as well.
        EXPECT_EQ(pictures.size(), 3 * 2 + 16 * 16 + 32 * 32 + 48 * 48u);
        EXPECT_EQ(pictures, port::IconProperty(icon, true));
    }
}

TEST_F(PortWindow, WindowsShowTheClassCursorOrWhileHiddenNone) {
    Display* x = input.XDisplay();
    ASSERT_TRUE(XFixesQueryExtension(x, &fixesEvent, &fixesError));
    // The pointer's picture over a window of the test's own with the arrow.
    XSetWindowAttributes attributes{};
    attributes.cursor = XCreateFontCursor(x, XC_left_ptr);
    // Lies over the right part of the fixture's window, from x 1050 to 1100, and is mapped raised
    // so that the pointer at 1075 is over it and not over the window below.
    const Window reference =
        XCreateWindow(x, DefaultRootWindow(x), originX + 150, originY, 50, 50, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWCursor, &attributes);
    XMapRaised(x, reference);
    XSync(x, False);
    const std::vector<unsigned long> arrow = PointerPictureAt(originX + 175, originY + 25);
    XDestroyWindow(x, reference);
    XFreeCursor(x, attributes.cursor);
    // More than a width, a height and one pixel: the reference cannot be confused with the
    // one-pixel picture that stands for a hidden pointer.
    ASSERT_GT(arrow.size(), 3u);

    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = GetModuleHandle(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "Pointed";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    // Opens a window of 100 by 100 at the origin. The pointer is then placed at its middle, 50
    // pixels in from both edges.
    const auto open = [&](const char* caption) {
        HWND made = CreateWindowEx(0, "Pointed", caption, WS_CAPTION | WS_VISIBLE, originX, originY,
                                   100, 100, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
        input.Focus(input.FindWindow(caption));
        return made;
    };
    // Hidden while the show count is negative, from the start.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    HWND hidden = open("Hidden cursor");
    ASSERT_NE(hidden, nullptr);
    const std::vector<unsigned long> none = PointerPictureAt(originX + 50, originY + 50);
    ASSERT_GE(none.size(), 3u);
    // Hidden means a cursor of a single pixel, so width times height is 1.
    EXPECT_EQ(none[0] * none[1], 1u);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    // No messages are read between the two calls: ShowCursor itself has to give the arrow back to
    // a window that already exists.
    EXPECT_EQ(PointerPictureAt(originX + 50, originY + 50), arrow);
    EXPECT_TRUE(DestroyWindow(hidden));
    // The class's arrow, by the time the program reads its messages.
    HWND pointed = open("Arrow cursor");
    ASSERT_NE(pointed, nullptr);
    Drain(0);
    EXPECT_EQ(PointerPictureAt(originX + 50, originY + 50), arrow);
    EXPECT_TRUE(DestroyWindow(pointed));
    EXPECT_TRUE(UnregisterClass("Pointed", GetModuleHandle(nullptr)));
}
