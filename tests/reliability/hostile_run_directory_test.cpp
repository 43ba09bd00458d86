// The run directory turned against the program: each picture and the vertex program replaced
// by a damaged file. The program must start, name the one bad file with one line, draw, and
// shut down normally on Escape.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "reliability/demo_run.h"

namespace {

// Ways to damage a file, each made from the good file the build put there.
enum class Damage { Truncated, OversizedHeader, RandomBytes, ZeroLength, Missing };

const char* DamageName(Damage d) {
    switch (d) {
    case Damage::Truncated:
        return "Truncated";
    case Damage::OversizedHeader:
        return "OversizedHeader";
    case Damage::RandomBytes:
        return "RandomBytes";
    case Damage::ZeroLength:
        return "ZeroLength";
    case Damage::Missing:
        return "Missing";
    }
    return "";
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The header claims far more pixels than any texture may have (and than the file holds); the
// rest of the file is the original.
std::string WithOversizedHeader(const std::string& good, const std::string& name) {
    std::string bytes = good;
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".bmp") == 0) {
        if (bytes.size() >= 26) {
            Put32(bytes, 18, 0x7FFFFFFF); // width
            Put32(bytes, 22, 0x7FFFFFFF); // height
        }
    } else if (bytes.size() >= 16) {
        for (std::size_t i = 12; i < 16; ++i)
            bytes[i] = '\xFF'; // width and height 65535
    }
    return bytes;
}

struct PictureCase {
    const char* picture;
    Damage damage;
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.picture << " " << DamageName(c.damage);
}

class HostilePicture : public DemoRun, public ::testing::WithParamInterface<PictureCase> {};

// Messages the readers write without naming the file.
bool IsNamelessReaderMessage(const std::string& line) {
    for (const char* text :
         {"Could not read RLE chunk header", "Too many pixels read",
          "Unable to allocate memory for palette", "Unable to alllocate memory for palette",
          "Unable to allocate memory for indices"})
        if (line == std::string("<!> ") + text)
            return true;
    return false;
}

TEST_P(HostilePicture, OneLineNamesTheBadFileAndTheProgramRunsOn) {
    const std::string name = GetParam().picture;
    const std::string good = run.Read(name);
    ASSERT_GT(good.size(), 64u) << name << " is missing from the run directory";
    switch (GetParam().damage) {
    case Damage::Truncated:
        run.Write(name, good.substr(0, good.size() / 2));
        break;
    case Damage::OversizedHeader:
        run.Write(name, WithOversizedHeader(good, name));
        break;
    case Damage::RandomBytes:
        run.Write(name, RandomBytes(good.size(), 20261222));
        break;
    case Damage::ZeroLength:
        run.Write(name, "");
        break;
    case Damage::Missing:
        std::filesystem::remove(run.File(name));
        break;
    }

    ASSERT_TRUE(Launch());
    ASSERT_TRUE(QuitWithEscape());
    const auto log = run.LogLines();
    const auto errors = ErrorLines(log);
    ASSERT_EQ(errors.size(), 1u) << Joined(log);
    EXPECT_TRUE(errors[0].find(name) != std::string::npos || IsNamelessReaderMessage(errors[0]))
        << errors[0];
    ExpectCleanShutdown(log);
    // Error lines are echoed to standard output, and only those.
    EXPECT_TRUE(program.Output() == errors[0] + "\n")
        << "standard output: " << Head(program.Output());
}

std::vector<PictureCase> AllPictureCases() {
    std::vector<PictureCase> cases;
    for (const char* picture : {"atten2d.tga", "atten1d.tga", "normal map.bmp", "light.tga"})
        for (Damage d : {Damage::Truncated, Damage::OversizedHeader, Damage::RandomBytes,
                         Damage::ZeroLength, Damage::Missing})
            cases.push_back({picture, d});
    return cases;
}

std::string PictureCaseName(const ::testing::TestParamInfo<PictureCase>& info) {
    std::string name;
    for (const char* c = info.param.picture; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name + "_" + DamageName(info.param.damage);
}

INSTANTIATE_TEST_SUITE_P(EachPictureEachDamage, HostilePicture,
                         ::testing::ValuesIn(AllPictureCases()), PictureCaseName);

const char* const programFile = "vertex program.txt";

struct ProgramCase {
    const char* name;
    // Makes the hostile text from the good program.
    std::function<std::string(const std::string&)> make;
    // Whether the driver should refuse it (one "Program error at position" line, a blank
    // line, and the load's own GL error reported once) or accept it (no error at all).
    bool refused;
};

// One mebibyte of plain prose: text, but no program.
std::string MebibyteOfProse(const std::string&) {
    const std::string sentence =
        "The quick brown fox jumps over the lazy dog while the torus turns. ";
    std::string text;
    while (text.size() < (1u << 20))
        text += sentence;
    return text.substr(0, 1u << 20);
}

// The good program with a mebibyte of comment lines after its first line: the same program,
// so it must still load.
std::string PaddedWithComments(const std::string& good) {
    const std::size_t header = good.find('\n');
    if (header == std::string::npos)
        return good;
    std::string padding;
    const std::string comment = "# " + std::string(125, '-') + "\n";
    while (padding.size() < (1u << 20))
        padding += comment;
    return good.substr(0, header + 1) + padding + good.substr(header + 1);
}

// The good program's instructions repeated until the text is a mebibyte: far more
// instructions than a vertex program may have.
std::string RepeatedPastTheLimit(const std::string& good) {
    const std::size_t header = good.find('\n');
    const std::size_t end = good.rfind("END");
    if (header == std::string::npos || end == std::string::npos || end < header)
        return good;
    const std::string body = good.substr(header + 1, end - header - 1);
    std::string text = good.substr(0, header + 1);
    while (text.size() < (1u << 20))
        text += body;
    return text + "END\n";
}

const ProgramCase programCases[] = {
    {"RandomBytes", [](const std::string&) { return RandomBytes(4096, 1999); }, true},
    {"NulBytesAfterTheHeader",
     [](const std::string& good) {
         return good.substr(0, good.find('\n') + 1) + std::string(64, '\0');
     },
     true},
    {"ZeroLength", [](const std::string&) { return std::string(); }, true},
    {"MebibyteOfProse", MebibyteOfProse, true},
    {"MebibyteOfInstructions", RepeatedPastTheLimit, true},
    {"MebibyteOfComments", PaddedWithComments, false},
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.name;
}

// Whether the error lines are one three-line report of GL_INVALID_OPERATION and the line
// that counts its repeats over the frames after the first (at least the one in flight when
// Escape came), however long the run.
bool OneGLErrorReportAndItsCount(const std::vector<std::string>& errors) {
    static const std::regex count(R"(<!> \(the 3 lines above repeated [1-9][0-9]* more times?\))");
    return errors.size() == 4 && errors[0] == "<!> OpenGL Error:" &&
           errors[1] == "<!> \tGL_INVALID_OPERATION" &&
           errors[2] == "<!> \tInvalid Operation in current state." &&
           std::regex_match(errors[3], count);
}

class HostileVertexProgram : public DemoRun, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(HostileVertexProgram, RefusedWithOneLineOrLoadedAndTheProgramRunsOn) {
    const std::string good = run.Read(programFile);
    ASSERT_EQ(good.rfind("!!VP1.0", 0), 0u)
        << "the run directory's vertex program does not begin with !!VP1.0";
    run.Write(programFile, GetParam().make(good));

    ASSERT_TRUE(Launch());
    ASSERT_TRUE(QuitWithEscape());
    const auto log = run.LogLines();
    const auto errors = ErrorLines(log);
    ExpectCleanShutdown(log);
    if (!GetParam().refused) {
        EXPECT_TRUE(errors.empty()) << Joined(log);
        return;
    }
    ASSERT_FALSE(errors.empty()) << Joined(log);
    EXPECT_EQ(errors[0].rfind("<!> Program error at position ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(" in vertex program.txt"), std::string::npos) << errors[0];
    // The message ends in a newline of its own, so an empty line follows it.
    const auto at = std::find(log.begin(), log.end(), errors[0]);
    EXPECT_TRUE(at + 1 < log.end() && (at + 1)->empty()) << Joined(log);
    // Nothing else is reported but the GL's own errors: the refused load, and then every frame's
    // draw with the program object that holds no valid program, written once and counted.
    const std::vector<std::string> after(errors.begin() + 1, errors.end());
    EXPECT_TRUE(OneGLErrorReportAndItsCount(after)) << Joined(log);
}

INSTANTIATE_TEST_SUITE_P(EachText, HostileVertexProgram, ::testing::ValuesIn(programCases),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                             return std::string(info.param.name);
                         });

using MissingVertexProgram = DemoRun;

// A missing program text is said on standard output only, and nothing follows in the log.
TEST_F(MissingVertexProgram, IsSaidOnStandardOutputAndTheProgramRunsOn) {
    std::filesystem::remove(run.File(programFile));
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(QuitWithEscape());
    const auto log = run.LogLines();
    ExpectCleanShutdown(log);
    const auto errors = ErrorLines(log);
    // Drawing with the program object that never got a program is a GL error every frame,
    // reported once, counted, and nothing else.
    ASSERT_TRUE(OneGLErrorReportAndItsCount(errors)) << Joined(log);
    std::string output = "Unable to open vertex program\n";
    for (const std::string& line : errors)
        output += line + "\n";
    EXPECT_EQ(program.Output(), output) << Head(program.Output());
}

} // namespace
