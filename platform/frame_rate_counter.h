// Frames per second, refreshed about once a second.
#ifndef LUMIVANE_PLATFORM_FRAME_RATE_COUNTER_H
#define LUMIVANE_PLATFORM_FRAME_RATE_COUNTER_H

class FrameRateCounter {
  public:
    void Tick();

    float fps = 0.0f;
    float lastTime = 0.0f;
    int frames = 0;
    float now = 0.0f;
};

#endif
