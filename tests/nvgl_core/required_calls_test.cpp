// A host that lacks an entry point the emulation needs: the context goes without the
// extension that needs it, the trace names what is missing, and the context still draws.
#include "support/nvgl_context.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The trace is read once, on its first line: set before any test runs.
const int kTraced = setenv("LUMIVANE_PORT_DEBUG", "nvgl", 1);

// The preloaded stand-in for the host's glXGetProcAddressARB (hiding_host.c) answers null
// for the name given here, as a driver without the function would.
void Hide(const char* name) {
    using HideProc = void (*)(const char*);
    static const auto hide =
        reinterpret_cast<HideProc>(dlsym(RTLD_DEFAULT, "lumivane_test_hide_proc"));
    ASSERT_NE(hide, nullptr) << "hiding_host is not preloaded";
    hide(name);
}

} // namespace

namespace nvgl_test {
namespace {

// What standard error receives while `run` runs.
template <class F> std::string StandardError(F run) {
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    const int saved = dup(2);
    if (file == nullptr || saved < 0) {
        ADD_FAILURE() << "no file for standard error";
        run();
        return "";
    }
    dup2(fileno(file), 2);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    std::rewind(file);
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

bool Offers(const char* name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string list = std::string(" ") + (s != nullptr ? s : "") + " ";
    return list.find(std::string(" ") + name + " ") != std::string::npos;
}

TEST(RequiredCalls, AContextWithoutOneGoesWithoutTheEmulationThatNeedsIt) {
    ASSERT_EQ(kTraced, 0);
    const std::string rc = "GL_NV_register_combiners";
    const std::string vp = "GL_NV_vertex_program";
    const struct {
        const char* hidden;
        bool combiners, vertexPrograms;
    } cases[] = {
        {"", true, true},
        // Both kinds of ARB program have these.
        {"glBindProgramARB", false, false},
        {"glGetProgramLocalParameterdvARB", false, false},
        // Only the vertex program's emulation uses these.
        {"glVertexAttrib4fARB", true, false},
        {"glFogCoordfEXT", true, false},
        {"glMultiTexCoord4fARB", true, false},
        // Optional: the emulation does without.
        {"glMultiDrawArraysEXT", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hidden);
        Hide(c.hidden);
        bool ok = false, combiners = false, vertexPrograms = false;
        GLenum error = GL_NO_ERROR;
        std::string why;
        const std::string trace = StandardError([&] {
            GLContext context;
            ok = context.ok();
            why = context.why();
            if (!ok)
                return;
            combiners = Offers("GL_NV_register_combiners") &&
                        nvgl::GetProcAddress("glCombinerInputNV") != nullptr;
            vertexPrograms = Offers("GL_NV_vertex_program") &&
                             nvgl::GetProcAddress("glBindProgramNV") != nullptr;
            // Whatever it goes without, the context draws as the host would.
            glBegin(GL_TRIANGLES);
            glNormal3f(0, 0, 1);
            glVertex2f(-1, -1);
            glVertex2f(1, -1);
            glVertex2f(0, 1);
            glEnd();
            error = glGetError();
        });
        Hide("");
        if (!ok)
            GTEST_SKIP() << why;
        EXPECT_EQ(combiners, c.combiners);
        EXPECT_EQ(vertexPrograms, c.vertexPrograms);
        EXPECT_EQ(error, GLenum(GL_NO_ERROR));
        for (const auto& [extension, emulated] :
             {std::pair{rc, c.combiners}, std::pair{vp, c.vertexPrograms}}) {
            const std::string line =
                "lumivane-port[nvgl]: " +
                (emulated ? "emulating " + extension
                          : "not emulating " + extension + ": the host lacks " + c.hidden) +
                "\n";
            EXPECT_NE(trace.find(line), std::string::npos) << line << "in:\n" << trace;
        }
    }
}

} // namespace
} // namespace nvgl_test
