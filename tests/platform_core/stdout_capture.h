// Redirects file descriptor 1 into a temporary file while alive, so that tests can see exactly
// what the program wrote to standard output.
#ifndef LUMIVANE_TESTS_PLATFORM_CORE_STDOUT_CAPTURE_H
#define LUMIVANE_TESTS_PLATFORM_CORE_STDOUT_CAPTURE_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

class StdoutCapture {
  public:
    StdoutCapture() {
        std::fflush(stdout);
        char name[] = "/tmp/lumivane-stdout-XXXXXX";
        file = mkstemp(name);
        if (file < 0) {
            ADD_FAILURE() << "mkstemp failed";
            return;
        }
        unlink(name);
        saved = dup(1);
        dup2(file, 1);
    }
    ~StdoutCapture() { Restore(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written to standard output so far; ends the capture.
    std::string Take() {
        Restore();
        std::string text;
        if (file < 0)
            return text;
        lseek(file, 0, SEEK_SET);
        char buffer[4096];
        ssize_t n;
        while ((n = read(file, buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
        close(file);
        file = -1;
        return text;
    }

  private:
    void Restore() {
        if (saved < 0)
            return;
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        saved = -1;
    }

    int file = -1;
    int saved = -1;
};

#endif
