// The program's one log, "Error Log.txt": every step of start-up and shutdown, every failure.
#ifndef LUMIVANE_PLATFORM_ERROR_LOG_H
#define LUMIVANE_PLATFORM_ERROR_LOG_H

#include <cstdio>

class ErrorLog {
  public:
    ~ErrorLog();

    // Creates the named file, or empties it; false when it cannot be opened.
    bool Reset(const char* path);
    // "<!> " and the message; also echoed to standard output.
    void WriteError(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // "<-> " and the message.
    void WriteSuccess(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void WriteBlankLine();
    bool Close();

  private:
    FILE* stream = nullptr;
};

// The program-wide log every subsystem writes through.
extern ErrorLog errorLog;

#endif
