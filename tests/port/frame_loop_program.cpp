// A program on the port's WinMain for the tests that need a process of their own: it opens
// the window, runs frames until the quit message, tears down and exits with its code.
// Command-line words: mode=<0|1|2> (the full-screen mode), quit=<n> (post the quit message
// with exit code n after the first frame).
#include "platform/error_log.h"
#include "platform/render_window.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
RenderWindow window;

int Word(const char* commandLine, const char* key, int fallback) {
    const char* found = std::strstr(commandLine, key);
    return found != nullptr ? std::atoi(found + std::strlen(key)) : fallback;
}
} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
    (void)previous;
    (void)showCommand;
    errorLog.Reset("Error Log.txt");
    errorLog.WriteSuccess("Command line: %s", commandLine);
    errorLog.WriteSuccess("Module handle: %s",
                          instance == GetModuleHandle(nullptr) ? "ours" : "other");
    const int mode = Word(commandLine, "mode=", 0);
    const int quitCode = Word(commandLine, "quit=", -1);
    if (!window.Create("Lumivane", 640, 480, 32, 32, 0, mode)) {
        errorLog.WriteError("Demo Initiation failed");
        return 0;
    }
    errorLog.WriteSuccess("Full screen: %s", window.fullscreen ? "yes" : "no");
    for (int frame = 0; window.PumpMessages(); ++frame) {
        window.PollMouse();
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(0, 0, 1);
        window.BeginOverlayText();
        window.PrintText(0, 28, "Frame %d", frame);
        window.EndOverlayText();
        window.Present();
        window.LogGLErrors();
        if (frame == 0 && quitCode >= 0)
            PostQuitMessage(quitCode);
        if (window.keys[VK_ESCAPE])
            PostQuitMessage(0);
    }
    window.Destroy();
    errorLog.WriteSuccess("Exiting...");
    return int(window.msg.wParam);
}
