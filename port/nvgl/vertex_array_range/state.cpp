// GL_NV_vertex_array_range and GL_NV_vertex_array_range2. The host reads the arrays from
// client memory as it always does, so every draw stays correct; the port keeps the range,
// decides whether it is valid by the rules this implementation states (below), and refuses a
// draw that a valid range could not serve.
#include "nvgl/core/core.h"
#include "nvgl/nvgl.h"
#include "nvgl/vertex_array_range/hooks.h"

#include "common/trace.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace nvgl::var {

namespace {

// The range's memory: 32-byte aligned, as the arrays' hardware pullers have wanted it.
constexpr uintptr_t kRangeAlignment = 32;
// An array the range can serve: its elements less than this far apart.
constexpr GLint kMaxStride = 256;

// One enabled array as the next draw reads it.
struct Array {
    uintptr_t pointer;
    GLint stride; // in bytes, 0 resolved to the element's size
    GLint bytes;  // of one element
    GLenum type;
    bool fromBuffer;
};

GLint TypeSize(GLenum type) {
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
        return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
        return 4;
    case GL_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

Array MakeArray(const GLvoid* pointer, GLint size, GLenum type, GLint stride, bool fromBuffer) {
    if (size == GL_BGRA)
        size = 4;
    const GLint bytes = size * TypeSize(type);
    return {reinterpret_cast<uintptr_t>(pointer), stride == 0 ? bytes : stride, bytes, type,
            fromBuffer};
}

// Which buffer object a conventional array reads from (0: client memory).
GLint BufferOf(const State& s, GLenum binding) {
    if (!s.hostBuffers)
        return 0;
    GLint b = 0;
    Host().GetIntegerv(binding, &b);
    return b;
}

// A conventional array, or false when it is disabled.
bool Conventional(const State& s, GLenum cap, GLenum sizeName, GLint fixedSize, GLenum typeName,
                  GLenum strideName, GLenum pointerName, GLenum bindingName, Array* out) {
    const HostGL& h = Host();
    if (!h.IsEnabled(cap))
        return false;
    GLint size = fixedSize, type = GL_UNSIGNED_BYTE, stride = 0;
    if (sizeName != 0)
        h.GetIntegerv(sizeName, &size);
    if (typeName != 0)
        h.GetIntegerv(typeName, &type);
    h.GetIntegerv(strideName, &stride);
    GLvoid* pointer = nullptr;
    h.GetPointerv(pointerName, &pointer);
    *out = MakeArray(pointer, size, GLenum(type), stride, BufferOf(s, bindingName) != 0);
    return true;
}

// The arrays the next draw reads, the vertex program's attribute arrays taking the place of
// the conventional ones they alias while it runs. False when there is no position array or
// an edge flag array is enabled, neither of which a range serves.
bool EnabledArrays(const State& s, std::vector<Array>& arrays) {
    const HostGL& h = Host();
    const HostProcs& procs = Procs();
    bool attribs[16] = {};
    // The vertex program's state, asked as the program asks it.
    if (EmulatingVertexProgram() && glIsEnabled(GL_VERTEX_PROGRAM_NV)) {
        {
            const auto getiv = reinterpret_cast<PFNGLGETVERTEXATTRIBIVNVPROC>(
                nvgl::GetProcAddress("glGetVertexAttribivNV"));
            const auto getPointer = reinterpret_cast<PFNGLGETVERTEXATTRIBPOINTERVNVPROC>(
                nvgl::GetProcAddress("glGetVertexAttribPointervNV"));
            for (GLuint i = 0; i < 16 && getiv != nullptr && getPointer != nullptr; ++i) {
                if (!glIsEnabled(GL_VERTEX_ATTRIB_ARRAY0_NV + i))
                    continue;
                GLint size = 0, type = 0, stride = 0;
                getiv(i, GL_ATTRIB_ARRAY_SIZE_NV, &size);
                getiv(i, GL_ATTRIB_ARRAY_TYPE_NV, &type);
                getiv(i, GL_ATTRIB_ARRAY_STRIDE_NV, &stride);
                GLvoid* pointer = nullptr;
                getPointer(i, GL_ATTRIB_ARRAY_POINTER_NV, &pointer);
                arrays.push_back(MakeArray(pointer, size, GLenum(type), stride, false));
                attribs[i] = true;
            }
        }
    }
    Array a{};
    if (!attribs[0]) {
        if (!Conventional(s, GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, 0, GL_VERTEX_ARRAY_TYPE,
                          GL_VERTEX_ARRAY_STRIDE, GL_VERTEX_ARRAY_POINTER,
                          GL_VERTEX_ARRAY_BUFFER_BINDING, &a)) {
            return false;
        }
        arrays.push_back(a);
    }
    if (h.IsEnabled(GL_EDGE_FLAG_ARRAY))
        return false;
    if (!attribs[2] &&
        Conventional(s, GL_NORMAL_ARRAY, 0, 3, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE,
                     GL_NORMAL_ARRAY_POINTER, GL_NORMAL_ARRAY_BUFFER_BINDING, &a)) {
        arrays.push_back(a);
    }
    if (!attribs[3] && Conventional(s, GL_COLOR_ARRAY, GL_COLOR_ARRAY_SIZE, 0, GL_COLOR_ARRAY_TYPE,
                                    GL_COLOR_ARRAY_STRIDE, GL_COLOR_ARRAY_POINTER,
                                    GL_COLOR_ARRAY_BUFFER_BINDING, &a)) {
        arrays.push_back(a);
    }
    if (Conventional(s, GL_INDEX_ARRAY, 0, 1, GL_INDEX_ARRAY_TYPE, GL_INDEX_ARRAY_STRIDE,
                     GL_INDEX_ARRAY_POINTER, GL_INDEX_ARRAY_BUFFER_BINDING, &a)) {
        arrays.push_back(a);
    }
    // Only the hosts that have them answer for these two (GL 1.4 names both).
    if (procs.SecondaryColor3fEXT != nullptr && procs.FogCoordfEXT != nullptr) {
        if (!attribs[4] &&
            Conventional(s, GL_SECONDARY_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY_SIZE, 0,
                         GL_SECONDARY_COLOR_ARRAY_TYPE, GL_SECONDARY_COLOR_ARRAY_STRIDE,
                         GL_SECONDARY_COLOR_ARRAY_POINTER, GL_SECONDARY_COLOR_ARRAY_BUFFER_BINDING,
                         &a)) {
            arrays.push_back(a);
        }
        if (!attribs[5] && Conventional(s, GL_FOG_COORD_ARRAY, 0, 1, GL_FOG_COORD_ARRAY_TYPE,
                                        GL_FOG_COORD_ARRAY_STRIDE, GL_FOG_COORD_ARRAY_POINTER,
                                        GL_FOG_COORD_ARRAY_BUFFER_BINDING, &a)) {
            arrays.push_back(a);
        }
    }
    const int units =
        procs.ClientActiveTextureARB != nullptr && s.textureUnits > 1 ? s.textureUnits : 1;
    GLint active = GL_TEXTURE0_ARB;
    if (units > 1)
        h.GetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &active);
    for (int u = 0; u < units; ++u) {
        if (units > 1)
            procs.ClientActiveTextureARB(GLenum(GL_TEXTURE0_ARB + u));
        if (!(u < 8 && attribs[8 + u]) &&
            Conventional(s, GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE, 0,
                         GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE,
                         GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING,
                         &a)) {
            arrays.push_back(a);
        }
    }
    if (units > 1)
        procs.ClientActiveTextureARB(GLenum(active));
    return true;
}

// GL_VERTEX_ARRAY_RANGE_VALID_NV. The range is valid when it is enabled and set (non-null,
// non-zero length) in a direct context, its memory is 32-byte aligned, the position array is
// enabled and the edge flag array is not, every enabled array lies in client memory with a
// stride under 256 bytes and a type of FLOAT, SHORT or UNSIGNED_BYTE, and the indices of
// glDrawElements come from client memory. Where the arrays lie is not part of it: a draw
// that reads outside the range is refused instead.
bool Valid(const State& s, std::vector<Array>* arrays) {
    if (!s.enabled || s.pointer == nullptr || s.length <= 0 || !s.direct)
        return false;
    if (reinterpret_cast<uintptr_t>(s.pointer) % kRangeAlignment != 0)
        return false;
    std::vector<Array> local;
    std::vector<Array>& a = arrays != nullptr ? *arrays : local;
    a.clear();
    a.reserve(24);
    if (!EnabledArrays(s, a))
        return false;
    for (const Array& array : a) {
        if (array.fromBuffer || array.stride >= kMaxStride || array.stride < 0)
            return false;
        if (array.type != GL_FLOAT && array.type != GL_SHORT && array.type != GL_UNSIGNED_BYTE)
            return false;
    }
    if (s.hostBuffers) {
        GLint elements = 0;
        Host().GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
        if (elements != 0)
            return false;
    }
    return true;
}

// Whether a valid range serves elements lo to hi of every enabled array; raises
// GL_INVALID_OPERATION when it does not.
bool Serves(const State& s, const std::vector<Array>& arrays, GLuint lo, GLuint hi) {
    bool ok = hi < GLuint(kMaxElement);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(s.pointer);
    const uintptr_t end = begin + uintptr_t(s.length);
    for (size_t i = 0; ok && i < arrays.size(); ++i) {
        const Array& a = arrays[i];
        const uintptr_t first = a.pointer + uintptr_t(lo) * uintptr_t(a.stride);
        const uintptr_t last = a.pointer + uintptr_t(hi) * uintptr_t(a.stride) + uintptr_t(a.bytes);
        ok = first >= a.pointer && last >= first && first >= begin && last <= end;
    }
    if (!ok) {
        port::Trace(port::Layer::nvgl,
                    "a draw pulls elements %u to %u from outside the vertex array range", lo, hi);
        RaiseError(GL_INVALID_OPERATION);
    }
    return ok;
}

// The checks apply to draws the host runs now: lists take draws as if the range were off, and
// between glBegin and glEnd the host refuses them itself.
bool Checked() {
    return !CompilingList() && !InsideBeginEnd();
}

template <class T> void MinMax(const T* indices, GLsizei count, GLuint* lo, GLuint* hi) {
    GLuint l = ~GLuint(0), h = 0;
    for (GLsizei i = 0; i < count; ++i) {
        const GLuint v = indices[i];
        l = v < l ? v : l;
        h = v > h ? v : h;
    }
    *lo = l;
    *hi = h;
}

bool IsQuery(GLenum pname) {
    return (pname == GL_VERTEX_ARRAY_RANGE_NV || pname == GL_VERTEX_ARRAY_RANGE_LENGTH_NV ||
            pname == GL_VERTEX_ARRAY_RANGE_VALID_NV ||
            pname == GL_MAX_VERTEX_ARRAY_RANGE_ELEMENT_NV);
}

// The value of one of the range's queries.
double Query(const State& s, GLenum pname) {
    double v = 0;
    switch (pname) {
    case GL_VERTEX_ARRAY_RANGE_NV:
        v = s.enabled ? 1 : 0;
        break;
    case GL_VERTEX_ARRAY_RANGE_LENGTH_NV:
        v = double(s.length);
        break;
    case GL_VERTEX_ARRAY_RANGE_VALID_NV:
        v = Valid(s, nullptr) ? 1 : 0;
        break;
    default:
        v = double(kMaxElement);
        break;
    }
    return v;
}

template <class T> bool Get(State& s, GLenum pname, T* values, T (*convert)(double)) {
    if (!IsQuery(pname))
        return false;
    if (RefusedInsideBeginEnd())
        return true;
    if (values != nullptr)
        *values = convert(Query(s, pname));
    return true;
}

// glVertexArrayRangeNV and glFlushVertexArrayRangeNV run at once, also while a list is
// compiled. The host pulls nothing later than the draw, so a flush has nothing to wait for.
State* Range() {
    State* s = Current();
    return s == nullptr || RefusedInsideBeginEnd() ? nullptr : s;
}

void APIENTRY VertexArrayRange(GLsizei length, const GLvoid* pointer) {
    State* s = Range();
    if (s == nullptr)
        return;
    if (length < 0) {
        RaiseError(GL_INVALID_VALUE);
        return;
    }
    // A null pointer or a zero length releases the range.
    s->pointer = length == 0 ? nullptr : const_cast<GLvoid*>(pointer);
    s->length = pointer == nullptr ? 0 : length;
}

void APIENTRY FlushVertexArrayRange() {
    if (Range() != nullptr)
        glFlush();
}

// The window system's allocator, by either name: memory the host can read, the hints taken
// as hints. An indirect context gets none, as it could not use it for a range.
void* APIENTRY AllocateMemory(GLsizei size, GLfloat readFrequency, GLfloat writeFrequency,
                              GLfloat priority) {
    const State* s = Current();
    if (s != nullptr && !s->direct)
        return nullptr;
    return nvgl::AllocateMemory(size, readFrequency, writeFrequency, priority);
}

void APIENTRY FreeMemory(GLvoid* pointer) {
    nvgl::FreeMemory(pointer);
}

} // namespace

void* GetProcAddress(const char* name) {
    static const ProcEntry kEntries[] = {
        {"glVertexArrayRangeNV", reinterpret_cast<void*>(&VertexArrayRange)},
        {"glFlushVertexArrayRangeNV", reinterpret_cast<void*>(&FlushVertexArrayRange)},
        {"wglAllocateMemoryNV", reinterpret_cast<void*>(&AllocateMemory)},
        {"wglFreeMemoryNV", reinterpret_cast<void*>(&FreeMemory)},
#ifndef _WIN32
        {"glXAllocateMemoryNV", reinterpret_cast<void*>(&AllocateMemory)},
        {"glXFreeMemoryNV", reinterpret_cast<void*>(&FreeMemory)},
#endif
    };
    return Find(kEntries, name);
}

State* CreateState(bool second, bool direct) {
    State* s = new (std::nothrow) State;
    if (s == nullptr)
        return nullptr;
    s->second = second;
    s->direct = direct;
    const char* version = reinterpret_cast<const char*>(Host().GetString(GL_VERSION));
    const char* names = reinterpret_cast<const char*>(Host().GetString(GL_EXTENSIONS));
    int major = 0, minor = 0;
    if (version != nullptr && std::sscanf(version, "%d.%d", &major, &minor) == 2)
        s->hostBuffers = major > 1 || (major == 1 && minor >= 5);
    if (names != nullptr && std::strstr(names, "GL_ARB_vertex_buffer_object") != nullptr)
        s->hostBuffers = true;
    GLint units = 1;
    Host().GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    s->textureUnits = units < 1 ? 1 : units > 32 ? 32 : units;
    return s;
}

void DestroyState(State* state) {
    delete state;
}

bool SetClientEnable(State& s, GLenum cap, bool on) {
    if (cap != GL_VERTEX_ARRAY_RANGE_NV &&
        !(s.second && cap == GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV)) {
        return false;
    }
    // Client state: a list being compiled does not take it, and the host refuses it between
    // glBegin and glEnd.
    if (RefusedInsideBeginEnd())
        return true;
    s.enabled = on;
    return true;
}

bool IsEnabled(State& s, GLenum cap, GLboolean* result) {
    if (cap != GL_VERTEX_ARRAY_RANGE_NV)
        return false;
    if (RefusedInsideBeginEnd()) {
        *result = GL_FALSE;
        return true;
    }
    *result = s.enabled ? GL_TRUE : GL_FALSE;
    return true;
}

bool GetBooleanv(State& s, GLenum pname, GLboolean* values) {
    return Get<GLboolean>(s, pname, values,
                          [](double v) -> GLboolean { return v != 0 ? GL_TRUE : GL_FALSE; });
}
bool GetIntegerv(State& s, GLenum pname, GLint* values) {
    return Get<GLint>(s, pname, values, [](double v) { return GLint(v); });
}
bool GetFloatv(State& s, GLenum pname, GLfloat* values) {
    return Get<GLfloat>(s, pname, values, [](double v) { return GLfloat(v); });
}
bool GetDoublev(State& s, GLenum pname, GLdouble* values) {
    return Get<GLdouble>(s, pname, values, [](double v) { return v; });
}

bool GetPointerv(State& s, GLenum pname, GLvoid** values) {
    if (pname != GL_VERTEX_ARRAY_RANGE_POINTER_NV)
        return false;
    if (RefusedInsideBeginEnd())
        return true;
    if (values != nullptr)
        *values = s.pointer;
    return true;
}

bool PushClientAttrib(State& s, GLbitfield mask) {
    try {
        s.stack.push_back(
            {(mask & GL_CLIENT_VERTEX_ARRAY_BIT) != 0, s.enabled, s.pointer, s.length});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void PopClientAttrib(State& s) {
    if (s.stack.empty())
        return;
    const State::Saved saved = s.stack.back();
    s.stack.pop_back();
    if (!saved.kept)
        return;
    s.enabled = saved.enabled;
    s.pointer = saved.pointer;
    s.length = saved.length;
}

bool CheckDrawArrays(State& s, GLint first, GLsizei count) {
    if (first < 0 || count <= 0 || !Checked())
        return true; // the host raises what a bad count or first gives
    std::vector<Array> arrays;
    if (!Valid(s, &arrays))
        return true; // read as ordinary arrays
    const int64_t last = int64_t(first) + int64_t(count) - 1;
    const GLuint hi = last >= int64_t(kMaxElement) ? GLuint(kMaxElement) : GLuint(last);
    return Serves(s, arrays, GLuint(first), hi);
}

bool CheckDrawElements(State& s, GLsizei count, GLenum type, const GLvoid* indices) {
    if (count <= 0 || indices == nullptr || !Checked())
        return true;
    if (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT)
        return true;
    std::vector<Array> arrays;
    if (!Valid(s, &arrays))
        return true;
    GLuint lo = 0, hi = 0;
    if (type == GL_UNSIGNED_BYTE)
        MinMax(static_cast<const GLubyte*>(indices), count, &lo, &hi);
    else if (type == GL_UNSIGNED_SHORT)
        MinMax(static_cast<const GLushort*>(indices), count, &lo, &hi);
    else
        MinMax(static_cast<const GLuint*>(indices), count, &lo, &hi);
    return Serves(s, arrays, lo, hi);
}

bool CheckMultiDrawArrays(State& s, const GLint* first, const GLsizei* count, GLsizei draws) {
    if (first == nullptr || count == nullptr)
        return true;
    for (GLsizei i = 0; i < draws; ++i) {
        if (!CheckDrawArrays(s, first[i], count[i]))
            return false;
    }
    return true;
}

bool CheckMultiDrawElements(State& s, const GLsizei* count, GLenum type,
                            const GLvoid* const* indices, GLsizei draws) {
    if (count == nullptr || indices == nullptr)
        return true;
    for (GLsizei i = 0; i < draws; ++i) {
        if (!CheckDrawElements(s, count[i], type, indices[i]))
            return false;
    }
    return true;
}

} // namespace nvgl::var
