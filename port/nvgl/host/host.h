// What each system's host layer gives the emulation: the host's own GL entry points, its
// context handle and the current context, and a lock. host/linux/ implements it over libGL and
// GLX, host/windows/ over the system's opengl32.dll. Everything else is the same on both.
#ifndef LUMIVANE_NVGL_HOST_H
#define LUMIVANE_NVGL_HOST_H

#ifdef _WIN32
#include <windows.h>
#else
#include <GL/glx.h>
#include <mutex>
#endif
#include <GL/gl.h>

namespace nvgl {

#ifdef _WIN32
using HostContext = HGLRC;
#else
using HostContext = GLXContext;
#endif

// The host's own function of that name from its GL library, looked up by name so that it is
// never the port's definition; null when the library has none.
void* HostSymbol(const char* name);

// The host's entry point through its GetProcAddress, for the current context; null when the
// host lacks it. Valid only once a context is current.
void* HostProcAddress(const char* name);

struct Context;

// What the port keeps for each thread, in one record: MinGW emulates every thread-local with a
// call of its own, and an interposed call reads this one once. `__thread`, as it has no
// dynamic initialisation: the other files reach it without an initialising call.
struct ThreadRecord {
    // The host context this thread last made current through the port, once it has.
    bool followed;
    HostContext followedContext;
    // The core's last lookup, and what this thread's last make-current made current.
    HostContext cachedHost;
    Context* cachedContext;
    HostContext madeCurrent;
};
extern __thread ThreadRecord thisThread;

// What the host itself says is current on this thread: a system call on Linux, a call into
// the system's DLL on Windows.
HostContext AskHostContext();

// The current host context, followed through the port's own make-current calls; the host is
// asked until this thread has made one current through the port.
inline HostContext CurrentHostContext(const ThreadRecord& t) {
    return t.followed ? t.followedContext : AskHostContext();
}
HostContext CurrentHostContext();

// A lock from what the toolchain's thread model has: MinGW's default (win32) has no
// std::mutex.
class Mutex {
  public:
#ifdef _WIN32
    void lock() {
        AcquireSRWLockExclusive(&lock_);
    }
    void unlock() {
        ReleaseSRWLockExclusive(&lock_);
    }

  private:
    SRWLOCK lock_ = SRWLOCK_INIT;
#else
    void lock() {
        mutex_.lock();
    }
    void unlock() {
        mutex_.unlock();
    }

  private:
    std::mutex mutex_;
#endif
};

} // namespace nvgl

#endif
