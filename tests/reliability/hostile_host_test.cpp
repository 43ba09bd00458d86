// A host GL that refuses the ARB programs the port generates for it: the program still runs
// and ends normally, the extension string is the same, and the refusal reaches the program as
// GL_OUT_OF_MEMORY, the GL's error for an implementation's resources running out.
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "reliability/demo_run.h"

using namespace std::chrono_literals;

namespace {

struct Refusal {
    const char* kind; // LUMIVANE_REFUSE_PROGRAMS
    // Once for the refused combiner state (the passes are then drawn without combiners), or at
    // every refused draw of the torus.
    bool once;
};

const Refusal refusals[] = {{"fragment", true}, {"vertex", false}};

void PrintTo(const Refusal& r, std::ostream* out) {
    *out << r.kind;
}

class RefusingHost : public DemoRun, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusingHost, TheProgramRunsAndHearsOutOfMemory) {
    const char* shim = std::getenv("LUMIVANE_REFUSING_HOST");
    ASSERT_TRUE(shim != nullptr && *shim) << "LUMIVANE_REFUSING_HOST names no library";
    environment["LD_PRELOAD"] = shim;
    environment["LUMIVANE_REFUSE_PROGRAMS"] = GetParam().kind;
    ASSERT_TRUE(Launch());
    // The first report is waited for (its last line); then a second of frames more shows
    // whether the refusal is reported again.
    WaitForLogLine("<!> \tOut of memory.", 60s);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(QuitWithEscape());
    const auto log = run.LogLines();
    ExpectCleanShutdown(log);

    for (const char* line :
         {"<-> NV_register_combiners supported!", "<-> NV_vertex_program supported!"})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line << "\n"
                                                                      << Joined(log);
    const std::vector<std::string> report = {"<!> OpenGL Error:", "<!> \tGL_OUT_OF_MEMORY",
                                             "<!> \tOut of memory."};
    const auto errors = ErrorLines(log);
    ASSERT_GE(errors.size(), 3u) << "the refusal was not reported\n" << Joined(log);
    EXPECT_EQ(std::vector<std::string>(errors.begin(), errors.begin() + 3), report) << Joined(log);
    if (GetParam().once) {
        EXPECT_EQ(errors.size(), 3u) << Joined(log);
    } else {
        // Every refused draw is reported: the report once, and then the count of its repeats.
        ASSERT_EQ(errors.size(), 4u) << Joined(log);
        EXPECT_TRUE(std::regex_match(
            errors[3], std::regex(R"(<!> \(the 3 lines above repeated [1-9][0-9]* more times?\))")))
            << "one refused draw reported, not every one\n"
            << Joined(log);
    }
}

INSTANTIATE_TEST_SUITE_P(EachKind, RefusingHost, ::testing::ValuesIn(refusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param.kind);
                         });

} // namespace
