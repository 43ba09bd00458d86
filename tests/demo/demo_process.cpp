#include "demo_process.h"

#include "support/c_strings.h"
#include "support/session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

// A file that does not exist yet reads as an empty string, so callers can poll for it.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

// A virtual X server of this test program's own, so that no other test's window (several
// open windows captioned "Lumivane" too) can take our keys or our close request. It lives as
// long as the test program and is stopped at its exit.
class PrivateDisplay {
  public:
    static bool Start() {
        // Made once and never deleted: later calls repeat the first result, even a failure, and
        // the exit handler stops the server.
        static PrivateDisplay* display = new PrivateDisplay;
        return display->running;
    }

  private:
    PrivateDisplay() {
        for (int number = 150; number < 250 && !running; ++number) {
            const std::string name = ":" + std::to_string(number);
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
                continue;
            server = fork();
            if (server < 0)
                return;
            if (server == 0) {
                const int null = open("/dev/null", O_WRONLY);
                if (null >= 0) {
                    dup2(null, 1);
                    dup2(null, 2);
                }
                // -noreset: a server that resets when its last client leaves (the probe
                // below) refuses whoever connects in that moment.
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                       "tcp", "-noreset", "+extension", "GLX", static_cast<char*>(nullptr));
                _exit(127);
            }
            // Either it answers, or it gave up (the number was taken after all).
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!running && std::chrono::steady_clock::now() < until) {
                if (waitpid(server, nullptr, WNOHANG) == server)
                    break;
                Display* probe = XOpenDisplay(name.c_str());
                if (probe != nullptr) {
                    XCloseDisplay(probe);
                    setenv("DISPLAY", name.c_str(), 1);
                    running = true;
                    std::atexit(Stop);
                    stopping = server;
                }
                if (!running)
                    Sleep(0.05);
            }
        }
    }
    static void Stop() {
        if (stopping > 0) {
            kill(stopping, SIGTERM);
            waitpid(stopping, nullptr, 0);
        }
    }

    pid_t server = -1;
    bool running = false;
    // An exit handler takes no argument, so Stop finds the pid here.
    static inline pid_t stopping = -1;
};

} // namespace

bool DemoProcess::HaveDisplay() {
    return PrivateDisplay::Start();
}

DemoProcess::DemoProcess() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumivane-run-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name. On failure directory
    // is not set, and the destructor has nothing to remove.
    if (mkdtemp(pattern.data()) == nullptr)
        return;
    directory = pattern;
    for (const char* name : {"lumivane", "atten2d.tga", "atten1d.tga", "normal map.bmp",
                             "light.tga", "vertex program.txt"}) {
        std::filesystem::copy_file(std::filesystem::path(LUMIVANE_RUN_DIR) / name,
                                   directory / name);
    }
}

DemoProcess::DemoProcess(const std::filesystem::path& from) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumivane-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return;
    directory = pattern;
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        // Only the top level is copied; subdirectories are skipped.
        if (entry.is_regular_file()) {
            std::filesystem::copy_file(entry.path(), directory / entry.path().filename());
        }
    }
}

DemoProcess::~DemoProcess() {
    // pid is positive only while there is a child to reap. Waiting for it before the removal keeps
    // it from writing into a directory that is being deleted.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (!directory.empty() && std::getenv("LUMIVANE_KEEP_RUNS") == nullptr) {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
}

bool DemoProcess::Start(const std::vector<std::pair<std::string, std::string>>& environment,
                        const std::vector<std::string>& prefix, const std::string& program) {
    std::vector<std::string> arguments = prefix;
    arguments.push_back(program);
    pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        if (chdir(directory.c_str()) != 0)
            _exit(127);
        const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
#ifdef LUMIVANE_SANITIZED
        // On some exits the leak check's thread scan meets a dynamic TLS entry of the GL
        // driver's threads that it cannot read, and dies; it keeps the heap roots without TLS.
        const char* leakOptions = std::getenv("LSAN_OPTIONS");
        const std::string withoutTls =
            std::string(leakOptions != nullptr ? leakOptions : "") + ":use_tls=0";
        setenv("LSAN_OPTIONS", withoutTls.c_str(), 1);
#endif
        std::vector<char*> argv = testing_support::CStrings(arguments);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return true;
}

// The exit code, or -1 when there is no process, a signal ended it, or the time ran out and it was
// killed here.
int DemoProcess::WaitForExit(double seconds) {
    if (pid <= 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A reaped pid may be given to another process, so the destructor must not signal it.
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        Sleep(0.05);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return -1;
}

unsigned long DemoProcess::FindWindow(double seconds) {
    std::ostringstream command;
    command << "timeout " << seconds << " xdotool search --sync --onlyvisible --name '^Lumivane$'";
    FILE* pipe = popen(command.str().c_str(), "r");
    if (pipe == nullptr)
        return 0;
    unsigned long id = 0;
    if (std::fscanf(pipe, "%lu", &id) != 1)
        id = 0;
    pclose(pipe);
    window = id;
    if (window != 0) {
        // There is no window manager on the test display: focus it ourselves, so that the
        // XTest key events reach it, and wait until the server says it has the focus.
        Shell("timeout 10 xdotool windowfocus --sync " + std::to_string(window) + " 2>/dev/null");
    }
    return window;
}

void DemoProcess::Press(const std::string& key) {
    if (window != 0)
        Shell("xdotool windowfocus " + std::to_string(window) + " 2>/dev/null");
    // Long enough for a slow frame to see the key down, short of the server's auto-repeat.
    Shell("xdotool keydown " + key);
    Sleep(0.45);
    Shell("xdotool keyup " + key);
    // Leaves the program time to see the release before another press.
    Sleep(0.3);
}

bool DemoProcess::SendCloseRequest() {
    if (window == 0)
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const bool sent = testing_support::SendCloseRequest(display, window);
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

bool DemoProcess::WaitForLog(const std::string& text, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // Searches the whole log each time, so text written before the call counts too.
        if (Log().find(text) != std::string::npos)
            return true;
        Sleep(0.05);
    }
    return false;
}

std::string DemoProcess::Log() const {
    return ReadAll(directory / "Error Log.txt");
}

// Holds the error stream as well, since Start sends both there.
std::string DemoProcess::Stdout() const {
    return ReadAll(directory / "stdout.txt");
}

std::vector<std::string> DemoProcess::LogLines() const {
    std::vector<std::string> lines;
    std::istringstream in(Log());
    // A last line without a newline still counts: "a\nb" gives two lines, "a\n" one.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
