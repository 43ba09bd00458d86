// The multimedia clock of winmm.
#ifndef LUMIVANE_PORT_MMSYSTEM_H
#define LUMIVANE_PORT_MMSYSTEM_H

#include <windows.h>

// Milliseconds since the system started, wrapping every 2^32 ms.
extern "C" DWORD WINAPI timeGetTime(void);

#endif
