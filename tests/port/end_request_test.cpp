// The end signals in a process whose every thread can take them, as a GL driver's threads
// may: the first asks, the second ends the process by the signal, whichever threads take
// the two.
#include <gtest/gtest.h>

#include "win32/end_request.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Polls for the child's state change (WUNTRACED for a stop) until the deadline.
bool WaitForChild(pid_t pid, int options, int& status, std::chrono::seconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        const pid_t got = waitpid(pid, &status, options | WNOHANG);
        if (got == pid)
            return true;
        if (got < 0)
            return false;
        const timespec step{0, 1000000L};
        nanosleep(&step, nullptr);
    }
    return false;
}

// The child: end requests caught (SIGHUP ignored first, as nohup leaves it, when asked), then
// several threads besides the main one, none with a signal blocked, all waiting. It writes
// a byte when they are there and another once an end request is noted, and never ends by
// itself unless forgotten for a minute.
[[noreturn]] void RunChild(int ready, int threads, bool ignoreHangUp) {
    if (ignoreHangUp)
        signal(SIGHUP, SIG_IGN);
    port::CatchEndRequests();
    std::vector<std::thread> waiting;
    for (int i = 0; i < threads; ++i) {
        waiting.emplace_back([] {
            for (;;)
                pause();
        });
    }
    const char byte = 1;
    if (write(ready, &byte, 1) != 1)
        _exit(3);
    bool told = false;
    for (int i = 0; i < 60000; ++i) {
        if (!told && port::EndRequested())
            told = write(ready, &byte, 1) == 1;
        const timespec step{0, 1000000L};
        nanosleep(&step, nullptr);
    }
    _exit(0);
}

struct Child {
    pid_t pid = -1;
    int pipe = -1;

    // Forks it and waits for its threads; false when it never got that far.
    bool Start(int threads, bool ignoreHangUp) {
        int ends[2];
        if (::pipe(ends) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            close(ends[0]);
            RunChild(ends[1], threads, ignoreHangUp);
        }
        close(ends[1]);
        pipe = ends[0];
        return pid > 0 && Heard();
    }
    // The child's next byte within half a minute.
    bool Heard() {
        pollfd ready{pipe, POLLIN, 0};
        char byte = 0;
        return poll(&ready, 1, 30000) == 1 && read(pipe, &byte, 1) == 1;
    }
    // Its end within ten seconds; killed when it did not end by itself.
    bool Ended(int& status) {
        const bool ended = WaitForChild(pid, 0, status, std::chrono::seconds(10));
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
        return ended;
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (pipe >= 0)
            close(pipe);
    }
};

int Threads() {
    return int(std::clamp(std::thread::hardware_concurrency(), 4u, 8u));
}
} // namespace

TEST(EndRequest, SecondSignalEndsTheProcessWhicheverThreadsTakeThem) {
    // Each round is a race the fault loses only some of the time.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Child child;
        ASSERT_TRUE(child.Start(Threads(), false)) << "the child never started its threads";
        // Stopped, both arrive together and every thread wakes to take one.
        int status = 0;
        ASSERT_EQ(kill(child.pid, SIGSTOP), 0);
        ASSERT_TRUE(WaitForChild(child.pid, WUNTRACED, status, std::chrono::seconds(10)));
        ASSERT_TRUE(WIFSTOPPED(status));
        ASSERT_EQ(kill(child.pid, SIGTERM), 0);
        ASSERT_EQ(kill(child.pid, SIGHUP), 0);
        ASSERT_EQ(kill(child.pid, SIGCONT), 0);
        ASSERT_TRUE(child.Ended(status)) << "two end signals, and the process still runs";
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_TRUE(WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGHUP)
            << "ended by signal " << WTERMSIG(status);
    }
}

// Started under nohup, a hang-up is no end signal before the first one or after it.
TEST(EndRequest, AnIgnoredHangUpStaysIgnored) {
    Child child;
    ASSERT_TRUE(child.Start(Threads(), true)) << "the child never started its threads";
    ASSERT_EQ(kill(child.pid, SIGTERM), 0);
    ASSERT_TRUE(child.Heard()) << "the end request was not noted";
    ASSERT_EQ(kill(child.pid, SIGHUP), 0);
    ASSERT_EQ(kill(child.pid, SIGINT), 0);
    int status = 0;
    ASSERT_TRUE(child.Ended(status));
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
}
