#include "platform/error_log.h"

#include <cstdarg>

namespace {
const char* const logFileName = "Error Log.txt";
}

// Constructed before anything that may write to it and destroyed after it: the log lives in
// this translation unit, initialised constantly (no constructor work), so its life spans all
// other static objects that use it.
ErrorLog errorLog;

ErrorLog::~ErrorLog() {
    Close();
}

bool ErrorLog::Reset(const char* path) {
    stream = std::fopen(path, "wb");
    if (stream == nullptr)
        return false;
    std::fclose(stream);
    stream = nullptr;
    return true;
}

void ErrorLog::WriteError(const char* fmt, ...) {
    stream = std::fopen(logFileName, "a+");
    if (stream == nullptr)
        return;
    va_list args;
    va_start(args, fmt);
    va_list echo;
    va_copy(echo, args);
    std::fputs("<!> ", stream);
    std::vfprintf(stream, fmt, args);
    std::fputs("\n", stream);
    std::fputs("<!> ", stdout);
    std::vfprintf(stdout, fmt, echo);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    va_end(echo);
    va_end(args);
    std::fclose(stream);
    stream = nullptr;
}

void ErrorLog::WriteSuccess(const char* fmt, ...) {
    stream = std::fopen(logFileName, "a+");
    if (stream == nullptr)
        return;
    va_list args;
    va_start(args, fmt);
    std::fputs("<-> ", stream);
    std::vfprintf(stream, fmt, args);
    std::fputs("\n", stream);
    va_end(args);
    std::fclose(stream);
    stream = nullptr;
}

void ErrorLog::WriteBlankLine() {
    stream = std::fopen(logFileName, "a+");
    if (stream == nullptr)
        return;
    std::fputs("\n", stream);
    std::fclose(stream);
    stream = nullptr;
}

bool ErrorLog::Close() {
    if (stream != nullptr) {
        std::fclose(stream);
        stream = nullptr;
    }
    return true;
}
