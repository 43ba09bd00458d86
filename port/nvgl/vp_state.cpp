// Stand-in for the vertex program emulation until it exists: claims nothing.
#include "nvgl/vp_hooks.h"

namespace nvgl::vp {

// Declines what it is asked: the enable, query and matrix mode hooks return false and leave their
// output pointers unwritten, the attribute stack hooks do nothing, and GetProcAddress yields null.
// PrepareDraw alone returns true. The state is an empty heap object that CreateState allocates and
// DestroyState frees.
struct State {};

State* CreateState() { return new State; }
void DestroyState(State* state) { delete state; }
bool SetEnable(State&, GLenum, bool) { return false; }
bool IsEnabled(State&, GLenum, GLboolean*) { return false; }
bool SetClientEnable(State&, GLenum, bool) { return false; }
bool GetBooleanv(State&, GLenum, GLboolean*) { return false; }
bool GetIntegerv(State&, GLenum, GLint*) { return false; }
bool GetFloatv(State&, GLenum, GLfloat*) { return false; }
bool GetDoublev(State&, GLenum, GLdouble*) { return false; }
bool MatrixMode(State&, GLenum) { return false; }
void PushAttrib(State&, GLbitfield) {}
void PopAttrib(State&) {}
void PushClientAttrib(State&, GLbitfield) {}
void PopClientAttrib(State&) {}
bool PrepareDraw(State&) { return true; }
void* GetProcAddress(const char*) { return nullptr; }

}  // namespace nvgl::vp
