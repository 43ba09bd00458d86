#include "platform/timer.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <mmsystem.h>

void Timer::Restart() {
    start = double(timeGetTime());
}

float Timer::ElapsedMs() const {
    return float(double(timeGetTime()) - start);
}
