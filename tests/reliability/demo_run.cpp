/*
 * Takes a test through one run of the program: SetUp checks the run directory and starts the X
 * server, Launch starts the child and waits for its window and first frame, and TearDown keeps the
 * evidence of a failure and kills what still runs. Launch has to succeed before Press or
 * QuitWithEscape, which rely on its window and child. Problems are recorded as test failures, and
 * the bool results let a test stop early.
 */
#include "reliability/demo_run.h"

#include <cstdlib>
#include <thread>

// Members are initialised in the order the class declares them, so executable must stay declared
// before run, which reads it here.
DemoRun::DemoRun() : executable(ProgramUnderTest()), run(executable) {}

void DemoRun::SetUp() {
    ASSERT_FALSE(executable.empty()) << "LUMIVANE_EXECUTABLE names no program";
    ASSERT_TRUE(run.Ready()) << "could not copy the run directory beside " << executable;
    ASSERT_TRUE(server.Start(ServerArguments())) << "could not start Xvfb";
}

void DemoRun::TearDown() {
    if (HasFailure()) {
        run.Keep();
        std::cerr << "run directory kept: " << run.path << "\nstandard output:\n"
                  << Head(program.Output()) << "\n";
    }
    program.Kill();
}

bool DemoRun::Launch(long long fileSizeLimit, bool readOnlyDirectory) {
    ChildOptions options;
    options.arguments = {executable};
    options.directory = run.path.string();
    options.environment = environment;
    options.environment["DISPLAY"] = server.Name();
    options.fileSizeLimit = fileSizeLimit;
    options.readOnlyDirectory = readOnlyDirectory;
    // Under the sanitizer build: LeakSanitizer's tracer (clang 14) crashes at exit reading the
    // dynamic TLS of the host's GL libraries in some runs (after a refused vertex program), so
    // TLS is not scanned. That can only report more leaks, never fewer.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    // An inherited "a=1" becomes "a=1:use_tls=0"; unset or empty gives plain "use_tls=0", without
    // a leading colon.
    options.environment["LSAN_OPTIONS"] = std::string(lsan != nullptr ? lsan : "") +
                                          (lsan != nullptr && *lsan ? ":" : "") + "use_tls=0";
    if (!program.Start(options)) {
        ADD_FAILURE() << "could not start " << executable;
        return false;
    }
    if (!x.Open(server.Name())) {
        ADD_FAILURE() << "could not open " << server.Name() << " with XTest";
        return false;
    }
    // This wait and the one for a drawn frame each get the full 60 seconds, so a slow start may
    // take nearly twice that.
    window = x.WaitForWindow("Lumivane", startTimeout);
    if (window == 0) {
        ADD_FAILURE() << "no window \"Lumivane\" appeared; the program: "
                      << (program.Ended() ? program.Describe() : "running") << "\nlog:\n"
                      << Joined(run.LogLines());
        return false;
    }
    if (!x.WaitForDrawnFrame(window, startTimeout)) {
        ADD_FAILURE() << "the window never showed a frame";
        return false;
    }
    return true;
}

bool DemoRun::Press(const char* keysymName) {
    bool pressed = x.PressKey(window, keysymName);
    EXPECT_TRUE(pressed) << "could not press " << keysymName;
    return pressed;
}

bool DemoRun::QuitWithEscape() {
    // Without this check, a program that had quit early with code 0 would pass as if Escape had
    // ended it.
    if (program.Ended()) {
        ADD_FAILURE() << "the program had already ended: " << program.Describe();
        return false;
    }
    Press("Escape");
    if (!program.WaitFor(endTimeout)) {
        ADD_FAILURE() << "the program did not end after Escape";
        program.Kill();
        return false;
    }
    EXPECT_TRUE(program.ExitedWith(0)) << program.Describe();
    return program.ExitedWith(0);
}

// Each round searches the log before checking the clock and the program, so a line already there
// counts even with a zero timeout or after the program has ended.
bool DemoRun::WaitForLogLine(const std::string& prefix, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const auto& line : run.LogLines())
            if (line.rfind(prefix, 0) == 0)
                return true;
        if (std::chrono::steady_clock::now() >= until || program.Ended())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void DemoRun::ExpectCleanShutdown(const std::vector<std::string>& log) {
    const std::vector<std::string> tail = {"",
                                           "<-> DC and RC released.",
                                           "<-> Rendering Context Released.",
                                           "<-> Device Context Released.",
                                           "<-> hWnd released.",
                                           "<-> Class unregistered.",
                                           "<-> Exiting..."};
    // Stops here on a short log, because the next line steps back tail.size() entries from the
    // end.
    ASSERT_GE(log.size(), tail.size()) << Joined(log);
    EXPECT_EQ(std::vector<std::string>(log.end() - tail.size(), log.end()), tail) << Joined(log);
    EXPECT_TRUE(run.LogEndsWithNewline());
    // The start-up lines must match whole but may stand anywhere and in either order, unlike the
    // tail, which must close the log exactly.
    bool demo = false, gl = false;
    for (const auto& line : log) {
        demo = demo || line == "<-> Demo Initiation Successful";
        gl = gl || line == "<-> OpenGL Initiation Successful";
    }
    EXPECT_TRUE(demo && gl) << Joined(log);
}
