// A parsed NV vertex program or vertex state program: plain data shared by the assembler,
// the interpreter and the ARB translator. Nothing here touches GL.
#ifndef LUMIVANE_NVGL_VERTEX_PROGRAM_PROGRAM_H
#define LUMIVANE_NVGL_VERTEX_PROGRAM_PROGRAM_H

#include <bitset>
#include <cstdint>
#include <vector>

namespace nvgl::vp {

enum class ProgramKind : uint8_t { Vertex, State };

enum class Opcode : uint8_t {
    ARL,
    MOV,
    MUL,
    ADD,
    MAD,
    RCP,
    RSQ,
    DP3,
    DP4,
    DST,
    MIN,
    MAX,
    SLT,
    SGE,
    EXP,
    LOG,
    LIT,
    DPH,
    RCC,
    SUB,
    ABS // version 1.1
};

enum class RegFile : uint8_t { Attrib, Param, Temp, Output, Address };

// Result registers in the order of their names in the extension's table.
enum Output : uint8_t {
    kHPOS,
    kCOL0,
    kCOL1,
    kBFC0,
    kBFC1,
    kFOGC,
    kPSIZ,
    kTEX0,
    kTEX7 = kTEX0 + 7,
    kOutputCount
};

constexpr int kParamCount = 96;
constexpr int kAttribCount = 16;
constexpr int kTempCount = 12;
constexpr int kMaxInstructions = 128;
constexpr int kMaxPositionInvariantInstructions = 124;

struct Source {
    RegFile file = RegFile::Temp;
    uint8_t index = 0;     // register number; for relative reads, unused
    bool relative = false; // c[A0.x + offset]
    int8_t offset = 0;     // -64..63
    bool negate = false;
    uint8_t swizzle[4] = {0, 1, 2, 3};
};

struct Destination {
    RegFile file =
        RegFile::Temp; // Temp, Output (vertex programs), Param (state programs), Address (ARL)
    uint8_t index = 0;
    uint8_t mask = 0xF; // bit 0 = x ... bit 3 = w
};

struct Instruction {
    Opcode op = Opcode::MOV;
    Destination dst;
    Source src[3];
    uint8_t sourceCount = 0;
};

struct Program {
    ProgramKind kind = ProgramKind::Vertex;
    bool version11 = false;         // "!!VP1.1"
    bool positionInvariant = false; // OPTION NV_position_invariant: HPOS as fixed function
    std::vector<Instruction> code;
    uint16_t outputsWritten = 0;            // bit per Output
    uint64_t resultComponentsWritten = 0;   // 4 bits per Output, x lowest
    uint16_t attribsRead = 0;               // bit per v[] register
    uint16_t tempsUsed = 0;                 // bit per R register
    bool usesRelative = false;              // reads c[A0.x + n]
    bool usesAddress = false;               // has ARL
    std::bitset<kParamCount> paramsRead;    // absolute reads
    std::bitset<kParamCount> paramsWritten; // state programs
};

} // namespace nvgl::vp

#endif
