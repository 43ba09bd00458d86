#include <windows.h>

#include "demo/demo.h"
#include "demo/program_objects.h"
#include "demo/renderer.h"
#include "platform/error_log.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)showCommand;

    errorLog.Reset("Error Log.txt");

    // On a failed start the window is left for the system to reclaim at exit.
    if (!InitDemo()) {
        errorLog.WriteError("Demo Initiation failed");
        return 0;
    }
    errorLog.WriteSuccess("Demo Initiation Successful");

    if (!InitGLState()) {
        errorLog.WriteError("OpenGL Initiation failed");
        return 0;
    }
    errorLog.WriteSuccess("OpenGL Initiation Successful");

    while (window.PumpMessages()) {
        UpdateScene();
        DrawScene();
    }

    ShutdownDemo();
    errorLog.WriteSuccess("Exiting...");
    // The quit message's code: 0 on every path of this program.
    return int(window.msg.wParam);
}
