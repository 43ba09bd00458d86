#include "nvgl/texture_shader/program.h"

namespace nvgl::ts {

void UploadConstants(PFNGLPROGRAMLOCALPARAMETER4FVARBPROC send, int unit,
                     const UnitConstants& c) {
    const GLfloat scaleBias[4] = {c.offsetScale, c.offsetBias, 0, 0};
    const GLfloat eye[4] = {c.constEye[0], c.constEye[1], c.constEye[2], 0};
    send(GL_FRAGMENT_PROGRAM_ARB, GLuint(OffsetMatrixLocal(unit)), c.offsetMatrix);
    send(GL_FRAGMENT_PROGRAM_ARB, GLuint(OffsetScaleBiasLocal(unit)), scaleBias);
    send(GL_FRAGMENT_PROGRAM_ARB, GLuint(ConstEyeLocal(unit)), eye);
}

} // namespace nvgl::ts
