// The subset of the Win32 API that Lumivane uses, declared for the Linux port.
// Values are the ones Windows documents; the implementations live in port/win32 and port/wgl.
#ifndef LUMIVANE_PORT_WINDOWS_H
#define LUMIVANE_PORT_WINDOWS_H

#include <cstdint>

#define WINAPI
#define APIENTRY
#define CALLBACK

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef char CHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef void* LPVOID;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

#define SW_SHOWDEFAULT 10

// The module handle of the program itself when name is null.
HMODULE GetModuleHandle(LPCSTR name);

#include <mmsystem.h>

#endif
