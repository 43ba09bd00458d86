// The application's own ARB fragment program calls, as the program fetches them. While the
// combiners' program is bound on the host, a call of the application's on the fragment program
// target would reach the combiners' program instead of the application's: each first gives
// the host back the application's binding (the next combiner draw binds the combiners' again).
#include "nvgl/core/context.h"

#include <cstring>

namespace nvgl {
namespace {

void* HostProc(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

void GiveBackBinding(GLenum target) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->emulateRC || target != GL_FRAGMENT_PROGRAM_ARB || !c->oursBound) return;
    if (c->inBeginEnd || c->Recording()) return;  // the host refuses or records these itself
    Extra().BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(c->appProgram));
    c->oursBound = false;
    c->boundOurs = 0;
    c->syncNeeded = true;
}

template <class F>
F HostFunction(const char* name) {
    static_assert(sizeof(F) == sizeof(void*), "a function pointer");
    return reinterpret_cast<F>(HostProc(name));
}

void GLAPIENTRY BindProgramARB(GLenum target, GLuint program) {
    GiveBackBinding(target);
    static const auto host = HostFunction<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    host(target, program);
}

void GLAPIENTRY ProgramStringARB(GLenum target, GLenum format, GLsizei len, const void* text) {
    GiveBackBinding(target);
    static const auto host = HostFunction<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
    host(target, format, len, text);
}

void GLAPIENTRY ProgramLocalParameter4fARB(GLenum target, GLuint index, GLfloat x, GLfloat y,
                                           GLfloat z, GLfloat w) {
    GiveBackBinding(target);
    static const auto host =
        HostFunction<PFNGLPROGRAMLOCALPARAMETER4FARBPROC>("glProgramLocalParameter4fARB");
    host(target, index, x, y, z, w);
}

void GLAPIENTRY ProgramLocalParameter4fvARB(GLenum target, GLuint index, const GLfloat* v) {
    GiveBackBinding(target);
    static const auto host =
        HostFunction<PFNGLPROGRAMLOCALPARAMETER4FVARBPROC>("glProgramLocalParameter4fvARB");
    host(target, index, v);
}

void GLAPIENTRY ProgramLocalParameter4dARB(GLenum target, GLuint index, GLdouble x, GLdouble y,
                                           GLdouble z, GLdouble w) {
    GiveBackBinding(target);
    static const auto host =
        HostFunction<PFNGLPROGRAMLOCALPARAMETER4DARBPROC>("glProgramLocalParameter4dARB");
    host(target, index, x, y, z, w);
}

void GLAPIENTRY ProgramLocalParameter4dvARB(GLenum target, GLuint index, const GLdouble* v) {
    GiveBackBinding(target);
    static const auto host =
        HostFunction<PFNGLPROGRAMLOCALPARAMETER4DVARBPROC>("glProgramLocalParameter4dvARB");
    host(target, index, v);
}

void GLAPIENTRY GetProgramivARB(GLenum target, GLenum pname, GLint* params) {
    GiveBackBinding(target);
    static const auto host = HostFunction<PFNGLGETPROGRAMIVARBPROC>("glGetProgramivARB");
    host(target, pname, params);
}

void GLAPIENTRY GetProgramStringARB(GLenum target, GLenum pname, void* text) {
    GiveBackBinding(target);
    static const auto host = HostFunction<PFNGLGETPROGRAMSTRINGARBPROC>("glGetProgramStringARB");
    host(target, pname, text);
}

void GLAPIENTRY GetProgramLocalParameterfvARB(GLenum target, GLuint index, GLfloat* params) {
    GiveBackBinding(target);
    static const auto host =
        HostFunction<PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC>("glGetProgramLocalParameterfvARB");
    host(target, index, params);
}

void GLAPIENTRY GetProgramLocalParameterdvARB(GLenum target, GLuint index, GLdouble* params) {
    GiveBackBinding(target);
    static const auto host =
        HostFunction<PFNGLGETPROGRAMLOCALPARAMETERDVARBPROC>("glGetProgramLocalParameterdvARB");
    host(target, index, params);
}

}  // namespace

void* FragmentProgramProcAddress(const char* name) {
    struct Entry {
        const char* name;
        void* function;
    };
    static const Entry kEntries[] = {
        {"glBindProgramARB", reinterpret_cast<void*>(&BindProgramARB)},
        {"glProgramStringARB", reinterpret_cast<void*>(&ProgramStringARB)},
        {"glProgramLocalParameter4fARB", reinterpret_cast<void*>(&ProgramLocalParameter4fARB)},
        {"glProgramLocalParameter4fvARB", reinterpret_cast<void*>(&ProgramLocalParameter4fvARB)},
        {"glProgramLocalParameter4dARB", reinterpret_cast<void*>(&ProgramLocalParameter4dARB)},
        {"glProgramLocalParameter4dvARB", reinterpret_cast<void*>(&ProgramLocalParameter4dvARB)},
        {"glGetProgramivARB", reinterpret_cast<void*>(&GetProgramivARB)},
        {"glGetProgramStringARB", reinterpret_cast<void*>(&GetProgramStringARB)},
        {"glGetProgramLocalParameterfvARB",
         reinterpret_cast<void*>(&GetProgramLocalParameterfvARB)},
        {"glGetProgramLocalParameterdvARB",
         reinterpret_cast<void*>(&GetProgramLocalParameterdvARB)},
    };
    for (const Entry& e : kEntries) {
        if (std::strcmp(e.name, name) == 0) return e.function;
    }
    return nullptr;
}

}  // namespace nvgl
