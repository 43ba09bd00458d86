// The Windows packages under Wine, run from the unpacked zip as a user runs them: with the
// emulation's opengl32.dll beside the program, and without it on Mesa's GL alone.
#include "demo/demo_process.h"
#include "demo/normal_run_log.h"
#include "demo/screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

// One fresh Wine prefix for the whole run (wineboot takes a while), and the packages
// unpacked once.
class Wine : public ::testing::Environment {
  public:
    static inline bool ready = false;
    static inline std::filesystem::path root;

    static std::filesystem::path Package(const std::string& arch) {
        return root / arch / "lumivane";
    }

    void SetUp() override {
        if (!DemoProcess::HaveDisplay())
            return;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumivane-wine-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        root = pattern;
        setenv("WINEPREFIX", (root / "prefix").c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        for (const char* arch : {"i686", "x86_64"}) {
            const std::string zip =
                std::string(LUMIVANE_WINDOWS_PACKAGES) + "/lumivane-windows-" + arch + ".zip";
            if (Shell("unzip -q '" + zip + "' -d '" + (root / arch).string() + "'") != 0)
                return;
        }
        // No Mono or Gecko installer dialogs while the prefix is made.
        ready = Shell("WINEDLLOVERRIDES='mscoree,mshtml=' timeout 300 wineboot -i >/dev/null 2>&1"
                      " && timeout 120 wineserver -w") == 0;
    }

    void TearDown() override {
        if (root.empty())
            return;
        Shell("timeout 60 wineserver -k >/dev/null 2>&1");
        if (std::getenv("LUMIVANE_KEEP_RUNS") == nullptr) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }
};

const std::vector<std::pair<std::string, std::string>> kOverrides = {
    {"WINEDLLOVERRIDES", "opengl32=n,b;winedbg.exe=d"}};

class UnderWine : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!DemoProcess::HaveDisplay())
            GTEST_SKIP() << "needs Xvfb for a display of its own";
        ASSERT_TRUE(Wine::ready) << "the Wine prefix or the packages are not ready";
    }

    static bool Start(DemoProcess& demo) {
        return demo.Start(kOverrides, {"wine"}, "lumivane.exe");
    }

    void StartAndWaitForTheFrameLoop(DemoProcess& demo) {
        ASSERT_TRUE(Start(demo));
        ASSERT_TRUE(demo.WaitForLog("OpenGL Initiation Successful", 60)) << demo.Log();
        ASSERT_NE(demo.FindWindow(30), 0u) << "the window never appeared";
    }

    void SaveScreenshot(DemoProcess& demo, int number, Screenshot& shot) {
        char name[32];
        std::snprintf(name, sizeof name, "screen%03d.tga", number);
        demo.Press("F1");
        ASSERT_TRUE(demo.WaitForLog(std::string("Saved Screenshot: ") + name)) << demo.Log();
        ASSERT_TRUE(shot.Load(demo.directory / name));
        EXPECT_EQ(shot.bytes[2], 2) << "uncompressed true colour";
        EXPECT_EQ(shot.bytes[16], 32) << "32 bits a pixel";
    }
};

// The log as Windows writes it: every line ends in CR LF.
std::vector<std::string> WindowsLines(const DemoProcess& demo) {
    std::vector<std::string> lines = demo.LogLines();
    for (std::string& line : lines) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "\"" << line << "\"";
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    }
    return lines;
}

// Wine's own wglUseFontBitmaps raises GL_OUT_OF_MEMORY on Mesa (its glyph lists are made all
// the same), and the frame loop reports it once. Exactly that report, once, is taken out.
void DropWinesFontError(std::vector<std::string>& lines) {
    const char* const report[] = {"<!> OpenGL Error:", "<!> \tGL_OUT_OF_MEMORY",
                                  "<!> \tOut of memory."};
    for (std::size_t i = 0; i + 3 <= lines.size(); ++i) {
        if (lines[i] == report[0] && lines[i + 1] == report[1] && lines[i + 2] == report[2]) {
            lines.erase(lines.begin() + long(i), lines.begin() + long(i) + 3);
            return;
        }
    }
}

TEST_F(UnderWine, WithTheDllTheLogIsLineForLineTheLinuxOne) {
    DemoProcess demo(Wine::Package("i686"));
    StartAndWaitForTheFrameLoop(demo);
    demo.Press("Escape");
    EXPECT_EQ(demo.WaitForExit(60), 0);

    std::vector<std::string> lines = WindowsLines(demo);
    DropWinesFontError(lines);
    ASSERT_EQ(lines.size(), std::size(normalRunLog)) << demo.Log();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(normalRunLog[i])))
            << "line " << i + 1 << ": \"" << lines[i] << "\"";
    }
}

// The lights move under Wine's clock (it cannot be frozen there), so the pictures are checked
// for what holds at any time: each light's colour is there only while it is on.
TEST_F(UnderWine, WithTheDllKeysSwitchTheLightsAndF1SavesThePicture) {
    DemoProcess demo(Wine::Package("i686"));
    StartAndWaitForTheFrameLoop(demo);
    Screenshot all, redAndBlue, red;
    SaveScreenshot(demo, 0, all);
    demo.Press("2");
    demo.Press("3");
    SaveScreenshot(demo, 1, redAndBlue);
    demo.Press("1");
    SaveScreenshot(demo, 2, red);
    demo.Press("Escape");
    EXPECT_EQ(demo.WaitForExit(60), 0);
    if (HasFatalFailure())
        return;

    EXPECT_GT(Count(all, AnyBlue) + Count(all, Yellowish), 100) << "the lights show";
    EXPECT_EQ(Count(redAndBlue, AnyGreen), 0) << "2 and 3 switch the yellow and green lights off";
    EXPECT_EQ(Count(red, AnyGreen) + Count(red, AnyBlue), 0) << "1 switches the blue light off";
    EXPECT_GT(Count(red, AnyRed), 100) << "the red light shows where it alone reaches";
    // The sky is black away from the torus: the left edge below the frame-rate text.
    for (int y = 40; y < screenHeight; y += 3) {
        const Pixel p = all.At(2, y);
        EXPECT_EQ(p.r + p.g + p.b, 0) << "left edge at " << y;
    }
}

TEST_F(UnderWine, WithTheDllTheCloseBoxEndsTheRun) {
    DemoProcess demo(Wine::Package("i686"));
    StartAndWaitForTheFrameLoop(demo);
    ASSERT_TRUE(demo.SendCloseRequest());
    EXPECT_EQ(demo.WaitForExit(60), 0);
    const std::vector<std::string> lines = WindowsLines(demo);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "<-> Exiting...");
}

TEST_F(UnderWine, WithoutTheDllTheDriverAloneLacksTheExtensions) {
    DemoProcess demo(Wine::Package("i686"));
    std::filesystem::remove(demo.directory / "opengl32.dll");
    ASSERT_TRUE(Start(demo));
    EXPECT_EQ(demo.WaitForExit(60), 0);
    const std::string log = demo.Log();
    std::size_t from = 0;
    for (const char* line :
         {"<!> NV_register_combiners unsupported!\r\n", "<!> NV_vertex_program unsupported!\r\n",
          "<!> Demo Initiation failed"}) {
        const std::size_t at = log.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << log;
        from = at + std::strlen(line);
    }
}

TEST_F(UnderWine, The64BitBuildWithItsDllStartsAndQuits) {
    DemoProcess demo(Wine::Package("x86_64"));
    StartAndWaitForTheFrameLoop(demo);
    EXPECT_NE(demo.Log().find("<-> NV_vertex_program supported!"), std::string::npos);
    demo.Press("Escape");
    EXPECT_EQ(demo.WaitForExit(60), 0);
    const std::vector<std::string> lines = WindowsLines(demo);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "<-> Exiting...");
}

const auto* const wine = ::testing::AddGlobalTestEnvironment(new Wine);

} // namespace
