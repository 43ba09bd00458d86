// The interposed entry points reach the host's, and the extension string says what the port
// offers.
#include "support/nvgl_context.h"

#include "nvgl/core/core.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace nvgl_test {
namespace {

using InterpositionGL = GLTest;

// Every stage's table answers through the same lookup: only the whole name, and nothing for a
// name it lacks or none at all.
TEST(ProcNames, FindAnswersOnlyTheWholeName) {
    // Only the addresses of these two matter, as distinct values to tell one entry from the other.
    // They are never read, so their being ints says nothing about what a table holds.
    static int a, b;
    // One name is a prefix of the other on purpose. A lookup that stopped comparing at the end of
    // the shorter name would answer &a for "glFogCoordfv".
    static const nvgl::ProcEntry kTable[] = {{"glFogCoordf", &a}, {"glFogCoordfv", &b}};
    const struct {
        const char* name;
        void* want;
    } kCases[] = {
        {"glFogCoordf", &a},          {"glFogCoordfv", &b}, {"glFogCoord", nullptr},
        {"glFogCoordfvEXT", nullptr}, {"", nullptr},        {nullptr, nullptr},
    };
    // The misses fall on both sides of a match: "glFogCoord" is shorter than both entries and
    // "glFogCoordfvEXT" longer. The empty and null names must come back as nullptr too, without
    // the null being read as a string.
    for (const auto& c : kCases)
        EXPECT_EQ(nvgl::Find(kTable, c.name), c.want) << (c.name ? c.name : "(null)");

    // A table of its own kind: the entry itself, with whatever else it holds.
    struct Draw {
        const char* name;
        const char* extension;
    };
    static const Draw kDraws[] = {{"glDrawArraysEXT", "GL_EXT_vertex_array"},
                                  {"glMultiDrawArrays", nullptr}};
    // Comparing with &kDraws[1] checks identity, not equal content: the result points into the
    // caller's table, so the entry's other fields can be read through it.
    EXPECT_EQ(nvgl::FindEntry(kDraws, "glMultiDrawArrays"), &kDraws[1]);
    // "glDrawArrays" is the start of "glDrawArraysEXT", so the whole-name rule has to hold here as
    // it does for Find.
    EXPECT_EQ(nvgl::FindEntry(kDraws, "glDrawArrays"), nullptr);
}

// Compares two pointers for each name: the one the port kept for calling the host, and the one
// GetProcAddress hands to the program. They must differ wherever the host has the function.
TEST_F(InterpositionGL, HostEntryPointsAreNotThePortsOwn) {
    // Were any of these the port's definition, the port would call itself for ever. The
    // port's own is what it offers under the same name.
    const nvgl::HostGL& h = nvgl::Host();
    const nvgl::HostProcs& a = nvgl::Procs();
    struct Row {
        const char* name;
        void* host;
        bool interposed; // the port offers its own under this name
        bool required;
    };
    // The rows are expanded from the port's own call lists, so a call added there is checked here
    // with no edit. In the first list, sym entries take their pointer from Host() and proc entries
    // from Procs(). The second list always uses Procs(), is not marked interposed, and is required
    // unless its need is spelled "optional".
    const Row rows[] = {
#define NVGL_ROW_sym(name) {"gl" #name, reinterpret_cast<void*>(h.name), true, true},
#define NVGL_ROW_proc(name) {"gl" #name, reinterpret_cast<void*>(a.name), true, true},
#define NVGL_ROW(where, port, ret, name, params) NVGL_ROW_##where(name)
        NVGL_INTERPOSED_CALLS(NVGL_ROW)
#undef NVGL_ROW
#define NVGL_ROW(need, type, name)                                                                 \
    {"gl" #name, reinterpret_cast<void*>(a.name), false, std::strcmp(#need, "optional") != 0},
            NVGL_LOOKED_UP_CALLS(NVGL_ROW)
#undef NVGL_ROW
#undef NVGL_ROW_proc
#undef NVGL_ROW_sym
    };
    for (const Row& row : rows) {
        void* ours = nvgl::GetProcAddress(row.name);
        // Both checks read as "if the flag is set, the pointer must exist". A row without the flag
        // passes whatever its pointer is, so an optional host function may be absent.
        EXPECT_TRUE(!row.interposed || ours != nullptr) << row.name;
        EXPECT_TRUE(!row.required || row.host != nullptr) << row.name;
        // A null host pointer is let through first: for an optional function that neither side
        // has, both pointers are null and would otherwise count as equal.
        EXPECT_TRUE(row.host == nullptr || row.host != ours) << row.name;
    }
}

// Finds name as a whole space-separated word, since many extension names begin with another's full
// name. Looking for "GL_NV_texture_shader" in "GL_NV_texture_shader2 GL_NV_texture_shader", the
// hit at 0 ends at 20 on a '2' and is passed over; the hit at 22 ends at 42, the end of the list,
// and counts. The name must not be empty, because its length is what moves the search forward.
bool HasToken(const std::string& list, const std::string& name) {
    size_t at = 0;
    while ((at = list.find(name, at)) != std::string::npos) {
        const bool starts = at == 0 || list[at - 1] == ' ';
        const size_t end = at + name.size();
        if (starts && (end == list.size() || list[end] == ' '))
            return true;
        at = end;
    }
    return false;
}

// Pins down the exact tail, its order and its single spaces, so adding an emulated extension to
// the port means extending this test as well.
TEST_F(InterpositionGL, ExtensionStringAddsTheEmulatedNamesOnceAtTheEnd) {
    const GLubyte* first = glGetString(GL_EXTENSIONS);
    ASSERT_NE(first, nullptr);
    const std::string s = reinterpret_cast<const char*>(first);
    // The leading space belongs to the expected text: it keeps the first emulated name from
    // running into the last name before it.
    const std::string tail = " GL_NV_register_combiners GL_NV_register_combiners2"
                             " GL_NV_vertex_program GL_NV_vertex_program1_1"
                             " GL_NV_vertex_array_range GL_NV_vertex_array_range2 GL_NV_fence"
                             " GL_NV_texture_shader GL_NV_texture_shader2 GL_NV_texture_shader3";
    // Has to stop the test when it fails: with a shorter string the unsigned subtraction below
    // would wrap round and substr would throw.
    ASSERT_GE(s.size(), tail.size());
    EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
    // First and last occurrence coincide when a name appears once. The trailing space keeps
    // "GL_NV_register_combiners2" from counting as a second hit. Two missing names would compare
    // equal as well, so presence rests on the tail check above.
    EXPECT_EQ(s.find("GL_NV_register_combiners "), s.rfind("GL_NV_register_combiners "));
    EXPECT_EQ(s.find("GL_NV_register_combiners2"), s.rfind("GL_NV_register_combiners2"));
    EXPECT_EQ(s.find("GL_NV_vertex_program1_1"), s.rfind("GL_NV_vertex_program1_1"));
    EXPECT_EQ(s.find("GL_NV_texture_shader "), s.rfind("GL_NV_texture_shader "));
    EXPECT_EQ(s.find("GL_NV_texture_shader2"), s.rfind("GL_NV_texture_shader2"));
    EXPECT_EQ(s.find("GL_NV_texture_shader3"), s.rfind("GL_NV_texture_shader3"));
    EXPECT_EQ(s.find("GL_NV_vertex_array_range "), s.rfind("GL_NV_vertex_array_range "));
    EXPECT_EQ(s.find("GL_NV_vertex_array_range2"), s.rfind("GL_NV_vertex_array_range2"));
    EXPECT_EQ(s.find("GL_NV_fence"), s.rfind("GL_NV_fence"));
    // This name is not in the tail, so finding it shows that the names ahead of the emulated ones
    // were kept.
    EXPECT_TRUE(HasToken(s, "GL_ARB_fragment_program"));
    EXPECT_EQ(s.find("  "), std::string::npos);
    // Built once: the same pointer every time, still holding the same text.
    EXPECT_EQ(glGetString(GL_EXTENSIONS), first);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first)), s);
    // Other strings are the host's.
    EXPECT_NE(glGetString(GL_RENDERER), nullptr);
}

// Attribute 2 is the register that NV_vertex_program aliases to the conventional normal. Each call
// must set x, y and z there with w = 1, and still reach the current normal that glGetFloatv
// reports.
TEST_F(InterpositionGL, ConventionalNormalsFillTheWholeVertexProgramRegister) {
    // The port's glNormal3* and glInterleavedArrays are its own and end in the host's.
    auto set4 =
        reinterpret_cast<PFNGLVERTEXATTRIB4FNVPROC>(nvgl::GetProcAddress("glVertexAttrib4fNV"));
    auto get = reinterpret_cast<PFNGLGETVERTEXATTRIBFVNVPROC>(
        nvgl::GetProcAddress("glGetVertexAttribfvNV"));
    ASSERT_TRUE(set4 && get);
    // The integer forms expect GL's signed conversion, (2c + 1) / (2^bits - 1). For shorts 32767
    // gives 65535/65535 = 1, -32768 gives -1 and 0 gives 1/65535, not zero. For bytes -1 gives
    // -1/255. The lambdas capture nothing, which is what lets them be stored as plain function
    // pointers.
    struct {
        const char* what;
        void (*call)();
        float expected[4];
    } const cases[] = {
        {"glNormal3f", [] { glNormal3f(0.5f, -2, 3); }, {0.5f, -2, 3, 1}},
        {"glNormal3dv",
         [] {
             const double v[3] = {1, 2, -4};
             glNormal3dv(v);
         },
         {1, 2, -4, 1}},
        {"glNormal3s", [] { glNormal3s(32767, -32768, 0); }, {1, -1, 1.0f / 65535, 1}},
        {"glNormal3bv",
         [] {
             const GLbyte v[3] = {127, -128, -1};
             glNormal3bv(v);
         },
         {1, -1, -1.0f / 255, 1}},
    };
    for (const auto& c : cases) {
        // Nines appear in none of the expected values, so a component the call leaves alone, w
        // above all, shows up as a mismatch instead of passing on the previous case's result.
        set4(2, 9, 9, 9, 9);
        c.call();
        float got[4], normal[3];
        get(2, GL_CURRENT_ATTRIB_NV, got);
        glGetFloatv(GL_CURRENT_NORMAL, normal);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(got[k], c.expected[k]) << c.what << " [" << k << "]";
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(normal[k], c.expected[k]) << c.what << " normal [" << k << "]";
    }
    const float interleaved[6] = {0, 0, 1, 0.25f, 0.5f, 0.75f}; // GL_N3F_V3F
    // Stride 0 means tightly packed. The call enables the normal and vertex arrays as a side
    // effect, hence the two disables below; nothing is drawn, so the array's contents are not
    // used.
    glInterleavedArrays(GL_N3F_V3F, 0, interleaved);
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Goes through three states in turn: a valid program, a program that failed to load, and vertex
// programs disabled. The raster position from one step is the baseline for the next, so their
// order matters.
TEST_F(InterpositionGL, RasterPositionsRunTheVertexProgram) {
    auto gen = reinterpret_cast<PFNGLGENPROGRAMSNVPROC>(nvgl::GetProcAddress("glGenProgramsNV"));
    auto bind = reinterpret_cast<PFNGLBINDPROGRAMNVPROC>(nvgl::GetProcAddress("glBindProgramNV"));
    auto load = reinterpret_cast<PFNGLLOADPROGRAMNVPROC>(nvgl::GetProcAddress("glLoadProgramNV"));
    auto param = reinterpret_cast<PFNGLPROGRAMPARAMETER4FNVPROC>(
        nvgl::GetProcAddress("glProgramParameter4fNV"));
    ASSERT_TRUE(gen && bind && load && param);
    GLuint id = 0;
    gen(1, &id);
    bind(GL_VERTEX_PROGRAM_NV, id);
    // The position is offset by c[0] and the colour is taken from c[1], so neither result can come
    // from fixed function. glRasterPos2f(0, 0) supplies (0, 0, 0, 1), which becomes clip (0.5,
    // -0.5, 0, 1): window x is (0.5 + 1) / 2 = 0.75 of kSize and y is 0.25 of it.
    const std::string text = "!!VP1.0\nADD o[HPOS], v[0], c[0];\nMOV o[COL0], c[1];\nEND";
    load(GL_VERTEX_PROGRAM_NV, id, GLsizei(text.size()),
         reinterpret_cast<const GLubyte*>(text.data()));
    param(GL_VERTEX_PROGRAM_NV, 0, 0.5f, -0.5f, 0, 0);
    param(GL_VERTEX_PROGRAM_NV, 1, 0.25f, 0.5f, 0.75f, 1);
    glEnable(GL_VERTEX_PROGRAM_NV);
    glRasterPos2f(0, 0);
    float position[4], colour[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    glGetFloatv(GL_CURRENT_RASTER_COLOR, colour);
    EXPECT_FLOAT_EQ(position[0], 0.75f * kSize); // clip x 0.5
    EXPECT_FLOAT_EQ(position[1], 0.25f * kSize); // clip y -0.5
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // No valid program: refused like glBegin, the raster position left as it was.
    const std::string bad = "!!VP1.0\nMOV o[COL0], c[1];\nEND";
    // This text never writes o[HPOS], which a !!VP1.0 program must do, so the load itself fails.
    load(GL_VERTEX_PROGRAM_NV, id, GLsizei(bad.size()),
         reinterpret_cast<const GLubyte*>(bad.data()));
    // Reading the load's error here also clears it. Otherwise the check after glRasterPos2f could
    // pass on this older error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    glRasterPos2f(-0.5f, 0.5f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    // Had the refused call gone through, x = -0.5 would have given 0.25 of kSize.
    EXPECT_FLOAT_EQ(position[0], 0.75f * kSize);
    glDisable(GL_VERTEX_PROGRAM_NV);
    glRasterPos2f(-0.5f, 0.5f);
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    EXPECT_FLOAT_EQ(position[0], 0.25f * kSize);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Draws points at chosen pixels of row 5 through several evaluator routes: immediate, display
// list, mesh and grid point. One read of that row then checks them all.
TEST_F(InterpositionGL, VertexAttributeMapsReachTheInterposedEvaluators) {
    auto gen = Proc<PFNGLGENPROGRAMSNVPROC>("glGenProgramsNV");
    auto bind = Proc<PFNGLBINDPROGRAMNVPROC>("glBindProgramNV");
    auto load = Proc<PFNGLLOADPROGRAMNVPROC>("glLoadProgramNV");
    ASSERT_TRUE(gen && bind && load);
    GLuint id = 0;
    gen(1, &id);
    bind(GL_VERTEX_PROGRAM_NV, id);
    const std::string text = "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[COL0], v[6];\nEND";
    load(GL_VERTEX_PROGRAM_NV, id, GLsizei(text.size()),
         reinterpret_cast<const GLubyte*>(text.data()));
    // Maps a pixel index to the normalized coordinate of its centre: pixel 3 gives 7 / kSize - 1,
    // which the viewport turns back into 3.5. Aiming at centres keeps rounding from moving a point
    // to its neighbour.
    auto ndc = [](int pixel) { return (2.0f * float(pixel) + 1.0f) / kSize - 1.0f; };
    // u = k puts the vertex on pixel (k, 5); v[6] runs from black to (1, 0.5, 0.25, 1).
    const float row[8] = {ndc(0), ndc(5), 0, 1, ndc(kSize - 1), ndc(5), 0, 1};
    const float colour[8] = {0, 0, 0, 1, 1, 0.5f, 0.25f, 1};
    // Order 2 with a stride of 4 floats makes each map a straight line between two points. As ndc
    // is linear in the pixel index and the domain is 0 to kSize - 1, u = k lands exactly on
    // ndc(k).
    glMap1f(GL_MAP1_VERTEX_ATTRIB0_4_NV, 0, kSize - 1, 4, 2, row);
    glMap1f(GL_MAP1_VERTEX_ATTRIB6_4_NV, 0, kSize - 1, 4, 2, colour);
    EXPECT_EQ(Errors(), std::vector<GLenum>{});
    GLint order = 0;
    glGetMapiv(GL_MAP1_VERTEX_ATTRIB6_4_NV, GL_ORDER, &order);
    EXPECT_EQ(order, 2);
    glEnable(GL_VERTEX_PROGRAM_NV);
    glEnable(GL_MAP1_VERTEX_ATTRIB0_4_NV);
    glEnable(GL_MAP1_VERTEX_ATTRIB6_4_NV);

    const GLuint list = glGenLists(1);
    // GL_COMPILE records without drawing, so pixel 3 is filled by the glCallList after the clear.
    // The evaluator call therefore has to survive being stored in a list.
    glNewList(list, GL_COMPILE);
    glBegin(GL_POINTS);
    glEvalCoord1f(3);
    glEnd();
    glEndList();
    // Blue with alpha 0 cannot be mistaken for a drawn point, whose alpha is 1 and whose blue is
    // at most 0.25.
    glClearColor(0, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_POINTS);
    glEvalCoord1f(kSize - 1);
    glEnd();
    glCallList(list);
    // The grid has kSize - 1 steps over 0 to kSize - 1, so grid index i is u = i. The mesh from 9
    // to 10 fills pixels 9 and 10, and glEvalPoint1(12) below fills pixel 12.
    glMapGrid1f(kSize - 1, 0, kSize - 1);
    glEvalMesh1(GL_POINT, 9, 10);
    // The grid restored by glPopAttrib is the one glEvalPoint1 uses inside glBegin.
    glPushAttrib(GL_EVAL_BIT);
    glMapGrid1f(1, 0, 1);
    glPopAttrib();
    glBegin(GL_POINTS);
    glEvalPoint1(12);
    glEnd();
    EXPECT_EQ(Errors(), std::vector<GLenum>{});
    unsigned char pixels[kSize * 4];
    glReadPixels(0, 5, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Pixels 3, 9, 10, 12 and the last should hold the colour line at s = k / (kSize - 1), the
    // last being the full (1, 0.5, 0.25, 1). The others must still show the clear colour, so a
    // stray point fails too.
    for (int k = 0; k < kSize; ++k) {
        const bool drawn = k == 3 || k == 9 || k == 10 || k == 12 || k == kSize - 1;
        const float s = float(k) / (kSize - 1);
        const float want[4] = {drawn ? s : 0, drawn ? 0.5f * s : 0, drawn ? 0.25f * s : 1,
                               drawn ? 1.0f : 0};
        for (int c = 0; c < 4; ++c) {
            // One and a half steps of an 8-bit channel leaves room for rounding in the
            // interpolation and in the framebuffer.
            EXPECT_NEAR(pixels[k * 4 + c] / 255.0f, want[c], 1.5f / 255)
                << "pixel " << k << " [" << c << "]";
        }
    }
    // Fixed function: the attribute maps are not used, and with no conventional vertex map
    // the host evaluates nothing.
    glDisable(GL_VERTEX_PROGRAM_NV);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_POINTS);
    glEvalCoord1f(3);
    glEnd();
    glReadPixels(3, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Index 2 is the blue byte of the one pixel read, which the clear set to 255.
    EXPECT_EQ(pixels[2], 255);
    EXPECT_EQ(Errors(), std::vector<GLenum>{});
    glDeleteLists(list, 1);
}

TEST_F(InterpositionGL, ActiveTextureThroughProcAddressIsThePortsOwn) {
    // The program reaches glActiveTextureARB through wglGetProcAddress; the texture-enable
    // shadow only follows unit changes made through the port.
    void* port = nvgl::GetProcAddress("glActiveTextureARB");
    ASSERT_NE(port, nullptr);
    // Getting the host's pointer here would let the program change units without the port
    // noticing, and later texture enables would be recorded against the wrong unit.
    EXPECT_NE(port, nvgl::HostProcAddress("glActiveTextureARB"));
    EXPECT_EQ(nvgl::GetProcAddress("glNoSuchFunction"), nullptr);
}

// The first loop takes names the port must offer and expects both GLX lookups to return that same
// pointer. The second takes names that the host must have.
TEST_F(InterpositionGL, GlxGetProcAddressAnswersTheEmulationFirst) {
    // A GLX program gets what wglGetProcAddress gives: the port's entry points where the
    // context emulates them, the host's for every other name.
    for (const char* name : {"glActiveTextureARB", "glCombinerParameteriNV", "glBindProgramNV",
                             "glVertexArrayRangeNV", "glGenFencesNV", "glXAllocateMemoryNV"}) {
        const auto* n = reinterpret_cast<const GLubyte*>(name);
        void* port = nvgl::GetProcAddress(name);
        ASSERT_NE(port, nullptr) << name;
        EXPECT_EQ(reinterpret_cast<void*>(glXGetProcAddressARB(n)), port) << name;
        EXPECT_EQ(reinterpret_cast<void*>(glXGetProcAddress(n)), port) << name;
    }
    for (const char* name : {"glGenProgramsARB", "glBlendColor"}) {
        const auto* n = reinterpret_cast<const GLubyte*>(name);
        void* host = nvgl::HostProcAddress(name);
        ASSERT_NE(host, nullptr) << name;
        // Host and GLX pointers are compared only if the port has no entry of its own, since its
        // own would rightly win.
        if (nvgl::GetProcAddress(name) == nullptr) {
            EXPECT_EQ(reinterpret_cast<void*>(glXGetProcAddressARB(n)), host) << name;
            EXPECT_EQ(reinterpret_cast<void*>(glXGetProcAddress(n)), host) << name;
        }
    }
    EXPECT_EQ(glXGetProcAddressARB(nullptr), nullptr);
}

// Gives two contexts different combiner counts, 3 and 6, and switches back and forth. A count held
// globally would show the last value written in both.
TEST_F(InterpositionGL, EachContextKeepsItsOwnState) {
    // Asks through glGetIntegerv, so the answer belongs to whichever context is current at the
    // moment of the call.
    auto stages = [] {
        GLint n = 0;
        glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &n);
        return n;
    };
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 3);
    {
        GLContext other; // current from here on
        ASSERT_TRUE(other.ok());
        // A new context reports the initial count of 1, not the 3 just set in the first one.
        EXPECT_EQ(stages(), 1);
        rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 6);
        EXPECT_EQ(stages(), 6);
        ASSERT_TRUE(context_->MakeCurrent());
        EXPECT_EQ(stages(), 3);
        ASSERT_TRUE(other.MakeCurrent());
        EXPECT_EQ(stages(), 6);
    }
    // The second context was current when its scope ended and destroyed it, so the first has to be
    // made current again before more GL calls.
    ASSERT_TRUE(context_->MakeCurrent());
    EXPECT_EQ(stages(), 3);
    EXPECT_TRUE(Errors().empty());
}

// A context made while MESA_EXTENSION_OVERRIDE takes names out.
struct Override {
    // Goes into the environment variable unchanged. The flags after it say which names are
    // expected to be missing, including those lost because another one was removed.
    const char* value;
    bool rcOff, vpOff;
    bool rc2Off; // GL_NV_register_combiners2 goes with GL_NV_register_combiners
    bool tsOff;  // GL_NV_texture_shader too: its stages are the combiners' program
    // The range (range2 goes with it) and the fences ride on the programs' interposition:
    // without both program extensions they go too.
    bool varOff, var2Off, fenceOff;
};
// Not built on GLTest, because each case needs a context created after its own override has been
// set.
class OverrideTest : public ::testing::TestWithParam<Override> {};

TEST_P(OverrideTest, NameWithLeadingMinusIsLeftOut) {
    const Override o = GetParam();
    // The variable must be set before the context is created and stay set while it lives; the
    // inner scope destroys the context before unsetenv runs.
    setenv("MESA_EXTENSION_OVERRIDE", o.value, 1);
    {
        GLContext context;
        ASSERT_TRUE(context.ok());
        const std::string s = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const bool rcOff = o.rcOff, vpOff = o.vpOff;
        EXPECT_EQ(HasToken(s, "GL_NV_register_combiners"), !rcOff) << s;
        EXPECT_EQ(HasToken(s, "GL_NV_vertex_program"), !vpOff) << s;
        // The string and the entry points must agree: a program that skips the string and tests
        // the pointer has to reach the same conclusion.
        EXPECT_EQ(nvgl::GetProcAddress("glCombinerInputNV") != nullptr, !rcOff);
        EXPECT_EQ(HasToken(s, "GL_NV_register_combiners2"), !o.rc2Off) << s;
        EXPECT_EQ(nvgl::GetProcAddress("glCombinerStageParameterfvNV") != nullptr, !o.rc2Off);
        // Without the extension its enable is no enable at all.
        glEnable(GL_PER_STAGE_CONSTANTS_NV);
        EXPECT_EQ(glGetError(), o.rc2Off ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR));
        EXPECT_EQ(glIsEnabled(GL_PER_STAGE_CONSTANTS_NV), o.rc2Off ? GL_FALSE : GL_TRUE);
        // When the extension is hidden, glIsEnabled raises an error of its own for the unknown
        // name. It is dropped here so that the next check sees only its own call.
        glGetError();
        EXPECT_EQ(HasToken(s, "GL_NV_texture_shader"), !o.tsOff) << s;
        // The second rides on the first; the host has what it needs.
        const bool ts2Off =
            o.tsOff || std::string(o.value).find("-GL_NV_texture_shader2") != std::string::npos;
        // The two later texture shader names have no flag; what is expected of them is worked out
        // from the override text. "-GL_NV_texture_shader2" leaves tsOff false but makes ts2Off and
        // then ts3Off true, while "-GL_NV_texture_shader3" makes only ts3Off true.
        EXPECT_EQ(HasToken(s, "GL_NV_texture_shader2"), !ts2Off) << s;
        // The third rides on the second, and goes alone.
        const bool ts3Off =
            ts2Off || std::string(o.value).find("-GL_NV_texture_shader3") != std::string::npos;
        EXPECT_EQ(HasToken(s, "GL_NV_texture_shader3"), !ts3Off) << s;
        glEnable(GL_TEXTURE_SHADER_NV);
        EXPECT_EQ(glGetError(), o.tsOff ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR));
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_SHADER_NV), o.tsOff ? GL_FALSE : GL_TRUE);
        glGetError();
        glDisable(GL_TEXTURE_SHADER_NV);
        glGetError();
        EXPECT_EQ(nvgl::EmulatingRegisterCombiners(), !rcOff);
        EXPECT_EQ(nvgl::EmulatingVertexProgram(), !vpOff);
        EXPECT_EQ(HasToken(s, "GL_NV_vertex_array_range"), !o.varOff) << s;
        EXPECT_EQ(HasToken(s, "GL_NV_vertex_array_range2"), !o.var2Off) << s;
        EXPECT_EQ(HasToken(s, "GL_NV_fence"), !o.fenceOff) << s;
        EXPECT_EQ(nvgl::GetProcAddress("glVertexArrayRangeNV") != nullptr, !o.varOff);
        EXPECT_EQ(nvgl::GetProcAddress("wglAllocateMemoryNV") != nullptr, !o.varOff);
        EXPECT_EQ(nvgl::GetProcAddress("glSetFenceNV") != nullptr, !o.fenceOff);
        // Hidden, the range's enable and queries are no names at all, and the second
        // enable goes with range2 alone.
        glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
        EXPECT_EQ(glGetError(), o.varOff ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR));
        // Nothing was enabled under this name; disabling it is enough to learn whether the port
        // recognises the enum, and it changes no state.
        glDisableClientState(GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV);
        EXPECT_EQ(glGetError(), o.var2Off ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR));
        // Starts at -1, so the 0 expected when the range is offered must have been written by the
        // query.
        GLint length = -1;
        glGetIntegerv(GL_VERTEX_ARRAY_RANGE_LENGTH_NV, &length);
        EXPECT_EQ(glGetError(), o.varOff ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR));
        if (!o.varOff) {
            EXPECT_EQ(length, 0);
        }
        glGetError();
    }
    unsetenv("MESA_EXTENSION_OVERRIDE");
}

// The flags follow the struct's order: rc, vp, rc2, ts, var, var2, fence. Removing one program
// extension leaves the range and fences in place, and only the row removing both turns them off.
// That row also has a doubled space and a name the port does not emulate, neither of which may
// upset the parsing. Rows with all flags false remove a name without a flag, and everything that
// has one must stay.
INSTANTIATE_TEST_SUITE_P(
    Overrides, OverrideTest,
    ::testing::Values(
        Override{"-GL_NV_vertex_program", false, true, false, false, false, false, false},
        Override{"-GL_NV_register_combiners", true, false, true, true, false, false, false},
        Override{"-GL_EXT_fog_coord  -GL_NV_register_combiners "
                 "-GL_NV_vertex_program",
                 true, true, true, true, true, true, true},
        Override{"-GL_NV_vertex_program1_1", false, false, false, false, false, false, false},
        Override{"-GL_NV_register_combiners2", false, false, true, false, false, false, false},
        Override{"-GL_NV_texture_shader", false, false, false, true, false, false, false},
        Override{"-GL_NV_texture_shader2", false, false, false, false, false, false, false},
        Override{"-GL_NV_texture_shader3", false, false, false, false, false, false, false},
        Override{"-GL_NV_vertex_array_range", false, false, false, false, true, true, false},
        Override{"-GL_NV_vertex_array_range2", false, false, false, false, false, true, false},
        Override{"-GL_NV_fence", false, false, false, false, false, false, true},
        Override{"-GL_NV_fence -GL_NV_vertex_array_range2", false, false, false, false, false, true,
                 true}));

} // namespace
} // namespace nvgl_test
