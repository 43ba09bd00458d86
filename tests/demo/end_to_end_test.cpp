// The demonstration as a user runs it: the real executable on the X display, keys through
// XTest, the log and the screenshots it leaves behind.
#include "demo_process.h"
#include "normal_run_log.h"
#include "screenshot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!DemoProcess::HaveDisplay())
            GTEST_SKIP() << "needs Xvfb for a display of its own";
    }

    // Starts the program and waits for its first frame loop.
    void
    StartAndWaitForTheFrameLoop(DemoProcess& demo,
                                const std::vector<std::pair<std::string, std::string>>& env = {},
                                const std::vector<std::string>& prefix = {}) {
        ASSERT_TRUE(demo.Start(env, prefix));
        ASSERT_TRUE(demo.WaitForLog("OpenGL Initiation Successful")) << demo.Log();
        ASSERT_NE(demo.FindWindow(), 0u) << "the window never appeared";
    }

    void SaveScreenshot(DemoProcess& demo, int number, Screenshot& shot) {
        char name[32];
        std::snprintf(name, sizeof name, "screen%03d.tga", number);
        demo.Press("F1");
        ASSERT_TRUE(demo.WaitForLog(std::string("Saved Screenshot: ") + name)) << demo.Log();
        EXPECT_EQ(std::filesystem::file_size(demo.directory / name), screenshotBytes);
        ASSERT_TRUE(shot.Load(demo.directory / name));
    }
};

// The log of a whole run, line for line. The pixel format's bit counts are the driver's.
TEST_F(EndToEnd, NormalRunLogsEveryStepAndEscapeEndsIt) {
    DemoProcess demo;
    StartAndWaitForTheFrameLoop(demo);
    demo.Press("Escape");
    EXPECT_EQ(demo.WaitForExit(), 0);

    const std::vector<std::string> lines = demo.LogLines();
    ASSERT_EQ(lines.size(), std::size(normalRunLog)) << demo.Log();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(normalRunLog[i])))
            << "line " << i + 1 << ": \"" << lines[i] << "\"";
    }
}

TEST_F(EndToEnd, CloseBoxEndsTheRun) {
    DemoProcess demo;
    StartAndWaitForTheFrameLoop(demo);
    ASSERT_TRUE(demo.SendCloseRequest());
    EXPECT_EQ(demo.WaitForExit(), 0);
    const std::vector<std::string> lines = demo.LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "<-> Exiting...");
    EXPECT_NE(demo.Log().find("<-> Class unregistered."), std::string::npos);
}

TEST_F(EndToEnd, MissingVertexProgramExtensionEndsTheStart) {
    DemoProcess demo;
    ASSERT_TRUE(demo.Start({{"MESA_EXTENSION_OVERRIDE", "-GL_NV_vertex_program"}}));
    EXPECT_EQ(demo.WaitForExit(), 0);
    const std::string log = demo.Log();
    const char* const inOrder[] = {
        "<-> Font created successfully.\n",
        "<-> ARB_multitexture supported!\n",
        "<-> EXT_compiled_vertex_array supported!\n",
        "<-> EXT_texture_edge_clamp supported!\n",
        "<-> NV_register_combiners supported!\n",
        "<!> NV_vertex_program unsupported!\n",
        "<!> Demo Initiation failed\n",
    };
    std::size_t from = 0;
    for (const char* line : inOrder) {
        const std::size_t at = log.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << log;
        from = at + std::strlen(line);
    }
    EXPECT_EQ(from, log.size()) << "nothing follows the failure";
    EXPECT_NE(demo.Stdout().find("<!> Demo Initiation failed"), std::string::npos);
}

// A host without one kind of ARB program: the port offers only the NV extension the other
// kind carries, and the program names the missing one and stops its start.
struct HostWithout {
    const char* name;
    const char* override;
    bool combiners, vertexProgram;
};

const HostWithout hostsWithout[] = {
    {"FragmentPrograms", "-GL_ARB_fragment_program", false, true},
    {"VertexPrograms", "-GL_ARB_vertex_program", true, false},
    {"EitherKind", "-GL_ARB_fragment_program -GL_ARB_vertex_program", false, false},
};

void PrintTo(const HostWithout& h, std::ostream* out) {
    *out << h.name;
}

class HostWithoutArbPrograms : public EndToEnd,
                               public ::testing::WithParamInterface<HostWithout> {};

TEST_P(HostWithoutArbPrograms, OnlyTheExtensionThatCanBeEmulatedIsOfferedAndTheStartEnds) {
    const HostWithout& h = GetParam();
    DemoProcess demo;
    ASSERT_TRUE(demo.Start({{"MESA_EXTENSION_OVERRIDE", h.override}}));
    EXPECT_EQ(demo.WaitForExit(), 0);
    const std::string expected = std::string("<-> Font created successfully.\n") +
                                 "<-> ARB_multitexture supported!\n"
                                 "<-> EXT_compiled_vertex_array supported!\n"
                                 "<-> EXT_texture_edge_clamp supported!\n" +
                                 (h.combiners ? "<-> NV_register_combiners supported!\n"
                                              : "<!> NV_register_combiners unsupported!\n") +
                                 (h.vertexProgram ? "<-> NV_vertex_program supported!\n"
                                                  : "<!> NV_vertex_program unsupported!\n") +
                                 "<!> Demo Initiation failed\n";
    const std::string log = demo.Log();
    ASSERT_GE(log.size(), expected.size()) << log;
    EXPECT_EQ(log.substr(log.size() - expected.size()), expected) << log;
    EXPECT_EQ(demo.Stdout().find("nvgl"), std::string::npos) << demo.Stdout();
}

INSTANTIATE_TEST_SUITE_P(EachHost, HostWithoutArbPrograms, ::testing::ValuesIn(hostsWithout),
                         [](const ::testing::TestParamInfo<HostWithout>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EndToEnd, MissingVertexProgramFileIsReportedOnStandardOutputOnly) {
    DemoProcess demo;
    std::filesystem::remove(demo.directory / "vertex program.txt");
    StartAndWaitForTheFrameLoop(demo);
    demo.Press("Escape");
    EXPECT_EQ(demo.WaitForExit(), 0);
    EXPECT_NE(demo.Stdout().find("Unable to open vertex program\n"), std::string::npos)
        << demo.Stdout();
    const std::string log = demo.Log();
    EXPECT_EQ(log.find("vertex program"), std::string::npos) << log;
    EXPECT_NE(log.find("<-> Exiting..."), std::string::npos);
}

TEST_F(EndToEnd, BrokenVertexProgramIsLoggedWithItsPosition) {
    struct Case {
        std::string text;
        std::size_t position;
    };
    const std::string badOpcode = "!!VP1.0\nMOV o[HPOS], v[OPOS];\nBAD R0, R1;\nEND";
    const Case cases[] = {
        {badOpcode, badOpcode.find("BAD")},
        // An empty file is a zero-length program: the header is missing at its very start.
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        DemoProcess demo;
        std::ofstream(demo.directory / "vertex program.txt", std::ios::binary) << c.text;
        const std::string line = "<!> Program error at position " + std::to_string(c.position) +
                                 " in vertex program.txt\n\n";
        StartAndWaitForTheFrameLoop(demo);
        demo.Press("Escape");
        EXPECT_EQ(demo.WaitForExit(), 0);
        const std::string log = demo.Log();
        EXPECT_NE(log.find(line), std::string::npos) << log.substr(0, 2000);
        EXPECT_NE(log.find("<-> Exiting..."), std::string::npos);
    }
}

// A picture that does not load is logged by its reader; its texture is made from what the
// record holds, and the demonstration runs on.
TEST_F(EndToEnd, PicturesThatFailToLoadLeaveTheDemoRunning) {
    // A TGA header of the given size and depth, followed by a few bytes of data.
    auto tga = [](int width, int height, int depth) {
        std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int v : {width, height}) {
            bytes += char(v & 0xFF);
            bytes += char((v >> 8) & 0xFF);
        }
        bytes += char(depth);
        bytes += char(0);
        return bytes + "abc";
    };
    struct Case {
        const char* file;
        std::string content; // empty: the file is removed
        const char* logLine;
    } cases[] = {
        {"atten2d.tga", "", "<!> atten2d.tga does not exist"},
        {"normal map.bmp", "BX", "<!> normal map.bmp is not a legal .BMP"},
        {"light.tga", tga(64, 64, 32), "<!> Could not read light.tga image data"},
        // Too big to read (or to allocate): the record then describes a size the GL cannot hold.
        {"atten1d.tga", tga(65535, 65535, 24), " atten1d.tga image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DemoProcess demo;
        if (c.content.empty()) {
            std::filesystem::remove(demo.directory / c.file);
        } else {
            std::ofstream(demo.directory / c.file, std::ios::binary) << c.content;
        }
        StartAndWaitForTheFrameLoop(demo);
        demo.Press("Escape");
        EXPECT_EQ(demo.WaitForExit(), 0);
        const std::string log = demo.Log();
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        EXPECT_NE(log.find("<-> Exiting..."), std::string::npos);
    }
}

// Where a world point lands in the 640 x 480 window, as the demo's camera sees it.
struct Projected {
    bool onScreen = false;
    double x = 0, y = 0; // pixels from the left and from the top
};

struct Vec {
    double x, y, z;
};
Vec Sub(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(Vec a) {
    return std::sqrt(Dot(a, a));
}

const Vec eye = {0, 10, 10};

Projected Project(Vec p) {
    // gluLookAt from (0, 10, 10) to the origin with +Y up; gluPerspective(45, 4/3, 1, 100).
    const double k = std::sqrt(0.5);
    const Vec forward = {0, -k, -k}, right = {1, 0, 0}, up = {0, k, -k};
    const Vec d = Sub(p, eye);
    const double depth = Dot(d, forward);
    const double f = 1.0 / std::tan(22.5 * 3.141592653589793 / 180.0);
    const double xn = f / (640.0 / 480.0) * Dot(d, right) / depth;
    const double yn = f * Dot(d, up) / depth;
    Projected out;
    out.x = (xn + 1) / 2 * screenWidth;
    out.y = (1 - yn) / 2 * screenHeight;
    out.onScreen =
        depth > 1 && out.x >= 0 && out.x < screenWidth && out.y >= 0 && out.y < screenHeight;
    return out;
}

bool InsideTorus(Vec p) {
    const double ring = std::sqrt(p.x * p.x + p.z * p.z) - 4.0;
    return ring * ring + p.y * p.y < 1.5 * 1.5 * 0.999;
}

// Nothing of the torus between the eye and p.
bool Visible(Vec p) {
    const Vec d = Sub(p, eye);
    for (int i = 1; i < 2000; ++i) {
        const double u = i / 2000.0 * (1.0 - 0.02 / Length(d));
        if (InsideTorus({eye.x + d.x * u, eye.y + d.y * u, eye.z + d.z * u}))
            return false;
    }
    return true;
}

struct SceneLight {
    Vec position;
    double radius;
    int r, g, b; // which channels its colour feeds
};

// The lights where they stand at animation time 0.
const SceneLight startLights[4] = {
    {{8, 0, 0}, 6, 1, 0, 0},
    {{8, 0, 0}, 10, 0, 0, 1},
    {{7.5, 0, 0}, 7, 1, 1, 0},
    {{0, 7, 0}, 6, 0, 1, 0},
};

// What the torus shows under the lights that are on, checked at points of its surface where
// the answer does not hang on the bumps (they tilt the normal by less than 40 degrees).
struct LightingCheck {
    int darkChecks = 0;
    // Samples of a channel that light i alone feeds there, facing it within its radius, and
    // those of them where the channel shows.
    int soleSamples[4] = {};
    int soleLit[4] = {};
};

LightingCheck CheckTorusLighting(const Screenshot& shot, const bool on[4], const char* what) {
    LightingCheck check;
    for (int ia = 0; ia < 96; ++ia) {
        for (int ib = 0; ib < 96; ++ib) {
            const double a = (ia + 0.5) * 3.75 * 3.141592653589793 / 180.0;
            const double b = (ib + 0.5) * 3.75 * 3.141592653589793 / 180.0;
            const double ring = 4 + 1.5 * std::cos(a);
            const Vec p = {ring * std::cos(b), 1.5 * std::sin(a), -ring * std::sin(b)};
            const Vec n = {std::cos(a) * std::cos(b), std::sin(a), -std::cos(a) * std::sin(b)};
            const Vec toEye = Sub(eye, p);
            if (Dot(n, toEye) < 0.35 * Length(toEye) || !Visible(p))
                continue;
            const Projected s = Project(p);
            if (!s.onScreen || InFrameRateText(int(s.x), int(s.y)))
                continue;
            bool nearSprite = false;
            for (const SceneLight& light : startLights) {
                const Projected l = Project(light.position);
                if (std::hypot(l.x - s.x, l.y - s.y) < 32)
                    nearSprite = true;
            }
            if (nearSprite)
                continue;

            // Per channel: the lights that feed it and can reach this point.
            int reaching[3] = {0, 0, 0}, sole[3] = {-1, -1, -1};
            for (int i = 0; i < 4; ++i) {
                if (!on[i])
                    continue;
                const SceneLight& light = startLights[i];
                const Vec toLight = Sub(light.position, p);
                const double distance = Length(toLight);
                const double facing = Dot(n, toLight) / distance;
                if (distance > 1.03 * light.radius || facing < -0.7)
                    continue;
                const bool clearlyFacing = distance < 0.9 * light.radius && facing > 0.1;
                const int feeds[3] = {light.r, light.g, light.b};
                for (int c = 0; c < 3; ++c) {
                    if (!feeds[c])
                        continue;
                    ++reaching[c];
                    sole[c] = clearlyFacing ? i : -1;
                }
            }
            const Pixel px = shot.At(int(s.x), int(s.y));
            const int value[3] = {px.r, px.g, px.b};
            for (int c = 0; c < 3; ++c) {
                if (reaching[c] == 0) {
                    ++check.darkChecks;
                    EXPECT_LE(value[c], 2)
                        << what << ": channel " << c << " lit at " << s.x << ", " << s.y;
                } else if (reaching[c] == 1 && sole[c] >= 0) {
                    ++check.soleSamples[sole[c]];
                    if (value[c] >= 3)
                        ++check.soleLit[sole[c]];
                }
            }
            // Where the yellow light alone lights both red and green, they are equal.
            if (reaching[0] == 1 && reaching[1] == 1 && sole[0] == 2 && sole[1] == 2) {
                EXPECT_NEAR(px.r, px.g, 3) << what << ": yellow at " << s.x << ", " << s.y;
            }
        }
    }
    return check;
}

// The glow of light.tga at a distance from the sprite's middle, in world units (side 1).
double Glow(double distance) {
    const double r2 = 4 * distance * distance;
    return r2 < 1 ? std::pow(1 - r2, 3) * 255 : 0;
}

// With the clock frozen every light stands at its start; the keys then switch lights and
// spheres, and each F1 saves what they did.
TEST_F(EndToEnd, FrozenClockPictureKeysAndScreenshots) {
#ifdef LUMIVANE_SANITIZED
    GTEST_SKIP() << "libfaketime cannot be preloaded into a program built with the address "
                    "sanitizer: its clock is called before the sanitizer's runtime is ready";
#endif
    DemoProcess demo;
    StartAndWaitForTheFrameLoop(demo, {}, {"faketime", "-f", "2020-01-01 00:00:00"});

    Screenshot all, noBlue, spheres, noYellow, redWithSphere, redOnly, blueAgain;
    SaveScreenshot(demo, 0, all);
    demo.Press("1");
    SaveScreenshot(demo, 1, noBlue);
    demo.Press("space");
    SaveScreenshot(demo, 2, spheres);
    demo.Press("2");
    SaveScreenshot(demo, 3, noYellow);
    demo.Press("3");
    SaveScreenshot(demo, 4, redWithSphere);
    demo.Press("space");
    SaveScreenshot(demo, 5, redOnly);
    demo.Press("1");
    SaveScreenshot(demo, 6, blueAgain);
    demo.Press("Escape");
    EXPECT_EQ(demo.WaitForExit(), 0);
    if (HasFatalFailure())
        return;

    // Each light's colour where it alone reaches; black beyond every radius and wherever the
    // surface faces away. Light 3 (green) reaches no part of the torus at time 0.
    const bool allOn[4] = {true, true, true, true};
    const bool blueOff[4] = {true, false, true, true};
    const bool redAlone[4] = {true, false, false, false};
    const LightingCheck a = CheckTorusLighting(all, allOn, "all lights");
    const LightingCheck b = CheckTorusLighting(noBlue, blueOff, "light 1 off");
    const LightingCheck r = CheckTorusLighting(redOnly, redAlone, "lights 1 to 3 off");
    EXPECT_GT(a.darkChecks, 300);
    EXPECT_GT(a.soleSamples[1], 5);
    EXPECT_GT(a.soleLit[1], 0) << "the blue light shows where it alone reaches";
    EXPECT_GT(b.soleSamples[2], 2);
    EXPECT_GT(b.soleLit[2], 0) << "the yellow light shows where it alone reaches";
    EXPECT_GT(r.soleSamples[0], 5);
    EXPECT_GT(r.soleLit[0], 0) << "the red light shows";

    // The sky beside the torus is black: the left edge below the frame-rate text.
    for (int y = 40; y < screenHeight; y += 3) {
        const Pixel p = all.At(20, y);
        EXPECT_EQ(p.r + p.g + p.b, 0) << "left edge at " << y;
    }

    // Sprites. The yellow light at (7.5, 0, 0) is on screen; the red and the blue light share
    // (8, 0, 0) just beyond the right edge, where the left half of their sprites shows.
    const Projected yellow = Project(startLights[2].position);
    ASSERT_TRUE(yellow.onScreen);
    const Pixel y = all.At(int(yellow.x), int(yellow.y));
    EXPECT_GT(y.r, 200);
    EXPECT_GT(y.g, 200);
    const Projected shared = Project(startLights[0].position);
    const int edge = screenWidth - 1;
    // Pixels per world unit across the sprite at its depth.
    const double perUnit = shared.x - Project({7, 0, 0}).x;
    const double glow = Glow((shared.x - edge) / perUnit);
    ASSERT_GT(glow, 60);
    const Pixel redBlue = all.At(edge, int(shared.y));
    EXPECT_NEAR(redBlue.r, glow, 40);
    EXPECT_NEAR(redBlue.b, glow, 40);
    const Pixel red = redOnly.At(edge, int(shared.y));
    EXPECT_NEAR(red.r, glow, 40);
    EXPECT_EQ(red.g + red.b, 0);

    // The frame rate in blue at the top left.
    int textPixels = 0;
    for (int yy = 8; yy < 34; ++yy) {
        for (int x = 0; x < 120; ++x) {
            const Pixel p = all.At(x, yy);
            if (p.b > 128 && p.r < 64 && p.g < 64)
                ++textPixels;
        }
    }
    EXPECT_GT(textPixels, 30);

    // The switches, seen in the channels: blue is light 1 alone; pure green is light 3's
    // sphere, since its light and sprite are out of reach and out of view at time 0.
    EXPECT_EQ(Count(all, PureGreen), 0) << "no spheres before space";
    EXPECT_GT(Count(all, AnyBlue), 100);
    EXPECT_EQ(Count(noBlue, AnyBlue), 0) << "1 switches the blue light off";
    EXPECT_GT(Count(spheres, PureGreen), 100) << "space shows the spheres";
    EXPECT_EQ(Count(spheres, AnyBlue), 0);
    EXPECT_GT(Count(spheres, Yellowish), 100);
    EXPECT_EQ(Count(noYellow, Yellowish), 0) << "2 switches the yellow light off";
    EXPECT_GT(Count(noYellow, PureGreen), 100);
    EXPECT_EQ(Count(redWithSphere, AnyGreen), 0) << "3 switches the green light off";
    EXPECT_EQ(Count(redWithSphere, AnyBlue), 0);
    EXPECT_GT(Count(redWithSphere, AnyRed), Count(redOnly, AnyRed)) << "space hides them";
    EXPECT_EQ(Count(redOnly, AnyGreen) + Count(redOnly, AnyBlue), 0);
    EXPECT_GT(Count(blueAgain, AnyBlue), 100) << "1 pressed twice brings light 1 back";
}

} // namespace
