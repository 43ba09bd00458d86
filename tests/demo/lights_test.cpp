#include "demo/lights.h"

#include <gtest/gtest.h>

namespace {

struct PositionCase {
    const char* what;
    float elapsedMs;
    int light;
    Vec3 expected;
};

// Rotations by whole turns of thousands of degrees leave float noise far below this.
const float tolerance = 1e-4f;

class LightsTest : public ::testing::Test {
  protected:
    void SetUp() override { FillLightTable(); }
};

TEST_F(LightsTest, TableIsAsWritten) {
    const float colours[lightCount][3] = {{1, 0, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 0}};
    const float radii[lightCount] = {6, 10, 7, 6};
    for (int i = 0; i < lightCount; ++i) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(lights[i].colour[c], colours[i][c]) << i;
        EXPECT_EQ(lights[i].radius, radii[i]) << i;
        EXPECT_TRUE(enabled[i]) << i;
    }
}

TEST_F(LightsTest, PositionsAtTimeZeroAndAlongTheirOrbits) {
    const PositionCase cases[] = {
        // Phase times speed is a whole number of turns: every light starts at centre + offset.
        {"start", 0, 0, Vec3(8, 0, 0)},
        {"start", 0, 1, Vec3(8, 0, 0)},
        {"start", 0, 2, Vec3(7.5f, 0, 0)},
        {"start", 0, 3, Vec3(0, 7, 0)},
        // A quarter turn shows the sense of each rotation (right-handed about its axis).
        {"quarter", 600, 0, Vec3(4, 4, 0)},
        {"quarter", 600, 1, Vec3(0, 0, -8)},
        {"quarter", 1200, 2, Vec3(0, -7.5f, 0)},
        {"quarter", 800, 3, Vec3(0, 0, 7)},
        // Half periods: 2.4 s, 2.4 s, 4.8 s and 3.2 s for a whole revolution.
        {"half", 1200, 0, Vec3(0, 0, 0)},
        {"half", 1200, 1, Vec3(-8, 0, 0)},
        {"half", 2400, 2, Vec3(-7.5f, 0, 0)},
        {"half", 1600, 3, Vec3(0, -7, 0)},
        {"full", 2400, 0, Vec3(8, 0, 0)},
        {"full", 2400, 1, Vec3(8, 0, 0)},
        {"full", 4800, 2, Vec3(7.5f, 0, 0)},
        {"full", 3200, 3, Vec3(0, 7, 0)},
    };
    for (const PositionCase& c : cases) {
        AnimateLights(c.elapsedMs);
        const Vec3& p = lights[c.light].position;
        EXPECT_NEAR(p.x, c.expected.x, tolerance) << c.what << " light " << c.light;
        EXPECT_NEAR(p.y, c.expected.y, tolerance) << c.what << " light " << c.light;
        EXPECT_NEAR(p.z, c.expected.z, tolerance) << c.what << " light " << c.light;
    }
}

TEST_F(LightsTest, SwitchedOffLightsStillMove) {
    enabled[2] = false;
    AnimateLights(2400);
    EXPECT_NEAR(lights[2].position.x, -7.5f, tolerance);
    enabled[2] = true;
}

TEST_F(LightsTest, TimeIsRoundedToFloatAndTheAngleKeptInDouble) {
    // Late in a run the float time and the double angle both show in the result: the time
    // unit is rounded once to float, the phase is added and the speed applied in double.
    const float elapsedMs = 1000003.0f;
    AnimateLights(elapsedMs);
    const double time = double(float(double(elapsedMs) / 800.0));
    for (int i = 0; i < 2; ++i) {
        const Light& light = lights[i];
        const double angle = (double(light.phase) + time) * double(light.speed);
        const Vec3 expected =
            light.centre.Add(light.startOffset.RotatedAboutAxis(angle, light.axis));
        EXPECT_EQ(light.position.x, expected.x) << i;
        EXPECT_EQ(light.position.y, expected.y) << i;
        EXPECT_EQ(light.position.z, expected.z) << i;
    }
}

} // namespace
