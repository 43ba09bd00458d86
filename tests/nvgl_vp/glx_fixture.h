// A hidden GLX context with a 64 x 64 float frame buffer, and the NV entry points as the
// program would fetch them.
#ifndef LUMIVANE_TESTS_NVGL_VP_GLX_FIXTURE_H
#define LUMIVANE_TESTS_NVGL_VP_GLX_FIXTURE_H

// gtest before Xlib: Xlib defines None, which gtest uses as a name.
#include <gtest/gtest.h>

#include "fake_core.h"
#include "nvgl/vertex_program/hooks.h"
#include "nvgl_vp/entry_points.h"
#include "support/gl_framebuffer.h"
#include "support/glx_pbuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace nvgl_vp_test {

using testing_support::RendererIs;

// The default member initialisers do the look-ups, so constructing an NV fetches the whole table.
// The fixture's nv_ is therefore filled twice: when the fixture is constructed, and again in SetUp
// once a context is current.
struct NV {
    PFNGLGENPROGRAMSNVPROC GenPrograms = Proc<PFNGLGENPROGRAMSNVPROC>("glGenProgramsNV");
    PFNGLDELETEPROGRAMSNVPROC DeletePrograms =
        Proc<PFNGLDELETEPROGRAMSNVPROC>("glDeleteProgramsNV");
    PFNGLBINDPROGRAMNVPROC BindProgram = Proc<PFNGLBINDPROGRAMNVPROC>("glBindProgramNV");
    PFNGLISPROGRAMNVPROC IsProgram = Proc<PFNGLISPROGRAMNVPROC>("glIsProgramNV");
    PFNGLLOADPROGRAMNVPROC LoadProgram = Proc<PFNGLLOADPROGRAMNVPROC>("glLoadProgramNV");
    PFNGLEXECUTEPROGRAMNVPROC ExecuteProgram =
        Proc<PFNGLEXECUTEPROGRAMNVPROC>("glExecuteProgramNV");
    PFNGLAREPROGRAMSRESIDENTNVPROC AreProgramsResident =
        Proc<PFNGLAREPROGRAMSRESIDENTNVPROC>("glAreProgramsResidentNV");
    PFNGLPROGRAMPARAMETER4FVNVPROC ProgramParameter4fv =
        Proc<PFNGLPROGRAMPARAMETER4FVNVPROC>("glProgramParameter4fvNV");
    PFNGLPROGRAMPARAMETER4FNVPROC ProgramParameter4f =
        Proc<PFNGLPROGRAMPARAMETER4FNVPROC>("glProgramParameter4fNV");
    PFNGLPROGRAMPARAMETERS4FVNVPROC ProgramParameters4fv =
        Proc<PFNGLPROGRAMPARAMETERS4FVNVPROC>("glProgramParameters4fvNV");
    PFNGLGETPROGRAMPARAMETERFVNVPROC GetProgramParameterfv =
        Proc<PFNGLGETPROGRAMPARAMETERFVNVPROC>("glGetProgramParameterfvNV");
    PFNGLTRACKMATRIXNVPROC TrackMatrix = Proc<PFNGLTRACKMATRIXNVPROC>("glTrackMatrixNV");
    PFNGLGETTRACKMATRIXIVNVPROC GetTrackMatrixiv =
        Proc<PFNGLGETTRACKMATRIXIVNVPROC>("glGetTrackMatrixivNV");
    PFNGLGETPROGRAMIVNVPROC GetProgramiv = Proc<PFNGLGETPROGRAMIVNVPROC>("glGetProgramivNV");
    PFNGLGETPROGRAMSTRINGNVPROC GetProgramString =
        Proc<PFNGLGETPROGRAMSTRINGNVPROC>("glGetProgramStringNV");
    PFNGLVERTEXATTRIB4FVNVPROC VertexAttrib4fv =
        Proc<PFNGLVERTEXATTRIB4FVNVPROC>("glVertexAttrib4fvNV");
    PFNGLVERTEXATTRIB2FNVPROC VertexAttrib2f =
        Proc<PFNGLVERTEXATTRIB2FNVPROC>("glVertexAttrib2fNV");
    PFNGLVERTEXATTRIB4UBNVPROC VertexAttrib4ub =
        Proc<PFNGLVERTEXATTRIB4UBNVPROC>("glVertexAttrib4ubNV");
    PFNGLVERTEXATTRIBS3FVNVPROC VertexAttribs3fv =
        Proc<PFNGLVERTEXATTRIBS3FVNVPROC>("glVertexAttribs3fvNV");
    PFNGLVERTEXATTRIBPOINTERNVPROC VertexAttribPointer =
        Proc<PFNGLVERTEXATTRIBPOINTERNVPROC>("glVertexAttribPointerNV");
    PFNGLGETVERTEXATTRIBFVNVPROC GetVertexAttribfv =
        Proc<PFNGLGETVERTEXATTRIBFVNVPROC>("glGetVertexAttribfvNV");
    PFNGLGETVERTEXATTRIBIVNVPROC GetVertexAttribiv =
        Proc<PFNGLGETVERTEXATTRIBIVNVPROC>("glGetVertexAttribivNV");
    PFNGLGETVERTEXATTRIBPOINTERVNVPROC GetVertexAttribPointerv =
        Proc<PFNGLGETVERTEXATTRIBPOINTERVNVPROC>("glGetVertexAttribPointervNV");
    PFNGLACTIVETEXTUREARBPROC ActiveTexture = Proc<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture =
        Proc<PFNGLCLIENTACTIVETEXTUREARBPROC>("glClientActiveTextureARB");
};

// Gives a test its own context, vertex program state and frame buffer, so GL state set by one test
// does not reach the next. A derived SetUp must look at HasFatalFailure and IsSkipped after
// calling this one, since a failed ASSERT or a skip merely returns from it.
class GlxTest : public ::testing::Test {
  protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        Display* const display = testing_support::SharedDisplay();
        if (!display)
            GTEST_SKIP() << "no X display";
        // Static, so the first test to get here looks the configuration up and later ones reuse
        // it.
        static const GLXFBConfig config = testing_support::PbufferConfig(display, 0);
        ASSERT_TRUE(config);
        surface_ = std::make_unique<testing_support::PbufferContext>(display, config, kSize);
        ASSERT_TRUE(surface_->context());
        ASSERT_TRUE(surface_->MakeCurrent());
        // Drops the state an earlier test left behind, so that the next Current() creates one for
        // the context just made current.
        fake_core::ResetState();
        nv_ = NV();
        ASSERT_TRUE(testing_support::UseFloatFramebuffer(kSize, kSize));
        glViewport(0, 0, kSize, kSize);
        auto genPrograms = Proc<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
        auto programString = Proc<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
        bindArb_ = Proc<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
        // One fragment program per texture coordinate set: the colour is that set, unclamped.
        genPrograms(8, fragment_);
        for (int i = 0; i < 8; ++i) {
            // For i = 3 the instruction reads "MOV result.color, fragment.texcoord[3];".
            std::string text = "!!ARBfp1.0\nMOV result.color, fragment.texcoord[" +
                               std::to_string(i) + "];\nEND\n";
            bindArb_(GL_FRAGMENT_PROGRAM_ARB, fragment_[i]);
            programString(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                          static_cast<GLsizei>(text.size()), text.data());
        }
        ShowTexCoord(0);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        // Catches an error made during set-up here, before a test's own glGetError check would be
        // blamed for it.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // surface_ is still empty when SetUp skipped for want of a display or failed before creating
    // it.
    void TearDown() override {
        if (!surface_)
            return;
        surface_->Release();
        surface_.reset();
    }

    // unit indexes fragment_ unchecked, so it must lie in 0..7. The fragment program is changed on
    // the host directly; the vertex program state is not involved.
    void ShowTexCoord(int unit) { bindArb_(GL_FRAGMENT_PROGRAM_ARB, fragment_[unit]); }

    // The clip-space x, y that put a point on pixel (x, y).
    static float Ndc(int pixel) { return (2.0f * static_cast<float>(pixel) + 1.0f) / kSize - 1.0f; }

    // Pixels count from the lower left corner. The frame buffer holds floats, so values outside
    // 0..1 come back as the program wrote them.
    void ReadPixel(int x, int y, float out[4]) { glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, out); }

    // Must come before a host draw, to bring the host in line with the emulated state; false means
    // the draw has to be dropped.
    bool Prepare() { return nvgl::vp::PrepareDraw(nvgl::vp::Current()); }

    // Goes through the port and not glEnable, so that the State learns of the change.
    void Enable(GLenum cap, bool on) { nvgl::vp::SetEnable(nvgl::vp::Current(), cap, on); }

    // A new vertex program name, bound and enabled, with the errors so far taken and the frame
    // buffer cleared to a colour no test's program writes.
    GLuint NewBoundProgram() {
        fake_core::TakeErrors();
        GLuint id = 0;
        nv_.GenPrograms(1, &id);
        nv_.BindProgram(GL_VERTEX_PROGRAM_NV, id);
        Enable(GL_VERTEX_PROGRAM_NV, true);
        // The clear colour stays set, so a later plain glClear also resets pixels to -7, and a
        // pixel that still reads -7 was not drawn.
        glClearColor(-7, -7, -7, -7);
        glClear(GL_COLOR_BUFFER_BIT);
        return id;
    }

    // Passes the length explicitly, without the terminator. A text that does not assemble shows up
    // as an error in TakeErrors, not as a result here.
    void Load(GLuint id, const std::string& text, GLenum target = GL_VERTEX_PROGRAM_NV) {
        nv_.LoadProgram(target, id, static_cast<GLsizei>(text.size()),
                        reinterpret_cast<const GLubyte*>(text.data()));
    }

    std::unique_ptr<testing_support::PbufferContext> surface_;
    GLuint fragment_[8] = {};
    PFNGLBINDPROGRAMARBPROC bindArb_ = nullptr;
    NV nv_;
};

} // namespace nvgl_vp_test

#endif
