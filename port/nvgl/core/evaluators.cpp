// The evaluator commands. The host refuses the MAPn_VERTEX_ATTRIBi_4_NV targets, so where
// the vertex program is emulated those maps, their queries and, in vertex program mode, the
// evaluations that use them are the vertex program side's; everything else is the host's.
// glMap* never enters a display list (the GL runs it at once); the evaluations do, as port
// commands, since whether the port evaluates is decided when the list runs.
#include "nvgl/core/context.h"

using nvgl::Host;

extern "C" {

// A map is offered to the vertex program side first, and the host gets it only when that side is
// not emulated here or Map1 returns false. The two never both take a map. stride counts GLfloats
// between control points, not bytes, so tightly packed four-component points have a stride of 4.
void APIENTRY glMap1f(GLenum target, GLfloat u1, GLfloat u2, GLint stride, GLint order,
                      const GLfloat* points) {
    nvgl::vp::State* s = nvgl::EmulatedVertexProgram();
    // The null test has to come first, since Map1 takes the state by reference. Once Map1 returns
    // true the host never sees the call, so the host raises no error for it either.
    if (s == nullptr || !nvgl::vp::Map1(*s, target, u1, u2, stride, order, points))
        Host().Map1f(target, u1, u2, stride, order, points);
}
// The double form hands its values on as doubles to whichever side takes the map; nothing is
// narrowed to float here.
void APIENTRY glMap1d(GLenum target, GLdouble u1, GLdouble u2, GLint stride, GLint order,
                      const GLdouble* points) {
    nvgl::vp::State* s = nvgl::EmulatedVertexProgram();
    if (s == nullptr || !nvgl::vp::Map1(*s, target, u1, u2, stride, order, points))
        Host().Map1d(target, u1, u2, stride, order, points);
}
// Control point (i, j) starts at points + i * ustride + j * vstride. For a packed 4 by 4 net of
// four-component points with u running fastest, ustride is 4 and vstride is 16.
void APIENTRY glMap2f(GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder,
                      GLfloat v1, GLfloat v2, GLint vstride, GLint vorder, const GLfloat* points) {
    nvgl::vp::State* s = nvgl::EmulatedVertexProgram();
    if (s == nullptr ||
        !nvgl::vp::Map2(*s, target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points))
        Host().Map2f(target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points);
}
void APIENTRY glMap2d(GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder,
                      GLdouble v1, GLdouble v2, GLint vstride, GLint vorder,
                      const GLdouble* points) {
    nvgl::vp::State* s = nvgl::EmulatedVertexProgram();
    if (s == nullptr ||
        !nvgl::vp::Map2(*s, target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points))
        Host().Map2d(target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points);
}

// The side that holds a map has to answer for it: the host was never given the maps that Map1 and
// Map2 took. A false return from GetMap sends the query to the host with v as the application
// passed it.
void APIENTRY glGetMapiv(GLenum target, GLenum query, GLint* v) {
    nvgl::vp::State* s = nvgl::EmulatedVertexProgram();
    if (s == nullptr || !nvgl::vp::GetMap(*s, target, query, v))
        Host().GetMapiv(target, query, v);
}
void APIENTRY glGetMapfv(GLenum target, GLenum query, GLfloat* v) {
    nvgl::vp::State* s = nvgl::EmulatedVertexProgram();
    if (s == nullptr || !nvgl::vp::GetMap(*s, target, query, v))
        Host().GetMapfv(target, query, v);
}
void APIENTRY glGetMapdv(GLenum target, GLenum query, GLdouble* v) {
    nvgl::vp::State* s = nvgl::EmulatedVertexProgram();
    if (s == nullptr || !nvgl::vp::GetMap(*s, target, query, v))
        Host().GetMapdv(target, query, v);
}

// The grids: the host's, seen by the port for glEvalPoint between glBegin and glEnd. In a
// list they are port commands, so that the port sees them again when the list runs.
#define NVGL_MAP_GRID(suffix, T)                                                                   \
    void APIENTRY glMapGrid1##suffix(GLint un, T u1, T u2) {                                       \
        nvgl::vp::State* s = nvgl::EmulatedVertexProgram();                                        \
        if (s != nullptr && nvgl::RecordInList([=] { glMapGrid1##suffix(un, u1, u2); }))           \
            return;                                                                                \
        Host().MapGrid1##suffix(un, u1, u2);                                                       \
        if (s != nullptr)                                                                          \
            nvgl::vp::MapGrid(*s, 1, un, u1, u2, 1, 0.0, 1.0);                                     \
    }                                                                                              \
    void APIENTRY glMapGrid2##suffix(GLint un, T u1, T u2, GLint vn, T v1, T v2) {                 \
        nvgl::vp::State* s = nvgl::EmulatedVertexProgram();                                        \
        if (s != nullptr &&                                                                        \
            nvgl::RecordInList([=] { glMapGrid2##suffix(un, u1, u2, vn, v1, v2); }))               \
            return;                                                                                \
        Host().MapGrid2##suffix(un, u1, u2, vn, v1, v2);                                           \
        if (s != nullptr)                                                                          \
            nvgl::vp::MapGrid(*s, 2, un, u1, u2, vn, v1, v2);                                      \
    }
// Recording is tried before anything else, and the lambda holds the arguments by value, so the
// replay enters the same function and then sets both the host's grid and the port's copy. Without
// the emulation nothing is recorded here and the host's own list keeps the command. The
// one-dimensional form fills the second axis with a neutral range: glMapGrid1f(4, 0, 1) reaches
// MapGrid as 1, 4, 0, 1, 1, 0.0, 1.0.
NVGL_MAP_GRID(f, GLfloat)
NVGL_MAP_GRID(d, GLdouble)
#undef NVGL_MAP_GRID

#define NVGL_EVAL_COORD(suffix, T)                                                                 \
    void APIENTRY glEvalCoord1##suffix(T u) {                                                      \
        nvgl::vp::State* s = nvgl::EmulatedVertexProgram();                                        \
        if (s == nullptr || !nvgl::vp::EvalCoord(*s, 1, u, 0.0))                                   \
            Host().EvalCoord1##suffix(u);                                                          \
    }                                                                                              \
    void APIENTRY glEvalCoord1##suffix##v(const T* u) {                                            \
        nvgl::vp::State* s = nvgl::EmulatedVertexProgram();                                        \
        if (s == nullptr || u == nullptr || !nvgl::vp::EvalCoord(*s, 1, u[0], 0.0))                \
            Host().EvalCoord1##suffix##v(u);                                                       \
    }                                                                                              \
    void APIENTRY glEvalCoord2##suffix(T u, T v) {                                                 \
        nvgl::vp::State* s = nvgl::EmulatedVertexProgram();                                        \
        if (s == nullptr || !nvgl::vp::EvalCoord(*s, 2, u, v))                                     \
            Host().EvalCoord2##suffix(u, v);                                                       \
    }                                                                                              \
    void APIENTRY glEvalCoord2##suffix##v(const T* uv) {                                           \
        nvgl::vp::State* s = nvgl::EmulatedVertexProgram();                                        \
        if (s == nullptr || uv == nullptr || !nvgl::vp::EvalCoord(*s, 2, uv[0], uv[1]))            \
            Host().EvalCoord2##suffix##v(uv);                                                      \
    }
NVGL_EVAL_COORD(f, GLfloat)
NVGL_EVAL_COORD(d, GLdouble)
#undef NVGL_EVAL_COORD

void APIENTRY glEvalPoint1(GLint i) {
    // EvalPoint works from the grid that glMapGrid gave the port: after glMapGrid1f(4, 0, 1),
    // point 2 lies at u = 0.5. There is no PrepareDraw here, unlike in the meshes, because a point
    // belongs between glBegin and glEnd, where programs cannot change.
    nvgl::vp::State* s = nvgl::EmulatedVertexProgram();
    if (s == nullptr || !nvgl::vp::EvalPoint(*s, 1, i, 0))
        Host().EvalPoint1(i);
}
void APIENTRY glEvalPoint2(GLint i, GLint j) {
    nvgl::vp::State* s = nvgl::EmulatedVertexProgram();
    if (s == nullptr || !nvgl::vp::EvalPoint(*s, 2, i, j))
        Host().EvalPoint2(i, j);
}

// A mesh is a whole draw with its own begin and end: with GL_LINE, 0 and 4 it is one line strip of
// five points. So a mesh left to the host needs the stages brought in line here.
void APIENTRY glEvalMesh1(GLenum mode, GLint i1, GLint i2) {
    nvgl::vp::State* s = nvgl::EmulatedVertexProgram();
    if (s == nullptr || !nvgl::vp::EvalMesh(*s, 1, mode, i1, i2, 0, 0)) {
        // The host's mesh draws: the programs must be current first.
        nvgl::Context* c = nvgl::CurrentContext();
        // The context is asked for separately because s may be null while the combiners are still
        // emulated and need preparing. When PrepareDraw fails, the mesh is dropped rather than
        // drawn with the wrong programs. vertexDraw is not set on this path, so the fragment side
        // is not told of any unwritten vertex results.
        if (c != nullptr && c->Active() && !nvgl::PrepareDraw(*c))
            return;
        // While a list is compiled with GL_COMPILE_AND_EXECUTE, PrepareDraw has closed one segment
        // and opened the next, so this call lands in the new one. It must therefore stay after the
        // preparation.
        Host().EvalMesh1(mode, i1, i2);
    }
}
void APIENTRY glEvalMesh2(GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2) {
    nvgl::vp::State* s = nvgl::EmulatedVertexProgram();
    if (s == nullptr || !nvgl::vp::EvalMesh(*s, 2, mode, i1, i2, j1, j2)) {
        nvgl::Context* c = nvgl::CurrentContext();
        // Under GL_COMPILE this returns true without touching the programs, and the host records
        // the mesh; they are brought in line when the list is called.
        if (c != nullptr && c->Active() && !nvgl::PrepareDraw(*c))
            return;
        Host().EvalMesh2(mode, i1, i2, j1, j2);
    }
}

} // extern "C"
