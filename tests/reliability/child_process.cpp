/*
 * Runs a program as a child while a second thread gathers its standard output, so a full pipe
 * cannot stall the child as the caller waits. Start forks and gives the pipe's read end to that
 * thread. Ended, WaitFor and Kill reap the child and record its wait status, which Describe and
 * ExitedWith then interpret. Of the shared state only output is locked; pid, ended and status
 * belong to the calling thread.
 */
#include "reliability/child_process.h"

#include "support/c_strings.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

ChildProcess::~ChildProcess() {
    // Kill comes before the join, since the reader returns only at the end of the pipe, which a
    // live child holds open.
    if (pid > 0 && !ended)
        Kill();
    if (reader.joinable())
        reader.join();
}

bool ChildProcess::Start(const ChildOptions& options) {
    if (options.arguments.empty())
        return false;
    int pipeEnds[2];
    // Close-on-exec drops both pipe ends at execve; the copy dup2 puts on standard output lacks
    // the flag and survives.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;

    // Everything the child needs is prepared before fork: only async-signal-safe calls after.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        // Replaced names are left out here, so HOME given in the options does not appear twice.
        if (options.environment.count(name) == 0)
            environment.push_back(entry);
    }
    for (const auto& [name, value] : options.environment)
        environment.push_back(name + "=" + value);
    std::vector<char*> argv = testing_support::CStrings(options.arguments);
    std::vector<char*> envp = testing_support::CStrings(environment);

    pid = fork();
    if (pid < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return false;
    }
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        if (options.readOnlyDirectory) {
            const char* directory = options.directory.c_str();
            // Private propagation comes first, to keep these mounts out of the parent's namespace.
            // Binding the directory onto itself makes it a mount of its own, which can turn
            // read-only alone.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount(directory, directory, nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, directory, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                _exit(125);
        }
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
            _exit(126);
        if (options.fileSizeLimit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                         static_cast<rlim_t>(options.fileSizeLimit)};
            // The hard limit stays open so the test can lift the limit of the running child.
            limit.rlim_max = RLIM_INFINITY;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // With this write end still open, the reader would never see the end of the pipe.
    close(pipeEnds[1]);
    reader = std::thread([this, fd = pipeEnds[0]] { Drain(fd); });
    return true;
}

void ChildProcess::Drain(int fd) {
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        std::lock_guard<std::mutex> hold(outputLock);
        output.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
}

bool ChildProcess::Ended() {
    // A reaped pid must not be waited for again, so the first result is kept.
    if (ended || pid <= 0)
        return ended;
    if (waitpid(pid, &status, WNOHANG) == pid)
        ended = true;
    return ended;
}

bool ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!Ended()) {
        // Checked after Ended, so even a zero timeout polls once.
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string ChildProcess::Describe() const {
    if (!ended)
        return "still running";
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

bool ChildProcess::ExitedWith(int code) const {
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// Before the end has been noticed through Ended, WaitFor or Kill, this may return only part of the
// output.
std::string ChildProcess::Output() {
    // Once the child has ended its pipe closes; wait for the last bytes.
    if (ended && reader.joinable())
        reader.join();
    std::lock_guard<std::mutex> hold(outputLock);
    return output;
}

void ChildProcess::Kill() {
    if (pid <= 0 || ended)
        return;
    kill(pid, SIGKILL);
    if (waitpid(pid, &status, 0) == pid)
        ended = true;
}
