// The animation clock: milliseconds since the last restart, on the multimedia clock.
#ifndef LUMIVANE_PLATFORM_TIMER_H
#define LUMIVANE_PLATFORM_TIMER_H

class Timer {
  public:
    Timer() { Restart(); }
    void Restart();
    float ElapsedMs() const;

  private:
    double start = 0.0;
};

#endif
