// Contexts on several threads: each keeps its own state while all draw at once, one thread
// switches between contexts, and a context destroyed while a thread has it current lives
// until that thread lets it go.
#include "support/nvgl_context.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nvgl_test {
namespace {

// Several threads share one connection to the server.
const bool xThreads = XInitThreads() != 0;

constexpr int kSide = 8;
constexpr auto kDeadline = std::chrono::seconds(60);

using testing_support::SharedDisplay;

GLXFBConfig Config() {
    static const GLXFBConfig config = PbufferConfig(SharedDisplay(), 0);
    return config;
}

// A context and a pbuffer to draw into, made current on whichever thread asks.
class Surface : public testing_support::PbufferContext {
  public:
    explicit Surface(GLXContext share = nullptr)
        : PbufferContext(SharedDisplay(), Config(), kSide, share) {}
    static bool Release() {
        return glXMakeContextCurrent(SharedDisplay(), None, None, nullptr) == True;
    }
};

// The NV entry points a thread uses, fetched with its context current.
struct Nv {
    PFNGLCOMBINERPARAMETERFVNVPROC CombinerParameterfv = nullptr;
    PFNGLCOMBINERPARAMETERINVPROC CombinerParameteri = nullptr;
    PFNGLCOMBINERINPUTNVPROC CombinerInput = nullptr;
    PFNGLCOMBINEROUTPUTNVPROC CombinerOutput = nullptr;
    PFNGLFINALCOMBINERINPUTNVPROC FinalCombinerInput = nullptr;
    PFNGLLOADPROGRAMNVPROC LoadProgram = nullptr;
    PFNGLBINDPROGRAMNVPROC BindProgram = nullptr;
    PFNGLPROGRAMPARAMETER4FVNVPROC ProgramParameter4fv = nullptr;
    PFNGLGETPROGRAMPARAMETERFVNVPROC GetProgramParameterfv = nullptr;

    bool Load() {
        Get(CombinerParameterfv, "glCombinerParameterfvNV");
        Get(CombinerParameteri, "glCombinerParameteriNV");
        Get(CombinerInput, "glCombinerInputNV");
        Get(CombinerOutput, "glCombinerOutputNV");
        Get(FinalCombinerInput, "glFinalCombinerInputNV");
        Get(LoadProgram, "glLoadProgramNV");
        Get(BindProgram, "glBindProgramNV");
        Get(ProgramParameter4fv, "glProgramParameter4fvNV");
        Get(GetProgramParameterfv, "glGetProgramParameterfvNV");
        return ok;
    }

  private:
    template <class F> void Get(F& slot, const char* name) {
        slot = reinterpret_cast<F>(nvgl::GetProcAddress(name));
        ok = ok && slot != nullptr;
    }
    bool ok = true;
};

// The colour c[0] through a vertex program, times the constant colour 0 in the combiners.
constexpr char kProgram[] = "!!VP1.0\n"
                            "MOV o[HPOS], v[OPOS];\n"
                            "MOV o[COL0], c[0];\n"
                            "END";

// Also the first thing done in a context: its frame buffer comes with it.
void SetUpDrawing(const Nv& nv, const GLfloat colour[4], const GLfloat constant[4]) {
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0)
        UseFramebuffer(kSide);
    nv.CombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 1);
    nv.CombinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_PRIMARY_COLOR_NV,
                     GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    nv.CombinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV,
                     GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    nv.CombinerOutput(GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE,
                      GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
    for (GLenum v : {GL_VARIABLE_A_NV, GL_VARIABLE_B_NV, GL_VARIABLE_C_NV}) {
        nv.FinalCombinerInput(v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    }
    nv.FinalCombinerInput(GL_VARIABLE_D_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    nv.CombinerParameterfv(GL_CONSTANT_COLOR0_NV, constant);
    glEnable(GL_REGISTER_COMBINERS_NV);
    nv.LoadProgram(GL_VERTEX_PROGRAM_NV, 1, GLsizei(std::strlen(kProgram)),
                   reinterpret_cast<const GLubyte*>(kProgram));
    nv.BindProgram(GL_VERTEX_PROGRAM_NV, 1);
    nv.ProgramParameter4fv(GL_VERTEX_PROGRAM_NV, 0, colour);
    glEnable(GL_VERTEX_PROGRAM_NV);
}

// Draws a quad over the pbuffer and reads its middle.
void DrawAndRead(GLubyte pixel[4]) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glReadPixels(kSide / 2, kSide / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

// What a thread found wrong, with the thread's name, or empty.
std::string CheckPixel(const char* who, const GLubyte pixel[4], const GLfloat want[3]) {
    for (int i = 0; i < 3; ++i) {
        const float got = pixel[i] / 255.0f;
        if (got < want[i] - 2.0f / 255.0f || got > want[i] + 2.0f / 255.0f) {
            char text[160];
            std::snprintf(text, sizeof text, "%s: channel %d is %.3f, not %.3f", who, i, got,
                          double(want[i]));
            return text;
        }
    }
    return "";
}

GLint NumGeneral() {
    GLint n = 0;
    glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &n);
    return n;
}

// One thread's steps against another's: each waits for the stage the other reached.
class Steps {
  public:
    void Reach(int step) {
        std::lock_guard<std::mutex> lock(mutex_);
        step_ = step;
        changed_.notify_all();
    }
    bool WaitFor(int step) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] { return step_ >= step; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int step_ = 0;
};

// What a test's second thread did: whether it reached its first step in time, and what it
// found wrong ("" when nothing).
struct Beside {
    bool reached = false;
    std::string fault;
};

// Runs `there(steps, fault)` on a second thread and `here()` on this one once the other has
// reached step 1; step 2 then lets the other go on. The other thread is joined whatever
// happens, so a step that never comes fails the test rather than ending the program.
template <class There, class Here> Beside RunBeside(There there, Here here) {
    Beside result;
    Steps steps;
    std::thread other([&] { there(steps, result.fault); });
    result.reached = steps.WaitFor(1);
    if (result.reached)
        here();
    steps.Reach(2);
    other.join();
    return result;
}

// The same with `surface` current on the second thread and the entry points loaded there before
// `there(nv, steps, fault)` runs.
template <class There, class Here>
Beside RunOnSurface(const Surface& surface, There there, Here here) {
    return RunBeside(
        [&](Steps& steps, std::string& fault) {
            Nv nv;
            if (surface.MakeCurrent() && nv.Load()) {
                there(nv, steps, fault);
                return;
            }
            fault = "no context on the other thread";
            steps.Reach(1);
        },
        here);
}

class ThreadsGL : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(xThreads);
        ASSERT_NE(SharedDisplay(), nullptr) << "no X display";
        ASSERT_NE(Config(), nullptr) << "no frame buffer configuration";
    }
    void TearDown() override { Surface::Release(); }
};

TEST_F(ThreadsGL, ThreadsWithTheirOwnContextsDrawWithBothExtensionsAtOnce) {
    constexpr int kThreads = 4, kRounds = 25;
    std::mutex mutex;
    std::condition_variable ready;
    int waiting = 0;
    std::vector<std::string> faults;
    auto note = [&](const std::string& fault) {
        std::lock_guard<std::mutex> lock(mutex);
        faults.push_back(fault);
    };
    auto work = [&](int t) {
        const std::string who = "thread " + std::to_string(t);
        Surface surface;
        Nv nv;
        if (!surface.ok() || !surface.MakeCurrent() || !nv.Load()) {
            note(who + ": no context with the extensions");
        } else {
            // Everyone starts drawing together.
            std::unique_lock<std::mutex> lock(mutex);
            ++waiting;
            ready.notify_all();
            ready.wait_for(lock, kDeadline, [&] { return waiting == kThreads; });
        }
        if (nv.BindProgram == nullptr)
            return;
        for (int round = 0; round < kRounds; ++round) {
            const float a = float((t + round) % 8 + 1) / 8.0f, b = float(8 - t) / 8.0f;
            const GLfloat colour[4] = {a, 1.0f, 0.5f, 1.0f}, constant[4] = {1.0f, b, 0.5f, 1.0f};
            SetUpDrawing(nv, colour, constant);
            // A second parameter of this thread's own, which nobody else's calls may change.
            const GLfloat mine[4] = {float(t), float(round), 0.25f, -1.0f};
            nv.ProgramParameter4fv(GL_VERTEX_PROGRAM_NV, 7, mine);
            GLubyte pixel[4] = {};
            DrawAndRead(pixel);
            const GLfloat want[3] = {a, b, 0.25f};
            std::string fault = CheckPixel(who.c_str(), pixel, want);
            GLfloat back[4] = {};
            nv.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, 7, GL_PROGRAM_PARAMETER_NV, back);
            if (std::memcmp(back, mine, sizeof mine) != 0)
                fault += who + ": c[7] is another's";
            if (const GLenum e = glGetError(); e != GL_NO_ERROR)
                fault += who + ": error " + std::to_string(e);
            if (!fault.empty()) {
                note(fault + " in round " + std::to_string(round));
                break;
            }
        }
        Surface::Release();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_THAT(faults, ::testing::IsEmpty());
}

TEST_F(ThreadsGL, OneThreadSwitchingBetweenContextsFindsEachAsItLeftIt) {
    Surface first, second;
    ASSERT_TRUE(first.ok() && second.ok());
    Nv nv;
    ASSERT_TRUE(first.MakeCurrent() && nv.Load());
    const GLfloat red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, white[4] = {1, 1, 1, 1};
    SetUpDrawing(nv, red, white);
    nv.CombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 1);
    ASSERT_TRUE(second.MakeCurrent());
    SetUpDrawing(nv, green, white);
    nv.CombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 1);
    const GLfloat wantRed[3] = {1, 0, 0}, wantGreen[3] = {0, 1, 0};
    for (int round = 0; round < 10; ++round) {
        GLubyte pixel[4] = {};
        ASSERT_TRUE(first.MakeCurrent());
        DrawAndRead(pixel);
        EXPECT_EQ(CheckPixel("first", pixel, wantRed), "") << "round " << round;
        ASSERT_TRUE(second.MakeCurrent());
        DrawAndRead(pixel);
        EXPECT_EQ(CheckPixel("second", pixel, wantGreen), "") << "round " << round;
        // Making the same context current again is a switch too.
        ASSERT_TRUE(second.MakeCurrent());
        DrawAndRead(pixel);
        EXPECT_EQ(CheckPixel("second again", pixel, wantGreen), "") << "round " << round;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ThreadsGL, AContextDestroyedWhileCurrentKeepsItsStateUntilReleased) {
    auto surface = std::make_unique<Surface>();
    Nv nv;
    ASSERT_TRUE(surface->ok() && surface->MakeCurrent() && nv.Load());
    nv.CombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 3);
    surface->DestroyContext();
    // The host keeps the context until it is released, so the port keeps its state.
    EXPECT_EQ(NumGeneral(), 3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    ASSERT_TRUE(Surface::Release());
    surface.reset();
}

TEST_F(ThreadsGL, AContextDestroyedOnOneThreadWhileAnotherUsesItLivesUntilThatOneLetsGo) {
    auto surface = std::make_unique<Surface>();
    ASSERT_TRUE(surface->ok());
    const Beside user = RunOnSurface(
        *surface,
        [&](const Nv& nv, Steps& steps, std::string& fault) {
            const GLfloat blue[4] = {0, 0, 1, 1}, white[4] = {1, 1, 1, 1};
            SetUpDrawing(nv, blue, white);
            nv.CombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 1);
            steps.Reach(1);
            if (!steps.WaitFor(2)) {
                fault = "the main thread never destroyed the context";
                return;
            }
            // Destroyed elsewhere, still current here: everything as it was.
            GLubyte pixel[4] = {};
            DrawAndRead(pixel);
            const GLfloat want[3] = {0, 0, 1};
            fault = CheckPixel("after the destroy", pixel, want);
            if (NumGeneral() != 1 || glGetError() != GL_NO_ERROR)
                fault += " the state went with the destroy";
            Surface::Release();
        },
        [&] { surface->DestroyContext(); });
    ASSERT_TRUE(user.reached);
    EXPECT_EQ(user.fault, "");
    surface.reset();
}

TEST_F(ThreadsGL, AContextCurrentOnAnotherThreadCannotBeMadeCurrentHere) {
    auto surface = std::make_unique<Surface>();
    ASSERT_TRUE(surface->ok());
    const Beside user = RunOnSurface(
        *surface,
        [&](const Nv& nv, Steps& steps, std::string& fault) {
            nv.CombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 6);
            steps.Reach(1);
            if (!steps.WaitFor(2)) {
                fault = "the main thread never tried";
                return;
            }
            if (NumGeneral() != 6 || glGetError() != GL_NO_ERROR)
                fault = "the refused make-current elsewhere changed this thread's context";
            Surface::Release();
        },
        [&] {
            // GLX refuses with an X error, which must not end the test.
            XSync(SharedDisplay(), False);
            XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
            const bool taken = surface->MakeCurrent();
            XSync(SharedDisplay(), False);
            XSetErrorHandler(previous);
            EXPECT_FALSE(taken);
        });
    ASSERT_TRUE(user.reached);
    EXPECT_EQ(user.fault, "");
    surface.reset();
}

TEST_F(ThreadsGL, AContextUsedOnOneThreadAndDestroyedOnAnotherLeavesTheFirstWorking) {
    auto used = std::make_unique<Surface>();
    Surface next;
    ASSERT_TRUE(used->ok() && next.ok());
    const Beside user = RunBeside(
        [&](Steps& steps, std::string& fault) {
            Nv nv;
            if (used->MakeCurrent() && nv.Load())
                nv.CombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 4);
            Surface::Release();
            steps.Reach(1);
            if (!steps.WaitFor(2) || !next.MakeCurrent()) {
                fault = "no next context";
                return;
            }
            // A context of its own, from the start.
            const GLfloat red[4] = {1, 0, 0, 1}, white[4] = {1, 1, 1, 1};
            SetUpDrawing(nv, red, white);
            GLubyte pixel[4] = {};
            DrawAndRead(pixel);
            const GLfloat want[3] = {1, 0, 0};
            fault = CheckPixel("the next context", pixel, want);
            if (glGetError() != GL_NO_ERROR)
                fault += " an error";
            Surface::Release();
        },
        [&] { used.reset(); });
    ASSERT_TRUE(user.reached);
    EXPECT_EQ(user.fault, "");
}

// Two contexts that share lists, programs and textures, current on two threads at once: one
// redefines a list with port content, loads the program and uploads a converted image again
// and again (and makes and deletes another) while the other calls the list, draws with the
// program and asks the image's format. Each finds them whole every time.
TEST_F(ThreadsGL, ContextsSharingListsProgramsAndTexturesUseThemOnTwoThreadsAtOnce) {
    constexpr int kRounds = 200;
    Surface first;
    Surface second(first.context());
    ASSERT_TRUE(first.ok() && second.ok());
    Nv nv;
    ASSERT_TRUE(first.MakeCurrent() && nv.Load());
    const GLuint list = glGenLists(1);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    const GLbyte texel[4] = {-128, 0, 127, 127};
    auto define = [&] {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_RGBA_NV, 1, 1, 0, GL_RGBA, GL_BYTE, texel);
        GLuint other = 0;
        glGenTextures(1, &other);
        glBindTexture(GL_TEXTURE_2D, other);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_HILO_NV, 1, 1, 0, GL_HILO_NV, GL_BYTE, texel);
        glDeleteTextures(1, &other);
        glNewList(list, GL_COMPILE);
        glColor3f(0.5f, 0, 0);
        nv.CombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 2);
        glColor3f(1, 1, 1);
        glEndList();
        nv.LoadProgram(GL_VERTEX_PROGRAM_NV, 1, GLsizei(std::strlen(kProgram)),
                       reinterpret_cast<const GLubyte*>(kProgram));
    };
    define();
    const Beside beside = RunOnSurface(
        second,
        [&](const Nv& there, Steps& steps, std::string& fault) {
            const GLfloat colour[4] = {0.5f, 1, 0.25f, 1}, constant[4] = {1, 0.5f, 1, 1};
            SetUpDrawing(there, colour, constant);
            steps.Reach(1);
            for (int round = 0; round < kRounds && fault.empty(); ++round) {
                // The port's part of the list, whichever definition runs. Its host segments
                // are the host's: made on the other thread, they need not be there yet (zink's
                // glthread makes them later), as the GL promises nothing of objects another
                // context changes without waiting for it.
                glCallList(list);
                if (NumGeneral() != 2)
                    fault = "the list's port command did not run";
                glBindTexture(GL_TEXTURE_2D, texture);
                GLint format = 0;
                glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
                if (format != GL_SIGNED_RGBA_NV)
                    fault += " the texture is not the converted image";
                glBindTexture(GL_TEXTURE_2D, 0);
                there.CombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 1);
                there.BindProgram(GL_VERTEX_PROGRAM_NV, 1); // sees the last load
                GLubyte pixel[4] = {};
                DrawAndRead(pixel);
                const GLfloat want[3] = {0.5f, 0.5f, 0.25f};
                fault += CheckPixel("the sharing thread", pixel, want);
                if (const GLenum e = glGetError(); e != GL_NO_ERROR)
                    fault += " error " + std::to_string(e);
                if (!fault.empty())
                    fault += " in round " + std::to_string(round);
            }
            glDeleteLists(list, 1);
            glDeleteTextures(1, &texture);
            Surface::Release();
        },
        [&] {
            for (int round = 0; round < kRounds; ++round)
                define();
        });
    EXPECT_TRUE(beside.reached);
    EXPECT_EQ(beside.fault, "");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
} // namespace nvgl_test
