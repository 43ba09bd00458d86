// The subset of the Win32 API that Lumivane uses, declared for the Linux port.
// Values are the ones Windows documents; the implementations live in port/win32 and port/wgl.
// Nothing of X11 or GLX shows through here: every handle is an opaque pointer.
#ifndef LUMIVANE_PORT_WINDOWS_H
#define LUMIVANE_PORT_WINDOWS_H

#include <cstddef>
#include <cstdint>

#define WINAPI
#ifndef APIENTRY
#define APIENTRY
#endif
#define CALLBACK

// An int rather than bool, so a result should be tested against zero: any non-zero value counts as
// true, not just TRUE.
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef int16_t SHORT;
typedef int INT;
// Fixed at 32 bits because unsigned long has 64 on 64-bit Linux, which would break the record
// sizes asserted below.
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef char CHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef void* LPVOID;
typedef void* HANDLE;
typedef WORD ATOM;
// As wide as a pointer, so that a message can carry an address or a handle in either parameter.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t ULONG_PTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// With l = 0x01E00280 this gives 0x0280 = 640 and HIWORD gives 0x01E0 = 480. Both results are
// unsigned: a negative coordinate must be cast to SHORT first, or -1 reads as 65535.
#define LOWORD(l) ((WORD)((ULONG_PTR)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((ULONG_PTR)(l) >> 16) & 0xFFFF))
// Carries a 16-bit number in a string pointer: 32512 becomes the address 0x7F00. The result must
// not be read as text.
#define MAKEINTRESOURCE(i) ((LPSTR)(ULONG_PTR)((WORD)(i)))

// Opaque handles, distinct types as with STRICT.
struct HINSTANCE__;
struct HWND__;
struct HDC__;
struct HGLRC__;
struct HFONT__;
struct HICON__;
struct HCURSOR__;
struct HBRUSH__;
struct HMENU__;
typedef HINSTANCE__* HINSTANCE;
// The same type as HINSTANCE, which lets main pass the result of GetModuleHandle straight to
// WinMain.
typedef HINSTANCE HMODULE;
typedef HWND__* HWND;
typedef HDC__* HDC;
typedef HGLRC__* HGLRC;
typedef HFONT__* HFONT;
typedef HICON__* HICON;
typedef HCURSOR__* HCURSOR;
typedef HBRUSH__* HBRUSH;
typedef HMENU__* HMENU;
// Every object handle converts to this without a cast, but going back, as with the old font from
// SelectObject, needs one.
typedef void* HGDIOBJ;

// A placeholder signature: cast the pointer to the function's real type before calling it.
typedef intptr_t(WINAPI* PROC)();
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

struct POINTL {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// The display-settings record (DEVMODEA) with the display members of its printer/display union.
struct DEVMODE {
    BYTE dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    // A mask of DM_ bits naming the members that hold a request. A size written without its bit
    // here is not taken as asked for.
    DWORD dmFields;
    POINTL dmPosition;
    DWORD dmDisplayOrientation;
    DWORD dmDisplayFixedOutput;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    BYTE dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
// The sum has no padding: 32 name bytes, 4 words (40), dmFields and dmPosition (52), two DWORDs
// (60), five SHORTs (70), the form name (102), dmLogPixels (104), then 13 DWORDs (156). Adding or
// reordering a member moves whatever follows it.
static_assert(sizeof(DEVMODE) == 156, "DEVMODE has the Windows layout");

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
typedef PIXELFORMATDESCRIPTOR* LPPIXELFORMATDESCRIPTOR;
// Two words and dwFlags make 8 bytes, the 20 single-byte members 28, and the three masks 40.
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "PIXELFORMATDESCRIPTOR is 40 bytes");

// Window class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_OWNDC 0x0020

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
// Equal to WS_BORDER | WS_DLGFRAME, so a test for a caption must compare with the whole mask; a
// plain border alone already gives a non-zero AND.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_APPWINDOW 0x00040000L

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWDEFAULT 10

// Messages.
#define WM_NULL 0x0000
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
// Belongs to no window, so the message loop has to look for it itself after PeekMessage;
// dispatching it reaches no window procedure.
#define WM_QUIT 0x0012
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
// Keys pressed with Alt held arrive as this instead of WM_KEYDOWN, as does F10, so a handler for
// the plain messages alone misses them.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCOMMAND 0x0112
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
// The wheel step is the signed high word of wParam: -120 arrives as 0xFF88, which HIWORD reads as
// 65416 until it is cast to SHORT.
#define WM_MOUSEWHEEL 0x020A

// WM_SYSCOMMAND codes.
#define SC_CLOSE 0xF060
// The low four bits of wParam are used by the system, so mask it with 0xFFF0 before comparing it
// with these codes.
#define SC_SCREENSAVE 0xF140
#define SC_MONITORPOWER 0xF170

// Mouse-message key-state flags.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// PeekMessage.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// Virtual-key codes.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_F1 0x70
// The function keys run on without a gap: F12 is 0x70 + 11 = 0x7B.
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B

// Message boxes.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_ICONERROR 0x00000010L
// The icons are values of one four-bit field, not separate flags: 0x30 contains the bits of both
// 0x10 and 0x20, so compare the whole field.
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONINFORMATION 0x00000040L
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
// Non-zero like IDYES, so the answer to a yes/no box must be compared with one of the two, not
// tested as true or false.
#define IDNO 7

// Display settings.
#define CDS_FULLSCREEN 0x00000004
// Success is zero here, the reverse of the BOOL calls.
#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)
#define DM_BITSPERPEL 0x00040000L
#define DM_PELSWIDTH 0x00080000L
#define DM_PELSHEIGHT 0x00100000L
#define DM_DISPLAYFREQUENCY 0x00400000L

// Stock icon and cursor names.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
// The same number as IDI_APPLICATION; whether LoadCursor or LoadIcon receives it decides what it
// means.
#define IDC_ARROW MAKEINTRESOURCE(32512)

// Pixel formats.
#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0
#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_STEREO 0x00000002
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_DEPTH_DONTCARE 0x20000000
#define PFD_DOUBLEBUFFER_DONTCARE 0x40000000
#define PFD_STEREO_DONTCARE 0x80000000

// Fonts.
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_MODERN 0x30

// Files: what the screenshot needs to create a file that did not exist.
struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
typedef OVERLAPPED* LPOVERLAPPED;
typedef DWORD* LPDWORD;
typedef const void* LPCVOID;
// All bits set, not null: a null test would take a failed CreateFile for an open file.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define GENERIC_WRITE 0x40000000u
// Checking the name and creating the file are one step, so two programs cannot both get the same
// screenshot number.
#define CREATE_NEW 1
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
// Opens a link itself instead of its target, so that a screenshot is not written through one.
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000u
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_WRITE_FAULT 29
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
// The screenshot loop tries the next number on this or ERROR_FILE_EXISTS; another error ends the
// search.
#define ERROR_ALREADY_EXISTS 183

// Module.
HMODULE WINAPI GetModuleHandle(LPCSTR name);

// Pages of memory of their own, returned to the system when freed.
typedef size_t SIZE_T;
#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_RELEASE 0x00008000u
#define PAGE_READWRITE 0x04u
LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protection);
// With MEM_RELEASE, bytes must be 0 and address the one VirtualAlloc returned; the whole block
// goes at once.
BOOL WINAPI VirtualFree(LPVOID address, SIZE_T bytes, DWORD type);

// Files and the calling thread's last error.
HANDLE WINAPI CreateFile(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                         DWORD disposition, DWORD flags, HANDLE templateFile);
// The count is 32 bits wide, so larger data needs several calls: WriteAll sends at most 0x40000000
// bytes at a time and compares `written` with what it asked for.
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD written,
                      LPOVERLAPPED overlapped);
BOOL WINAPI CloseHandle(HANDLE object);
BOOL WINAPI DeleteFile(LPCSTR name);
// Read it straight after the failed call, as CreateNewFile does, since a later call may replace
// the value.
DWORD WINAPI GetLastError();

// Window classes and windows.
ATOM WINAPI RegisterClass(const WNDCLASS* windowClass);
BOOL WINAPI UnregisterClass(LPCSTR className, HINSTANCE instance);
HWND WINAPI CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                           int y, int width, int height, HWND parent, HMENU menu,
                           HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI SetForegroundWindow(HWND window);
HWND WINAPI SetFocus(HWND window);
// Turns a wanted client area into the outer size CreateWindowEx expects. Left and top can become
// negative, so take the width as right - left.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
LRESULT WINAPI DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HICON WINAPI LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI LoadCursor(HINSTANCE instance, LPCSTR name);
// Moves a counter rather than setting a state: each hide needs its own show, and the cursor is
// visible while the count is 0 or more.
int WINAPI ShowCursor(BOOL show);
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);

// The message queue.
BOOL WINAPI PeekMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessage(const MSG* msg);
void WINAPI PostQuitMessage(int exitCode);

// Input state.
SHORT WINAPI GetAsyncKeyState(int virtualKey);
// Gives screen coordinates, not ones relative to the window's client area.
BOOL WINAPI GetCursorPos(LPPOINT point);

// Dialogs and the display mode.
int WINAPI MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
LONG WINAPI ChangeDisplaySettings(DEVMODE* mode, DWORD flags);

// GDI: pixel formats, buffers, fonts.
int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
// Must come before wglCreateContext, and a window's format can be set once; another format needs a
// new window.
BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
int WINAPI DescribePixelFormat(HDC dc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR descriptor);
int WINAPI GetPixelFormat(HDC dc);
BOOL WINAPI SwapBuffers(HDC dc);
HFONT WINAPI CreateFont(int height, int width, int escapement, int orientation, int weight,
                        DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                        DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                        DWORD pitchAndFamily, LPCSTR faceName);
// Returns the object selected before, which should be put back before the new one is deleted.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);

// WGL.
HGLRC WINAPI wglCreateContext(HDC dc);
BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context);
BOOL WINAPI wglDeleteContext(HGLRC context);
PROC WINAPI wglGetProcAddress(LPCSTR name);
// Makes one display list per character, the first at listBase. PrintText needs code 32 at
// fontBase: 'A' is 65 and runs list fontBase - 32 + 65 = fontBase + 33.
BOOL WINAPI wglUseFontBitmaps(HDC dc, DWORD first, DWORD count, DWORD listBase);
// Call it before `joining` has display lists of its own, or the sharing fails.
BOOL WINAPI wglShareLists(HGLRC existing, HGLRC joining);
HGLRC WINAPI wglGetCurrentContext(void);
HDC WINAPI wglGetCurrentDC(void);

// The program's entry point, called by the port's main.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

#include <mmsystem.h>

#endif
