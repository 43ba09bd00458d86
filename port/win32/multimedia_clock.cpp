#include <mmsystem.h>

#include <time.h>

// CLOCK_BOOTTIME counts from boot like the Windows clock and keeps counting through suspend.
extern "C" DWORD WINAPI timeGetTime(void) {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return uint32_t(ms);
}
