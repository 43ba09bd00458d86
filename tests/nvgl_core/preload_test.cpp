// A GLX program built without the port, run with the emulation's shared library preloaded: the
// NV extensions are listed, their entry points are reached through glXGetProcAddressARB, and
// they draw.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include "support/glx_pbuffer.h"

#include <cstring>
#include <string>

namespace {

using testing_support::GlxContext;

// Matches a whole name by padding both the list and the name with spaces. GL_NV_vertex_program is
// a prefix of GL_NV_vertex_program1_1, so a plain substring search would find the first where only
// the second is listed.
bool Listed(const char* name) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString answers null on failure, and a std::string must not be built from null.
    if (all == nullptr)
        return false;
    const std::string names = std::string(" ") + all + " ";
    return names.find(std::string(" ") + name + " ") != std::string::npos;
}

// The cast is unchecked: F has to match the entry point's real signature before the result is
// called.
template <class F> F Fetch(const char* name) {
    return reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// The centre pixel of the pbuffer after a quad over it, as red, green, blue bits.
int QuadColour() {
    // Grey keeps a missing quad apart from a drawn one: its equal channels read as 0 or 7,
    // depending on how 0.5 rounds, not as the 2 or 4 expected below.
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glRectf(-1, -1, 1, 1);
    GLubyte rgba[4] = {};
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return (rgba[0] > 127 ? 1 : 0) | (rgba[1] > 127 ? 2 : 0) | (rgba[2] > 127 ? 4 : 0);
}

class Preloaded : public ::testing::Test {
  protected:
    // A skip in SetUp keeps the test body from running, so the bodies call GL without checking for
    // a context.
    void SetUp() override {
        if (!GlxContext::Shared().IsCurrent())
            GTEST_SKIP() << "no GLX pbuffer context";
    }
};

} // namespace

TEST_F(Preloaded, ListsTheExtensionsAndAnswersTheirEntryPoints) {
    struct Case {
        const char* extension;
        // Null where only the listing is checked.
        const char* entryPoint;
    } cases[] = {
        {"GL_NV_register_combiners", "glCombinerParameteriNV"},
        {"GL_NV_register_combiners2", "glCombinerStageParameterfvNV"},
        {"GL_NV_vertex_program", "glLoadProgramNV"},
        {"GL_NV_vertex_program1_1", "glGetProgramivNV"},
        {"GL_NV_texture_shader", nullptr},
        {"GL_NV_texture_shader2", nullptr},
        {"GL_NV_texture_shader3", nullptr},
        {"GL_NV_vertex_array_range", "glVertexArrayRangeNV"},
        {"GL_NV_vertex_array_range2", nullptr},
        {"GL_NV_fence", "glSetFenceNV"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Listed(c.extension)) << c.extension;
        if (c.entryPoint != nullptr) {
            // The pointer is compared and not called, so one function type serves for every
            // signature.
            EXPECT_NE(Fetch<void (*)()>(c.entryPoint), nullptr) << c.entryPoint;
        }
    }
    EXPECT_NE(Fetch<void (*)()>("glXAllocateMemoryNV"), nullptr);
}

TEST_F(Preloaded, TheCombinersAndAVertexProgramDraw) {
    auto combinerParameteri = Fetch<PFNGLCOMBINERPARAMETERINVPROC>("glCombinerParameteriNV");
    auto combinerParameterfv = Fetch<PFNGLCOMBINERPARAMETERFVNVPROC>("glCombinerParameterfvNV");
    auto finalInput = Fetch<PFNGLFINALCOMBINERINPUTNVPROC>("glFinalCombinerInputNV");
    ASSERT_TRUE(combinerParameteri && combinerParameterfv && finalInput);
    // The final combiner's D: constant colour 0, green.
    const GLfloat green[4] = {0, 1, 0, 1};
    combinerParameterfv(GL_CONSTANT_COLOR0_NV, green);
    combinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 1);
    // The final combiner computes A*B + (1-A)*C + D. With A, B and C zero that is 0 + 1*0 + D, so
    // D alone gives the colour; C must be zero because A = 0 lets it through whole.
    for (GLenum variable : {GL_VARIABLE_A_NV, GL_VARIABLE_B_NV, GL_VARIABLE_C_NV})
        finalInput(variable, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    finalInput(GL_VARIABLE_D_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glEnable(GL_REGISTER_COMBINERS_NV);
    EXPECT_EQ(QuadColour(), 2);
    // Left enabled, the combiners would still output constant green and the blue quad below would
    // read 2.
    glDisable(GL_REGISTER_COMBINERS_NV);

    auto gen = Fetch<PFNGLGENPROGRAMSNVPROC>("glGenProgramsNV");
    auto bind = Fetch<PFNGLBINDPROGRAMNVPROC>("glBindProgramNV");
    auto load = Fetch<PFNGLLOADPROGRAMNVPROC>("glLoadProgramNV");
    auto parameter = Fetch<PFNGLPROGRAMPARAMETER4FNVPROC>("glProgramParameter4fNV");
    ASSERT_TRUE(gen && bind && load && parameter);
    const char text[] = "!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[COL0], c[5];\nEND";
    GLuint program = 0;
    gen(1, &program);
    bind(GL_VERTEX_PROGRAM_NV, program);
    load(GL_VERTEX_PROGRAM_NV, program, GLsizei(std::strlen(text)),
         reinterpret_cast<const GLubyte*>(text));
    // Sets c[5], which the program copies to the primary colour, to blue: (0, 0, 1) reads as 4.
    parameter(GL_VERTEX_PROGRAM_NV, 5, 0, 0, 1, 1);
    glEnable(GL_VERTEX_PROGRAM_NV);
    EXPECT_EQ(QuadColour(), 4);
    glDisable(GL_VERTEX_PROGRAM_NV);
    // GL keeps an error until it is read, so this one check covers the calls of both halves.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
