// The program on a desktop as a user meets it: a real window manager, keys tapped by tools
// and fast fingers while frames are slow, the window manager's own key bindings, a window
// enlarged or destroyed from outside, the session asking the program to end.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "reliability/demo_run.h"
#include "reliability/window_manager.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ScreenshotName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "screen%03d.tga", index);
    return name;
}

// The program on a private server with a window manager (or none), one core's worth of
// llvmpipe so that a frame is slow enough to span a whole key tap.
class Desktop : public DemoRun {
  protected:
    void StartDesktop(WindowManagerKind kind) {
        ASSERT_TRUE(WindowManager::Installed(kind))
            << NameOf(kind) << " is not installed (scripts/deps installs it)";
        home = run.path / ".home";
        fs::create_directories(home);
        ASSERT_TRUE(wm.Start(kind, server.Name(), home.string()))
            << NameOf(kind) << " did not start";
        managed = kind != WindowManagerKind::Bare;
        environment["LP_NUM_THREADS"] = "1";
    }
    void TearDown() override {
        DemoRun::TearDown();
        wm.Stop();
    }

    // Starts the program and, under a window manager, waits until the window is the active one.
    bool LaunchOnDesktop() {
        if (!Launch())
            return false;
        return !managed || Activate(window);
    }

    // Makes a window the active one, unless the window manager does so by itself.
    bool Activate(unsigned long target) {
        if (x.WaitUntilActive(target, 3s))
            return true;
        RunTool({"xdotool", "windowactivate", "--sync", std::to_string(target)}, server.Name());
        const bool active = x.WaitUntilActive(target, 20s);
        EXPECT_TRUE(active) << "the window manager never made window " << target << " active";
        return active;
    }

    // The next screenshot appears (F1 acted) while the program keeps running.
    bool ExpectScreenshot(int index) {
        const bool saved = WaitForLogLine("<-> Saved Screenshot: " + ScreenshotName(index), 20s);
        EXPECT_TRUE(saved) << "no " << ScreenshotName(index)
                           << "; the program: " << program.Describe() << "\n"
                           << Joined(run.LogLines());
        return saved;
    }

    bool QuitWithEscapeTap() {
        x.Tap("Escape");
        if (!program.WaitFor(endTimeout)) {
            ADD_FAILURE() << "the program did not end after Escape";
            return false;
        }
        EXPECT_TRUE(program.ExitedWith(0)) << program.Describe();
        ExpectCleanShutdown(run.LogLines());
        return true;
    }

    WindowManager wm;
    fs::path home;
    bool managed = false;
};

class EachDesktop : public Desktop, public ::testing::WithParamInterface<WindowManagerKind> {
  protected:
    void SetUp() override {
        Desktop::SetUp();
        if (!HasFatalFailure())
            StartDesktop(GetParam());
    }
};

std::string DesktopName(const ::testing::TestParamInfo<WindowManagerKind>& info) {
    return NameOf(info.param);
}

using QuickTaps = EachDesktop;

// Tools and remote desktops send a key's press and release back to back; each must act once.
TEST_P(QuickTaps, EveryTapActsExactlyOnce) {
    ASSERT_TRUE(LaunchOnDesktop());
    const int pairs = 4;
    for (int i = 0; i < pairs; ++i) {
        EXPECT_TRUE(RunTool({"xdotool", "key", "F1"}, server.Name()));
        EXPECT_TRUE(x.Tap("F1"));
    }
    ASSERT_TRUE(ExpectScreenshot(2 * pairs - 1));
    // One press, one picture: none more comes once the taps are through.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(fs::exists(run.File(ScreenshotName(2 * pairs))));
    ASSERT_TRUE(QuitWithEscapeTap());
}

INSTANTIATE_TEST_SUITE_P(Desktops, QuickTaps,
                         ::testing::Values(WindowManagerKind::Bare, WindowManagerKind::Openbox,
                                           WindowManagerKind::Xfwm4),
                         DesktopName);

using Ownership = EachDesktop;

TEST_P(Ownership, TheWindowNamesItsProcessHostAndIcon) {
    ASSERT_TRUE(LaunchOnDesktop());
    const std::vector<unsigned long> pid = x.Cardinals(window, "_NET_WM_PID");
    ASSERT_EQ(pid.size(), 1u);
    EXPECT_EQ(pid[0], static_cast<unsigned long>(program.Pid()));
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(x.Text(window, "WM_CLIENT_MACHINE"), host);
    // Pictures of the stock icon: width, height, then that many ARGB pixels, a few sizes.
    const std::vector<unsigned long> icon = x.Cardinals(window, "_NET_WM_ICON");
    std::vector<unsigned long> sizes;
    for (size_t at = 0; at + 2 <= icon.size();) {
        const unsigned long width = icon[at], height = icon[at + 1];
        ASSERT_TRUE(width > 0 && width == height && at + 2 + width * height <= icon.size())
            << "at " << at;
        long opaque = 0, clear = 0;
        for (size_t i = at + 2; i < at + 2 + width * height; ++i) {
            // Xlib widens 32-bit items to longs with their sign.
            const unsigned long alpha = (icon[i] & 0xFFFFFFFFul) >> 24;
            opaque += alpha == 0xFF;
            clear += alpha == 0;
        }
        EXPECT_GT(opaque, 0) << width;
        EXPECT_GT(clear, 0) << width;
        sizes.push_back(width);
        at += 2 + width * height;
    }
    EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 32, 48}));
    ASSERT_TRUE(QuitWithEscapeTap());
}

INSTANTIATE_TEST_SUITE_P(Desktops, Ownership,
                         ::testing::Values(WindowManagerKind::Bare, WindowManagerKind::Openbox),
                         DesktopName);

// Key bindings of the window managers that take the keyboard while Alt is down, so that the
// program sees Alt go down and never come up.
struct TakenKeys {
    const char* name;
    WindowManagerKind kind;
    std::vector<const char*> keys; // with Alt held
    bool menu;                     // opens a menu that Escape closes
};

void PrintTo(const TakenKeys& t, std::ostream* out) {
    *out << t.name;
}

class KeysTakenByTheWindowManager : public Desktop,
                                    public ::testing::WithParamInterface<TakenKeys> {
  protected:
    void SetUp() override {
        Desktop::SetUp();
        if (!HasFatalFailure())
            StartDesktop(GetParam().kind);
    }
    template <class Done> bool WaitUntil(Done done, std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    // A menu holds the keyboard while it is up.
    bool WaitForMenu() {
        return WaitUntil([&] { return x.KeyboardGrabbed(); }, 20s);
    }
    bool WaitForMenuGone() {
        return WaitUntil([&] { return !x.KeyboardGrabbed(); }, 20s);
    }
};

// Afterwards a key is a key again: F1 saves a picture, and F4 alone does not close the window.
TEST_P(KeysTakenByTheWindowManager, LeaveNoModifierDownInTheProgram) {
    const TakenKeys& taken = GetParam();
    ASSERT_TRUE(LaunchOnDesktop());
    const unsigned long other = x.OpenWindow("Other");
    ASSERT_NE(other, 0u);
    // Window managers give a new window the focus, and may take their time.
    ASSERT_TRUE(Activate(other));
    ASSERT_TRUE(Activate(window));
    if (taken.keys.empty()) {
        // Alt+Tab to the other window and back, at a typist's pace: a window manager takes
        // the keyboard only once it has seen Tab.
        for (unsigned long next : {other, window}) {
            ASSERT_TRUE(RunTool({"xdotool", "key", "--delay", "50", "alt+Tab"}, server.Name()));
            ASSERT_TRUE(x.WaitUntilActive(next, 20s)) << "Alt+Tab did not switch to " << next;
        }
    } else {
        // At a typist's pace, as for Alt+Tab.
        for (const char* key : taken.keys) {
            ASSERT_TRUE(RunTool({"xdotool", "key", "--delay", "50", std::string("alt+") + key},
                                server.Name()));
            if (taken.menu) {
                ASSERT_TRUE(WaitForMenu()) << "no menu came up";
                x.Tap("Escape");
                ASSERT_TRUE(WaitForMenuGone()) << "the menu did not close";
            }
        }
        ASSERT_TRUE(x.WaitUntilActive(window, 20s));
    }
    x.Tap("F4");
    x.Tap("F1");
    ASSERT_TRUE(ExpectScreenshot(0));
    EXPECT_FALSE(program.Ended()) << program.Describe();
    ASSERT_TRUE(QuitWithEscapeTap());
}

const TakenKeys takenKeys[] = {
    {"OpenboxAltTab", WindowManagerKind::Openbox, {}, false},
    {"OpenboxAltSpaceMenu", WindowManagerKind::Openbox, {"space"}, true},
    {"Xfwm4AltTab", WindowManagerKind::Xfwm4, {}, false},
    {"Xfwm4AltF11", WindowManagerKind::Xfwm4, {"F11", "F11"}, false},
    {"Xfwm4AltSpaceMenu", WindowManagerKind::Xfwm4, {"space"}, true},
};

INSTANTIATE_TEST_SUITE_P(Bindings, KeysTakenByTheWindowManager, ::testing::ValuesIn(takenKeys),
                         [](const ::testing::TestParamInfo<TakenKeys>& info) {
                             return std::string(info.param.name);
                         });

// A window manager that makes the window larger than its fixed size.
struct Enlargement {
    const char* name;
    WindowManagerKind kind;
    std::vector<std::string> wmctrl; // the request; none: the test resizes the window itself
};

void PrintTo(const Enlargement& e, std::ostream* out) {
    *out << e.name;
}

class EnlargedWindow : public Desktop, public ::testing::WithParamInterface<Enlargement> {
  protected:
    void SetUp() override {
        Desktop::SetUp();
        if (!HasFatalFailure())
            StartDesktop(GetParam().kind);
    }
    // A white root window: whatever is stale shows.
    std::vector<std::string> ServerArguments() const override { return {"-wr"}; }
};

TEST_P(EnlargedWindow, ShowsThePictureAtItsSizeAndBlackAroundIt) {
    const Enlargement& enlargement = GetParam();
    ASSERT_TRUE(LaunchOnDesktop());
    if (enlargement.wmctrl.empty()) {
        x.Resize(window, 1000, 700);
    } else {
        std::vector<std::string> command = {"wmctrl", "-i", "-r", std::to_string(window)};
        command.insert(command.end(), enlargement.wmctrl.begin(), enlargement.wmctrl.end());
        ASSERT_TRUE(RunTool(command, server.Name()));
    }
    int width = 640, height = 480;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while ((width == 640 && height == 480) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(x.Size(window, width, height));
    }
    ASSERT_FALSE(width == 640 && height == 480) << "the window was never enlarged";
    // The picture keeps its size in the middle; everything else is black from the start.
    const int expectedX = (width - 640) / 2, expectedY = (height - 480) / 2;
    int childX = -1, childY = -1, childWidth = 0, childHeight = 0;
    long stale = -1;
    while (std::chrono::steady_clock::now() < until + 20s) {
        ASSERT_TRUE(x.OnlyChild(window, childX, childY, childWidth, childHeight));
        if (childX == expectedX && childY == expectedY) {
            stale = x.NonBlackOutside(window, childX, childY, childWidth, childHeight);
            if (stale == 0)
                break;
        }
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(childWidth, 640);
    EXPECT_EQ(childHeight, 480);
    EXPECT_EQ(childX, expectedX) << width << " x " << height;
    EXPECT_EQ(childY, expectedY) << width << " x " << height;
    EXPECT_EQ(stale, 0) << "pixels outside the picture that are not black, in " << width << " x "
                        << height;
    x.Tap("F1");
    ASSERT_TRUE(ExpectScreenshot(0));
    EXPECT_EQ(fs::file_size(run.File(ScreenshotName(0))), 18u + 640u * 480u * 4u);
    ASSERT_TRUE(QuitWithEscapeTap());
}

const Enlargement enlargements[] = {
    {"ResizedWithoutWindowManager", WindowManagerKind::Bare, {}},
    {"Xfwm4FullScreen", WindowManagerKind::Xfwm4, {"-b", "add,fullscreen"}},
};

INSTANTIATE_TEST_SUITE_P(Ways, EnlargedWindow, ::testing::ValuesIn(enlargements),
                         [](const ::testing::TestParamInfo<Enlargement>& info) {
                             return std::string(info.param.name);
                         });

// Another client takes the window away; the run ends through its normal shutdown.
struct WindowLoss {
    const char* name;
    WindowManagerKind kind;
    const char* tool; // "windowclose" (XDestroyWindow), "xkill" (XKillClient)
};

void PrintTo(const WindowLoss& w, std::ostream* out) {
    *out << w.name;
}

class LostWindow : public Desktop, public ::testing::WithParamInterface<WindowLoss> {
  protected:
    void SetUp() override {
        Desktop::SetUp();
        if (!HasFatalFailure())
            StartDesktop(GetParam().kind);
    }
};

TEST_P(LostWindow, EndsTheRunThroughItsNormalShutdown) {
    ASSERT_TRUE(LaunchOnDesktop());
    const std::string id = std::to_string(window);
    if (std::string(GetParam().tool) == "xkill") {
        ASSERT_TRUE(RunTool({"xkill", "-id", id}, server.Name()));
    } else {
        ASSERT_TRUE(RunTool({"xdotool", "windowclose", id}, server.Name()));
    }
    ASSERT_TRUE(program.WaitFor(endTimeout)) << "still running after its window was taken away";
    EXPECT_TRUE(program.ExitedWith(0)) << program.Describe();
    const auto log = run.LogLines();
    ExpectCleanShutdown(log);
    // At most the frame in flight can report an error (its drawing may meet the lost window:
    // one GL error report, up to three lines); none may follow.
    const auto errors = ErrorLines(log);
    EXPECT_LE(errors.size(), 3u) << Joined(log);
    if (!errors.empty()) {
        EXPECT_EQ(errors[0], "<!> OpenGL Error:") << Joined(log);
    }
}

const WindowLoss windowLosses[] = {
    {"DestroyedWithoutWindowManager", WindowManagerKind::Bare, "windowclose"},
    {"KilledWithoutWindowManager", WindowManagerKind::Bare, "xkill"},
    {"DestroyedUnderOpenbox", WindowManagerKind::Openbox, "windowclose"},
    {"KilledUnderOpenbox", WindowManagerKind::Openbox, "xkill"},
    {"DestroyedUnderXfwm4", WindowManagerKind::Xfwm4, "windowclose"},
};

INSTANTIATE_TEST_SUITE_P(Ways, LostWindow, ::testing::ValuesIn(windowLosses),
                         [](const ::testing::TestParamInfo<WindowLoss>& info) {
                             return std::string(info.param.name);
                         });

// The session asks the program to end with a signal, as a log-off asks a Windows program.
struct EndSignal {
    const char* name;
    int number;
};

void PrintTo(const EndSignal& e, std::ostream* out) {
    *out << e.name;
}

class EndSignals : public Desktop, public ::testing::WithParamInterface<EndSignal> {
  protected:
    void SetUp() override {
        Desktop::SetUp();
        if (!HasFatalFailure())
            StartDesktop(WindowManagerKind::Bare);
    }
};

TEST_P(EndSignals, EndTheRunThroughItsNormalShutdown) {
    ASSERT_TRUE(LaunchOnDesktop());
    ASSERT_EQ(kill(program.Pid(), GetParam().number), 0);
    ASSERT_TRUE(program.WaitFor(endTimeout)) << "still running after " << GetParam().name;
    EXPECT_TRUE(program.ExitedWith(0)) << program.Describe();
    ExpectCleanShutdown(run.LogLines());
}

INSTANTIATE_TEST_SUITE_P(Each, EndSignals,
                         ::testing::Values(EndSignal{"SIGTERM", SIGTERM},
                                           EndSignal{"SIGINT", SIGINT},
                                           EndSignal{"SIGHUP", SIGHUP}),
                         [](const ::testing::TestParamInfo<EndSignal>& info) {
                             return std::string(info.param.name);
                         });

using SecondEndSignal = Desktop;

// The first asks, the second insists: the process ends at once, by the signal.
TEST_F(SecondEndSignal, EndsTheProcessAtOnce) {
    StartDesktop(WindowManagerKind::Bare);
    ASSERT_TRUE(LaunchOnDesktop());
    // Stopped, both arrive together, so the second finds the first not yet acted on.
    ASSERT_EQ(kill(program.Pid(), SIGSTOP), 0);
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    ASSERT_EQ(kill(program.Pid(), SIGHUP), 0);
    ASSERT_EQ(kill(program.Pid(), SIGCONT), 0);
    ASSERT_TRUE(program.WaitFor(endTimeout));
    EXPECT_TRUE(WIFSIGNALED(program.Status())) << program.Describe();
}

} // namespace
