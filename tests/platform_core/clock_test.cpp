// The timer and the frame-rate counter on the port's real clock, and on a clock driven by
// libfaketime: "@<date> i0.25" starts the process's clocks at the date (as time since boot, too)
// and advances them by exactly 250 ms at every reading.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/frame_rate_counter.h"
#include "platform/timer.h"

namespace {

// Each output line of the scenario, as numbers.
std::vector<std::vector<double>> RunScenario(const std::string& start, const std::string& args) {
    std::string command = std::string("TZ=UTC ") + LUMIVANE_FAKETIME + " -f '@" + start +
                          " i0.25' " + LUMIVANE_CLOCK_SCENARIO + " " + args;
    std::vector<std::vector<double>> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return lines;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::istringstream line(buffer);
        std::vector<double> values;
        for (std::string word; line >> word;)
            values.push_back(std::strtod(word.c_str(), nullptr));
        lines.push_back(values);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return lines;
}

struct Tick {
    float fps;
    int frames;
    float lastTime;
    float now;
};

std::vector<Tick> RunCounter(const std::string& start, int ticks) {
    std::vector<Tick> result;
    for (const std::vector<double>& v : RunScenario(start, "counter " + std::to_string(ticks))) {
        if (v.size() != 4) {
            ADD_FAILURE() << "bad counter line";
            break;
        }
        result.push_back(Tick{float(v[0]), int(v[1]), float(v[2]), float(v[3])});
    }
    return result;
}

void ExpectTick(const Tick& got, const Tick& want, int tick) {
    EXPECT_EQ(got.fps, want.fps) << "tick " << tick;
    EXPECT_EQ(got.frames, want.frames) << "tick " << tick;
    EXPECT_EQ(got.lastTime, want.lastTime) << "tick " << tick;
    EXPECT_EQ(got.now, want.now) << "tick " << tick;
}

TEST(FakedClock, DrivesThePortClockInQuarterSeconds) {
    std::vector<std::vector<double>> lines = RunScenario("1970-01-01 00:01:40", "readings 3");
    ASSERT_EQ(lines.size(), 3u) << "faketime must drive CLOCK_BOOTTIME";
    EXPECT_EQ(lines[0][0], 100000);
    EXPECT_EQ(lines[1][0], 100250);
    EXPECT_EQ(lines[2][0], 100500);
}

TEST(FakedClock, TimerCountsMillisecondsSinceItsLastRestart) {
    struct Case {
        const char* start;
        std::vector<double> elapsed; // three readings after construction, one after a restart
    };
    const Case cases[] = {
        {"1970-01-01 00:01:40", {250, 500, 750, 250}},
        // The readings pass 2^31 ms: converted as unsigned, they stay in order.
        {"1970-01-25 20:31:23", {250, 500, 750, 250}},
        // The 32-bit clock wraps after the first reading (4294967250 -> 204): not corrected.
        {"1970-02-19 17:02:47",
         {250, double(float(204.0 - 4294967000.0)), double(float(454.0 - 4294967000.0)), 250}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<double>> lines = RunScenario(c.start, "timer 3");
        ASSERT_EQ(lines.size(), 4u) << c.start;
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(lines[i][0], c.elapsed[i]) << c.start << " reading " << i;
    }
}

TEST(FakedClock, FirstTickRefreshesAndExactlyOneSecondDoesNot) {
    // At 100 s of uptime the clock times 0.001f sits 7.6e-6 above each quarter second.
    const float t0 = 0x1.900002p+6f; // 100.0000076
    std::vector<Tick> ticks = RunCounter("1970-01-01 00:01:40", 7);
    ASSERT_EQ(ticks.size(), 7u);
    const float first = 0x1.47ae12p-7f; // 1 frame over 100.0000076 s
    const Tick want[7] = {
        {first, 0, t0, t0},
        {first, 1, t0, 0x1.910002p+6f},
        {first, 2, t0, 0x1.920002p+6f},
        {first, 3, t0, 0x1.930002p+6f},
        {first, 4, t0, 0x1.940002p+6f},            // exactly 1.0 s later: no refresh yet
        {4.0f, 0, 0x1.950002p+6f, 0x1.950002p+6f}, // 5 frames in 1.25 s
        {4.0f, 1, 0x1.950002p+6f, 0x1.960002p+6f},
    };
    for (int i = 0; i < 7; ++i)
        ExpectTick(ticks[size_t(i)], want[i], i + 1);
}

TEST(FakedClock, SecondsComeFromTheSinglePrecisionConstant) {
    // 80 000 ms times 0.001f rounds to 80.0 but 81 000 ms to 81.0000076: the interval exceeds
    // 1.0 and the fifth tick refreshes (with the double 0.001 it would be exactly 1.0).
    std::vector<Tick> ticks = RunCounter("1970-01-01 00:01:20", 5);
    ASSERT_EQ(ticks.size(), 5u);
    ExpectTick(ticks[0], {0.0125f, 0, 80.0f, 80.0f}, 1);
    ExpectTick(ticks[3], {0.0125f, 3, 80.0f, 0x1.430002p+6f}, 4);
    ExpectTick(ticks[4],
               {float(4.0 / (double(0x1.440002p+6f) - 80.0)), 0, 0x1.440002p+6f, 0x1.440002p+6f},
               5);
    EXPECT_EQ(ticks[4].fps, 0x1.ffffp+1f);
}

TEST(FakedClock, CounterAcrossTheClockWrapStopsRefreshing) {
    std::vector<Tick> ticks = RunCounter("1970-02-19 17:02:47", 4);
    ASSERT_EQ(ticks.size(), 4u);
    // Readings of 2^31 ms and more are positive seconds.
    EXPECT_EQ(ticks[0].now, float(4294967000.0 * double(0.001f)));
    EXPECT_GT(ticks[0].fps, 0.0f);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(ticks[size_t(i)].fps, ticks[0].fps) << i;
        EXPECT_EQ(ticks[size_t(i)].lastTime, ticks[0].lastTime) << i;
        EXPECT_EQ(ticks[size_t(i)].frames, i) << i;
    }
    EXPECT_LT(ticks[3].now, 1.0f); // 454 ms after the wrap
}

TEST(RealClock, TimerAndCounterFollowTheSystemClock) {
    Timer timer;
    float early = timer.ElapsedMs();
    EXPECT_GE(early, 0.0f);
    EXPECT_LT(early, 1000.0f);
    usleep(120 * 1000);
    float later = timer.ElapsedMs();
    EXPECT_GE(later, 110.0f); // milliseconds, not seconds or microseconds
    EXPECT_LT(later, 60000.0f);
    EXPECT_EQ(later, float(int(later))); // whole milliseconds

    FrameRateCounter counter;
    counter.Tick();
    EXPECT_EQ(counter.frames, 0); // the first tick refreshes: the machine has been up over 1 s
    EXPECT_GT(counter.now, 1.0f);
    EXPECT_EQ(counter.lastTime, counter.now);
    EXPECT_EQ(counter.fps, float(1.0 / double(counter.now)));
}

} // namespace
