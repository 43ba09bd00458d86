#include "platform/frame_rate_counter.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <mmsystem.h>

void FrameRateCounter::Tick() {
    // Seconds since boot, as the single-precision product the clock has always been read with.
    now = float(double(timeGetTime()) * double(0.001f));
    ++frames;
    double interval = double(now) - double(lastTime);
    if (interval > 1.0) {
        fps = float(double(frames) / interval);
        frames = 0;
        lastTime = now;
    }
}
