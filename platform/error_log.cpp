#include "platform/error_log.h"

#include <climits>
#include <cstring>

namespace {
const char* const logFileName = "Error Log.txt";
const char* const errorPrefix = "<!> ";
const char* const successPrefix = "<-> ";
const int prefixLength = 4;

} // namespace

// Constructed before anything that may write to it and destroyed after it: the log lives in
// this translation unit, initialised constantly (no constructor work), so its life spans all
// other static objects that use it.
ErrorLog errorLog;

ErrorLog::~ErrorLog() {
    Close();
}

bool ErrorLog::Reset(const char* path) {
    // A new file: nothing in it repeats yet.
    inReport = false;
    reportSpilled = false;
    lastIsLatest = false;
    repeats = 0;
    stream = std::fopen(path, "wb");
    if (stream == nullptr)
        return false;
    std::fclose(stream);
    stream = nullptr;
    return true;
}

void ErrorLog::WriteError(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    Write(true, fmt, args);
    va_end(args);
}

void ErrorLog::WriteSuccess(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    Write(false, fmt, args);
    va_end(args);
}

void ErrorLog::WriteBlankLine() {
    if (inReport && !reportSpilled) {
        if (HoldBlankLine())
            return;
        Spill();
    } else if (!inReport) {
        EndRepeats();
    }
    stream = std::fopen(logFileName, "a+");
    if (stream == nullptr)
        return;
    std::fputs("\n", stream);
    std::fclose(stream);
    stream = nullptr;
}

bool ErrorLog::Close() {
    EndRepeats();
    if (stream != nullptr) {
        std::fclose(stream);
        stream = nullptr;
    }
    return true;
}

void ErrorLog::BeginReport() {
    inReport = true;
    reportSpilled = false;
    held.length = 0;
    held.lineCount = 0;
}

void ErrorLog::EndReport() {
    if (!inReport)
        return;
    inReport = false;
    if (reportSpilled) {
        reportSpilled = false;
        return;
    }
    if (held.length == 0) { // nothing to say this time: a repeating report stopped
        EndRepeats();
        return;
    }
    if (lastIsLatest && SameReport(held, last)) {
        // Counted to the end of the counter, the count is written and the report starts over.
        if (++repeats == UINT_MAX)
            EndRepeats();
        return;
    }
    EndRepeats();
    WriteHeld();
    last = held;
    lastIsLatest = true;
}

bool ErrorLog::SameReport(const Report& a, const Report& b) {
    if (a.length != b.length || a.lineCount != b.lineCount ||
        std::memcmp(a.text, b.text, size_t(a.length)) != 0)
        return false;
    for (int i = 0; i < a.lineCount; ++i) {
        if (a.lineEnds[i] != b.lineEnds[i] || a.errorLines[i] != b.errorLines[i])
            return false;
    }
    return true;
}

// A line outside a report goes to the file at once; one in a report is held until the
// report ends, unless it does not fit, when the report goes out as it comes.
void ErrorLog::Write(bool error, const char* fmt, va_list args) {
    if (inReport && !reportSpilled) {
        va_list copy;
        va_copy(copy, args);
        const bool heldLine = Hold(error, fmt, copy);
        va_end(copy);
        if (heldLine)
            return;
        Spill();
    } else if (!inReport) {
        EndRepeats();
    }
    WriteLine(error, fmt, args);
}

void ErrorLog::WriteLine(bool error, const char* fmt, va_list args) {
    stream = std::fopen(logFileName, "a+");
    if (stream == nullptr)
        return;
    const char* prefix = error ? errorPrefix : successPrefix;
    va_list echo;
    va_copy(echo, args);
    std::fputs(prefix, stream);
    std::vfprintf(stream, fmt, args);
    std::fputs("\n", stream);
    if (error) {
        std::fputs(prefix, stdout);
        std::vfprintf(stdout, fmt, echo);
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
    va_end(echo);
    std::fclose(stream);
    stream = nullptr;
}

void ErrorLog::WriteCount(bool error, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    WriteLine(error, fmt, args);
    va_end(args);
}

bool ErrorLog::Hold(bool error, const char* fmt, va_list args) {
    const int room = reportBytes - held.length;
    if (held.lineCount == reportLines || room < prefixLength + 2)
        return false;
    char* at = held.text + held.length;
    std::memcpy(at, error ? errorPrefix : successPrefix, prefixLength);
    const int length = std::vsnprintf(at + prefixLength, size_t(room - prefixLength), fmt, args);
    // The line's newline takes the place of the terminating zero.
    if (length < 0 || length > room - prefixLength - 1 - 1)
        return false;
    at[prefixLength + length] = '\n';
    held.length += prefixLength + length + 1;
    held.lineEnds[held.lineCount] = held.length;
    held.errorLines[held.lineCount] = error;
    ++held.lineCount;
    return true;
}

bool ErrorLog::HoldBlankLine() {
    if (held.lineCount == reportLines || held.length == reportBytes)
        return false;
    held.text[held.length++] = '\n';
    held.lineEnds[held.lineCount] = held.length;
    held.errorLines[held.lineCount] = false;
    ++held.lineCount;
    return true;
}

// The report in progress is too long to hold: what is held goes out now, and the rest as it
// comes; such a report is never counted.
void ErrorLog::Spill() {
    EndRepeats();
    WriteHeld();
    reportSpilled = true;
}

void ErrorLog::WriteHeld() {
    if (held.length == 0)
        return;
    stream = std::fopen(logFileName, "a+");
    if (stream == nullptr)
        return;
    std::fwrite(held.text, 1, size_t(held.length), stream);
    bool echoed = false;
    for (int i = 0, start = 0; i < held.lineCount; start = held.lineEnds[i], ++i) {
        if (held.errorLines[i]) {
            std::fwrite(held.text + start, 1, size_t(held.lineEnds[i] - start), stdout);
            echoed = true;
        }
    }
    if (echoed)
        std::fflush(stdout);
    std::fclose(stream);
    stream = nullptr;
}

// A report that repeated is followed by how often, in a line of the kind of its own lines.
void ErrorLog::EndRepeats() {
    const unsigned count = repeats;
    repeats = 0;
    lastIsLatest = false;
    if (count == 0)
        return;
    bool error = false;
    int lines = 0;
    for (int i = 0; i < last.lineCount; ++i)
        error = error || last.errorLines[i];
    for (int i = 0; i < last.length; ++i)
        lines += last.text[i] == '\n' ? 1 : 0;
    const char* times = count == 1 ? "time" : "times";
    if (lines == 1) {
        WriteCount(error, "(the line above repeated %u more %s)", count, times);
    } else {
        WriteCount(error, "(the %d lines above repeated %u more %s)", lines, count, times);
    }
}
