// The program's window with its GL context, bitmap font, message pump and input state.
#ifndef LUMIVANE_PLATFORM_RENDER_WINDOW_H
#define LUMIVANE_PLATFORM_RENDER_WINDOW_H

#include <windows.h>

class RenderWindow {
  public:
    // fullscreenMode: 0 windowed, 1 full screen, 2 ask the user.
    bool Create(const char* title, int width, int height, int colourBits, int depthBits,
                int stencilBits, int fullscreenMode);
    void Destroy();
    // False once the quit message has been taken from the queue.
    bool PumpMessages();
    void PollMouse();
    void Present();

    // Reports one pending GL error, if any.
    void LogGLErrors();

    // Screen text in window pixels from the top-left corner.
    void BeginOverlayText();
    void PrintText(int x, int y, const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 4, 5)))
#endif
        ;
    void EndOverlayText();

    // Saves the current frame as the first free "screen%03d.tga".
    void CaptureScreenshot();

    HGLRC hRC = nullptr;
    HDC hDC = nullptr;
    HWND hWnd = nullptr;
    HINSTANCE hInstance = nullptr;
    MSG msg = {};
    const char* title = nullptr;
    int width = 0;
    int height = 0;
    int colourBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
    bool fullscreen = true;
    unsigned int fontBase = 0;
    unsigned int overlayList = 0;
    bool keys[256] = {};
    int prevMouseX = 0;
    int prevMouseY = 0;
    int mouseX = 0;
    int mouseY = 0;
    bool leftButton = false;
    bool rightButton = false;
    // A key released in the same pump as its press: its flag stays set for one frame and is
    // cleared at the next pump, so that a quick tap acts once like a longer press.
    int pendingKeyUp = -1;
};

// The window procedure of the "OpenGL" window class.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
