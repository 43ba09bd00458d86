// Runs the timer or the frame-rate counter on whatever clock the process sees and prints every
// value exactly, so that a test can run it under a faked clock.
//   clock_scenario readings N   the raw clock, N times
//   clock_scenario timer N      N elapsed times after construction, then one after a restart
//   clock_scenario counter N    fps, frames, lastTime and now after each of N ticks
#include <windows.h>
// After windows.h, which it builds on.
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/frame_rate_counter.h"
#include "platform/timer.h"

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    int n = std::atoi(argv[2]);
    if (std::strcmp(argv[1], "readings") == 0) {
        for (int i = 0; i < n; ++i)
            std::printf("%u\n", unsigned(timeGetTime()));
    } else if (std::strcmp(argv[1], "timer") == 0) {
        Timer timer;
        for (int i = 0; i < n; ++i)
            std::printf("%a\n", double(timer.ElapsedMs()));
        timer.Restart();
        std::printf("%a\n", double(timer.ElapsedMs()));
    } else if (std::strcmp(argv[1], "counter") == 0) {
        FrameRateCounter counter;
        for (int i = 0; i < n; ++i) {
            counter.Tick();
            std::printf("%a %d %a %a\n", double(counter.fps), counter.frames,
                        double(counter.lastTime), double(counter.now));
        }
    } else {
        return 2;
    }
    return 0;
}
