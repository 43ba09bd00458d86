// One run of a program as a child process: its own working directory and environment, an
// optional file-size limit, standard output collected through a pipe.
#ifndef LUMIVANE_TESTS_RELIABILITY_CHILD_PROCESS_H
#define LUMIVANE_TESTS_RELIABILITY_CHILD_PROCESS_H

#include <sys/types.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ChildOptions {
    std::vector<std::string> arguments; // arguments[0] is the program
    std::string directory;
    std::map<std::string, std::string> environment; // added to (or replacing) the inherited one
    // RLIMIT_FSIZE in bytes for the child; negative leaves the limit alone. SIGXFSZ is ignored
    // in the child, so a write past the limit fails with EFBIG instead of killing it.
    long long fileSizeLimit = -1;
    // Runs the child in a mount namespace of its own where its directory is mounted read-only
    // (permissions alone do not stop root). The child exits with code 125 when it cannot.
    bool readOnlyDirectory = false;
};

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const ChildOptions& options);
    pid_t Pid() const { return pid; }
    // True once the child has ended (reaped); polls without blocking.
    bool Ended();
    // Waits up to timeout for the end; true when it ended.
    bool WaitFor(std::chrono::milliseconds timeout);
    // Raw wait status; meaningful once Ended().
    int Status() const { return status; }
    std::string Describe() const; // "exit code 0", "signal 11", "running"
    bool ExitedWith(int code) const;
    // Everything the child wrote to standard output so far.
    std::string Output();
    // SIGKILL and reap (used when a test gives up on a child).
    void Kill();

  private:
    void Drain(int fd);

    pid_t pid = -1;
    bool ended = false;
    int status = 0;
    std::thread reader;
    std::mutex outputLock;
    std::string output;
};

#endif
