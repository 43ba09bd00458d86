// Draws that programs reach by name instead of linking: the EXT forms of the GL's own draws
// and the multi-draws. Handed out as the host's own, they would draw with whatever program the
// last interposed draw left bound; each first brings the host's programs in line, as the
// exported draws do.
#include "nvgl/core/context.h"

namespace nvgl {
namespace {

// False when the draw must not reach the host (a refused program). These leave the vertex
// stage's promises out, as pixel draws do.
bool Ready() {
    return ReadyToDraw(DrawKind::other);
}

// The vertex array range, where it is enabled: its checks may refuse the draw.
var::State* RangeChecked() {
    var::State* s = var::Current();
    return s != nullptr && s->enabled ? s : nullptr;
}

void APIENTRY DrawArraysEXT(GLenum mode, GLint first, GLsizei count) {
    var::State* c = RangeChecked();
    if (Ready() && (c == nullptr || var::CheckDrawArrays(*c, first, count)))
        Procs().DrawArraysEXT(mode, first, count);
}

void APIENTRY DrawRangeElementsEXT(GLenum mode, GLuint start, GLuint end, GLsizei count,
                                   GLenum type, const void* indices) {
    var::State* c = RangeChecked();
    if (Ready() && (c == nullptr || var::CheckDrawElements(*c, count, type, indices)))
        Procs().DrawRangeElementsEXT(mode, start, end, count, type, indices);
}

void APIENTRY MultiDrawArrays(GLenum mode, const GLint* first, const GLsizei* count,
                              GLsizei drawcount) {
    var::State* c = RangeChecked();
    if (Ready() && (c == nullptr || var::CheckMultiDrawArrays(*c, first, count, drawcount)))
        Procs().MultiDrawArrays(mode, first, count, drawcount);
}

void APIENTRY MultiDrawArraysEXT(GLenum mode, const GLint* first, const GLsizei* count,
                                 GLsizei primcount) {
    var::State* c = RangeChecked();
    if (Ready() && (c == nullptr || var::CheckMultiDrawArrays(*c, first, count, primcount)))
        Procs().MultiDrawArraysEXT(mode, first, count, primcount);
}

void APIENTRY MultiDrawElements(GLenum mode, const GLsizei* count, GLenum type,
                                const void* const* indices, GLsizei drawcount) {
    var::State* c = RangeChecked();
    if (Ready() &&
        (c == nullptr || var::CheckMultiDrawElements(*c, count, type, indices, drawcount)))
        Procs().MultiDrawElements(mode, count, type, indices, drawcount);
}

void APIENTRY MultiDrawElementsEXT(GLenum mode, const GLsizei* count, GLenum type,
                                   const void* const* indices, GLsizei primcount) {
    var::State* c = RangeChecked();
    if (Ready() &&
        (c == nullptr || var::CheckMultiDrawElements(*c, count, type, indices, primcount)))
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
    const Entry* e = FindEntry(kEntries, name);
    if (e == nullptr)
        return nullptr;
    // Only what the context offers, as wglGetProcAddress answers for the host's names.
    const bool offered = e->extension != nullptr ? HasToken(c.extensions.c_str(), e->extension)
                                                 : HostVersionAtLeast(1, 4);
    return offered ? e->function : nullptr;
}

} // namespace nvgl
