// Contexts made to share display lists share the port's records of them: a list compiled in
// one runs whole in the other, also once the first is gone; a context that shares nothing sees
// none of them.
#include "support/nvgl_context.h"

#include <memory>

// Declared where GLX_GLXEXT_PROTOTYPES is; the port defines it.
extern "C" GLXContext glXCreateContextAttribsARB(Display* display, GLXFBConfig config,
                                                 GLXContext share, Bool direct,
                                                 const int* attributes);

namespace nvgl_test {
namespace {

using testing_support::PbufferContext;
using testing_support::SharedDisplay;
using Creation = PbufferContext::Creation;

// A configuration with a visual as well, which glXCreateContext takes.
GLXFBConfig Config() {
    static const GLXFBConfig config = [] {
        const int attributes[] = {GLX_DRAWABLE_TYPE,
                                  GLX_PBUFFER_BIT | GLX_WINDOW_BIT,
                                  GLX_X_RENDERABLE,
                                  True,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_DOUBLEBUFFER,
                                  True,
                                  None};
        Display* display = SharedDisplay();
        int count = 0;
        GLXFBConfig* configs =
            display != nullptr
                ? glXChooseFBConfig(display, DefaultScreen(display), attributes, &count)
                : nullptr;
        const GLXFBConfig chosen = configs != nullptr && count > 0 ? configs[0] : nullptr;
        if (configs != nullptr)
            XFree(configs);
        return chosen;
    }();
    return config;
}

struct CreationCase {
    const char* name;
    Creation creation;
};

class SharedListsGL : public ::testing::TestWithParam<CreationCase> {
  protected:
    void SetUp() override {
        first_ = std::make_unique<PbufferContext>(SharedDisplay(), Config(), kSize);
        ASSERT_TRUE(first_->ok()) << "no pbuffer context";
        second_ = std::make_unique<PbufferContext>(SharedDisplay(), Config(), kSize,
                                                   first_->context(), GetParam().creation);
        alone_ = std::make_unique<PbufferContext>(SharedDisplay(), Config(), kSize);
        ASSERT_TRUE(second_->ok()) << GetParam().name << " made no context";
        ASSERT_TRUE(alone_->ok());
        ASSERT_TRUE(first_->MakeCurrent());
        ASSERT_TRUE(rc.Load()) << "the register combiners are not offered";
    }
    void TearDown() override {
        if (first_ != nullptr)
            first_->Release();
        alone_.reset();
        second_.reset();
        first_.reset();
    }

    static GLint Stages() {
        GLint n = 0;
        glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &n);
        return n;
    }
    static GLfloat Red() {
        GLfloat c[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, c);
        return c[0];
    }
    // A list of host commands around a port command: each host part is a segment of its own.
    GLuint CompileList(GLint stages, GLuint name = 0) {
        const GLuint list = name != 0 ? name : glGenLists(1);
        glNewList(list, GL_COMPILE);
        glColor3f(0.25f, 0, 0);
        rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, stages);
        glColor3f(0.5f, 0, 0);
        glEndList();
        return list;
    }

    std::unique_ptr<PbufferContext> first_, second_, alone_;
    Combiners rc{};
};

TEST_P(SharedListsGL, AListCompiledInOneContextRunsWholeInTheOtherAndOutlivesIt) {
    const GLuint list = CompileList(3);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    ASSERT_TRUE(second_->MakeCurrent());
    glCallList(list);
    EXPECT_EQ(Stages(), 3);
    EXPECT_FLOAT_EQ(Red(), 0.5f) << "only the list's first host segment ran";

    // The other context's state stays its own: only the objects are shared.
    ASSERT_TRUE(first_->MakeCurrent());
    EXPECT_EQ(Stages(), 1);

    // Not shared: the name is no list there.
    ASSERT_TRUE(alone_->MakeCurrent());
    glCallList(list);
    EXPECT_EQ(Stages(), 1);
    EXPECT_FLOAT_EQ(Red(), 1.0f);

    // Redefined in the second context, the list is redefined for the first.
    ASSERT_TRUE(second_->MakeCurrent());
    CompileList(5, list);
    ASSERT_TRUE(first_->MakeCurrent());
    glCallList(list);
    EXPECT_EQ(Stages(), 5);

    // The first context gone, its lists stay with the second.
    ASSERT_TRUE(first_->Release());
    first_.reset();
    ASSERT_TRUE(second_->MakeCurrent());
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
    glColor3f(0, 0, 0);
    glCallList(list);
    EXPECT_EQ(Stages(), 5);
    EXPECT_FLOAT_EQ(Red(), 0.5f);
    const GLuint names[2] = {list, list};
    glCallLists(2, GL_UNSIGNED_INT, names);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteLists(list, 1);
    second_->Release();
}

// The centre pixel after a quad over the whole frame through vertex program 1 (which shows
// c[0]), in the current context.
GLubyte GreenThroughProgram(bool* drew) {
    using Bind = PFNGLBINDPROGRAMNVPROC;
    const auto bind = reinterpret_cast<Bind>(nvgl::GetProcAddress("glBindProgramNV"));
    *drew = bind != nullptr && UseFramebuffer(kSize);
    if (!*drew)
        return 0;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    bind(GL_VERTEX_PROGRAM_NV, 1);
    glEnable(GL_VERTEX_PROGRAM_NV);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_VERTEX_PROGRAM_NV);
    GLubyte pixel[4] = {};
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    *drew = glGetError() == GL_NO_ERROR;
    return pixel[1];
}

TEST_P(SharedListsGL, AVertexProgramLoadedInOneContextDrawsInTheOtherWithItsOwnParameters) {
    const auto load =
        reinterpret_cast<PFNGLLOADPROGRAMNVPROC>(nvgl::GetProcAddress("glLoadProgramNV"));
    const auto parameter = reinterpret_cast<PFNGLPROGRAMPARAMETER4FNVPROC>(
        nvgl::GetProcAddress("glProgramParameter4fNV"));
    const auto isProgram =
        reinterpret_cast<PFNGLISPROGRAMNVPROC>(nvgl::GetProcAddress("glIsProgramNV"));
    ASSERT_TRUE(load != nullptr && parameter != nullptr && isProgram != nullptr)
        << "the vertex programs are not offered";
    static const char kProgram[] = "!!VP1.0\n"
                                   "MOV o[HPOS], v[OPOS];\n"
                                   "MOV o[COL0], c[0];\n"
                                   "END";
    load(GL_VERTEX_PROGRAM_NV, 1, GLsizei(sizeof kProgram - 1),
         reinterpret_cast<const GLubyte*>(kProgram));
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    bool drew = false;

    // Parameters are each context's own: green here, none in the first.
    ASSERT_TRUE(second_->MakeCurrent());
    EXPECT_TRUE(isProgram(1));
    parameter(GL_VERTEX_PROGRAM_NV, 0, 0, 1, 0, 1);
    EXPECT_EQ(GreenThroughProgram(&drew), 255);
    EXPECT_TRUE(drew);
    ASSERT_TRUE(first_->MakeCurrent());
    EXPECT_EQ(GreenThroughProgram(&drew), 0);
    EXPECT_TRUE(drew);

    ASSERT_TRUE(alone_->MakeCurrent());
    EXPECT_FALSE(isProgram(1));

    // Loaded again in the first context: the second draws the new program at its next bind.
    ASSERT_TRUE(first_->MakeCurrent());
    static const char kHalf[] = "!!VP1.0\n"
                                "MOV o[HPOS], v[OPOS];\n"
                                "MOV R0, c[1];\n"
                                "MUL o[COL0], c[0], R0;\n"
                                "END";
    load(GL_VERTEX_PROGRAM_NV, 1, GLsizei(sizeof kHalf - 1),
         reinterpret_cast<const GLubyte*>(kHalf));
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    ASSERT_TRUE(first_->Release());
    first_.reset();
    ASSERT_TRUE(second_->MakeCurrent());
    EXPECT_TRUE(isProgram(1)) << "the program went with the context that loaded it";
    parameter(GL_VERTEX_PROGRAM_NV, 1, 0, 0.5f, 0, 1);
    EXPECT_NEAR(GreenThroughProgram(&drew), 128, 1);
    EXPECT_TRUE(drew);
    second_->Release();
}

// A context the port met before it learnt that the host shares its lists (as wglShareLists
// reports after both were current) joins the other's group then: the lists, programs and
// converted images of either are the other's from then on.
TEST(JoiningLaterGL, AContextMetBeforeItSharesJoinsWhenTheHostReportsIt) {
    Display* display = SharedDisplay();
    ASSERT_NE(Config(), nullptr) << "no frame buffer configuration";
    PbufferContext first(display, Config(), kSize);
    ASSERT_TRUE(first.ok());
    // Made sharing behind the port's back, as a system's context the port does not follow.
    using Create = GLXContext (*)(Display*, GLXFBConfig, int, GLXContext, Bool);
    const auto create = reinterpret_cast<Create>(nvgl::HostSymbol("glXCreateNewContext"));
    ASSERT_NE(create, nullptr);
    const int size[] = {GLX_PBUFFER_WIDTH, kSize, GLX_PBUFFER_HEIGHT, kSize, None};
    const GLXPbuffer pbuffer = glXCreatePbuffer(display, Config(), size);
    const GLXContext joining = create(display, Config(), GLX_RGBA_TYPE, first.context(), True);
    ASSERT_NE(joining, nullptr);
    auto joiningCurrent = [&] {
        return glXMakeContextCurrent(display, pbuffer, pbuffer, joining) == True;
    };
    ASSERT_TRUE(joiningCurrent());
    EXPECT_NE(glGetString(GL_EXTENSIONS), nullptr); // met: its state is made
    ASSERT_TRUE(first.MakeCurrent());
    nvgl::ContextsShare(first.context(), joining);

    Combiners rc{};
    ASSERT_TRUE(rc.Load());
    const auto load =
        reinterpret_cast<PFNGLLOADPROGRAMNVPROC>(nvgl::GetProcAddress("glLoadProgramNV"));
    const auto isProgram =
        reinterpret_cast<PFNGLISPROGRAMNVPROC>(nvgl::GetProcAddress("glIsProgramNV"));
    ASSERT_TRUE(load != nullptr && isProgram != nullptr);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 4);
    glColor3f(0.5f, 0, 0);
    glEndList();
    static const char kProgram[] = "!!VP1.0\nMOV o[HPOS], v[OPOS];\nEND";
    load(GL_VERTEX_PROGRAM_NV, 7, GLsizei(sizeof kProgram - 1),
         reinterpret_cast<const GLubyte*>(kProgram));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLbyte texel[4] = {-128, 0, 127, 127};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_RGBA_NV, 1, 1, 0, GL_RGBA, GL_BYTE, texel);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    ASSERT_TRUE(joiningCurrent());
    glCallList(list);
    GLint stages = 0;
    glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &stages);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(stages, 4);
    EXPECT_FLOAT_EQ(colour[0], 0.5f);
    EXPECT_TRUE(isProgram(7));
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_SIGNED_RGBA_NV);
    glDeleteTextures(1, &texture);
    glDeleteLists(list, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    first.Release();
    glXDestroyContext(display, joining); // the port's, which forgets it
    glXDestroyPbuffer(display, pbuffer);
}

// glXCreateContextAttribsARB called by name, as a program linking libGL (which exports it) may:
// the port's, which reports the sharing as the one glXGetProcAddress answers does.
TEST(JoiningLaterGL, AContextMadeByNameWithAttributesShares) {
    Display* display = SharedDisplay();
    ASSERT_NE(Config(), nullptr) << "no frame buffer configuration";
    PbufferContext first(display, Config(), kSize);
    ASSERT_TRUE(first.ok() && first.MakeCurrent());
    Combiners rc{};
    ASSERT_TRUE(rc.Load());
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 6);
    glEndList();
    const int none[] = {None};
    const GLXContext second =
        glXCreateContextAttribsARB(display, Config(), first.context(), True, none);
    ASSERT_NE(second, nullptr);
    const int size[] = {GLX_PBUFFER_WIDTH, kSize, GLX_PBUFFER_HEIGHT, kSize, None};
    const GLXPbuffer pbuffer = glXCreatePbuffer(display, Config(), size);
    ASSERT_TRUE(glXMakeContextCurrent(display, pbuffer, pbuffer, second));
    glCallList(list);
    GLint stages = 0;
    glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &stages);
    EXPECT_EQ(stages, 6);
    glDeleteLists(list, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glXMakeContextCurrent(display, None, None, nullptr);
    glXDestroyContext(display, second);
    glXDestroyPbuffer(display, pbuffer);
}

INSTANTIATE_TEST_SUITE_P(
    Creations, SharedListsGL,
    ::testing::Values(CreationCase{"glXCreateNewContext", Creation::newContext},
                      CreationCase{"glXCreateContext", Creation::visual},
                      CreationCase{"glXCreateContextAttribsARB", Creation::attributes}),
    [](const ::testing::TestParamInfo<CreationCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
} // namespace nvgl_test
