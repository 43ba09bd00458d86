/*
 * Checks the exact bytes that ErrorLog puts in its file and on standard output, and how reports
 * bracketed by BeginReport and EndReport collapse when they repeat. Tests write through a log,
 * then compare ReadFile with literal text and StdoutCapture::Take with the lines expected on
 * standard output. The table-driven tests share one log across their cases, so each case begins
 * with Reset to empty the file. A repeat count stays pending until something ends the run, so the
 * repeat tests call Close before they read.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/error_log.h"
#include "platform_core/stdout_capture.h"
#include "support/scratch_directory.h"

namespace {

using testing_support::ReadFile;
using testing_support::ScratchDirectory;

// Must equal the name ErrorLog writes to by itself: some tests log without ever passing this name
// to Reset and still read their lines here.
const char* const logName = "Error Log.txt";

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the caller goes on. Earlier content is replaced.
void WriteFile(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

class ErrorLogTest : public ::testing::Test {
  protected:
    // Declared before the log, so it is constructed first and destroyed after the log is gone.
    ScratchDirectory scratch;
    ErrorLog log;
};

TEST_F(ErrorLogTest, ResetCreatesOrEmptiesTheFile) {
    EXPECT_TRUE(log.Reset(logName));
    EXPECT_TRUE(std::filesystem::exists(logName));
    EXPECT_EQ(std::filesystem::file_size(logName), 0u);

    // Starting from a file with content shows that Reset truncates, which the new file above could
    // not show.
    WriteFile(logName, "left from an earlier run\n");
    EXPECT_TRUE(log.Reset(logName));
    EXPECT_EQ(std::filesystem::file_size(logName), 0u);
    EXPECT_TRUE(log.Close());
}

TEST_F(ErrorLogTest, EachLineKindHasItsExactBytes) {
    const std::string longText(10000, 'x');
    struct Case {
        const char* name;
        std::function<void(ErrorLog&)> write;
        std::string file;
        std::string out;
    };
    // Only error lines are expected on standard output. A newline inside the message is kept and
    // the log still adds its own, so "Program:\n" ends in two. The long message comes to 10005
    // bytes: 4 of prefix, 10000 of text and the newline.
    const Case cases[] = {
        {"success", [](ErrorLog& l) { l.WriteSuccess("Window Size: (%d, %d)", 640, 480); },
         "<-> Window Size: (640, 480)\n", ""},
        {"error", [](ErrorLog& l) { l.WriteError("OpenGL Error:"); }, "<!> OpenGL Error:\n",
         "<!> OpenGL Error:\n"},
        {"blank", [](ErrorLog& l) { l.WriteBlankLine(); }, "\n", ""},
        {"tab", [](ErrorLog& l) { l.WriteError("\t%s", "GL_INVALID_ENUM"); },
         "<!> \tGL_INVALID_ENUM\n", "<!> \tGL_INVALID_ENUM\n"},
        {"newline ends success", [](ErrorLog& l) { l.WriteSuccess("Program:\n"); },
         "<-> Program:\n\n", ""},
        {"newline ends error", [](ErrorLog& l) { l.WriteError("Failed %s\n", "here"); },
         "<!> Failed here\n\n", "<!> Failed here\n\n"},
        {"conversions", [](ErrorLog& l) { l.WriteSuccess("%s %.2f %u%%", "fps", 59.996, 7u); },
         "<-> fps 60.00 7%\n", ""},
        {"long message", [&](ErrorLog& l) { l.WriteError("%s", longText.c_str()); },
         "<!> " + longText + "\n", "<!> " + longText + "\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(log.Reset(logName));
        StdoutCapture capture;
        c.write(log);
        // Take restores standard output before the comparison, so a failure message is not
        // swallowed by the capture.
        EXPECT_EQ(capture.Take(), c.out) << c.name;
        // Read without a Close: a line outside a report must be in the file as soon as the call
        // returns.
        EXPECT_EQ(ReadFile(logName), c.file) << c.name;
    }
}

TEST_F(ErrorLogTest, LinesAccumulateInCallOrderOnAnExistingFile) {
    WriteFile(logName, "<-> earlier run\n"); // kept until Reset is called
    StdoutCapture capture;
    log.WriteSuccess("Created window");
    log.WriteBlankLine();
    log.WriteError("Unable to load %s", "light.tga");
    log.WriteSuccess("Exiting...");
    EXPECT_EQ(capture.Take(), "<!> Unable to load light.tga\n");
    EXPECT_EQ(
        ReadFile(logName),
        "<-> earlier run\n<-> Created window\n\n<!> Unable to load light.tga\n<-> Exiting...\n");
}

TEST_F(ErrorLogTest, ResetOfAnotherNameLeavesTheLogAlone) {
    WriteFile(logName, "<-> kept\n");
    WriteFile("other.txt", "old");
    // Reset empties the file it is given but does not redirect the log; the next line still goes
    // to the log's own file.
    EXPECT_TRUE(log.Reset("other.txt"));
    log.WriteSuccess("still here");
    EXPECT_EQ(ReadFile("other.txt"), "");
    EXPECT_EQ(ReadFile(logName), "<-> kept\n<-> still here\n");
}

TEST_F(ErrorLogTest, UnopenableLogDropsLinesSilently) {
    // A directory in the file's place cannot be opened as a file, even by root.
    ASSERT_EQ(mkdir(logName, 0755), 0);
    EXPECT_FALSE(log.Reset(logName));
    EXPECT_FALSE(log.Reset("no such directory/Error Log.txt"));
    StdoutCapture capture;
    log.WriteError("lost %d", 1);
    log.WriteSuccess("lost %d", 2);
    log.WriteBlankLine();
    // Even the error line is absent here: an error is echoed only when its line could go to the
    // file.
    EXPECT_EQ(capture.Take(), "");
    EXPECT_TRUE(std::filesystem::is_directory(logName));
    EXPECT_TRUE(std::filesystem::is_empty(logName));
    // Close succeeds even though no file could be opened.
    EXPECT_TRUE(log.Close());
}

TEST_F(ErrorLogTest, ProgramWideLogWritesTheSameFile) {
    ASSERT_TRUE(errorLog.Reset(logName));
    StdoutCapture capture;
    errorLog.WriteError("from %s", "anywhere");
    EXPECT_EQ(capture.Take(), "<!> from anywhere\n");
    EXPECT_EQ(ReadFile(logName), "<!> from anywhere\n");
}

// A report made frame after frame is written once and then only counted; the count follows
// it when the report changes or stops, when another line comes, or at Close.
TEST_F(ErrorLogTest, AReportRepeatingFrameAfterFrameIsWrittenOnceThenCounted) {
    // Three lines, which is where the "3 lines above" in the expected counts comes from; any other
    // code makes a report of two.
    const std::string glReport = "<!> OpenGL Error:\n<!> \tGL_INVALID_OPERATION\n<!> \tInvalid "
                                 "Operation in current state.\n";
    const auto report = [](ErrorLog& l, const char* code) {
        l.BeginReport();
        l.WriteError("OpenGL Error:");
        l.WriteError("\t%s", code);
        if (std::string(code) == "GL_INVALID_OPERATION")
            l.WriteError("\tInvalid Operation in current state.");
        l.EndReport();
    };
    // A frame with nothing to report. The empty pair ends a run, so the same report afterwards is
    // written whole again.
    const auto nothing = [](ErrorLog& l) {
        l.BeginReport();
        l.EndReport();
    };
    const auto repeat = [&](ErrorLog& l, int times) {
        for (int i = 0; i < times; ++i)
            report(l, "GL_INVALID_OPERATION");
    };
    struct Case {
        const char* name;
        std::function<void(ErrorLog&)> write;
        std::string file;
        // Standard output gets the file's error lines, unless said here.
        const char* out;
    };
    const Case cases[] = {
        {"once",
         [&](ErrorLog& l) {
             repeat(l, 1);
             nothing(l);
         },
         glReport, nullptr},
        {"then it stops",
         [&](ErrorLog& l) {
             // One report is written and 59 are counted. The first empty report brings out the
             // count, the second adds nothing.
             repeat(l, 60);
             nothing(l);
             nothing(l);
         },
         glReport + "<!> (the 3 lines above repeated 59 more times)\n", nullptr},
        {"then another report",
         [&](ErrorLog& l) {
             repeat(l, 2);
             report(l, "GL_OUT_OF_MEMORY");
             report(l, "GL_OUT_OF_MEMORY");
         },
         glReport + "<!> (the 3 lines above repeated 1 more time)\n" +
             "<!> OpenGL Error:\n<!> \tGL_OUT_OF_MEMORY\n" +
             "<!> (the 2 lines above repeated 1 more time)\n",
         nullptr},
        {"then another line",
         [&](ErrorLog& l) {
             repeat(l, 3);
             // A line outside any report also ends the run, and the pending count must come before
             // it.
             l.WriteBlankLine();
             l.WriteSuccess("Exiting...");
         },
         glReport + "<!> (the 3 lines above repeated 2 more times)\n\n<-> Exiting...\n", nullptr},
        {"until Close", [&](ErrorLog& l) { repeat(l, 4); },
         glReport + "<!> (the 3 lines above repeated 3 more times)\n", nullptr},
        {"not straight after itself",
         [&](ErrorLog& l) {
             repeat(l, 1);
             nothing(l);
             repeat(l, 1);
             l.WriteSuccess("between");
             repeat(l, 1);
         },
         glReport + glReport + "<-> between\n" + glReport, nullptr},
        {"one line of success",
         [](ErrorLog& l) {
             for (int i = 0; i < 3; ++i) {
                 l.BeginReport();
                 // The count line takes the success prefix here, so it stays off standard output
                 // too.
                 l.WriteSuccess("Frame %d", 7);
                 l.EndReport();
             }
         },
         "<-> Frame 7\n<-> (the line above repeated 2 more times)\n", ""},
        {"lines made of newlines",
         [](ErrorLog& l) {
             for (int i = 0; i < 2; ++i) {
                 l.BeginReport();
                 // Lines are counted by newlines, not by calls: this message makes two and the
                 // blank line a third.
                 l.WriteError("two\n");
                 l.WriteBlankLine();
                 l.EndReport();
             }
         },
         "<!> two\n\n\n<!> (the 3 lines above repeated 1 more time)\n",
         "<!> two\n\n<!> (the 3 lines above repeated 1 more time)\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(log.Reset(logName));
        StdoutCapture capture;
        c.write(log);
        // Closed while the capture is still active, so that a count written by Close is seen in
        // both places.
        EXPECT_TRUE(log.Close());
        std::string out;
        if (c.out != nullptr) {
            out = c.out;
        } else {
            // Keeps the lines that start with the error prefix. Each expected file text must end
            // in a newline, or find returns npos and the scan starts over. An error whose own
            // newline leaves an empty line needs an explicit out, since that line has no prefix.
            for (size_t at = 0, end; at < c.file.size(); at = end + 1) {
                end = c.file.find('\n', at);
                if (c.file.compare(at, 4, "<!> ") == 0)
                    out += c.file.substr(at, end + 1 - at);
            }
        }
        EXPECT_EQ(ReadFile(logName), c.file) << c.name;
        EXPECT_EQ(capture.Take(), out) << c.name;
    }
}

// A report too long to hold goes to the file as it comes, whole every time.
TEST_F(ErrorLogTest, AReportTooLongToHoldIsWrittenWholeEachTime) {
    const std::string longText(10000, 'x');
    ASSERT_TRUE(log.Reset(logName));
    std::string expected;
    for (int i = 0; i < 2; ++i) {
        log.BeginReport();
        log.WriteError("OpenGL Error:");
        log.WriteSuccess("%s", longText.c_str());
        log.WriteBlankLine();
        log.EndReport();
        expected += "<!> OpenGL Error:\n<-> " + longText + "\n\n";
    }
    // And so do reports of many short lines.
    for (int i = 0; i < 2; ++i) {
        log.BeginReport();
        // These 40 lines total only 470 bytes, yet the report is still too long to be held.
        for (int line = 0; line < 40; ++line) {
            log.WriteError("line %d", line);
            if (i == 0)
                expected += "<!> line " + std::to_string(line) + "\n";
        }
        log.EndReport();
        if (i == 1)
            for (int line = 0; line < 40; ++line)
                expected += "<!> line " + std::to_string(line) + "\n";
    }
    // Had the second of two equal reports been counted, Close would leave a count line that the
    // expected text lacks.
    EXPECT_TRUE(log.Close());
    EXPECT_EQ(ReadFile(logName), expected);
}

} // namespace
