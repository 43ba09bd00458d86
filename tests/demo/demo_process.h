// The real executable, run in a copy of the run directory on the X display, driven through
// xdotool (XTest) like a user would.
#ifndef LUMIVANE_TESTS_DEMO_DEMO_PROCESS_H
#define LUMIVANE_TESTS_DEMO_DEMO_PROCESS_H

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class DemoProcess {
  public:
    // A fresh directory holding the executable, the pictures and the vertex program text.
    DemoProcess();
    // A fresh directory holding a copy of every file in `from`.
    explicit DemoProcess(const std::filesystem::path& from);
    // Starts the test program's own X server (once) and points DISPLAY at it.
    static bool HaveDisplay();
    ~DemoProcess();
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;

    // Starts the program (./lumivane) there, standard output and error into "stdout.txt";
    // prefix is put before it on the command line (for example faketime and its options).
    bool Start(const std::vector<std::pair<std::string, std::string>>& environment = {},
               const std::vector<std::string>& prefix = {},
               const std::string& program = "./lumivane");
    // The exit code, or -1 when the program had to be killed after the timeout.
    int WaitForExit(double seconds = 20);

    // The window's X id, waiting for it to be mapped; 0 when it never appears.
    unsigned long FindWindow(double seconds = 20);
    // Key names as xdotool knows them ("F1", "Escape", "space", "1"): held long enough for a
    // frame to see it down.
    void Press(const std::string& key);
    // The close box: WM_DELETE_WINDOW as a window manager sends it.
    bool SendCloseRequest();

    // True once the log holds text; false after the timeout.
    bool WaitForLog(const std::string& text, double seconds = 20);
    std::vector<std::string> LogLines() const;
    std::string Log() const;
    std::string Stdout() const;

    std::filesystem::path directory;

  private:
    pid_t pid = -1;
    unsigned long window = 0;
};

#endif
