// Whole runs in a process and on an X server of their own: the entry point, the full-screen paths,
// and the failures of a missing display, a display without GL and a server that dies mid-run.
#include <gtest/gtest.h>

#include "support/session.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using testing_support::ChildProcess;
using testing_support::ReadLines;
using testing_support::ScratchDirectory;
using testing_support::Spawn;
using testing_support::TestInput;
using testing_support::WaitForLine;
using testing_support::XServer;

namespace {
// The program is looked for beside the test executable, so the build has to put both in the same
// directory.
std::string Program() {
    return testing_support::ExecutableDirectory() + "/port_frame_loop_program";
}

// The child writes this name relative to its own working directory and the test reads it relative
// to its own, so both have to be the same directory.
std::vector<std::string> Log() {
    return ReadLines("Error Log.txt");
}

// The log from the line after the module check on (the window's own lines).
std::vector<std::string> WindowLines() {
    const std::vector<std::string> all = Log();
    // The first two lines are the command line and the module check, which WinMain writes itself.
    // A log of nine lines gives seven here; one of two lines or fewer gives an empty list instead
    // of an iterator past the end.
    return all.size() > 2 ? std::vector<std::string>(all.begin() + 2, all.end())
                          : std::vector<std::string>{};
}

// Ends normally in `seconds`, giving its exit code; -1 when it hung or crashed.
int ExitCode(ChildProcess& child, double seconds) {
    int status = 0;
    // A child that outlives its time is killed here, so that it can't run on into the next test.
    if (!child.Wait(seconds, status)) {
        child.KillNow();
        return -1;
    }
    // WEXITSTATUS lies between 0 and 255, so -1 can't be mistaken for a real exit code. A child
    // ended by a signal has no exit code and gives -1 too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the teardown logs when no rendering context was made. The lines are the same however far
// creation got: they name the device context and the window even when neither was created.
const std::vector<std::string> teardownWithoutContext = {
    "", "<-> Device Context Released.", "<-> hWnd released.", "<-> Class unregistered."};
} // namespace

TEST(Lifecycle, MainPassesModuleAndCommandLineAndReturnsTheQuitCode) {
    ScratchDirectory scratch;
    // The argument with a space tests the quoting: it has to come back in quotes as one word of
    // the command line.
    ChildProcess child = Spawn(Program(), {"quit=7", "two words"}, "", false, scratch.Path());
    // No DISPLAY here: the window fails, so the program returns 0 ...
    EXPECT_EQ(ExitCode(child, 10), 0);
    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "<-> Command line: quit=7 \"two words\"");
    EXPECT_EQ(log[1], "<-> Module handle: ours");

    // ... with a display it returns the quit message's code.
    XServer server;
    ASSERT_TRUE(server.Running());
    // The scratch directory is used again. The failed run's log ended with "Demo Initiation
    // failed", so a last line of "Exiting..." can only come from this run.
    ChildProcess run = Spawn(Program(), {"quit=7"}, server.DisplayName(), true, scratch.Path());
    EXPECT_EQ(ExitCode(run, 20), 7);
    EXPECT_EQ(Log().back(), "<-> Exiting...");
}

TEST(Lifecycle, NoDisplayIsAWindowCreationError) {
    // No DISPLAY at all, and a display number where no server listens.
    for (const bool setDisplay : {false, true}) {
        SCOPED_TRACE(setDisplay ? "dead display" : "no DISPLAY");
        ScratchDirectory scratch;
        // The display name is passed in both rounds; setDisplay alone decides whether the child
        // gets it.
        ChildProcess child = Spawn(Program(), {}, ":249", setDisplay, scratch.Path());
        EXPECT_EQ(ExitCode(child, 10), 0);
        std::vector<std::string> expected = {"<-> Window Class Registered"};
        expected.insert(expected.end(), teardownWithoutContext.begin(),
                        teardownWithoutContext.end());
        // The error follows the teardown lines because the window cleans up before it reports why
        // it failed.
        expected.push_back("<!> Window Creation Error.");
        expected.push_back("<!> Demo Initiation failed");
        EXPECT_EQ(WindowLines(), expected);
    }
}

TEST(Lifecycle, DisplayWithoutGLFailsAtThePixelFormat) {
    // Without GLX the server still gives plain windows, so the window and its DC succeed and the
    // pixel format is the first step to fail.
    XServer server("1024x768x24", {"-extension", "GLX"});
    ASSERT_TRUE(server.Running());
    ScratchDirectory scratch;
    ChildProcess child = Spawn(Program(), {}, server.DisplayName(), true, scratch.Path());
    EXPECT_EQ(ExitCode(child, 10), 0);
    std::vector<std::string> expected = {"<-> Window Class Registered", "<-> Window Created.",
                                         "<-> DC Created"};
    expected.insert(expected.end(), teardownWithoutContext.begin(), teardownWithoutContext.end());
    expected.push_back("<!> Can't Find a Suitable PixelFormat.");
    expected.push_back("<!> Demo Initiation failed");
    EXPECT_EQ(WindowLines(), expected);
}

TEST(Lifecycle, ServerDyingMidRunEndsTheProgramThroughItsShutdown) {
    XServer server;
    ASSERT_TRUE(server.Running());
    ScratchDirectory scratch;
    ChildProcess child = Spawn(Program(), {}, server.DisplayName(), true, scratch.Path());
    // This line is written after Create succeeds and just before the frame loop, so from here on
    // the run is past its start-up.
    ASSERT_TRUE(WaitForLine("Error Log.txt", "<-> Full screen: no", 20));
    {
        // Frames are being drawn and swapped.
        TestInput input(server.DisplayName().c_str());
        // The input object lives only in this block, so it is gone before the server is killed. By
        // default Xlib exits a process that finds its connection lost, and that would be the test
        // itself.
        ASSERT_TRUE(input.Ready());
        ASSERT_TRUE(input.WaitForDrawnFrame(input.FindWindow("Lumivane", 10), 20));
    }
    const auto killed = std::chrono::steady_clock::now();
    server.Kill();
    // Five seconds tell a hang from a slow end: a run ending after three gives code 0 here but
    // fails the two-second limit below.
    const int code = ExitCode(child, 5);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    // Xlib's default for a lost connection is to exit with status 1, so 0 shows that the program
    // left through its own frame loop.
    EXPECT_EQ(code, 0);
    EXPECT_LT(seconds, 2.0);
    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 7u);
    // Only the tail is compared, since what the frames log before it can vary. With a rendering
    // context the teardown has two lines more than teardownWithoutContext, and "Exiting..." makes
    // seven.
    const std::vector<std::string> tail(log.end() - 7, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "<-> DC and RC released.",
                                              "<-> Rendering Context Released.",
                                              "<-> Device Context Released.", "<-> hWnd released.",
                                              "<-> Class unregistered.", "<-> Exiting..."}));
}

TEST(Lifecycle, FullScreenWindowIsBorderlessAndCoversTheScreen) {
    // The screen has exactly the 640x480 the program asks for, so mode=1 goes full screen without
    // a question box.
    XServer server("640x480x24");
    ASSERT_TRUE(server.Running());
    ScratchDirectory scratch;
    ChildProcess child = Spawn(Program(), {"mode=1"}, server.DisplayName(), true, scratch.Path());
    ASSERT_TRUE(WaitForLine("Error Log.txt", "<-> Full screen: yes", 20));
    TestInput input(server.DisplayName().c_str());
    ASSERT_TRUE(input.Ready());
    Display* display = input.XDisplay();
    const Window window = input.FindWindow("Lumivane");
    ASSERT_NE(window, 0u);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);

    // No decorations for the window manager to draw, and the full-screen state.
    auto property = [&](const char* name, Atom type, unsigned long& count) {
        Atom actualType;
        int format = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 16, False, type,
                           &actualType, &format, &count, &remaining, &data);
        std::vector<long> values;
        // Xlib returns 32-bit properties as an array of long, even where long has 64 bits. A
        // property that isn't set gives a count of 0, so the list stays empty and the size checks
        // below catch it.
        for (unsigned long i = 0; i < count; ++i)
            values.push_back(reinterpret_cast<long*>(data)[i]);
        if (data != nullptr)
            XFree(data);
        return values;
    };
    unsigned long count = 0;
    const std::vector<long> motif = property("_MOTIF_WM_HINTS", AnyPropertyType, count);
    ASSERT_GE(motif.size(), 3u);
    EXPECT_EQ(motif[2], 0); // decorations
    const std::vector<long> state = property("_NET_WM_STATE", XA_ATOM, count);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(Atom(state[0]), XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));

    // No quit= word was given, so the program runs until Escape makes it post quit code 0.
    input.Tap(XK_Escape);
    EXPECT_EQ(ExitCode(child, 10), 0);
    EXPECT_EQ(Log().back(), "<-> Exiting...");
}

// Each case starts a fresh server and program, answers the boxes in turn and checks the logged
// outcome. A screen of another size than 640x480 brings up the second box, whose Yes means running
// in a window.
TEST(Lifecycle, FullScreenQuestionsDecideTheWindow) {
    const struct {
        const char* screen;
        const char* mode;
        std::vector<KeySym> answers; // one per question box, in order
        const char* outcome;         // the log line that shows how it went
    } cases[] = {
        {"640x480x24", "mode=2", {XK_y}, "<-> Full screen: yes"},
        {"640x480x24", "mode=2", {XK_n}, "<-> Full screen: no"},
        {"1024x768x24", "mode=1", {XK_Return}, "<-> Full screen: no"}, // Yes is the default
        {"1024x768x24", "mode=1", {XK_n}, "<!> Program Closed, As Fullscreen Mode Not Supported."},
        {"1024x768x24",
         "mode=2",
         {XK_y, XK_Escape},
         "<!> Program Closed, As Fullscreen Mode Not Supported."},
    };
    const char* captions[] = {"Start FullScreen", "Lumivane"};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.mode + " " + c.outcome);
        XServer server(c.screen);
        ASSERT_TRUE(server.Running());
        ScratchDirectory scratch;
        ChildProcess child = Spawn(Program(), {c.mode}, server.DisplayName(), true, scratch.Path());
        TestInput input(server.DisplayName().c_str());
        ASSERT_TRUE(input.Ready());
        const bool asksFirst = std::string(c.mode) == "mode=2";
        for (size_t i = 0; i < c.answers.size(); ++i) {
            // Only mode=2 asks the first question. Its answers 0 and 1 go to "Start FullScreen"
            // and "Lumivane"; with mode=1 answer 0 goes to "Lumivane", so a mode=1 case can have
            // just one answer.
            const char* caption = captions[asksFirst ? i : i + 1];
            const Window box = input.FindWindow(caption, 10);
            ASSERT_NE(box, 0u) << caption;
            // Keys go to the window with the focus, so a tap before the box has it would be lost.
            ASSERT_TRUE(input.WaitUntilFocused(box, 10)) << caption << " never had the focus";
            input.Tap(c.answers[i]);
        }
        // The box and the main window share the title "Lumivane". Waiting for the outcome first
        // means the search below starts after the questions are settled.
        EXPECT_TRUE(WaitForLine("Error Log.txt", c.outcome, 10));
        // True when the outcome starts with this text, that is when a window opened and needs
        // Escape to end. The refused cases end by themselves, also with code 0.
        if (std::string(c.outcome).rfind("<-> Full screen", 0) == 0) {
            input.WaitUntilViewable(input.FindWindow("Lumivane", 5), 5);
            input.Tap(XK_Escape);
        }
        EXPECT_EQ(ExitCode(child, 10), 0);
    }
}

// Asked to end while the start-up question is up: the question goes as if closed, and the
// run then ends through its normal shutdown.
TEST(Lifecycle, AnEndSignalDuringTheStartQuestionEndsTheRunNormally) {
    XServer server;
    ASSERT_TRUE(server.Running());
    ScratchDirectory scratch;
    ChildProcess child = Spawn(Program(), {"mode=2"}, server.DisplayName(), true, scratch.Path());
    TestInput input(server.DisplayName().c_str());
    ASSERT_TRUE(input.Ready());
    // The signal has to arrive while the question is up, so the box is waited for first.
    ASSERT_NE(input.FindWindow("Start FullScreen", 10), 0u);
    ASSERT_EQ(kill(child.pid, SIGTERM), 0);
    EXPECT_EQ(ExitCode(child, 20), 0);
    const std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "<-> Exiting...");
    // This line is logged only after Create succeeds, so the unanswered question counted as No and
    // did not fail the start.
    EXPECT_NE(std::find(log.begin(), log.end(), "<-> Full screen: no"), log.end());
}
