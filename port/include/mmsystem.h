// The multimedia clock of winmm.
#ifndef LUMIVANE_PORT_MMSYSTEM_H
#define LUMIVANE_PORT_MMSYSTEM_H

#include <cstdint>

// Milliseconds since the system started, wrapping every 2^32 ms.
extern "C" uint32_t timeGetTime(void);

#endif
