// Two copies of the program in one directory pressing F1 at the same moments: every press is a
// whole file of its own, and no copy's picture replaces the other's.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "reliability/child_process.h"
#include "reliability/run_directory.h"
#include "reliability/x_display.h"

// After gtest: X's None macro would clash with it.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::uintmax_t screenshotBytes = 18 + 640 * 480 * 4;

// Every viewable top-level window called "Lumivane".
std::vector<Window> ProgramWindows(Display* display) {
    std::vector<Window> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && XFetchName(display, children[i], &name) &&
            name != nullptr) {
            if (std::string(name) == "Lumivane")
                found.push_back(children[i]);
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Sent to the window itself, so both copies get the key at once without the focus.
void SendKey(Display* display, Window window, KeySym keysym, bool down) {
    XEvent event{};
    event.xkey.type = down ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, keysym);
    XSendEvent(display, window, False, down ? KeyPressMask : KeyReleaseMask, &event);
}

// A copy that has ended has taken its window with it: a key sent there after it ended (the
// copies need not end in the same moment) is no fault of either.
int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

TEST(ConcurrentScreenshots, TwoCopiesInOneDirectoryEachGetTheirOwnWholeFiles) {
    const std::string executable = ProgramUnderTest();
    ASSERT_FALSE(executable.empty()) << "LUMIVANE_EXECUTABLE names no program";
    RunDirectory run(executable);
    ASSERT_TRUE(run.Ready());
    PrivateXServer server;
    ASSERT_TRUE(server.Start());

    ChildProcess copies[2];
    for (ChildProcess& copy : copies) {
        ChildOptions options;
        options.arguments = {executable};
        options.directory = run.path.string();
        options.environment["DISPLAY"] = server.Name();
        // As DemoRun: the leak checker keeps its suppressions and leaves the GL's TLS alone.
        const char* lsan = std::getenv("LSAN_OPTIONS");
        options.environment["LSAN_OPTIONS"] = std::string(lsan != nullptr && *lsan ? lsan : "") +
                                              (lsan != nullptr && *lsan ? ":" : "") + "use_tls=0";
        ASSERT_TRUE(copy.Start(options));
    }
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(server.Name().c_str()));
    ASSERT_TRUE(display != nullptr);
    XSetErrorHandler(IgnoreXErrors);
    std::vector<Window> windows;
    for (auto until = std::chrono::steady_clock::now() + 60s;
         std::chrono::steady_clock::now() < until;) {
        windows = ProgramWindows(display.get());
        if (windows.size() == 2)
            break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(windows.size(), 2u) << "the two windows did not both appear";
    // Both start-ups are over (their logs share the file, and the second copy empties it):
    // each window, raised above the other (they lie at the same place), shows a frame. It is
    // raised again and again, since a copy still starting raises its own window.
    XSession frames;
    ASSERT_TRUE(frames.Open(server.Name()));
    for (Window w : windows) {
        bool drawn = false;
        for (auto until = std::chrono::steady_clock::now() + 60s;
             !drawn && std::chrono::steady_clock::now() < until;) {
            XRaiseWindow(display.get(), w);
            XSync(display.get(), False);
            drawn = frames.WaitForDrawnFrame(w, 200ms);
        }
        ASSERT_TRUE(drawn) << "a copy never drew a frame";
    }
    frames.Abandon();

    const int presses = 12;
    for (int i = 0; i < presses; ++i) {
        for (Window w : windows)
            SendKey(display.get(), w, XK_F1, true);
        XSync(display.get(), False);
        // Held for several frames, also under the sanitizers on a loaded machine.
        std::this_thread::sleep_for(400ms);
        for (Window w : windows)
            SendKey(display.get(), w, XK_F1, false);
        XSync(display.get(), False);
        std::this_thread::sleep_for(200ms);
    }
    // Escape held, as a key the frame loop surely sees.
    for (int i = 0; i < 40 && !(copies[0].Ended() && copies[1].Ended()); ++i) {
        for (Window w : windows)
            SendKey(display.get(), w, XK_Escape, true);
        XSync(display.get(), False);
        std::this_thread::sleep_for(250ms);
    }
    for (ChildProcess& copy : copies) {
        ASSERT_TRUE(copy.WaitFor(30s)) << "a copy did not end after Escape";
        EXPECT_TRUE(copy.ExitedWith(0)) << copy.Describe();
    }

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(run.path)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("screen", 0) != 0)
            continue;
        names.insert(name);
        EXPECT_EQ(fs::file_size(entry.path()), screenshotBytes)
            << name << " is not a whole screenshot";
    }
    // Every save the copies logged made a file of its own: none was written over by the other.
    std::multiset<std::string> saved;
    const std::string prefix = "<-> Saved Screenshot: ";
    for (const auto& line : run.LogLines()) {
        if (line.rfind(prefix, 0) == 0)
            saved.insert(line.substr(prefix.size()));
    }
    for (const auto& name : saved)
        EXPECT_EQ(saved.count(name), 1u) << name << " was saved by both copies";
    EXPECT_EQ(names, std::set<std::string>(saved.begin(), saved.end()));
    // Most presses reached a copy, so the two saved at the same moments.
    EXPECT_GE(saved.size(), size_t(presses)) << Joined(run.LogLines());
    if (HasFailure())
        run.Keep();
}

} // namespace
