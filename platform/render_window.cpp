/*
 * Opens a Win32 window with a double-buffered OpenGL context and a bitmap font, turns queued input
 * into member flags, and takes it all down again. Create works in dependency order, from window
 * class through device context and pixel format to rendering context and font; Destroy goes back
 * from the context to the class, and also cleans up when Create fails at window creation or later.
 * PumpMessages sets key and button flags, while PollMouse clears the button flags and tracks the
 * cursor. Closing the window posts a quit message, which makes PumpMessages return false.
 */
#include "platform/render_window.h"

#include "platform/error_log.h"

#include <GL/gl.h>

namespace {
const char* const windowClassName = "OpenGL";
const int fontGlyphCount = 96; // character codes 32 to 127
} // namespace

bool RenderWindow::Create(const char* title, int width, int height, int colourBits, int depthBits,
                          int stencilBits, int fullscreenMode) {
    // Only the pointer is kept, so the caller's string must stay valid for as long as this field
    // is read.
    this->title = title;
    this->width = width;
    this->height = height;
    this->colourBits = colourBits;
    this->depthBits = depthBits;
    this->stencilBits = stencilBits;

    // Any value other than 0, 1 or 2 leaves the flag as it was, which is true in a new object.
    if (fullscreenMode == 1) {
        fullscreen = true;
    } else if (fullscreenMode == 0) {
        fullscreen = false;
    } else if (fullscreenMode == 2) {
        fullscreen = MessageBox(nullptr, "Would You Like To Run In Fullscreen Mode?",
                                "Start FullScreen", MB_YESNO | MB_ICONQUESTION) != IDNO;
    }

    RECT windowRect;
    windowRect.left = 0;
    windowRect.top = 0;
    windowRect.right = width;
    windowRect.bottom = height;

    hInstance = GetModuleHandle(nullptr);

    WNDCLASS windowClass = {};
    // CS_OWNDC gives the window a device context of its own, so the font selected into hDC and its
    // other settings persist.
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = hInstance;
    windowClass.hIcon = LoadIcon(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // With no background brush Windows does not erase the client area before OpenGL draws on it.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = windowClassName;
    if (!RegisterClass(&windowClass)) {
        errorLog.WriteError("Failed to register the window class");
        return false;
    }
    errorLog.WriteSuccess("Window Class Registered");

    if (fullscreen) {
        DEVMODE screenSettings = {};
        screenSettings.dmSize = sizeof(screenSettings);
        screenSettings.dmPelsWidth = static_cast<DWORD>(width);
        screenSettings.dmPelsHeight = static_cast<DWORD>(height);
        screenSettings.dmBitsPerPel = static_cast<DWORD>(colourBits);
        // Only the members named in dmFields take part in the mode change.
        screenSettings.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        if (ChangeDisplaySettings(&screenSettings, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
            if (MessageBox(nullptr,
                           "The Requested Fullscreen Mode Is Not Supported By\n"
                           "Your Video Card. Use Windowed Mode Instead?",
                           title, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
                // Cleared before the styles are chosen, so the window gets a frame and Destroy
                // leaves the display mode alone.
                fullscreen = false;
            } else {
                errorLog.WriteError("Program Closed, As Fullscreen Mode Not Supported.");
                return false;
            }
        }
    }

    DWORD exStyle;
    DWORD style;
    if (fullscreen) {
        // ShowCursor keeps a count, so this call is balanced by the one in Destroy.
        ShowCursor(FALSE);
        exStyle = WS_EX_APPWINDOW;
        style = WS_POPUP | WS_VISIBLE;
    } else {
        exStyle = WS_EX_CLIENTEDGE;
        style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    }

    // Grows the rectangle by the frame and caption so that the client area keeps the requested
    // size. Left and top may turn negative, hence the subtractions in the next call.
    AdjustWindowRectEx(&windowRect, style, FALSE, exStyle);

    hWnd =
        CreateWindowEx(exStyle, windowClassName, title, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                       0, 0, windowRect.right - windowRect.left, windowRect.bottom - windowRect.top,
                       nullptr, nullptr, hInstance, nullptr);
    if (hWnd == nullptr) {
        // Destroy copes with the stages not reached, whose handles are still null. It logs its own
        // lines first, so the cause of the failure comes after them.
        Destroy();
        errorLog.WriteError("Window Creation Error.");
        return false;
    }
    errorLog.WriteSuccess("Window Created.");

    hDC = GetDC(hWnd);
    if (hDC == nullptr) {
        Destroy();
        errorLog.WriteError("Can't Create a GL Device context.");
        return false;
    }
    errorLog.WriteSuccess("DC Created");

    PIXELFORMATDESCRIPTOR requested = {};
    requested.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    requested.nVersion = 1;
    requested.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    requested.iPixelType = PFD_TYPE_RGBA;
    requested.cColorBits = static_cast<BYTE>(colourBits);
    // A 32-bit colour depth asks for 8 alpha bits; 16 or 24 asks for none.
    requested.cAlphaBits = colourBits == 32 ? 8 : 0;
    requested.cDepthBits = static_cast<BYTE>(depthBits);
    requested.cStencilBits = static_cast<BYTE>(stencilBits);
    requested.iLayerType = PFD_MAIN_PLANE;

    const int pixelFormat = ChoosePixelFormat(hDC, &requested);
    if (pixelFormat == 0) {
        Destroy();
        errorLog.WriteError("Can't Find a Suitable PixelFormat.");
        return false;
    }
    errorLog.WriteSuccess("Pixel Format Found.");

    // The pixel format must be set before wglCreateContext, which builds a context to match it.
    if (!SetPixelFormat(hDC, pixelFormat, &requested)) {
        Destroy();
        errorLog.WriteError("Can't set the pixelformat.");
        return false;
    }
    errorLog.WriteSuccess("Pixel Format set.");

    hRC = wglCreateContext(hDC);
    if (hRC == nullptr) {
        Destroy();
        errorLog.WriteError("Can't create a GL rendering context.");
        return false;
    }
    errorLog.WriteSuccess("GL Rendering Context Created.");

    if (!wglMakeCurrent(hDC, hRC)) {
        Destroy();
        errorLog.WriteError("Can't activate the GL rendering context.");
        return false;
    }
    errorLog.WriteSuccess("GL Rendering Context Activated.");

    // ChoosePixelFormat picks the nearest match, so the log records the depths really obtained,
    // not those requested.
    PIXELFORMATDESCRIPTOR obtained = {};
    DescribePixelFormat(hDC, pixelFormat, sizeof(obtained), &obtained);
    errorLog.WriteBlankLine();
    errorLog.WriteSuccess("Window Size: (%d, %d)", width, height);
    errorLog.WriteSuccess("Color Buffer Bits (R, G, B, A): (%d, %d, %d, %d)", obtained.cRedBits,
                          obtained.cGreenBits, obtained.cBlueBits, obtained.cAlphaBits);
    errorLog.WriteSuccess("Depth Buffer Bits: %d", obtained.cDepthBits);
    errorLog.WriteSuccess("Stencil Buffer Bits: %d", obtained.cStencilBits);
    errorLog.WriteBlankLine();

    ShowWindow(hWnd, SW_SHOW);
    SetForegroundWindow(hWnd);
    SetFocus(hWnd);
    errorLog.WriteSuccess("Window Created!");
    errorLog.WriteBlankLine();

    // List creation needs a current context, so the font comes after wglMakeCurrent.
    fontBase = glGenLists(fontGlyphCount);
    // A negative height asks for characters 18 units high, not counting internal leading.
    HFONT font = CreateFont(-18, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                            "Courier New");
    SelectObject(hDC, font);
    // Uses the font selected in hDC. Code c gets list fontBase + c - 32, so 'A' (65) is fontBase +
    // 33.
    wglUseFontBitmaps(hDC, 32, fontGlyphCount, fontBase);
    errorLog.WriteSuccess("Font created successfully.");
    return true;
}

void RenderWindow::Destroy() {
    // The lists belong to the rendering context, so they are deleted before it is released.
    glDeleteLists(fontBase, fontGlyphCount);

    if (fullscreen) {
        // A null mode restores the display settings stored in the registry.
        ChangeDisplaySettings(nullptr, 0);
        ShowCursor(TRUE);
    }

    errorLog.WriteBlankLine();

    if (hRC != nullptr) {
        if (wglMakeCurrent(nullptr, nullptr)) {
            errorLog.WriteSuccess("DC and RC released.");
        } else {
            errorLog.WriteError("Release of DC and RC Failed.");
        }
        if (wglDeleteContext(hRC)) {
            errorLog.WriteSuccess("Rendering Context Released.");
        } else {
            errorLog.WriteError("Release Rendering Context Failed.");
        }
        hRC = nullptr;
    }

    // A null handle counts as released. The device context goes before the window it belongs to.
    if (hDC == nullptr || ReleaseDC(hWnd, hDC)) {
        errorLog.WriteSuccess("Device Context Released.");
    } else {
        errorLog.WriteError("Release of Device Context Failed.");
        hDC = nullptr;
    }

    if (hWnd == nullptr || DestroyWindow(hWnd)) {
        errorLog.WriteSuccess("hWnd released.");
    } else {
        errorLog.WriteError("Could not release hWnd");
        hWnd = nullptr;
    }

    // A class cannot be unregistered while a window of it exists, so this comes last.
    if (UnregisterClass(windowClassName, hInstance)) {
        errorLog.WriteSuccess("Class unregistered.");
    } else {
        errorLog.WriteError("Could Not Unregister Class.");
        hInstance = nullptr;
    }
}

bool RenderWindow::PumpMessages() {
    // Applied before new messages are read, so a fresh press of the same key can set the flag
    // again.
    if (pendingKeyUp >= 0) {
        keys[pendingKeyUp] = false;
        pendingKeyUp = -1;
    }
    bool pressedInThisPump[256] = {};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            return false;
        // Codes of 256 and more never come from the keyboard; they have no flag to set.
        bool keyUpHeldOver = false;
        if (msg.message == WM_KEYDOWN && msg.wParam < 256) {
            keys[msg.wParam] = true;
            // Auto-repeat sends further key-downs, so a release following a repeat in the same
            // pump is held over too.
            pressedInThisPump[msg.wParam] = true;
        } else if (msg.message == WM_KEYUP && msg.wParam < 256) {
            // No frame has seen this press yet: the frame sees it now, and the rest of the
            // queue (perhaps the next tap of the same key) waits for the next pump.
            if (pressedInThisPump[msg.wParam]) {
                // Press and release of key 65 in one pump leave keys[65] true and pendingKeyUp at
                // 65; the next pump clears both. Returning right after dispatch means one slot is
                // enough.
                pendingKeyUp = int(msg.wParam);
                keyUpHeldOver = true;
            } else {
                keys[msg.wParam] = false;
            }
        } else if (msg.message == WM_LBUTTONDOWN) {
            leftButton = true;
        } else if (msg.message == WM_RBUTTONDOWN) {
            rightButton = true;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        if (keyUpHeldOver)
            return true;
    }
    return true;
}

void RenderWindow::PollMouse() {
    // Button releases are polled, not taken from messages, so one that happens outside the window
    // is noticed too.
    if (leftButton && GetAsyncKeyState(VK_LBUTTON) == 0)
        leftButton = false;
    if (rightButton && GetAsyncKeyState(VK_RBUTTON) == 0)
        rightButton = false;
    POINT cursor = {};
    GetCursorPos(&cursor);
    // Saved before the update, so the difference between the two pairs is the movement since the
    // last poll. Positions are in screen coordinates, not client ones.
    prevMouseX = mouseX;
    prevMouseY = mouseY;
    mouseX = cursor.x;
    mouseY = cursor.y;
}

void RenderWindow::Present() {
    SwapBuffers(hDC);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // The window stays until RenderWindow::Destroy, after the frame loop has ended.
        PostQuitMessage(0);
        return 0;
    case WM_SYSCOMMAND:
        // Keep the screen saver and monitor power saving off while the demo runs.
        if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER)
            return 0;
        // Other system commands, such as moving or closing the window, still reach DefWindowProc.
        break;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
