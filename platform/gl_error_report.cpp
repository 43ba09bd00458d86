#include "platform/error_log.h"
#include "platform/render_window.h"

#include <GL/gl.h>

namespace {
struct GLErrorText {
    GLenum code;
    const char* name;
    const char* description;
};

const GLErrorText glErrorTexts[] = {
    {GL_INVALID_ENUM, "\tGL_INVALID_ENUM", "\tGLenum Argument out of range."},
    {GL_INVALID_VALUE, "\tGL_INVALID_VALUE", "\tNumeric Argument out of range."},
    {GL_INVALID_OPERATION, "\tGL_INVALID_OPERATION", "\tInvalid Operation in current state."},
    {GL_STACK_OVERFLOW, "\tGL_STACK_OVERFLOW", "\tStack Overflow."},
    {GL_STACK_UNDERFLOW, "\tGL_STACK_UNDERFLOW", "\tStack Underflow."},
    {GL_OUT_OF_MEMORY, "\tGL_OUT_OF_MEMORY", "\tOut of memory."},
};
} // namespace

// One error per call: several pending errors show over consecutive frames. The same error
// frame after frame is written once and then counted (one report a call, an empty one when
// nothing is pending).
void RenderWindow::LogGLErrors() {
    const GLenum error = glGetError();
    errorLog.BeginReport();
    if (error != GL_NO_ERROR) {
        errorLog.WriteError("OpenGL Error:");
        for (const GLErrorText& text : glErrorTexts) {
            if (text.code == error) {
                errorLog.WriteError("%s", text.name);
                errorLog.WriteError("%s", text.description);
                break;
            }
        }
    }
    errorLog.EndReport();
}
