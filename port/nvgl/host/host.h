// What each system's host layer gives the emulation: the host's own GL entry points, its
// context handle and the current context, and a lock. host/linux/ implements it over libGL and
// GLX, host/windows/ over the system's opengl32.dll. Everything else is the same on both.
// The host layer calls nothing else of the port but the core's events at the end of this
// file, which the core implements (core/core.cpp).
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

#ifndef _WIN32
// `created`, after reporting that it shares with `existing` where both are contexts: for the
// host layer's calls that create a context.
GLXContext ReportSharing(GLXContext existing, GLXContext created);
#endif

// Whether the current context renders directly (false for an indirect GLX context, whose
// server cannot read the client's memory).
bool CurrentContextDirect();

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

// ---- Upward: the events the host layer reports to the core ---------------------------------
// The host layer follows the host's make-current and delete calls (glXMakeCurrent,
// wglMakeCurrent, glXDestroyContext, wglDeleteContext), the creation of contexts that share
// with another (glXCreateContext, glXCreateNewContext, glXCreateContextAttribsARB,
// wglCreateContextAttribsARB) and wglShareLists, and asks the emulation first for the
// entry points of its GetProcAddress. wgl calls GetProcAddress and ForgetContext as well.

// The entry point of an NV function that the emulation offers for the current context,
// or null when the name is not one of its own (the caller then asks the host).
void* GetProcAddress(const char* name);

// The vertex array range's memory (wglAllocateMemoryNV, glXAllocateMemoryNV, which GLX also
// exports by name): `size` bytes aligned for a range, or null (no memory, or a size of 0 or
// less); the hints are taken as hints. No context need be current. FreeMemory frees such a
// block, and answers false for any other pointer, which it leaves alone.
void* AllocateMemory(GLsizei size, GLfloat readFrequency, GLfloat writeFrequency, GLfloat priority);
bool FreeMemory(void* pointer);

// Forgets everything the emulation keeps for a context; called as it is destroyed. As the
// host does with the context, the state lives on while the context is current on any thread,
// and goes when the last of them lets it go.
void ForgetContext(HostContext context);

// Before the host layer asks the host to make `next` current on this thread: false when it
// is current on another thread (which GLX refuses, though not every host checks). A true
// answer holds `next` for this thread until ContextMadeCurrent or MakeCurrentFailed.
bool MayMakeCurrent(HostContext next);
void MakeCurrentFailed(HostContext previous, HostContext next);
// The host layer's report that this thread's make-current succeeded: `previous` was current
// here, `next` is now. Keeps count of where each context is current, and empties this thread's
// cached lookup.
void ContextMadeCurrent(HostContext previous, HostContext next);

// The host layer's report that the host made `joining` share its lists (and with them its
// texture and program objects) with `existing`: a context created sharing with `existing`, or
// a wglShareLists that succeeded. Only a successful host call is reported.
void ContextsShare(HostContext existing, HostContext joining);

} // namespace nvgl

#endif
