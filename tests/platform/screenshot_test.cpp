// Screenshots: the file's bytes, its name, and the failures that must leave nothing behind.
#include <gtest/gtest.h>

#include "platform/render_window.h"

#include "support/session.h"

#include <GL/gl.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using testing_support::ReadLines;
using testing_support::ScratchDirectory;

namespace {
std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

void Touch(const std::string& path) {
    std::fclose(std::fopen(path.c_str(), "wb"));
}

class Screenshot : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(window.Create("Lumivane", 640, 480, 32, 32, 0, 0));
        // A green frame whose lower-left pixel is pure red.
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        logLinesBefore = ReadLines("Error Log.txt").size();
    }
    void TearDown() override { window.Destroy(); }

    // What the captures since SetUp wrote to the log.
    std::vector<std::string> NewLogLines() const {
        const std::vector<std::string> all = ReadLines("Error Log.txt");
        return std::vector<std::string>(all.begin() + long(logLinesBefore), all.end());
    }

    ScratchDirectory scratch;
    RenderWindow window;
    size_t logLinesBefore = 0;
};
} // namespace

TEST_F(Screenshot, WritesTheFrameAsUncompressed32BitTGA) {
    window.CaptureScreenshot();
    const std::vector<unsigned char> file = ReadFile("screen000.tga");
    ASSERT_EQ(file.size(), 1228818u);
    const std::vector<unsigned char> header(file.begin(), file.begin() + 18);
    EXPECT_EQ(header, (std::vector<unsigned char>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x02,
                                                  0xE0, 0x01, 0x20, 0x00}));
    // Blue, green, red, alpha; the lower-left pixel first, then its green neighbour.
    const std::vector<unsigned char> pixels(file.begin() + 18, file.begin() + 26);
    EXPECT_EQ(pixels, (std::vector<unsigned char>{0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF}));
    EXPECT_EQ(NewLogLines(), (std::vector<std::string>{"<-> Saving screen000.tga",
                                                       "<-> Saved Screenshot: screen000.tga"}));
    window.CaptureScreenshot();
    EXPECT_TRUE(Exists("screen001.tga"));
}

TEST_F(Screenshot, TakesTheFirstFreeNameAndStopsWhenAllAreTaken) {
    Touch("screen000.tga");
    Touch("screen002.tga");
    window.CaptureScreenshot();
    EXPECT_EQ(ReadFile("screen001.tga").size(), 1228818u);
    window.CaptureScreenshot();
    EXPECT_TRUE(Exists("screen003.tga"));

    char name[32];
    for (int n = 0; n < 1000; ++n) {
        std::snprintf(name, sizeof(name), "screen%03d.tga", n);
        if (!Exists(name))
            Touch(name);
    }
    const size_t before = NewLogLines().size();
    window.CaptureScreenshot();
    const std::vector<std::string> lines = NewLogLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + long(before), lines.end()),
              std::vector<std::string>{"<!> No space to save screenshot - 0-999 exist"});
    EXPECT_EQ(ReadFile("screen999.tga").size(), 0u);
}

// Every form in which a name can be taken: the capture must never write through it or replace
// it, and goes on to the next name with the usual two lines.
struct TakenName {
    const char* form;
    std::function<bool()> make;      // makes "screen000.tga" in this form
    std::function<bool()> leftAlone; // what was there is unchanged
};

bool MakeSocket(const char* path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path);
    const bool made =
        fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        close(fd);
    return made;
}

bool IsKind(const char* path, mode_t kind) {
    struct stat info {};
    return lstat(path, &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

const std::vector<unsigned char> kept = {'k', 'e', 'p', 't'};

const TakenName takenNames[] = {
    {"ReadableFile",
     [] {
         std::ofstream("screen000.tga", std::ios::binary) << "kept";
         return true;
     },
     [] { return ReadFile("screen000.tga") == kept; }},
    // Nothing can read it; before, it counted as free and was created through.
    {"DanglingSymbolicLink", [] { return symlink("elsewhere.tga", "screen000.tga") == 0; },
     [] { return !Exists("elsewhere.tga") && IsKind("screen000.tga", S_IFLNK); }},
    {"LinkToAnotherFile",
     [] {
         std::ofstream("elsewhere.tga", std::ios::binary) << "kept";
         return symlink("elsewhere.tga", "screen000.tga") == 0;
     },
     [] { return ReadFile("elsewhere.tga") == kept; }},
    {"Directory", [] { return mkdir("screen000.tga", 0755) == 0; },
     [] { return IsKind("screen000.tga", S_IFDIR); }},
    // Opening it for reading fails (root reads any file, so this is the unreadable one).
    {"Socket", [] { return MakeSocket("screen000.tga"); },
     [] { return IsKind("screen000.tga", S_IFSOCK); }},
    // Opening it for reading would wait for a writer.
    {"Fifo", [] { return mkfifo("screen000.tga", 0644) == 0; },
     [] { return IsKind("screen000.tga", S_IFIFO); }},
};

void PrintTo(const TakenName& t, std::ostream* out) {
    *out << t.form;
}

class ScreenshotTakenName : public Screenshot, public ::testing::WithParamInterface<TakenName> {};

TEST_P(ScreenshotTakenName, IsSkippedAndLeftAsItWas) {
    ASSERT_TRUE(GetParam().make());
    window.CaptureScreenshot();
    EXPECT_TRUE(GetParam().leftAlone());
    EXPECT_EQ(ReadFile("screen001.tga").size(), 1228818u);
    EXPECT_EQ(NewLogLines(), (std::vector<std::string>{"<-> Saving screen001.tga",
                                                       "<-> Saved Screenshot: screen001.tga"}));
}

INSTANTIATE_TEST_SUITE_P(EachForm, ScreenshotTakenName, ::testing::ValuesIn(takenNames),
                         [](const ::testing::TestParamInfo<TakenName>& info) {
                             return std::string(info.param.form);
                         });

TEST_F(Screenshot, PictureThatCannotBeWrittenWholeLeavesNoFile) {
    // A full disk, as a file-size limit: writes past it fail instead of raising SIGXFSZ.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit small = previous;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    window.CaptureScreenshot();
    setrlimit(RLIMIT_FSIZE, &previous);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_FALSE(Exists("screen000.tga"));
    EXPECT_EQ(NewLogLines(),
              (std::vector<std::string>{"<-> Saving screen000.tga",
                                        "<!> Unable to write screenshot file screen000.tga"}));
}
