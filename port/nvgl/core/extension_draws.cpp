// Draws that programs reach by name instead of linking: the EXT forms of the GL's own draws
// and the multi-draws. Handed out as the host's own, they would draw with whatever program the
// last interposed draw left bound; each first brings the host's programs in line, as the
// exported draws do.
#include "nvgl/core/context.h"

#include <cstring>

namespace nvgl {
namespace {

// False when the draw must not reach the host (a refused program). These leave the vertex
// stage's promises out, as pixel draws do.
bool Ready() {
    return ReadyToDraw(DrawKind::other);
}

void APIENTRY DrawArraysEXT(GLenum mode, GLint first, GLsizei count) {
    if (Ready())
        Procs().DrawArraysEXT(mode, first, count);
}

void APIENTRY DrawRangeElementsEXT(GLenum mode, GLuint start, GLuint end, GLsizei count,
                                   GLenum type, const void* indices) {
    if (Ready())
        Procs().DrawRangeElementsEXT(mode, start, end, count, type, indices);
}

void APIENTRY MultiDrawArrays(GLenum mode, const GLint* first, const GLsizei* count,
                              GLsizei drawcount) {
    if (Ready())
        Procs().MultiDrawArrays(mode, first, count, drawcount);
}

void APIENTRY MultiDrawArraysEXT(GLenum mode, const GLint* first, const GLsizei* count,
                                 GLsizei primcount) {
    if (Ready())
        Procs().MultiDrawArraysEXT(mode, first, count, primcount);
}

void APIENTRY MultiDrawElements(GLenum mode, const GLsizei* count, GLenum type,
                                const void* const* indices, GLsizei drawcount) {
    if (Ready())
        Procs().MultiDrawElements(mode, count, type, indices, drawcount);
}

void APIENTRY MultiDrawElementsEXT(GLenum mode, const GLsizei* count, GLenum type,
                                   const void* const* indices, GLsizei primcount) {
    if (Ready())
        Procs().MultiDrawElementsEXT(mode, count, type, indices, primcount);
}

} // namespace

void* ExtensionDrawProcAddress(const Context& c, const char* name) {
    struct Entry {
        const char* name;
        const char* extension; // null: OpenGL 1.4
        void* function;
    };
    static const Entry kEntries[] = {
        {"glDrawArraysEXT", "GL_EXT_vertex_array", reinterpret_cast<void*>(&DrawArraysEXT)},
        {"glDrawRangeElementsEXT", "GL_EXT_draw_range_elements",
         reinterpret_cast<void*>(&DrawRangeElementsEXT)},
        {"glMultiDrawArrays", nullptr, reinterpret_cast<void*>(&MultiDrawArrays)},
        {"glMultiDrawElements", nullptr, reinterpret_cast<void*>(&MultiDrawElements)},
        {"glMultiDrawArraysEXT", "GL_EXT_multi_draw_arrays",
         reinterpret_cast<void*>(&MultiDrawArraysEXT)},
        {"glMultiDrawElementsEXT", "GL_EXT_multi_draw_arrays",
         reinterpret_cast<void*>(&MultiDrawElementsEXT)},
    };
    for (const Entry& e : kEntries) {
        if (std::strcmp(e.name, name) != 0)
            continue;
        // Only what the context offers, as wglGetProcAddress answers for the host's names.
        const bool offered = e.extension != nullptr ? HasToken(c.extensions.c_str(), e.extension)
                                                    : HostVersionAtLeast(1, 4);
        return offered ? e.function : nullptr;
    }
    return nullptr;
}

} // namespace nvgl
