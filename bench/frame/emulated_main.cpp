// The program's own frame, through the port: its start-up, its UpdateScene and DrawScene,
// pumped as its frame loop pumps them.
#include <windows.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include "bench/frame/harness.h"
#include "demo/demo.h"
#include "demo/lights.h"
#include "demo/program_objects.h"
#include "demo/renderer.h"
#include "glext/extension_init.h"
#include "glext/gl_extensions.h"
#include "platform/error_log.h"

namespace {

// InitDemo's steps with the window at another size; the program itself always asks 640 x 480.
bool InitDemoAtSize(int width, int height) {
    if (!window.Create("Lumivane", width, height, 32, 32, 0, 0))
        return false;
    InitMultitextureExt();
    InitCompiledVertexArrayExt();
    InitTextureEdgeClampExt();
    InitRegisterCombinersExt();
    InitVertexProgramExt();
    if (!(multitextureSupported && compiledVertexArraySupported && textureEdgeClampSupported &&
          registerCombinersSupported && vertexProgramSupported))
        return false;
    GLint textureUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &textureUnits);
    if (textureUnits < 4)
        return false;
    SetUpTextures();
    FillLightTable();
    quadric = gluNewQuadric();
    if (quadric != nullptr)
        gluQuadricDrawStyle(quadric, GLU_LINE);
    animationTimer.Restart();
    return true;
}

// WinMain's start-up, in its order and with its log lines.
bool Init(const bench::Options& options) {
    errorLog.Reset("Error Log.txt");
    const bool programSize = options.width == 640 && options.height == 480;
    if (!(programSize ? InitDemo() : InitDemoAtSize(options.width, options.height))) {
        errorLog.WriteError("Demo Initiation failed");
        return false;
    }
    errorLog.WriteSuccess("Demo Initiation Successful");
    if (!InitGLState()) {
        errorLog.WriteError("OpenGL Initiation failed");
        return false;
    }
    errorLog.WriteSuccess("OpenGL Initiation Successful");
    for (int i = options.lights; i < lightCount; ++i)
        enabled[i] = false;
    return true;
}

bool Frame() {
    if (!window.PumpMessages())
        return false;
    UpdateScene();
    DrawScene();
    return true;
}

void Shutdown() {
    ShutdownDemo();
    errorLog.WriteSuccess("Exiting...");
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunHarness(argc, argv, bench::FramePath{"emulated", Init, Frame, Shutdown});
}
