#include "demo/demo.h"

#include "demo/keys.h"
#include "demo/program_objects.h"
#include "demo/renderer.h"
#include "glext/extension_init.h"
#include "glext/gl_extensions.h"
#include "platform/error_log.h"

bool InitDemo() {
    if (!window.Create("Lumivane", 640, 480, 32, 32, 0, 0))
        return false;

    // All five run, so that the log names every missing extension, not only the first.
    InitMultitextureExt();
    InitCompiledVertexArrayExt();
    InitTextureEdgeClampExt();
    InitRegisterCombinersExt();
    InitVertexProgramExt();
    if (!(multitextureSupported && compiledVertexArraySupported && textureEdgeClampSupported &&
          registerCombinersSupported && vertexProgramSupported)) {
        return false;
    }

    GLint textureUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &textureUnits);
    if (textureUnits < 4) {
        errorLog.WriteError("I require at least 4 texture units");
        return false;
    }

    SetUpTextures();
    FillLightTable();

    quadric = gluNewQuadric();
    if (quadric != nullptr) {
        gluQuadricDrawStyle(quadric, GLU_LINE);
    } else {
        errorLog.WriteError("Unable to create the quadric for the wire spheres");
    }

    // Animation time starts after loading.
    animationTimer.Restart();
    return true;
}

void UpdateScene() {
    window.PollMouse();
    AnimateLights(animationTimer.ElapsedMs());

    // A handled key's flag is cleared, so one press acts once (auto-repeat sets it again).
    for (int light = 1; light <= 3; ++light) {
        const int key = firstLightKey + light - 1;
        if (window.keys[key]) {
            window.keys[key] = false;
            enabled[light] = !enabled[light];
        }
    }
    if (window.keys[wireSphereKey]) {
        window.keys[wireSphereKey] = false;
        wireSpheres = !wireSpheres;
    }
}

void ShutdownDemo() {
    window.Destroy();
}
