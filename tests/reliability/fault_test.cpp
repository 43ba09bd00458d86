// Faults from outside the program: a disk that fills under a screenshot, a log that cannot be
// written, the display going away mid-run.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "reliability/demo_run.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::uintmax_t screenshotBytes = 18 + 640 * 480 * 4;

bool LiftFileSizeLimit(pid_t pid) {
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    return prlimit(pid, RLIMIT_FSIZE, &unlimited, nullptr) == 0;
}

using DiskFull = DemoRun;

// The file-size limit stands in for a full disk: the screenshot's pixels do not fit, the log's
// short lines do.
TEST_F(DiskFull, AScreenshotThatDoesNotFitLeavesNoFileAndOneLineThenTheNextOneWorks) {
    ASSERT_TRUE(Launch(256 * 1024));
    Press("F1");
    ASSERT_TRUE(WaitForLogLine("<!> ", 20s))
        << "no error line after a screenshot that cannot be written\n"
        << Joined(run.LogLines());
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(run.File("screen000.tga")))
        << "a screenshot of " << fs::file_size(run.File("screen000.tga"))
        << " bytes was left behind";
    auto errors = ErrorLines(run.LogLines());
    EXPECT_EQ(errors.size(), 1u) << Joined(run.LogLines());
    EXPECT_FALSE(program.Ended()) << program.Describe();

    // With room again the same name is still free, and this time the file is whole.
    ASSERT_TRUE(LiftFileSizeLimit(program.Pid()));
    Press("F1");
    ASSERT_TRUE(WaitForLogLine("<-> Saved Screenshot: screen000.tga", 20s))
        << Joined(run.LogLines());
    EXPECT_EQ(fs::file_size(run.File("screen000.tga")), screenshotBytes);
    ASSERT_TRUE(QuitWithEscape());
    const auto log = run.LogLines();
    EXPECT_EQ(ErrorLines(log).size(), 1u) << Joined(log);
    ExpectCleanShutdown(log);
}

// How the log can fail: its name taken by a directory, its writes all refused by a full
// device, or its file cut short by the size limit part-way through start-up.
struct LogFault {
    const char* name;
    std::function<void(const RunDirectory&)> arrange;
    long long fileSizeLimit;
};

const LogFault logFaults[] = {
    {"NameIsADirectory",
     [](const RunDirectory& r) { fs::create_directory(r.File("Error Log.txt")); }, -1},
    {"DeviceIsFull",
     [](const RunDirectory& r) { fs::create_symlink("/dev/full", r.File("Error Log.txt")); }, -1},
    {"FileCutShort", [](const RunDirectory&) {}, 300},
};

void PrintTo(const LogFault& f, std::ostream* out) {
    *out << f.name;
}

class UnwritableLog : public DemoRun, public ::testing::WithParamInterface<LogFault> {};

TEST_P(UnwritableLog, TheProgramRunsSilentlyAndExitsNormally) {
    GetParam().arrange(run);
    ASSERT_TRUE(Launch(GetParam().fileSizeLimit));
    ASSERT_TRUE(QuitWithEscape());
    // A normal run has no error line to echo, and the log's own failure is not reported.
    EXPECT_TRUE(program.Output().empty()) << "standard output: " << Head(program.Output());
}

INSTANTIATE_TEST_SUITE_P(EachFault, UnwritableLog, ::testing::ValuesIn(logFaults),
                         [](const ::testing::TestParamInfo<LogFault>& info) {
                             return std::string(info.param.name);
                         });

// Whether this machine lets the test mount a directory read-only for a child.
bool CanMountReadOnly(const std::string& directory) {
    ChildProcess probe;
    ChildOptions options;
    options.arguments = {"/bin/true"};
    options.directory = directory;
    options.readOnlyDirectory = true;
    return probe.Start(options) && probe.WaitFor(10s) && probe.ExitedWith(0);
}

using ReadOnlyRunDirectory = DemoRun;

// Nothing can be created: no log, no screenshot. The program still runs, says nothing, and
// exits normally.
TEST_F(ReadOnlyRunDirectory, TheProgramRunsWithoutLogOrScreenshotAndExitsNormally) {
    if (!CanMountReadOnly(run.path.string()))
        GTEST_SKIP() << "no read-only bind mount here (needs root and mount namespaces)";
    std::vector<std::string> before;
    for (const auto& entry : fs::directory_iterator(run.path))
        before.push_back(entry.path().filename().string());
    ASSERT_TRUE(Launch(-1, true));
    Press("F1");
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(program.Ended()) << program.Describe();
    ASSERT_TRUE(QuitWithEscape());
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(run.path))
        after.push_back(entry.path().filename().string());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(program.Output().empty()) << "standard output: " << Head(program.Output());
}

using DisplayLoss = DemoRun;

TEST_F(DisplayLoss, TheProgramEndsWithinTwoSecondsWithoutCrashingAndItsLogIsWhole) {
    ASSERT_TRUE(Launch());
    // Our own connection goes first, so the server's death cannot take the test with it.
    x.Abandon();
    const auto killed = std::chrono::steady_clock::now();
    server.Kill();
    const bool ended = program.WaitFor(2s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - killed);
    if (!ended) {
        // Let it finish, if it will, so the report can say how it ended.
        program.WaitFor(10s);
    }
    EXPECT_TRUE(ended) << "still running 2 s after the display went away; then: "
                       << program.Describe();
    ASSERT_TRUE(program.Ended());
    EXPECT_TRUE(WIFEXITED(program.Status()))
        << program.Describe() << " after " << took.count() << " ms";

    const auto log = run.LogLines();
    EXPECT_TRUE(run.LogEndsWithNewline()) << "the log's last line is cut:\n" << Joined(log);
    // The port turns the lost display into the quit message, so the normal shutdown runs to
    // its end: the teardown lines, "Exiting..." and exit code 0.
    EXPECT_TRUE(program.ExitedWith(0)) << program.Describe();
    ExpectCleanShutdown(log);
    std::cerr << "display loss: ended after " << took.count() << " ms with " << program.Describe()
              << "\n";
}

} // namespace
