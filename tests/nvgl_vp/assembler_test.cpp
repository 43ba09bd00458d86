// The assembler against the grammar and the semantic restrictions: what loads, what is
// refused, and where the first error is reported.
#include "nvgl/vertex_program/assembler.h"
#include "nvgl/vertex_program/translator.h"
#include "nvgl_vp/sample_programs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace nvgl::vp {
namespace {

// Assembles from a buffer of exactly the text's size, so that any read past the end is an
// address sanitizer fault.
bool Load(const std::string& text, ProgramKind kind, Program* program, int* position) {
    // For an empty text this is a zero-size buffer, whose data() may be null, so Assemble is also
    // called with a length of zero.
    std::vector<uint8_t> exact(text.begin(), text.end());
    return Assemble(exact.data(), exact.size(), kind, program, position);
}

// One refused program and the place where its error must be reported. The text is a std::string
// rather than a char pointer so that it can hold a NUL byte in the middle.
struct BadCase {
    const char* name;
    std::string text;
    ProgramKind kind;
    const char* at; // the first error is at the last occurrence of this; null: the length
};

// Joins n copies of the line with nothing between them, so the line has to bring its own newline.
// An n of zero or less gives an empty string.
std::string Repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += line;
    return s;
}

// Each text breaks one rule, and the position is checked as well as the refusal. A wrong header is
// reported at the first character that differs: "!!VP1.0" given as a state program fails at index
// 3, where P stands in place of S. Rules that can only be judged once the whole text is read, such
// as a missing HPOS write, are reported at the text's length.
TEST(Assembler, ReportsTheFirstErrorPosition) {
    const ProgramKind V = ProgramKind::Vertex, S = ProgramKind::State;
    // The instruction limit cases use 128 copies of this line and then one instruction with
    // another opcode, so that the opcode occurs once and marks the 129th instruction. With an
    // 8-character header and 19 characters a copy, that is position 8 + 128 * 19 = 2440.
    const std::string mov = "MOV o[HPOS], v[0];\n";
    // The last occurrence of the marker counts, so a marker carries enough of the following text
    // to pick the right place. For the mask ".yx, v[0]" the marker "x, v" selects the x after the
    // y, at index 21, which is the first component out of order. A missing token is reported at
    // the token found instead: without its semicolon, the MOV line fails at END.
    const BadCase cases[] = {
        {"empty text", "", V, nullptr},
        {"wrong version", "!!VP1.2\nMOV o[HPOS], v[0];\nEND", V, "2\nMOV"},
        {"state header for a vertex program", "!!VSP1.0\nMOV o[HPOS], v[0];\nEND", V, "SP1"},
        {"leading space", " !!VP1.0\nMOV o[HPOS], v[0];\nEND", V, " !!"},
        {"attribute out of range", "!!VP1.0\nMOV o[HPOS], v[16];\nEND", V, "16"},
        {"unknown attribute name", "!!VP1.0\nMOV o[HPOS], v[POS];\nEND", V, "POS"},
        {"parameter out of range", "!!VP1.0\nMOV o[HPOS], c[96];\nEND", V, "96"},
        {"temporary out of range", "!!VP1.0\nMOV o[HPOS], R12;\nEND", V, "R12"},
        {"unknown result", "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[XPOS], v[0];\nEND", V, "XPOS"},
        {"mask out of order", "!!VP1.0\nMOV o[HPOS].yx, v[0];\nEND", V, "x, v"},
        {"repeated mask component", "!!VP1.0\nMOV o[HPOS].xx, v[0];\nEND", V, "x, v"},
        {"two-component swizzle", "!!VP1.0\nMOV o[HPOS], v[0].xy;\nEND", V, ";"},
        {"scalar source without suffix", "!!VP1.0\nRCP o[HPOS], v[0];\nEND", V, ";"},
        {"scalar source with a swizzle", "!!VP1.0\nRSQ o[HPOS], v[0].xy;\nEND", V, "y;"},
        {"two distinct parameters", "!!VP1.0\nADD o[HPOS], c[0], c[1];\nEND", V, "c[1]"},
        {"two distinct attributes", "!!VP1.0\nADD o[HPOS], v[0], v[NRML];\nEND", V, "v[NRML]"},
        {"two distinct relative reads", "!!VP1.0\nADD o[HPOS], c[A0.x+1], c[A0.x+2];\nEND", V,
         "c[A0.x+2]"},
        {"relative and absolute", "!!VP1.0\nMAD o[HPOS], c[A0.x], v[0], c[0];\nEND", V, "c[0]"},
        {"offset above 63", "!!VP1.0\nMOV o[HPOS], c[A0.x+64];\nEND", V, "64"},
        {"offset below -64", "!!VP1.0\nMOV o[HPOS], c[A0.x-65];\nEND", V, "65"},
        {"address component", "!!VP1.0\nMOV o[HPOS], c[A0.y];\nEND", V, "y]"},
        {"address register as a source", "!!VP1.0\nMOV o[HPOS], A0.x;\nEND", V, "A0"},
        {"relative write", "!!VP1.0\nMOV c[A0.x], v[0];\nEND", V, "c[A0"},
        {"parameter write in a vertex program", "!!VP1.0\nMOV c[0], v[0];\nEND", V, "c[0]"},
        {"result read", "!!VP1.0\nMOV o[HPOS], o[COL0];\nEND", V, "o[COL0]"},
        {"ARL with a vector source", "!!VP1.0\nARL A0.x, v[0];\nEND", V, ";"},
        {"lower-case opcode", "!!VP1.0\nmov o[HPOS], v[0];\nEND", V, "mov"},
        {"opcode run into operand", "!!VP1.0\nMOVo[HPOS], v[0];\nEND", V, "MOVo"},
        {"undefined character", "!!VP1.0\nMOV o[HPOS], v[0];\nMOV R0, $;\nEND", V, "$"},
        {"missing semicolon", "!!VP1.0\nMOV o[HPOS], v[0]\nEND", V, "END"},
        {"no instruction", "!!VP1.0 END", V, "END"},
        {"no END", "!!VP1.0\nMOV o[HPOS], v[0];\n", V, nullptr},
        {"END inside a comment", "!!VP1.0\nMOV o[HPOS], v[0]; # END\n", V, nullptr},
        {"text after END", "!!VP1.0\nMOV o[HPOS], v[0];\nEND\nMOV", V, "MOV"},
        {"no HPOS write", "!!VP1.0\nMOV o[COL0], v[0];\nEND", V, nullptr},
        {"129 instructions", "!!VP1.0\n" + Repeat(mov, 128) + "ADD o[HPOS], v[0], v[0];\nEND", V,
         "ADD"},
        {"cut in the middle", "!!VP1.0\nMOV o[HPOS], v[", V, nullptr},
        {"NUL byte", std::string("!!VP1.0\nMOV o[HPOS],\0 v[0];\nEND", 31), V, ""},
        {"state program reads another attribute", "!!VSP1.0\nMOV c[0], v[1];\nEND", S, "1]"},
        {"state program names v[OPOS]", "!!VSP1.0\nMOV c[0], v[OPOS];\nEND", S, "OPOS"},
        {"state program writes a result", "!!VSP1.0\nMOV o[HPOS], v[0];\nEND", S, "o[HPOS]"},
        {"state program writes relatively", "!!VSP1.0\nMOV c[A0.x], v[0];\nEND", S, "A0"},
        {"state program writes no parameter", "!!VSP1.0\nMOV R0, v[0];\nEND", S, nullptr},
        {"vertex header for a state program", "!!VP1.0\nMOV c[0], v[0];\nEND", S, "P1.0"},
        {"1.1 header for a state program", "!!VP1.1\nMOV c[0], v[0];\nEND", S, "P1.1"},
        {"1.1 opcode in a 1.0 program", "!!VP1.0\nMOV o[HPOS], v[0];\nDPH R0, v[0], c[0];\nEND", V,
         "DPH"},
        {"1.1 opcode in a state program", "!!VSP1.0\nSUB c[0], v[0], c[1];\nEND", S, "SUB"},
        {"plus sign in a 1.0 program", "!!VP1.0\nMOV o[HPOS], +v[0];\nEND", V, "+v"},
        {"option in a 1.0 program",
         "!!VP1.0\nOPTION NV_position_invariant;\nMOV o[COL0], v[0];\nEND", V, "OPTION"},
        {"unknown option", "!!VP1.1\nOPTION NV_position_variant;\nMOV o[HPOS], v[0];\nEND", V,
         "NV_position_variant"},
        {"option without semicolon",
         "!!VP1.1\nOPTION NV_position_invariant\nMOV o[COL0], v[0];\nEND", V, "MOV"},
        {"option after an instruction",
         "!!VP1.1\nMOV o[HPOS], v[0];\nOPTION NV_position_invariant;\nEND", V, "OPTION"},
        {"1.1 program without HPOS write", "!!VP1.1\nABS o[COL0], v[0];\nEND", V, nullptr},
        {"RCC with a vector source", "!!VP1.1\nMOV o[HPOS], v[0];\nRCC R0, v[0];\nEND", V, ";"},
        {"ABS with two sources", "!!VP1.1\nMOV o[HPOS], v[0];\nABS R0, v[0], v[0];\nEND", V, ","},
        {"DPH with one source", "!!VP1.1\nMOV o[HPOS], v[0];\nDPH R0, v[0];\nEND", V, ";"},
        {"position-invariant program writes HPOS",
         "!!VP1.1\nOPTION NV_position_invariant;\nMOV o[COL0], v[0];\nMOV o[HPOS], v[0];\nEND", V,
         "HPOS"},
        {"position-invariant program reads relatively",
         "!!VP1.1 OPTION NV_position_invariant;\nARL A0.x, v[0].x;\nMOV o[COL0], c[A0.x];\nEND", V,
         "A0.x]"},
        {"position-invariant program reads with an offset",
         "!!VP1.1 OPTION NV_position_invariant;\nARL A0.x, v[0].x;\nMOV o[COL0], c[A0.x + 1];\nEND",
         V, "A0.x +"},
        {"125 position-invariant instructions",
         "!!VP1.1\nOPTION NV_position_invariant;\n" + Repeat("MOV o[COL0], v[0];\n", 124) +
             "ADD o[COL0], v[0], v[0];\nEND",
         V, "ADD"},
        {"129 version 1.1 instructions",
         "!!VP1.1\n" + Repeat(mov, 128) + "SUB o[HPOS], v[0], v[0];\nEND", V, "SUB"},
    };
    for (const BadCase& c : cases) {
        // A new Program for each case keeps anything a refused text left behind out of the next
        // one.
        Program program;
        int position = 0;
        // A text that loads by mistake does not stop the test, so its position is still compared
        // below and the remaining cases still run.
        EXPECT_FALSE(Load(c.text, c.kind, &program, &position)) << c.name;
        // An empty marker stands for a NUL byte: strlen gives 0 for it, so a length of 1 is used
        // to take in the literal's own terminator. The search then finds the NUL at index 20 of
        // that text, where a search for an empty string would give its end, 31. A null marker is
        // never dereferenced.
        size_t expected =
            c.at ? c.text.rfind(std::string(c.at, c.at[0] ? std::strlen(c.at) : 1)) : c.text.size();
        // Guards the table itself: a marker that does not occur in its text gives npos, which
        // would be a meaningless position once cast to int.
        ASSERT_NE(expected, std::string::npos) << c.name;
        EXPECT_EQ(position, static_cast<int>(expected)) << c.name;
    }
}

// The counterpart of the refused cases, with many texts standing exactly on a limit: offsets -64
// and 63, c[95], R11, v[15] and 128 instructions all load, while one step further is refused
// above.
TEST(Assembler, AcceptsEveryFormTheGrammarAllows) {
    // c[007] and c[7] name the same parameter, so reading both in one instruction does not break
    // the rule against two distinct parameters. The position-invariant program has one ARL and 123
    // MOVs, 124 instructions in all, which is the most that option allows. Giving the option twice
    // is accepted.
    const std::string cases[] = {
        nvgl_vp_samples::kDemoProgram,
        // White space between every token, tabs, carriage returns, comments to the end.
        "!!VP1.0 MOV\to [ HPOS ] . x y , - v [ 0 ] . x y z w ;\r# note\rEND # trailing",
        "!!VP1.0\nMOV o[HPOS],v[OPOS];END",
        "!!VP1.0\nMOV o[HPOS], v[0];\nEND\n\n# done",
        "!!VP1.0\nARL A0.x, v[0].x;\nMOV o[HPOS], c[A0.x - 64];\nMOV o[COL0], c[A0.x+63];\n"
        "MOV o[COL1], c[ A0.x ];\nEND",
        "!!VP1.0\nMAD o[HPOS], v[WGHT], c[95], v[WGHT].wzyx;\nMOV o[PSIZ].x, v[15];\n"
        "MOV o[FOGC].x, v[FOGC].x;\nMOV o[BFC0], v[COL0];\nMOV o[BFC1], v[COL1];\n"
        "MOV o[TEX7], v[TEX7];\nMOV R11, R11;\nEND",
        "!!VP1.0\n" + Repeat("MOV o[HPOS], v[0];\n", 128) + "END",
        "!!VP1.0\nMUL o[HPOS], c[007], c[7].x;\nEND",
        "!!VP1.1\nDPH o[HPOS], +v[0], -c[1].x;\nRCC R0, +c[2].w;\nSUB R1, R0, v[0].wzyx;\n"
        "ABS o[COL0], -R1;\nARL A0.x, R0.x;\nMOV o[COL1], c[A0.x + 5];\nEND",
        "!!VP1.1 OPTION NV_position_invariant; OPTION NV_position_invariant;\nMOV o[COL0], "
        "v[0];\nEND",
        "!!VP1.1\nOPTION NV_position_invariant;\nARL A0.x, v[0].x;\n" +
            Repeat("MOV o[TEX0], c[3];\n", 123) + "END",
        "!!VP1.1\n" + Repeat("SUB o[HPOS], v[0], c[1];\n", 128) + "END",
    };
    for (const std::string& text : cases) {
        Program program;
        // Starts at 0, not -1, so that the check for -1 below passes only if Assemble wrote the
        // value.
        int position = 0;
        EXPECT_TRUE(Load(text, ProgramKind::Vertex, &program, &position))
            << text << " at " << position;
        EXPECT_EQ(position, -1);
    }
    // A state program needs its own kind, and its results are parameters. The two bits tested
    // together with a count of 2 show that exactly c[11] and c[12] are recorded as written.
    Program program;
    int position = 0;
    EXPECT_TRUE(Load(nvgl_vp_samples::kStateProgram, ProgramKind::State, &program, &position));
    EXPECT_EQ(position, -1);
    EXPECT_TRUE(program.paramsWritten.test(11));
    EXPECT_TRUE(program.paramsWritten.test(12));
    EXPECT_EQ(program.paramsWritten.count(), 2u);
}

// Checks the decoded fields one by one. Component numbers run from x = 0 to w = 3, and a write
// mask holds x in its lowest bit.
TEST(Assembler, RecordsOperandsAsWritten) {
    Program p;
    int position = 0;
    // An assertion, because the code below indexes the instructions and relies on the load having
    // succeeded.
    ASSERT_TRUE(
        Load("!!VP1.0\nARL A0.x, -c[4].w;\nMAD o[HPOS].xzw, -v[NRML].yzwx, c[A0.x-3], R2.z;\nEND",
             ProgramKind::Vertex, &p, &position));
    ASSERT_EQ(p.code.size(), 2u);
    const Instruction& arl = p.code[0];
    EXPECT_EQ(arl.op, Opcode::ARL);
    EXPECT_TRUE(arl.src[0].negate);
    EXPECT_EQ(arl.src[0].index, 4);
    // The scalar suffix .w is stored as component 3 in the swizzle.
    EXPECT_EQ(arl.src[0].swizzle[0], 3);
    const Instruction& mad = p.code[1];
    EXPECT_EQ(mad.op, Opcode::MAD);
    EXPECT_EQ(mad.dst.file, RegFile::Output);
    EXPECT_EQ(mad.dst.index, kHPOS);
    // The mask .xzw is 1 + 4 + 8 = 0xD; y, with the value 2, is left out.
    EXPECT_EQ(mad.dst.mask, 0xD);
    EXPECT_EQ(mad.src[0].file, RegFile::Attrib);
    EXPECT_EQ(mad.src[0].index, 2);
    EXPECT_TRUE(mad.src[0].negate);
    // The swizzle .yzwx becomes 1, 2, 3, 0: each slot holds the number of the component it reads.
    EXPECT_EQ((std::vector<int>{mad.src[0].swizzle[0], mad.src[0].swizzle[1], mad.src[0].swizzle[2],
                                mad.src[0].swizzle[3]}),
              (std::vector<int>{1, 2, 3, 0}));
    EXPECT_TRUE(mad.src[1].relative);
    // The sign belongs to the stored offset, so c[A0.x-3] gives -3.
    EXPECT_EQ(mad.src[1].offset, -3);
    EXPECT_EQ(mad.src[2].file, RegFile::Temp);
    // A scalar suffix fills every slot a vector operation may read, so .z shows up as 2 in the
    // last slot too.
    EXPECT_EQ(mad.src[2].swizzle[3], 2);
    EXPECT_TRUE(p.usesRelative);
    // One bit for each attribute read. Only v[NRML], index 2, is read here; the ARL takes its
    // source from a parameter.
    EXPECT_EQ(p.attribsRead, 1u << 2);
    EXPECT_FALSE(p.version11);

    // Loads into the same Program on purpose. The size of 2 and the single output bit checked
    // below hold only if the first program's instructions and its HPOS write are gone.
    ASSERT_TRUE(Load("!!VP1.1\nOPTION NV_position_invariant;\nDPH o[TEX0].y, +v[3], -c[9];\nRCC "
                     "R1.w, -R2.z;\nEND",
                     ProgramKind::Vertex, &p, &position));
    EXPECT_TRUE(p.version11);
    EXPECT_TRUE(p.positionInvariant);
    ASSERT_EQ(p.code.size(), 2u);
    EXPECT_EQ(p.code[0].op, Opcode::DPH);
    // A leading plus is accepted in version 1.1 and leaves the operand as if it had no sign.
    EXPECT_FALSE(p.code[0].src[0].negate);
    EXPECT_TRUE(p.code[0].src[1].negate);
    EXPECT_EQ(p.code[0].dst.mask, 0x2);
    EXPECT_EQ(p.code[1].op, Opcode::RCC);
    EXPECT_EQ(p.code[1].src[0].swizzle[3], 2);
    // One bit for each result register, whatever the mask. The position-invariant option does not
    // itself count as a write of HPOS.
    EXPECT_EQ(p.outputsWritten, 1u << (kTEX0 + 0));
}

TEST(Assembler, NeverReadsPastTheLengthOfAnyPrefix) {
    // Every prefix of a valid program is refused (or, for the whole text, loaded) without
    // reading past its end; the sanitizer build turns any overread into a failure.
    const std::string text = nvgl_vp_samples::kDemoProgram;
    // Stops one short of the full length, so the longest prefix lacks just the last character.
    // That one still loads, as only white space after END is cut.
    for (size_t n = 0; n < text.size(); ++n) {
        Program program;
        int position = 0;
        bool ok = Load(text.substr(0, n), ProgramKind::Vertex, &program, &position);
        // Only the text cut after END plus white space still loads.
        EXPECT_EQ(ok, n >= text.size() - 1) << n;
        if (!ok) {
            EXPECT_GE(position, 0);
            // The bound includes n, since an error found at the end of the text is reported at its
            // length.
            EXPECT_LE(position, static_cast<int>(n));
        }
    }
}

} // namespace
} // namespace nvgl::vp

namespace nvgl::vp {
namespace {

// The translation sets to their initial values only the results the next stage reads and
// no instruction writes.
TEST(Translator, InitialisesOnlyUnwrittenResultsTheNextStageReads) {
    Program program;
    int position = 0;
    ASSERT_TRUE(Load(nvgl_vp_samples::kDemoProgram, ProgramKind::Vertex, &program, &position));
    // Packs four component bits for each result, x lowest, into one word: at(kTEX0 + 1, 0x8) is
    // the w of texture coordinate 1. The mask is 64 bits wide because the shift grows by 4 for
    // each result and would soon pass the end of a 32-bit value.
    const auto at = [](int output, uint64_t components) { return components << (4 * output); };
    const uint64_t written = program.resultComponentsWritten;
    EXPECT_EQ(written, at(kHPOS, 0xF) | at(kTEX0, 0x3) | at(kTEX0 + 1, 0x1) | at(kTEX0 + 2, 0x3) |
                           at(kTEX0 + 3, 0x7));

    TranslationKey everything; // an unknown next stage may read anything
    const std::string all = Translate(program, everything, nullptr);
    // Only the missing components are set. Texture coordinate 0 has x and y written, 0xF & ~0x3 =
    // 0xC, which leaves .zw, while results the program never touches are set whole.
    for (const char* line :
         {"MOV result.color, {0, 0, 0, 1};", "MOV result.texcoord[0].zw, {0, 0, 0, 1};",
          "MOV result.texcoord[7], {0, 0, 0, 1};", "MOV result.fogcoord.x, state.fog.params.y;"}) {
        EXPECT_NE(all.find(line), std::string::npos) << line << "\n" << all;
    }
    // The position is written in full. The opening brace limits the search to an initial value, so
    // the program's own writes do not match.
    EXPECT_EQ(all.find("MOV result.position, {"), std::string::npos) << all;

    // What the demonstration's combiners read of such a program: nothing left to set. Unit 1
    // sampled with a division reads its q, which no instruction writes.
    const uint64_t reads =
        at(kTEX0, 0x3) | at(kTEX0 + 1, 0x1) | at(kTEX0 + 2, 0x3) | at(kTEX0 + 3, 0x7);
    TranslationKey combiners;
    // Everything in reads is also in written, so this comes to zero and no initial value may
    // appear.
    combiners.initialised = reads & ~written;
    const std::string lean = Translate(program, combiners, nullptr);
    EXPECT_EQ(lean.find("{0, 0, 0, 1}"), std::string::npos) << lean;
    // Unit 1 now reads x and w, 0x9, of which only x is written. The 0x8 left over must give a
    // single .w initialisation.
    combiners.initialised = (reads | at(kTEX0 + 1, 0x8)) & ~written;
    const std::string divided = Translate(program, combiners, nullptr);
    EXPECT_NE(divided.find("MOV result.texcoord[1].w, {0, 0, 0, 1};"), std::string::npos)
        << divided;
}

// The point size written is kept only while the program point size is enabled; a program
// that writes none translates the same either way.
TEST(Translator, KeepsPointSizeWritesOnlyWhereTheKeySaysSo) {
    Program sized;
    int position = 0;
    ASSERT_TRUE(Load("!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[PSIZ].x, c[0].x;\nMOV o[TEX0], "
                     "c[0];\nEND",
                     ProgramKind::Vertex, &sized, &position));
    TranslationKey key;
    const std::string without = Translate(sized, key, nullptr);
    // The same key is reused, so the point size flag is the only difference between the two
    // translations.
    key.pointSize = true;
    const std::string with = Translate(sized, key, nullptr);
    // Neither the write nor an initial value for the point size may appear.
    EXPECT_EQ(without.find("result.pointsize"), std::string::npos) << without;
    // The scalar source c[0].x is spelled out in the translation as the full swizzle .xxxx.
    EXPECT_NE(with.find("MOV result.pointsize.x, c[0].xxxx;"), std::string::npos) << with;
    // Dropping the point size write must leave the instruction that follows it in place.
    EXPECT_NE(without.find("MOV result.texcoord[0], c[0].xyzw;"), std::string::npos) << without;

    Program demo;
    ASSERT_TRUE(Load(nvgl_vp_samples::kDemoProgram, ProgramKind::Vertex, &demo, &position));
    TranslationKey plain;
    TranslationKey pointSize;
    pointSize.pointSize = true;
    // Compares the whole text, so the flag may not add even an initial value for a point size the
    // program does not write.
    EXPECT_EQ(Translate(demo, plain, nullptr), Translate(demo, pointSize, nullptr));
}

} // namespace
} // namespace nvgl::vp
