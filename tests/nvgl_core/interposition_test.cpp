// The interposed entry points reach the host's, and the extension string says what the port
// offers.
#include "nvgl_core/gl_context.h"

#include "nvgl/core/core.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace nvgl_test {
namespace {

using InterpositionGL = GLTest;

TEST_F(InterpositionGL, HostEntryPointsAreNotThePortsOwn) {
    // Were any of these the port's definition, the port would call itself for ever. The
    // port's own is what it offers under the same name.
    const nvgl::HostGL& h = nvgl::Host();
    const nvgl::HostArb& a = nvgl::Arb();
    struct Row {
        const char* name;
        void* host;
        bool interposed;  // the port offers its own under this name
        bool required;
    };
    const Row rows[] = {
#define NVGL_ROW_sym(name) {"gl" #name, reinterpret_cast<void*>(h.name), true, true},
#define NVGL_ROW_proc(name) {"gl" #name, reinterpret_cast<void*>(a.name), true, true},
#define NVGL_ROW(where, port, ret, name, params) NVGL_ROW_##where(name)
        NVGL_INTERPOSED_CALLS(NVGL_ROW)
#undef NVGL_ROW
#define NVGL_ROW(need, type, name) \
    {"gl" #name, reinterpret_cast<void*>(a.name), false, std::strcmp(#need, "required") == 0},
        NVGL_ARB_CALLS(NVGL_ROW)
#undef NVGL_ROW
#undef NVGL_ROW_proc
#undef NVGL_ROW_sym
    };
    for (const Row& row : rows) {
        void* ours = nvgl::GetProcAddress(row.name);
        EXPECT_TRUE(!row.interposed || ours != nullptr) << row.name;
        EXPECT_TRUE(!row.required || row.host != nullptr) << row.name;
        EXPECT_TRUE(row.host == nullptr || row.host != ours) << row.name;
    }
}

bool HasToken(const std::string& list, const std::string& name) {
    size_t at = 0;
    while ((at = list.find(name, at)) != std::string::npos) {
        const bool starts = at == 0 || list[at - 1] == ' ';
        const size_t end = at + name.size();
        if (starts && (end == list.size() || list[end] == ' ')) return true;
        at = end;
    }
    return false;
}

TEST_F(InterpositionGL, ExtensionStringAddsBothNamesOnceAtTheEnd) {
    const GLubyte* first = glGetString(GL_EXTENSIONS);
    ASSERT_NE(first, nullptr);
    const std::string s = reinterpret_cast<const char*>(first);
    const std::string tail = " GL_NV_register_combiners GL_NV_vertex_program";
    ASSERT_GE(s.size(), tail.size());
    EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
    EXPECT_EQ(s.find("GL_NV_register_combiners"), s.rfind("GL_NV_register_combiners"));
    EXPECT_TRUE(HasToken(s, "GL_ARB_fragment_program"));
    EXPECT_EQ(s.find("  "), std::string::npos);
    // Built once: the same pointer every time, still holding the same text.
    EXPECT_EQ(glGetString(GL_EXTENSIONS), first);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first)), s);
    // Other strings are the host's.
    EXPECT_NE(glGetString(GL_RENDERER), nullptr);
}

TEST_F(InterpositionGL, ActiveTextureThroughProcAddressIsThePortsOwn) {
    // The program reaches glActiveTextureARB through wglGetProcAddress; the texture-enable
    // shadow only follows unit changes made through the port.
    void* port = nvgl::GetProcAddress("glActiveTextureARB");
    ASSERT_NE(port, nullptr);
    EXPECT_NE(port, reinterpret_cast<void*>(glXGetProcAddressARB(
                        reinterpret_cast<const GLubyte*>("glActiveTextureARB"))));
    EXPECT_EQ(nvgl::GetProcAddress("glNoSuchFunction"), nullptr);
}

TEST_F(InterpositionGL, EachContextKeepsItsOwnState) {
    auto stages = [] {
        GLint n = 0;
        glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &n);
        return n;
    };
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 3);
    {
        GLContext other;  // current from here on
        ASSERT_TRUE(other.ok());
        EXPECT_EQ(stages(), 1);
        rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 6);
        EXPECT_EQ(stages(), 6);
        ASSERT_TRUE(context_->MakeCurrent());
        EXPECT_EQ(stages(), 3);
        ASSERT_TRUE(other.MakeCurrent());
        EXPECT_EQ(stages(), 6);
    }
    ASSERT_TRUE(context_->MakeCurrent());
    EXPECT_EQ(stages(), 3);
    EXPECT_TRUE(Errors().empty());
}

// A context made while MESA_EXTENSION_OVERRIDE takes names out.
struct Override {
    const char* value;
    bool rcOff, vpOff;
};
class OverrideTest : public ::testing::TestWithParam<Override> {};

TEST_P(OverrideTest, NameWithLeadingMinusIsLeftOut) {
    const Override o = GetParam();
    setenv("MESA_EXTENSION_OVERRIDE", o.value, 1);
    {
        GLContext context;
        ASSERT_TRUE(context.ok());
        const std::string s = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const bool rcOff = o.rcOff, vpOff = o.vpOff;
        EXPECT_EQ(HasToken(s, "GL_NV_register_combiners"), !rcOff) << s;
        EXPECT_EQ(HasToken(s, "GL_NV_vertex_program"), !vpOff) << s;
        EXPECT_EQ(nvgl::GetProcAddress("glCombinerInputNV") != nullptr, !rcOff);
        EXPECT_EQ(nvgl::EmulatingRegisterCombiners(), !rcOff);
        EXPECT_EQ(nvgl::EmulatingVertexProgram(), !vpOff);
    }
    unsetenv("MESA_EXTENSION_OVERRIDE");
}

INSTANTIATE_TEST_SUITE_P(Overrides, OverrideTest,
                         ::testing::Values(
                             Override{"-GL_NV_vertex_program", false, true},
                             Override{"-GL_NV_register_combiners", true, false},
                             Override{"-GL_EXT_fog_coord  -GL_NV_register_combiners "
                                      "-GL_NV_vertex_program",
                                      true, true},
                             Override{"-GL_NV_vertex_program1_1", false, false}));

}  // namespace
}  // namespace nvgl_test
