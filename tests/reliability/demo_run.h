// One run of the real program for a test: a copy of its run directory, a private X server,
// the program started in that directory, its window found, keys pressed, its end awaited.
#ifndef LUMIVANE_TESTS_RELIABILITY_DEMO_RUN_H
#define LUMIVANE_TESTS_RELIABILITY_DEMO_RUN_H

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reliability/child_process.h"
#include "reliability/run_directory.h"
#include "reliability/x_display.h"

class DemoRun : public ::testing::Test {
  protected:
    DemoRun();
    void SetUp() override;
    void TearDown() override;

    // Starts the program and waits for its window and its first drawn frame.
    // Any failure is reported as a test failure and the result is false.
    bool Launch(long long fileSizeLimit = -1, bool readOnlyDirectory = false);
    // Presses a key in the program's window.
    bool Press(const char* keysymName);
    // Escape, then the end of the program; true when it exited with code 0.
    bool QuitWithEscape();
    // Waits until the log holds a line that starts with prefix.
    bool WaitForLogLine(const std::string& prefix, std::chrono::milliseconds timeout);

    // The log of a run that started, ran and shut down normally.
    void ExpectCleanShutdown(const std::vector<std::string>& log);

    // Generous: under the sanitizers and on a loaded machine llvmpipe starts slowly.
    static constexpr std::chrono::seconds startTimeout{60};
    static constexpr std::chrono::seconds endTimeout{30};

    // More options for the private X server, and more environment for the program.
    virtual std::vector<std::string> ServerArguments() const { return {}; }
    std::map<std::string, std::string> environment;

    std::string executable;
    RunDirectory run;
    PrivateXServer server;
    XSession x;
    ChildProcess program;
    unsigned long window = 0;
};

#endif
