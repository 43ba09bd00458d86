/*
 * Starts private X servers and helper programs for the tests and acts on the windows they show.
 * The XServer constructor launches Xvfb and learns its display number through a pipe; a test can
 * pass that name to Spawn as DISPLAY and to TestInput for its own connection. A pid above 0 marks
 * a child not yet reaped, and goes back to -1 once it is. Waits are polls about 10 ms apart,
 * bounded by a count of steps or by the monotonic clock. TestInput's input methods end in XSync,
 * so the server has handled the request when they return.
 */
#include "support/session.h"

#include "support/c_strings.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

extern char** environ;

namespace testing_support {

namespace {

// Kills the process now and waits for it; `pid` is -1 after.
void KillAndReap(int& pid) {
    // kill() reads 0 as the caller's own process group and -1 as every process it may signal, so
    // neither may get past here. It also makes a second call do nothing.
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so this wait needs no time limit. Until it returns the child stays
    // a zombie and its number cannot be reused.
    waitpid(pid, &status, 0);
    pid = -1;
}

} // namespace

// Rereads the whole file on each pass, so the file may not exist yet and a line seen half written
// can match later. 0.5 seconds make 50 steps and 51 looks; 0 still looks once. Only the pauses are
// counted, so reading time comes on top.
bool WaitForLine(const std::string& path, const std::string& line, double seconds) {
    const int steps = int(seconds * 100);
    for (int i = 0; i <= steps; ++i) {
        for (const std::string& found : ReadLines(path)) {
            if (found == line)
                return true;
        }
        Pause(10);
    }
    return false;
}

void Pause(int milliseconds) {
    // tv_nsec must stay below one second: 1500 ms become 1 s and 500000000 ns.
    const timespec pause{milliseconds / 1000, long(milliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

XServer::XServer(const std::string& screen, const std::vector<std::string>& extraArguments) {
    // The server picks a free display itself and names it on a pipe once it is ready, so
    // servers that other tests start at the same time cannot take the same number.
    int ready[2];
    // Returning here leaves `pid` at -1 and `name` empty, which Running() reports as false.
    if (pipe(ready) != 0)
        return;
    // -noreset: a server that resets when its last client leaves refuses whoever connects
    // in that moment.
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3",   "-screen", "0",
                                          screen, "-nolisten",  "tcp", "-noreset"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char*> argv = CStrings(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 3 in the child is the one named after -displayfd above; the two must change
    // together.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (posix_spawnp(&child, "Xvfb", &actions, nullptr, argv.data(), environ) == 0)
        pid = child;
    posix_spawn_file_actions_destroy(&actions);
    // Without closing this copy the pipe would keep a writer after the server died, and the loop
    // below would see no end of file.
    close(ready[1]);
    std::string number;
    pollfd answer{ready[0], POLLIN, 0};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const time_t until = now.tv_sec + 20;
    // The number may come in pieces, so reading goes on to the newline. poll gives up after 1 s to
    // let the 20 s deadline be checked even when the server stays silent.
    while (pid > 0 && number.find('\n') == std::string::npos && now.tv_sec < until &&
           poll(&answer, 1, 1000) >= 0) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        // POLLHUP without data means that the server is gone; the read then returns 0 and ends the
        // loop.
        if ((answer.revents & (POLLIN | POLLHUP)) == 0)
            continue;
        char buffer[16];
        const ssize_t got = read(ready[0], buffer, sizeof(buffer));
        if (got <= 0)
            break;
        number.append(buffer, size_t(got));
    }
    close(ready[0]);
    // Without the newline the number may be cut short, "1" out of "12", and would name another
    // server's display. `name` is still empty here, so Kill removes no files.
    if (number.empty() || number.find('\n') == std::string::npos) {
        Kill();
        return;
    }
    name = ":" + number.substr(0, number.find('\n'));
}

XServer::~XServer() {
    Kill();
}

// May be called before the destructor, which then finds `pid` at -1. The name stays readable after
// the server is gone.
void XServer::Kill() {
    if (pid <= 0)
        return;
    KillAndReap(pid);
    // A killed server leaves its lock and socket behind.
    if (name.size() > 1) {
        // ":12" gives /tmp/.X12-lock and /tmp/.X11-unix/X12. They go only after the server has
        // been reaped, when it can no longer be using them.
        const std::string number = name.substr(1);
        unlink(("/tmp/.X" + number + "-lock").c_str());
        unlink(("/tmp/.X11-unix/X" + number).c_str());
    }
}

// `status` is the raw value from waitpid, to be read with WIFEXITED and WEXITSTATUS. On success
// `pid` is cleared, so a later KillNow cannot hit a process that got the same number.
bool ChildProcess::Wait(double seconds, int& status) {
    const int steps = int(seconds * 100);
    for (int i = 0; i <= steps; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return true;
        }
        Pause(10);
    }
    return false;
}

void ChildProcess::KillNow() {
    KillAndReap(pid);
}

// `setDisplay` alone decides whether the child has a DISPLAY; an empty `display` with it set gives
// an empty variable. The caller's own DISPLAY is dropped in both cases. A failure shows as a child
// whose pid is -1.
ChildProcess Spawn(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& display, bool setDisplay, const std::string& directory) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).rfind("DISPLAY=", 0) != 0)
            environment.push_back(*e);
    }
    if (setDisplay)
        environment.push_back("DISPLAY=" + display);
    std::vector<char*> envp = CStrings(environment);
    std::vector<std::string> all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = CStrings(all);
    ChildProcess child;
    // The child starts in its directory; posix_spawn has no chdir, so switch around it.
    char cwd[PATH_MAX];
    // The working directory belongs to the whole process, so other threads must not use relative
    // paths meanwhile. A relative `program` is resolved from `directory` too.
    if (getcwd(cwd, sizeof(cwd)) == nullptr || chdir(directory.c_str()) != 0)
        return child;
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0) {
        child.pid = pid;
    }
    // A test left in the wrong directory must not go on as if the start had worked, so the child
    // is ended and its pid reads -1.
    if (chdir(cwd) != 0)
        child.KillNow();
    return child;
}

std::string ExecutableDirectory() {
    char self[PATH_MAX];
    // readlink writes no terminating zero; the length it returns bounds the string. "/a/b/test"
    // then gives "/a/b".
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return ".";
    std::string path(self, size_t(length));
    return path.substr(0, path.rfind('/'));
}

TestInput::TestInput(const char* displayName) {
    // A null name means $DISPLAY. Check Ready() before calling the other methods, which use the
    // connection unchecked.
    display = XOpenDisplay(displayName);
}

TestInput::~TestInput() {
    if (display != nullptr)
        XCloseDisplay(display);
}

void TestInput::Focus(Window window) {
    if (window == 0)
        return;
    XRaiseWindow(display, window);
    // X answers BadMatch when the window is not viewable, so wait with WaitUntilViewable first.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
}

void TestInput::Key(KeySym keysym, bool press) {
    // A keysym maps to a key without its modifiers: XK_A presses the same key as XK_a, and Shift
    // has to be pressed separately.
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
    XSync(display, False);
}

void TestInput::Tap(KeySym keysym) {
    // Held long enough for a frame loop to see the key down.
    Key(keysym, true);
    Pause(60);
    Key(keysym, false);
}

void TestInput::MoveTo(int x, int y) {
    // The coordinates count from the corner of the screen, not of a window.
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
}

void TestInput::Button(unsigned int button, bool press) {
    XTestFakeButtonEvent(display, button, press ? True : False, CurrentTime);
    XSync(display, False);
}

// Looks only at direct children of the root window, by their WM_NAME. XQueryTree lists them from
// the bottom up, so the lowest of several with the same name wins. With 0 seconds it looks once,
// and still pauses 10 ms after a miss.
Window TestInput::FindWindow(const std::string& name, double seconds) {
    const int steps = int(seconds * 100);
    for (int i = 0; i <= steps; ++i) {
        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned int c = 0; c < count && found == 0; ++c) {
                char* windowName = nullptr;
                if (XFetchName(display, children[c], &windowName) && windowName != nullptr) {
                    if (name == windowName)
                        found = children[c];
                    XFree(windowName);
                }
            }
            if (children != nullptr)
                XFree(children);
        }
        if (found != 0)
            return found;
        Pause(10);
    }
    return 0;
}

namespace {

// Polls `holds` every 10 ms until it is true or `seconds` have passed.
template <class Condition> bool WaitUntil(Condition holds, double seconds) {
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        // Tested before the clock, so a limit of 0 still gives the condition one chance.
        if (holds())
            return true;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond difference may be negative: from 1.9 s to 2.1 s it is 1 - 0.8 = 0.2.
        if (double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) * 1e-9 >=
            seconds)
            return false;
        Pause(10);
    }
}

} // namespace

// The error handler stays the process's own (the port's, where it is linked): a handler set
// here for a moment would take the port's errors from its other threads.
bool TestInput::WaitUntilViewable(Window window, double seconds) {
    if (window == 0)
        return false;
    return WaitUntil(
        [&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(display, window, &attributes) != 0 &&
                   attributes.map_state == IsViewable;
        },
        seconds);
}

bool TestInput::WaitUntilFocused(Window window, double seconds) {
    if (window == 0)
        return false;
    return WaitUntil(
        [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            // Focus on a child or a parent of the window does not count.
            return focus == window;
        },
        seconds);
}

bool TestInput::WaitUntilGone(const std::string& name, double seconds) {
    return WaitUntil([&] { return FindWindow(name, 0) == 0; }, seconds);
}

bool TestInput::WaitForDrawnFrame(Window window, double seconds) {
    if (window == 0)
        return false;
    return WaitUntil(
        [&] {
            XWindowAttributes attributes{};
            // XGetImage on a window that is not viewable raises BadMatch, hence this check on each
            // pass.
            if (!XGetWindowAttributes(display, window, &attributes) ||
                attributes.map_state != IsViewable)
                return false;
            XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                      unsigned(attributes.height), AllPlanes, ZPixmap);
            if (image == nullptr)
                return false;
            bool found = false;
            // Sampling every fourth pixel both ways reads 19200 of the 307200 pixels of a 640x480
            // window; a mark narrower than 4 pixels can be missed.
            for (int y = 0; y < image->height && !found; y += 4)
                for (int x = 0; x < image->width && !found; x += 4)
                    found = XGetPixel(image, x, y) != 0;
            XDestroyImage(image);
            return found;
        },
        seconds);
}

void TestInput::SendClose(Window window) {
    SendCloseRequest(display, window);
    XSync(display, False);
}

// Only queues the event: the caller has to flush or sync `display`, as SendClose does.
bool SendCloseRequest(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty mask the event goes to the client that created the window. The result says
    // that Xlib could encode the event, not that the window reacted.
    return XSendEvent(display, window, False, NoEventMask, &event) != 0;
}

} // namespace testing_support
