// The application's own ARB fragment program calls, as the program fetches them. While the
// combiners' program is bound on the host, a call of the application's on the fragment program
// target would reach the combiners' program instead of the application's: each first gives
// the host back the application's binding (the next combiner draw binds the combiners' again).
#include "nvgl/combiners/combiners.h"

namespace nvgl::rc {
namespace {

void GiveBackBinding(GLenum target) {
    Combiners* s = Current();
    if (s == nullptr || target != GL_FRAGMENT_PROGRAM_ARB)
        return;
    NoteSegmentChanges(); // a list that binds or changes a program is not quiet
    if (!s->hostBindsOurs || InsideBeginEnd() || CompilingList())
        return; // the host refuses or records these itself
    Procs().BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(s->appProgram));
    s->hostBindsOurs = false;
    s->ourBoundProgram = 0;
    s->syncNeeded = true;
}

// The application's binding changes (or fails to): asked again when the combiners need it.
void ForgetAppBinding(GLenum target) {
    Combiners* s = Current();
    if (s != nullptr && target == GL_FRAGMENT_PROGRAM_ARB)
        s->appProgramKnown = false;
}

void APIENTRY BindProgramARB(GLenum target, GLuint program) {
    GiveBackBinding(target);
    Procs().BindProgramARB(target, program);
    ForgetAppBinding(target);
}

// Deleting the bound program binds 0 in its place.
void APIENTRY DeleteProgramsARB(GLsizei n, const GLuint* programs) {
    GiveBackBinding(GL_FRAGMENT_PROGRAM_ARB);
    Procs().DeleteProgramsARB(n, programs);
    ForgetAppBinding(GL_FRAGMENT_PROGRAM_ARB);
}

void APIENTRY ProgramStringARB(GLenum target, GLenum format, GLsizei len, const void* text) {
    GiveBackBinding(target);
    Procs().ProgramStringARB(target, format, len, text);
}

void APIENTRY ProgramLocalParameter4fARB(GLenum target, GLuint index, GLfloat x, GLfloat y,
                                         GLfloat z, GLfloat w) {
    GiveBackBinding(target);
    Procs().ProgramLocalParameter4fARB(target, index, x, y, z, w);
}

void APIENTRY ProgramLocalParameter4fvARB(GLenum target, GLuint index, const GLfloat* v) {
    GiveBackBinding(target);
    Procs().ProgramLocalParameter4fvARB(target, index, v);
}

void APIENTRY ProgramLocalParameter4dARB(GLenum target, GLuint index, GLdouble x, GLdouble y,
                                         GLdouble z, GLdouble w) {
    GiveBackBinding(target);
    Procs().ProgramLocalParameter4dARB(target, index, x, y, z, w);
}

void APIENTRY ProgramLocalParameter4dvARB(GLenum target, GLuint index, const GLdouble* v) {
    GiveBackBinding(target);
    Procs().ProgramLocalParameter4dvARB(target, index, v);
}

void APIENTRY GetProgramivARB(GLenum target, GLenum pname, GLint* params) {
    GiveBackBinding(target);
    Procs().GetProgramivARB(target, pname, params);
}

void APIENTRY GetProgramStringARB(GLenum target, GLenum pname, void* text) {
    GiveBackBinding(target);
    Procs().GetProgramStringARB(target, pname, text);
}

void APIENTRY GetProgramLocalParameterfvARB(GLenum target, GLuint index, GLfloat* params) {
    GiveBackBinding(target);
    Procs().GetProgramLocalParameterfvARB(target, index, params);
}

void APIENTRY GetProgramLocalParameterdvARB(GLenum target, GLuint index, GLdouble* params) {
    GiveBackBinding(target);
    Procs().GetProgramLocalParameterdvARB(target, index, params);
}

} // namespace

void* FragmentProgramProcAddress(const char* name) {
    static const ProcEntry kEntries[] = {
        {"glBindProgramARB", reinterpret_cast<void*>(&BindProgramARB)},
        {"glDeleteProgramsARB", reinterpret_cast<void*>(&DeleteProgramsARB)},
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
    return Find(kEntries, name);
}

} // namespace nvgl::rc
