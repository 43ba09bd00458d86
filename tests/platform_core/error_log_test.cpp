/*
 * Checks the error log byte by byte, both in its file and on standard output. Each test runs in a
 * scratch working directory, so the relative log name refers to a new file every time. A test
 * writes through the log, takes what reached descriptor 1, then reads the file back and compares
 * the two with literal texts. Error lines are expected in both places, success and blank lines in
 * the file alone. The last test repeats the check on the global errorLog object.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/error_log.h"
#include "platform_core/scratch_directory.h"
#include "platform_core/stdout_capture.h"

namespace {

const char* const logName = "Error Log.txt";

// The temporary stream is destroyed at the end of the statement, so the bytes are in the file
// before the function returns. Any earlier content is replaced.
void WriteFile(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

class ErrorLogTest : public ::testing::Test {
  protected:
    // Declared before the log, so the directory is entered before the log is constructed and
    // removed after the log is destroyed.
    ScratchDirectory scratch;
    ErrorLog log;
};

TEST_F(ErrorLogTest, ResetCreatesOrEmptiesTheFile) {
    EXPECT_TRUE(log.Reset(logName));
    EXPECT_TRUE(std::filesystem::exists(logName));
    EXPECT_EQ(std::filesystem::file_size(logName), 0u);

    WriteFile(logName, "left from an earlier run\n");
    EXPECT_TRUE(log.Reset(logName));
    EXPECT_EQ(std::filesystem::file_size(logName), 0u);
    EXPECT_TRUE(log.Close());
}

TEST_F(ErrorLogTest, EachLineKindHasItsExactBytes) {
    // With the four-byte prefix and the newline this gives a line of 10005 bytes, which shows up
    // any shorter formatting limit.
    const std::string longText(10000, 'x');
    struct Case {
        const char* name;
        std::function<void(ErrorLog&)> write;
        std::string file;
        std::string out;
    };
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
        // Empties the file between cases, so each comparison sees one case's bytes.
        ASSERT_TRUE(log.Reset(logName));
        StdoutCapture capture;
        c.write(log);
        // Take restores descriptor 1 before the comparison, so a failure report goes to the real
        // output, not into the capture.
        EXPECT_EQ(capture.Take(), c.out) << c.name;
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
    // Reset empties the file it is given, but does not redirect the log: later lines still go to
    // logName.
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
    EXPECT_EQ(capture.Take(), "");
    EXPECT_TRUE(std::filesystem::is_directory(logName));
    EXPECT_TRUE(std::filesystem::is_empty(logName));
    // Closing succeeds although no file could be opened.
    EXPECT_TRUE(log.Close());
}

TEST_F(ErrorLogTest, ProgramWideLogWritesTheSameFile) {
    ASSERT_TRUE(errorLog.Reset(logName));
    StdoutCapture capture;
    errorLog.WriteError("from %s", "anywhere");
    EXPECT_EQ(capture.Take(), "<!> from anywhere\n");
    EXPECT_EQ(ReadFile(logName), "<!> from anywhere\n");
}

} // namespace
