// Frame buffer objects for a test's context to draw into: read back alike on every driver
// (softpipe reads a single-buffered pbuffer as black) and with no X round trips.
#ifndef LUMIVANE_TESTS_SUPPORT_GL_FRAMEBUFFER_H
#define LUMIVANE_TESTS_SUPPORT_GL_FRAMEBUFFER_H

#include "support/glx_pbuffer.h"

#include <GL/glext.h>

namespace testing_support {

namespace framebuffer_detail {
template <class F> F Lookup(const char* name) {
    return reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}
} // namespace framebuffer_detail

// Draws the current context into a frame buffer object of its own, `size` pixels square:
// RGBA8 whatever the configuration. False when the host has no frame buffer objects or
// refused one.
inline bool UseFramebuffer(int size) {
    using framebuffer_detail::Lookup;
    auto genFramebuffers = Lookup<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    auto bindFramebuffer = Lookup<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    auto genRenderbuffers = Lookup<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    auto bindRenderbuffer = Lookup<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    auto renderbufferStorage = Lookup<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    auto framebufferRenderbuffer =
        Lookup<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    if (genFramebuffers == nullptr || bindFramebuffer == nullptr || genRenderbuffers == nullptr ||
        bindRenderbuffer == nullptr || renderbufferStorage == nullptr ||
        framebufferRenderbuffer == nullptr) {
        return false;
    }
    GLuint framebuffer = 0, colour = 0;
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    genRenderbuffers(1, &colour);
    bindRenderbuffer(GL_RENDERBUFFER, colour);
    renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glViewport(0, 0, size, size);
    return glGetError() == GL_NO_ERROR;
}

// Draws the current context into a texture of 32-bit float RGBA, `width` x `height`, so that
// what a program computes is read back unrounded. The texture is left unbound; false when the
// host has no frame buffer objects.
inline bool UseFloatFramebuffer(int width, int height) {
    using framebuffer_detail::Lookup;
    auto genFramebuffers = Lookup<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    auto bindFramebuffer = Lookup<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    auto framebufferTexture = Lookup<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
    if (genFramebuffers == nullptr || bindFramebuffer == nullptr || framebufferTexture == nullptr)
        return false;
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    framebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return true;
}

} // namespace testing_support

#endif
