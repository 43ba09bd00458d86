// The program's one log, "Error Log.txt": every step of start-up and shutdown, every failure.
#ifndef LUMIVANE_PLATFORM_ERROR_LOG_H
#define LUMIVANE_PLATFORM_ERROR_LOG_H

#include <cstdarg>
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
    // Also writes the count of a report still repeating.
    bool Close();

    // A report that may come again frame after frame (the GL error report): the lines
    // written between these two calls, every frame, an empty report when there is nothing to
    // say. The same report again straight after itself is only counted; the count follows it
    // as one line once the report changes or stops, anything else is written, or at Close.
    void BeginReport();
    void EndReport();

  private:
    static const int reportBytes = 1024;
    static const int reportLines = 16;
    // The lines of one report, as the file gets them.
    struct Report {
        char text[reportBytes];
        int length;
        int lineCount;
        int lineEnds[reportLines];
        bool errorLines[reportLines];
    };

    static bool SameReport(const Report& a, const Report& b);
    void Write(bool error, const char* fmt, va_list args);
    void WriteLine(bool error, const char* fmt, va_list args);
    void WriteCount(bool error, const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    bool Hold(bool error, const char* fmt, va_list args);
    bool HoldBlankLine();
    void Spill();
    void WriteHeld();
    void EndRepeats();

    FILE* stream = nullptr;
    bool inReport = false;
    // The report in progress did not fit and went to the file as it came.
    bool reportSpilled = false;
    // The file ends with `last`, and `repeats` more of it were left out.
    bool lastIsLatest = false;
    unsigned repeats = 0;
    Report held = {};
    Report last = {};
};

// The program-wide log every subsystem writes through.
extern ErrorLog errorLog;

#endif
