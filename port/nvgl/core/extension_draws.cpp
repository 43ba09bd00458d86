// Draws that programs reach by name instead of linking: the EXT forms of the GL's own draws
// and the multi-draws. Handed out as the host's own, they would draw with whatever program the
// last interposed draw left bound; each first brings the host's programs in line, as the
// exported draws do.
#include "nvgl/core/context.h"

#include <cstdio>
#include <cstring>

namespace nvgl {
namespace {

// False when the draw must not reach the host (a refused program).
bool Ready() {
    Context* c = CurrentContext();
    return c == nullptr || !c->Active() || PrepareDraw(*c);
}

// The vertex array range's checks, where it is enabled (false refuses the draw).
Context* RangeChecked() {
    Context* c = CurrentContext();
    return c != nullptr && c->rangeEnabled ? c : nullptr;
}

void APIENTRY DrawArraysEXT(GLenum mode, GLint first, GLsizei count) {
    Context* c = RangeChecked();
    if (Ready() && (c == nullptr || var::CheckDrawArrays(*c, first, count)))
        Arb().DrawArraysEXT(mode, first, count);
}

void APIENTRY DrawRangeElementsEXT(GLenum mode, GLuint start, GLuint end, GLsizei count,
                                   GLenum type, const void* indices) {
    Context* c = RangeChecked();
    if (Ready() && (c == nullptr || var::CheckDrawElements(*c, count, type, indices)))
        Arb().DrawRangeElementsEXT(mode, start, end, count, type, indices);
}

void APIENTRY MultiDrawArrays(GLenum mode, const GLint* first, const GLsizei* count,
                              GLsizei drawcount) {
    Context* c = RangeChecked();
    if (Ready() && (c == nullptr || var::CheckMultiDrawArrays(*c, first, count, drawcount)))
        Arb().MultiDrawArrays(mode, first, count, drawcount);
}

void APIENTRY MultiDrawArraysEXT(GLenum mode, const GLint* first, const GLsizei* count,
                                 GLsizei primcount) {
    Context* c = RangeChecked();
    if (Ready() && (c == nullptr || var::CheckMultiDrawArrays(*c, first, count, primcount)))
        Arb().MultiDrawArraysEXT(mode, first, count, primcount);
}

void APIENTRY MultiDrawElements(GLenum mode, const GLsizei* count, GLenum type,
                                const void* const* indices, GLsizei drawcount) {
    Context* c = RangeChecked();
    if (Ready() &&
        (c == nullptr || var::CheckMultiDrawElements(*c, count, type, indices, drawcount)))
        Arb().MultiDrawElements(mode, count, type, indices, drawcount);
}

void APIENTRY MultiDrawElementsEXT(GLenum mode, const GLsizei* count, GLenum type,
                                   const void* const* indices, GLsizei primcount) {
    Context* c = RangeChecked();
    if (Ready() &&
        (c == nullptr || var::CheckMultiDrawElements(*c, count, type, indices, primcount)))
        Arb().MultiDrawElementsEXT(mode, count, type, indices, primcount);
}

bool HasToken(const std::string& list, const char* name) {
    const size_t n = std::strlen(name);
    for (size_t at = list.find(name); at != std::string::npos; at = list.find(name, at + 1)) {
        const bool starts = at == 0 || list[at - 1] == ' ';
        const bool ends = at + n == list.size() || list[at + n] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

bool HostVersionAtLeast(int major, int minor) {
    const auto* version = reinterpret_cast<const char*>(Host().GetString(GL_VERSION));
    int have[2] = {0, 0};
    if (version == nullptr || std::sscanf(version, "%d.%d", &have[0], &have[1]) != 2) {
        return false;
    }
    return have[0] > major || (have[0] == major && have[1] >= minor);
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
        const bool offered =
            e.extension != nullptr ? HasToken(c.extensions, e.extension) : HostVersionAtLeast(1, 4);
        return offered ? e.function : nullptr;
    }
    return nullptr;
}

} // namespace nvgl
