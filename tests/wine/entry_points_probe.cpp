// A Windows program that asks the opengl32.dll beside it, as a program does, for the range,
// its allocator and the fences, uses each once and prints what it saw, one line each. Run
// under Wine by wine_entry_points_test.
#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

using Allocate = void*(WINAPI*)(GLsizei, GLfloat, GLfloat, GLfloat);
using Free = void(WINAPI*)(void*);

bool HasToken(const char* list, const char* name) {
    const size_t n = std::strlen(name);
    for (const char* p = list; p != nullptr && *p != '\0';) {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end != '\0' && *end != ' ')
            ++end;
        // The lengths must agree as well: GL_NV_vertex_array_range (24 characters) is the
        // beginning of GL_NV_vertex_array_range2 (25), and a plain substring search would report
        // the first when only the second is listed. A null list has no tokens and gives false.
        if (size_t(end - p) == n && std::strncmp(p, name, n) == 0)
            return true;
        p = end;
    }
    return false;
}

// Needs a current context, as wglGetProcAddress does, and gives null for a name it does not know.
// The step through void (*)() keeps compilers from warning about a cast between unrelated function
// types.
template <class F> F Proc(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
}

// A window with a GL context current, or false.
bool MakeContext(HDC* madeDc, HGLRC* made) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "probe";
    if (RegisterClassA(&wc) == 0)
        return false;
    HWND window = CreateWindowA("probe", "probe", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                nullptr, wc.hInstance, nullptr);
    if (window == nullptr)
        return false;
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 16;
    const int format = ChoosePixelFormat(dc, &pfd);
    // The window's pixel format has to be set before wglCreateContext, which builds the context
    // for that format.
    if (format == 0 || !SetPixelFormat(dc, format, &pfd))
        return false;
    HGLRC context = wglCreateContext(dc);
    *madeDc = dc;
    *made = context;
    return context != nullptr && wglMakeCurrent(dc, context);
}

// Whether a list compiled in `first` with a combiner command between two colours runs whole in
// `second`: the stages it sets and the last colour, as one line.
void CallListElsewhere(const char* how, HDC dc, HGLRC first, HGLRC second) {
    // The lookup relies on the context the caller left current; main calls this with `first`
    // current.
    const auto combiner = Proc<PFNGLCOMBINERPARAMETERINVPROC>("glCombinerParameteriNV");
    if (combiner == nullptr || !wglMakeCurrent(dc, first)) {
        std::printf("%s: no list\n", how);
        return;
    }
    const GLuint list = glGenLists(1);
    // GL_COMPILE records without executing, so the values read below can only come from the replay
    // in `second`.
    glNewList(list, GL_COMPILE);
    glColor3f(0.25f, 0, 0);
    combiner(GL_NUM_GENERAL_COMBINERS_NV, 3);
    // This second colour shows whether the replay got past the combiner command. A whole run gives
    // stages 3 and red 0.50, while one that stopped at the combiner would leave red at 0.25. A
    // list unknown to `second` is ignored, and red keeps the initial 1.00 of a new context.
    glColor3f(0.5f, 0, 0);
    glEndList();
    GLint stages = 0;
    GLfloat colour[4] = {};
    if (wglMakeCurrent(dc, second)) {
        glCallList(list);
        glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &stages);
        glGetFloatv(GL_CURRENT_COLOR, colour);
    }
    std::printf("%s: stages %d red %.2f\n", how, int(stages), double(colour[0]));
    // Back to `first` to delete the list there, and to leave a context current for the caller's
    // next lookup.
    wglMakeCurrent(dc, first);
    glDeleteLists(list, 1);
}

} // namespace

// Prints its findings in a fixed order, which entry_points_test.cpp compares line by line, so a
// line added or moved here has to change there too. Most checks only print yes or no and go on;
// exit status 1 means that there was no context or that a function needed below is missing.
int main() {
    HDC dc = nullptr;
    HGLRC first = nullptr;
    if (!MakeContext(&dc, &first)) {
        std::printf("no context\n");
        return 1;
    }
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    for (const char* name :
         {"GL_NV_vertex_array_range", "GL_NV_vertex_array_range2", "GL_NV_fence"}) {
        std::printf("extension %s %s\n", name, HasToken(extensions, name) ? "yes" : "no");
    }
    // Names that are not called later, such as glIsFenceNV, are checked for presence only.
    for (const char* name :
         {"wglAllocateMemoryNV", "wglFreeMemoryNV", "glVertexArrayRangeNV",
          "glFlushVertexArrayRangeNV", "glGenFencesNV", "glDeleteFencesNV", "glSetFenceNV",
          "glTestFenceNV", "glFinishFenceNV", "glIsFenceNV", "glGetFenceivNV"}) {
        std::printf("entry point %s %s\n", name, wglGetProcAddress(name) != nullptr ? "yes" : "no");
    }

    const auto allocate = Proc<Allocate>("wglAllocateMemoryNV");
    const auto release = Proc<Free>("wglFreeMemoryNV");
    const auto range = Proc<PFNGLVERTEXARRAYRANGENVPROC>("glVertexArrayRangeNV");
    const auto gen = Proc<PFNGLGENFENCESNVPROC>("glGenFencesNV");
    const auto set = Proc<PFNGLSETFENCENVPROC>("glSetFenceNV");
    const auto finish = Proc<PFNGLFINISHFENCENVPROC>("glFinishFenceNV");
    const auto test = Proc<PFNGLTESTFENCENVPROC>("glTestFenceNV");
    // Stops before a call through a null pointer; the lines already printed show which name was
    // missing.
    if (!allocate || !release || !range || !gen || !set || !finish || !test)
        return 1;

    // The three floats are the read frequency, the write frequency and the priority.
    void* memory = allocate(4096, 0, 0.5f, 1);
    // Aligned here means an address divisible by 32.
    std::printf("memory aligned %s\n",
                memory != nullptr && reinterpret_cast<uintptr_t>(memory) % 32 == 0 ? "yes" : "no");
    std::printf("memory of size 0 %s\n", allocate(0, 0, 0, 0) == nullptr ? "null" : "given");
    static const GLfloat quad[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
    std::memcpy(memory, quad, sizeof quad);
    // The quad lies at the start of the allocated block, so the draw below takes its vertices from
    // inside the range.
    glVertexPointer(2, GL_FLOAT, 0, memory);
    glEnableClientState(GL_VERTEX_ARRAY);
    range(4096, memory);
    glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    GLint length = 0;
    GLboolean valid = GL_FALSE;
    // Asked after the range is set and enabled, so the length should be the 4096 passed above.
    glGetIntegerv(GL_VERTEX_ARRAY_RANGE_LENGTH_NV, &length);
    glGetBooleanv(GL_VERTEX_ARRAY_RANGE_VALID_NV, &valid);
    std::printf("range length %d valid %s\n", int(length), valid ? "yes" : "no");
    glDrawArrays(GL_QUADS, 0, 4);
    GLvoid* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_RANGE_POINTER_NV, &pointer);
    std::printf("range pointer %s\n", pointer == memory ? "the memory" : "other");

    GLuint fence = 0;
    gen(1, &fence);
    set(fence, GL_ALL_COMPLETED_NV);
    // Blocks until the fence has completed, so the test on the next line does not depend on how
    // fast the drawing is.
    finish(fence);
    std::printf("fence %u complete %s\n", fence, test(fence) == GL_TRUE ? "yes" : "no");
    // The range is switched off and cleared before its memory is released. The vertex pointer
    // still holds the old address, so nothing may be drawn from the arrays after this.
    glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    range(0, nullptr);
    release(memory);
    // GL keeps an error until it is asked for, so 0x0000 here speaks for all the calls made in
    // `first` so far.
    std::printf("errors 0x%04X\n", unsigned(glGetError()));

    // Sharing: contexts that share lists run each other's lists whole. (Wine refuses
    // wglShareLists for a context that has been current.)
    HGLRC joining = wglCreateContext(dc);
    // `joining` is the one that takes over the lists of `first`, and it is still unused at this
    // point.
    std::printf("wglShareLists %s\n",
                joining != nullptr && wglShareLists(first, joining) ? "yes" : "no");
    CallListElsewhere("after wglShareLists", dc, first, joining);
    using CreateAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
    const auto createAttribs = Proc<CreateAttribs>("wglCreateContextAttribsARB");
    // The zero ends an attribute list with no entries, so the context gets the defaults. Sharing
    // comes from passing `first` as the second argument.
    const int none[] = {0};
    HGLRC made = createAttribs != nullptr ? createAttribs(dc, first, none) : nullptr;
    std::printf("wglCreateContextAttribsARB %s\n", made != nullptr ? "yes" : "no");
    CallListElsewhere("made sharing", dc, first, made);
    // No context is current any more when the two are deleted.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(joining);
    wglDeleteContext(made);
    return 0;
}
