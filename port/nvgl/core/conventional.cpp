// Conventional commands the vertex program emulation must see. glNormal3* fills v[NRML] as
// (x, y, z, 1), which the host's normal alone cannot hold; glInterleavedArrays enables and
// disables the conventional arrays without glEnableClientState; glRasterPos* runs the vertex
// program like a vertex, so the host's must be current (and a draw that would be refused
// sets no raster position).
#include "common/trace.h"
#include "nvgl/core/context.h"

namespace nvgl {
namespace {

// Brings the host's programs in line before a raster position; false when the vertex
// program side refused it (its error raised).
bool RasterPosAllowed() {
    return ReadyToDraw(DrawKind::rasterPos);
}

// The conventional normal as converted here, so that it and v[NRML] hold the same values.
void EmulatedNormal3f(vp::State& s, GLfloat x, GLfloat y, GLfloat z) {
    Host().Normal3f(x, y, z);
    vp::Normal(s, x, y, z);
}

} // namespace
} // namespace nvgl

extern "C" {

#define NVGL_NORMAL(suffix, T)                                                                     \
    void APIENTRY glNormal3##suffix(T x, T y, T z) {                                               \
        if (nvgl::vp::State* s = nvgl::EmulatedVertexProgram()) {                                  \
            nvgl::EmulatedNormal3f(*s, nvgl::Signed(x), nvgl::Signed(y), nvgl::Signed(z));         \
        } else {                                                                                   \
            nvgl::Host().Normal3##suffix(x, y, z);                                                 \
        }                                                                                          \
    }                                                                                              \
    void APIENTRY glNormal3##suffix##v(const T* v) {                                               \
        if (nvgl::vp::State* s = nvgl::EmulatedVertexProgram()) {                                  \
            nvgl::EmulatedNormal3f(*s, nvgl::Signed(v[0]), nvgl::Signed(v[1]),                     \
                                   nvgl::Signed(v[2]));                                            \
        } else {                                                                                   \
            nvgl::Host().Normal3##suffix##v(v);                                                    \
        }                                                                                          \
    }

NVGL_NORMAL(b, GLbyte)
NVGL_NORMAL(s, GLshort)
NVGL_NORMAL(i, GLint)
NVGL_NORMAL(f, GLfloat)
NVGL_NORMAL(d, GLdouble)
#undef NVGL_NORMAL

#define NVGL_RASTER_POS(n, suffix, T, ...)                                                         \
    void APIENTRY glRasterPos##n##suffix(__VA_ARGS__) {                                            \
        if (nvgl::RasterPosAllowed())                                                              \
            nvgl::Host().RasterPos##n##suffix(NVGL_ARGS##n);                                       \
    }                                                                                              \
    void APIENTRY glRasterPos##n##suffix##v(const T* v) {                                          \
        if (nvgl::RasterPosAllowed())                                                              \
            nvgl::Host().RasterPos##n##suffix##v(v);                                               \
    }
#define NVGL_ARGS2 x, y
#define NVGL_ARGS3 x, y, z
#define NVGL_ARGS4 x, y, z, w
#define NVGL_RASTER_POS_TYPE(suffix, T)                                                            \
    NVGL_RASTER_POS(2, suffix, T, T x, T y)                                                        \
    NVGL_RASTER_POS(3, suffix, T, T x, T y, T z)                                                   \
    NVGL_RASTER_POS(4, suffix, T, T x, T y, T z, T w)
NVGL_RASTER_POS_TYPE(s, GLshort)
NVGL_RASTER_POS_TYPE(i, GLint)
NVGL_RASTER_POS_TYPE(f, GLfloat)
NVGL_RASTER_POS_TYPE(d, GLdouble)
#undef NVGL_RASTER_POS_TYPE
#undef NVGL_RASTER_POS
#undef NVGL_ARGS2
#undef NVGL_ARGS3
#undef NVGL_ARGS4

void APIENTRY glInterleavedArrays(GLenum format, GLsizei stride, const GLvoid* pointer) {
    nvgl::Host().InterleavedArrays(format, stride, pointer);
    if (nvgl::vp::State* s = nvgl::EmulatedVertexProgram())
        nvgl::vp::ConventionalArraysChanged(*s);
}

} // extern "C"
