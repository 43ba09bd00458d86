#include "bench/frame/harness.h"

#ifdef _WIN32
// Built for Windows, run under Wine: the emulated frame with the port's opengl32.dll, the
// native one on the system's. Turns are taken over a TCP connection to the bench (Wine gives
// a Windows program no other descriptor); no allocation count, heap tuning, program dump,
// context switches or X figures, which need the Linux process and its X connection.
#include <winsock2.h>
// After winsock2.h, which must come first.
#include <windows.h>

#include <string>

#include <GL/gl.h>
#else
// The emulated path builds with the program's GL 1.1 view of gl.h; no GLX extension is used.
#define GLX_GLXEXT_LEGACY
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#ifndef _WIN32
#include "bench/frame/alloc_counter.h"
#endif

namespace bench {
namespace {

#ifdef _WIN32
constexpr bool kLinuxOnlyFigures = false;

long long FileTimeNs(const FILETIME& time) {
    ULARGE_INTEGER ticks;
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    return static_cast<long long>(ticks.QuadPart) * 100; // 100 ns ticks
}

long long ThreadCpuNs() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    return FileTimeNs(kernel) + FileTimeNs(user);
}

long long ProcessCpuNs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    return FileTimeNs(kernel) + FileTimeNs(user);
}

void ThreadSwitches(long long* voluntary, long long* involuntary) {
    *voluntary = 0;
    *involuntary = 0;
}

long long OtherProcessCpuNs(int) {
    return -1;
}

long long XCount(const char*) {
    return -1;
}

long long NowNs() {
    static const long long frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<long long>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const long long ticks = now.QuadPart;
    return ticks / frequency * 1000000000LL + ticks % frequency * 1000000000LL / frequency;
}

bool EnterDirectory(const char* directory) {
    return SetCurrentDirectoryA(directory) != 0;
}
#else
constexpr bool kLinuxOnlyFigures = true;

long long ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The frame thread's context switches so far: waits it gave up the processor for, and
// preemptions.
void ThreadSwitches(long long* voluntary, long long* involuntary) {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    *voluntary = usage.ru_nvcsw;
    *involuntary = usage.ru_nivcsw;
}

long long ProcessCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The time every thread of another process has run, in nanoseconds (the first field of each
// thread's schedstat), or -1 when it cannot be read.
long long OtherProcessCpuNs(int pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", pid);
    DIR* tasks = opendir(path);
    if (tasks == nullptr)
        return -1;
    long long total = 0;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        char file[sizeof path + 300];
        std::snprintf(file, sizeof file, "%s/%s/schedstat", path, entry->d_name);
        if (std::FILE* in = std::fopen(file, "r")) {
            long long ns = 0;
            if (std::fscanf(in, "%lld", &ns) == 1)
                total += ns;
            std::fclose(in);
        }
    }
    closedir(tasks);
    return total;
}

// X requests and round trips so far, when the bench preloaded its counter (else -1).
long long XCount(const char* name) {
    typedef unsigned long long (*Count)();
    const auto count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, name));
    return count != nullptr ? static_cast<long long>(count()) : -1;
}

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool EnterDirectory(const char* directory) {
    return chdir(directory) == 0;
}
#endif

bool Starts(const char* arg, const char* prefix, const char** value) {
    const std::size_t length = std::strlen(prefix);
    if (std::strncmp(arg, prefix, length) != 0)
        return false;
    *value = arg + length;
    return true;
}

bool ParseInt(const char* text, int low, int high, int* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        return false;
    *out = static_cast<int>(value);
    return true;
}

void Usage(const char* name) {
#ifdef _WIN32
    std::fprintf(stderr,
                 "usage: %s [--size=WxH] [--lights=1..4] [--warmup=N] [--frames=N]\n"
                 "          [--run-dir=DIR] [--screenshot=FILE.ppm] [--startup]\n"
                 "          [--vertex-program=FILE] [--fragment-program=FILE] (native only)\n"
                 "          [--turn-port=PORT --bursts=N] [--window-x=X]\n",
                 name);
#else
    std::fprintf(
        stderr,
        "usage: %s [--size=WxH] [--lights=1..4] [--warmup=N] [--frames=N]\n"
        "          [--run-dir=DIR] [--tune-heap] [--screenshot=FILE.ppm] [--dump-programs=DIR]\n"
        "          [--vertex-program=FILE] [--fragment-program=FILE] (native only)\n"
        "          [--xserver-pid=PID] [--count-allocs | --startup]\n"
        "          [--turns=IN_FD,OUT_FD --bursts=N] [--window-x=X]\n",
        name);
#endif
}

bool Parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = nullptr;
        if (Starts(arg, "--size=", &value)) {
            if (std::sscanf(value, "%dx%d", &options->width, &options->height) != 2 ||
                options->width < 1 || options->height < 1 || options->width > 8192 ||
                options->height > 8192)
                return false;
        } else if (Starts(arg, "--lights=", &value)) {
            if (!ParseInt(value, 1, 4, &options->lights))
                return false;
        } else if (Starts(arg, "--warmup=", &value)) {
            if (!ParseInt(value, 0, 1000000, &options->warmup))
                return false;
        } else if (Starts(arg, "--frames=", &value)) {
            if (!ParseInt(value, 1, 1000000, &options->frames))
                return false;
        } else if (Starts(arg, "--run-dir=", &value)) {
            options->runDir = value;
        } else if (Starts(arg, "--screenshot=", &value)) {
            options->screenshot = value;
        } else if (std::strcmp(arg, "--startup") == 0) {
            options->startup = true;
        } else if (Starts(arg, "--launch-ns=", &value)) {
            options->launchNs = std::atoll(value);
        } else if (Starts(arg, "--bursts=", &value)) {
            if (!ParseInt(value, 1, 100000, &options->bursts))
                return false;
        } else if (Starts(arg, "--window-x=", &value)) {
            if (!ParseInt(value, 0, 16384, &options->windowX))
                return false;
        } else if (Starts(arg, "--vertex-program=", &value)) {
            options->vertexProgram = value;
        } else if (Starts(arg, "--fragment-program=", &value)) {
            options->fragmentProgram = value;
#ifdef _WIN32
        } else if (Starts(arg, "--turn-port=", &value)) {
            if (!ParseInt(value, 1, 65535, &options->turnPort))
                return false;
#else
        } else if (Starts(arg, "--dump-programs=", &value)) {
            options->dumpPrograms = value;
        } else if (std::strcmp(arg, "--tune-heap") == 0) {
            options->tuneHeap = true;
        } else if (std::strcmp(arg, "--count-allocs") == 0) {
            options->countAllocations = true;
        } else if (Starts(arg, "--xserver-pid=", &value)) {
            if (!ParseInt(value, 1, 1 << 30, &options->xserverPid))
                return false;
        } else if (Starts(arg, "--turns=", &value)) {
            if (std::sscanf(value, "%d,%d", &options->turnIn, &options->turnOut) != 2 ||
                options->turnIn < 0 || options->turnOut < 0)
                return false;
#endif
        } else {
            return false;
        }
    }
    return true;
}

void PrintCommon(const FramePath& path, const Options& options) {
    std::printf("{\"path\":\"%s\",\"width\":%d,\"height\":%d,\"lights\":%d,\"tune_heap\":%s",
                path.name, options.width, options.height, options.lights,
                options.tuneHeap ? "true" : "false");
}

#ifdef _WIN32
// A fresh copy of this executable, launched now, timed to its first presented frame; it
// writes its figures on the standard handles it is given, which are ours.
int LaunchStartupProbe(int argc, char** argv) {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    if (length == 0 || length >= sizeof self)
        return 1;
    const auto quoted = [](const char* arg) {
        return std::strchr(arg, ' ') != nullptr ? "\"" + std::string(arg) + "\"" : std::string(arg);
    };
    std::string line = quoted(self);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--startup") != 0)
            line += " " + quoted(argv[i]);
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    std::fflush(stdout);
    char launch[64];
    std::snprintf(launch, sizeof launch, " --launch-ns=%lld", NowNs());
    line += launch;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessA(self, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", self, GetLastError());
        return 1;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return static_cast<int>(code);
}
#else
// A fresh copy of this executable, launched now, timed to its first presented frame.
int LaunchStartupProbe(int argc, char** argv) {
    std::vector<char*> args;
    char launch[64];
    std::snprintf(launch, sizeof launch, "--launch-ns=%lld", NowNs());
    args.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--startup") != 0)
            args.push_back(argv[i]);
    }
    args.push_back(launch);
    args.push_back(nullptr);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        execv("/proc/self/exe", args.data());
        std::perror("execv");
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
#endif

// The last frame, as a binary PPM. The host's software renderer presents by copying the
// back buffer out and keeps it, so it is read from there.
bool WriteScreenshot(const char* file, int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    std::FILE* out = std::fopen(file, "wb");
    if (out == nullptr)
        return false;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (int row = height - 1; row >= 0; --row) // GL rows run bottom-up
        std::fwrite(&pixels[static_cast<std::size_t>(row) * width * 3], 3,
                    static_cast<std::size_t>(width), out);
    return std::fclose(out) == 0;
}

#ifndef _WIN32
// The host's ARB programs, read straight from the host (past the port), each bound in turn
// and the bindings put back.
bool DumpPrograms(const char* directory) {
    typedef void (*BindProgram)(GLenum, GLuint);
    typedef GLboolean (*IsProgram)(GLuint);
    typedef void (*GetProgramiv)(GLenum, GLenum, GLint*);
    typedef void (*GetProgramString)(GLenum, GLenum, GLvoid*);
    const auto get = [](const char* name) {
        return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
    };
    const auto bind = reinterpret_cast<BindProgram>(get("glBindProgramARB"));
    const auto isProgram = reinterpret_cast<IsProgram>(get("glIsProgramARB"));
    const auto getiv = reinterpret_cast<GetProgramiv>(get("glGetProgramivARB"));
    const auto getString = reinterpret_cast<GetProgramString>(get("glGetProgramStringARB"));
    if (bind == nullptr || isProgram == nullptr || getiv == nullptr || getString == nullptr)
        return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    const struct {
        GLenum target;
        const char* prefix;
    } kTargets[] = {{0x8620 /* GL_VERTEX_PROGRAM_ARB */, "vertex"},
                    {0x8804 /* GL_FRAGMENT_PROGRAM_ARB */, "fragment"}};
    for (const auto& target : kTargets) {
        GLint previous = 0;
        getiv(target.target, 0x8677 /* GL_PROGRAM_BINDING_ARB */, &previous);
        for (GLuint name = 1; name < 256; ++name) {
            if (!isProgram(name))
                continue;
            bind(target.target, name);
            if (glGetError() != GL_NO_ERROR)
                continue; // a program of the other target
            GLint length = 0;
            getiv(target.target, 0x8627 /* GL_PROGRAM_LENGTH_ARB */, &length);
            if (length <= 0)
                continue;
            std::vector<char> text(static_cast<std::size_t>(length));
            getString(target.target, 0x8628 /* GL_PROGRAM_STRING_ARB */, text.data());
            char file[4096];
            std::snprintf(file, sizeof file, "%s/%s_%u.txt", directory, target.prefix, name);
            std::FILE* out = std::fopen(file, "wb");
            if (out == nullptr)
                return false;
            std::fwrite(text.data(), 1, text.size(), out);
            if (std::fclose(out) != 0)
                return false;
        }
        bind(target.target, static_cast<GLuint>(previous));
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}
#endif

#ifdef _WIN32
// The bench's end of the turns: one byte each way per turn, as through the pipes on Linux.
SOCKET turnSocket = INVALID_SOCKET;

bool ConnectTurns(const Options& options) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    turnSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (turnSocket == INVALID_SOCKET)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(options.turnPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(turnSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    // A token must not wait for the one before it to be acknowledged.
    BOOL noDelay = TRUE;
    setsockopt(turnSocket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof noDelay);
    return true;
}

bool WaitTurn(const Options& options) {
    if (options.turnPort < 0)
        return true;
    if (turnSocket == INVALID_SOCKET && !ConnectTurns(options))
        return false;
    char token = 0;
    return recv(turnSocket, &token, 1, 0) == 1;
}

bool GiveTurn(const Options& options) {
    if (options.turnPort < 0)
        return true;
    const char token = 'd';
    return send(turnSocket, &token, 1, 0) == 1;
}

BOOL CALLBACK MoveIfOurs(HWND window, LPARAM x) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && GetParent(window) == nullptr)
        SetWindowPos(window, nullptr, static_cast<int>(x), 0, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// Moves this process's top-level windows to (x, 0).
void MoveWindow(int x) {
    EnumWindows(MoveIfOurs, static_cast<LPARAM>(x));
}

// Which opengl32.dll this executable's GL calls go to: the port's beside it, or the system's
// (both are loaded under that name when the port's runs).
std::string GlLibrary() {
    char file[MAX_PATH] = "?";
    HMODULE module = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&glClear), &module))
        GetModuleFileNameA(module, file, sizeof file);
    std::string escaped;
    for (const char* c = file; *c != '\0'; ++c) {
        if (*c == '\\' || *c == '"')
            escaped += '\\';
        escaped += *c;
    }
    return escaped;
}
#else
// Waits for this process's turn (always true when it takes no turns); false when the one
// handing out turns has gone.
bool WaitTurn(const Options& options) {
    if (options.turnIn < 0)
        return true;
    char token = 0;
    for (;;) {
        const ssize_t got = read(options.turnIn, &token, 1);
        if (got == 1)
            return true;
        if (got == 0 || errno != EINTR)
            return false;
    }
}

bool GiveTurn(const Options& options) {
    if (options.turnOut < 0)
        return true;
    const char token = 'd';
    for (;;) {
        const ssize_t put = write(options.turnOut, &token, 1);
        if (put == 1)
            return true;
        if (put < 0 && errno != EINTR)
            return false;
    }
}

// This process's top-level window: the one whose _NET_WM_PID is ours (the port sets it),
// or else the top-level above the current GL drawable (the native path draws into its
// window itself; the port's drawable is a GLX window, not to be asked about as a window).
Window OwnTopLevel(Display* display) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && found == 0; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &data) == Success &&
                data != nullptr && format == 32 && items == 1 &&
                static_cast<long>(*reinterpret_cast<unsigned long*>(data)) == getpid())
                found = children[i];
            if (data != nullptr)
                XFree(data);
        }
        if (children != nullptr)
            XFree(children);
    }
    if (found != 0 || glXGetCurrentDisplay() == nullptr)
        return found;
    Window window = glXGetCurrentDrawable();
    while (window != 0) {
        children = nullptr;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return 0;
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
    return 0;
}

// Moves this process's top-level window to (x, 0), through a connection of its own.
void MoveWindow(int x) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    if (const Window window = OwnTopLevel(display))
        XMoveWindow(display, window, x, 0);
    else
        std::fprintf(stderr, "cannot find this process's window to move it\n");
    XCloseDisplay(display);
}
#endif

struct Timed {
    long long ns = 0;        // wall time of the timed frames, waits for turns left out
    long long xserverNs = 0; // the X server's CPU time over the same stretches (or -1)
};

// The timed frames on their own, so that a profiler can count them alone
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*TimedFrames*').
// Each frame's own time goes to frameNs (the host finishes a frame before it presents it, so
// the time from one frame's end to the next one's is that frame's). With turns, each burst
// is timed from the turn's start to its finished last frame.
__attribute__((noinline)) bool TimedFrames(const FramePath& path, const Options& options,
                                           long long* frameNs, Timed* timed) {
    const int bursts = options.bursts < options.frames ? options.bursts : options.frames;
    int done = 0;
    for (int burst = 0; burst < bursts; ++burst) {
        const int end =
            static_cast<int>(static_cast<long long>(options.frames) * (burst + 1) / bursts);
        if (!WaitTurn(options))
            return false;
        const long long startX =
            options.xserverPid > 0 ? OtherProcessCpuNs(options.xserverPid) : -1;
        const long long start = NowNs();
        long long last = start;
        for (; done < end; ++done) {
            if (!path.frame())
                return false;
            const long long now = NowNs();
            frameNs[done] = now - last;
            last = now;
        }
        glFinish();
        timed->ns += NowNs() - start;
        const long long endX = startX >= 0 ? OtherProcessCpuNs(options.xserverPid) : -1;
        if (startX < 0 || endX < 0 || timed->xserverNs < 0)
            timed->xserverNs = -1;
        else
            timed->xserverNs += endX - startX;
        if (!GiveTurn(options))
            return false;
    }
    return true;
}

int Finish(const FramePath& path, int code) {
    std::fflush(stdout);
    if (path.shutdown != nullptr)
        path.shutdown();
    return code;
}

} // namespace

int RunHarness(int argc, char** argv, const FramePath& path) {
    const long long mainNs = NowNs();
    Options options;
    if (!Parse(argc, argv, &options)) {
        Usage(argv[0]);
        return 2;
    }
    if (options.startup)
        return LaunchStartupProbe(argc, argv);
#ifndef _WIN32
    if (options.tuneHeap) {
        // Keep freed memory at the top of the heap instead of handing it back each frame.
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        mallopt(M_TOP_PAD, 64 * 1024 * 1024);
        mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    }
#endif
    if (options.runDir != nullptr && !EnterDirectory(options.runDir)) {
        std::fprintf(stderr, "%s: cannot enter %s\n", argv[0], options.runDir);
        return 1;
    }
    if (!path.init(options)) {
        std::fprintf(stderr, "%s: start-up failed\n", path.name);
        return 1;
    }
    const long long initNs = NowNs();

    if (options.launchNs >= 0) {
        // The start-up probe: one frame, presented, and the clock stops.
        const bool running = path.frame();
        glFinish();
        const long long firstNs = NowNs();
        // The main thread's own work to here, loader included: unlike the wall clock, it
        // leaves out the waits on a loaded machine. Under Wine it is counted in 10 ms ticks.
        const long long mainCpuNs = ThreadCpuNs();
        PrintCommon(path, options);
        std::printf(",\"startup_ms\":%.3f,\"to_main_ms\":%.3f,\"init_ms\":%.3f,"
                    "\"first_frame_ms\":%.3f,\"main_cpu_ms\":%.3f}\n",
                    (firstNs - options.launchNs) / 1e6, (mainNs - options.launchNs) / 1e6,
                    (initNs - mainNs) / 1e6, (firstNs - initNs) / 1e6, mainCpuNs / 1e6);
        return Finish(path, running ? 0 : 1);
    }

    if (options.windowX >= 0)
        MoveWindow(options.windowX);
    // The first frame records the overlay list and compiles the host's shaders: never counted.
    if (!WaitTurn(options))
        return Finish(path, 1);
    int warmup = options.warmup < 1 ? 1 : options.warmup;
    for (int i = 0; i < warmup; ++i) {
        if (!path.frame())
            return Finish(path, 1);
    }
    glFinish();
    if (!GiveTurn(options))
        return Finish(path, 1);

#ifndef _WIN32
    if (options.countAllocations) {
        StartCountingAllocations();
        for (int i = 0; i < options.frames; ++i) {
            if (!path.frame())
                break;
        }
        glFinish();
        const AllocCounts counts = StopCountingAllocations();
        PrintCommon(path, options);
        std::printf(",\"frames\":%d,\"allocs_ours\":%llu,\"allocs_host\":%llu,"
                    "\"allocs_ours_per_frame\":%.3f,\"allocs_host_per_frame\":%.3f}\n",
                    options.frames, static_cast<unsigned long long>(counts.ours),
                    static_cast<unsigned long long>(counts.host),
                    static_cast<double>(counts.ours) / options.frames,
                    static_cast<double>(counts.host) / options.frames);
        ReportOwnAllocationSites(stderr);
        return Finish(path, 0);
    }
#endif

    // The frame thread's own CPU time: the program, the port and the driver's work on this
    // thread, without the renderer's worker threads that fill the pixels.
    std::vector<long long> frameNs(static_cast<std::size_t>(options.frames));
    // Besides: every thread of this process, the X server's, and the X requests sent.
    const long long startRequests = XCount("lumivane_x_requests");
    const long long startTrips = XCount("lumivane_x_round_trips");
    const long long startProcessNs = ProcessCpuNs();
    const long long startCpuNs = ThreadCpuNs();
    long long startWaits = 0, startPreemptions = 0;
    ThreadSwitches(&startWaits, &startPreemptions);
    Timed timed;
    if (!TimedFrames(path, options, frameNs.data(), &timed))
        return Finish(path, 1);
    const double seconds = timed.ns / 1e9;
    const double cpuMs = (ThreadCpuNs() - startCpuNs) / 1e6;
    const double processMs = (ProcessCpuNs() - startProcessNs) / 1e6;
    long long waits = 0, preemptions = 0;
    ThreadSwitches(&waits, &preemptions);
    const long long requests = XCount("lumivane_x_requests") - startRequests;
    const long long trips = XCount("lumivane_x_round_trips") - startTrips;
    // The median frame: what the frame costs when the machine's other work leaves it alone.
    std::sort(frameNs.begin(), frameNs.end());
    const double medianMs = frameNs[frameNs.size() / 2] / 1e6;
#ifndef _WIN32
    if (options.dumpPrograms != nullptr && !DumpPrograms(options.dumpPrograms))
        std::fprintf(stderr, "%s: cannot write the programs into %s\n", path.name,
                     options.dumpPrograms);
#endif
    if (options.screenshot != nullptr &&
        !WriteScreenshot(options.screenshot, options.width, options.height))
        std::fprintf(stderr, "%s: cannot write %s\n", path.name, options.screenshot);
    PrintCommon(path, options);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (options.xserverPid > 0 && timed.xserverNs >= 0)
        std::printf(",\"xserver_cpu_ms_per_frame\":%.4f", timed.xserverNs / 1e6 / options.frames);
    if (startRequests >= 0)
        std::printf(",\"x_requests_per_frame\":%.3f,\"x_round_trips_per_frame\":%.3f",
                    static_cast<double>(requests) / options.frames,
                    static_cast<double>(trips) / options.frames);
    std::printf(",\"process_cpu_ms_per_frame\":%.4f", processMs / options.frames);
#ifdef _WIN32
    std::printf(",\"gl_library\":\"%s\"", GlLibrary().c_str());
#endif
    if (kLinuxOnlyFigures)
        std::printf(",\"thread_waits_per_frame\":%.3f,\"thread_preemptions_per_frame\":%.3f",
                    static_cast<double>(waits - startWaits) / options.frames,
                    static_cast<double>(preemptions - startPreemptions) / options.frames);
    std::printf(",\"warmup\":%d,\"frames\":%d,\"seconds\":%.6f,\"fps\":%.3f,"
                "\"ms_per_frame\":%.4f,\"median_frame_ms\":%.4f,\"thread_cpu_ms_per_frame\":%.4f,"
                "\"renderer\":\"%s\","
                "\"version\":\"%s\"}\n",
                warmup, options.frames, seconds, options.frames / seconds,
                seconds * 1000.0 / options.frames, medianMs, cpuMs / options.frames,
                renderer != nullptr ? renderer : "?", version != nullptr ? version : "?");
    return Finish(path, 0);
}

} // namespace bench
