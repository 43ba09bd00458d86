/*
 * Turns a stream of choices into a random vertex or state program together with the register
 * values to run it on. Generate picks the header, lets ProgramWriter write the text, and then
 * fills the attributes and parameters from Value. The writer comes first because it also chooses
 * contents for registers that an ARL reads and flags them, and the fill must leave those alone.
 * The writer keeps to the assembler's rules as it goes, such as one attribute and one parameter
 * per instruction, so that the programs exercise execution rather than syntax errors.
 */
#include "nvgl_vp/program_generator.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace nvgl_vp_gen {
namespace {

using nvgl::vp::Opcode;

struct Op {
    const char* name;
    Opcode op;
    int sources; // 0: ARL
    bool scalar;
    bool version11;
};

const Op kOps[] = {
    {"ARL", Opcode::ARL, 1, true, false},  {"MOV", Opcode::MOV, 1, false, false},
    {"MUL", Opcode::MUL, 2, false, false}, {"ADD", Opcode::ADD, 2, false, false},
    {"MAD", Opcode::MAD, 3, false, false}, {"RCP", Opcode::RCP, 1, true, false},
    {"RSQ", Opcode::RSQ, 1, true, false},  {"DP3", Opcode::DP3, 2, false, false},
    {"DP4", Opcode::DP4, 2, false, false}, {"DST", Opcode::DST, 2, false, false},
    {"MIN", Opcode::MIN, 2, false, false}, {"MAX", Opcode::MAX, 2, false, false},
    {"SLT", Opcode::SLT, 2, false, false}, {"SGE", Opcode::SGE, 2, false, false},
    {"EXP", Opcode::EXP, 1, true, false},  {"LOG", Opcode::LOG, 1, true, false},
    {"LIT", Opcode::LIT, 1, false, false}, {"DPH", Opcode::DPH, 2, false, true},
    {"RCC", Opcode::RCC, 1, true, true},   {"SUB", Opcode::SUB, 2, false, true},
    {"ABS", Opcode::ABS, 1, false, true},
};
// A 1.0 instruction added to the table must go before DPH, and this count must rise with it.
constexpr int kOps10 = 17; // the first 17 are version 1.0's

// Indexed by output number, so the order must follow the kOutputCount numbering; Instruction skips
// kPSIZ by its index.
const char* const kOutputNames[nvgl::vp::kOutputCount] = {"HPOS", "COL0", "COL1", "BFC0", "BFC1",
                                                          "FOGC", "PSIZ", "TEX0", "TEX1", "TEX2",
                                                          "TEX3", "TEX4", "TEX5", "TEX6", "TEX7"};
// v[] by name where it has one.
const char* const kAttribNames[nvgl::vp::kAttribCount] = {
    "OPOS", "WGHT", "NRML", "COL0", "COL1", "FOGC", nullptr, nullptr,
    "TEX0", "TEX1", "TEX2", "TEX3", "TEX4", "TEX5", "TEX6",  "TEX7"};
const char kComp[] = "xyzw";

float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Bit i of m stands for the i-th of xyzw, so 5 gives ".xz", always in that order. The random mask
// starts at 1 because 0 would leave a lone dot; a full mask is written as no suffix.
std::string Mask(fuzz::Choices& c) {
    const uint32_t m = c.Chance(3) ? 0xF : 1 + c.Pick(15);
    if (m == 0xF)
        return "";
    std::string s = ".";
    for (int i = 0; i < 4; ++i) {
        if (m & (1u << i))
            s += kComp[i];
    }
    return s;
}

// Writes one program. attrib_ and param_ last for one instruction, while addressed_ lasts for the
// whole program.
class ProgramWriter {
  public:
    ProgramWriter(fuzz::Choices& c, GeneratedProgram& g) : c_(c), g_(g) {}

    // Registers an ARL reads, given addresses instead of pool values.
    bool fixedAttribs[nvgl::vp::kAttribCount] = {};
    // Public because Generate reads both flag arrays after Run.
    bool fixedParams[nvgl::vp::kParamCount] = {};

    void Run() {
        const bool vertex = g_.kind == nvgl::vp::ProgramKind::Vertex;
        const bool invariant = g_.header == Header::VP11PositionInvariant;
        static const char* const kHeaders[] = {
            "!!VP1.0\n", "!!VP1.1\n", "!!VP1.1\nOPTION NV_position_invariant;\n", "!!VSP1.0\n"};
        out_ = kHeaders[static_cast<int>(g_.header)];
        // An ordinary vertex program gives up one instruction for the closing MOV to o[HPOS]; a
        // position-invariant one must not write that output and has its own limit.
        const int limit = invariant ? nvgl::vp::kMaxPositionInvariantInstructions
                          : vertex  ? nvgl::vp::kMaxInstructions - 1
                                    : nvgl::vp::kMaxInstructions;
        const int count = c_.Chance(8) ? 1 + int(c_.Pick(uint32_t(limit))) : 1 + int(c_.Pick(24));
        const int ops = g_.header == Header::VP10 || g_.header == Header::VSP10
                            ? kOps10
                            : int(sizeof kOps / sizeof kOps[0]);
        bool wroteParam = false;
        for (int i = 0; i < count; ++i) {
            const Op& op = kOps[c_.Pick(uint32_t(ops))];
            // A state program must write a parameter: its last instruction does if none has.
            const bool mustWriteParam = !vertex && !wroteParam && i == count - 1;
            // An ARL can only write A0.x, so if it is drawn where a parameter must be written, a
            // MOV takes its place.
            Instruction(op.op == Opcode::ARL && mustWriteParam ? kOps[1] : op, mustWriteParam,
                        &wroteParam);
        }
        if (vertex && !invariant)
            out_ += "MOV o[HPOS], v[0];\n";
        out_ += "END\n";
        g_.text = out_;
    }

  private:
    void Instruction(const Op& op, bool mustWriteParam, bool* wroteParam) {
        const bool vertex = g_.kind == nvgl::vp::ProgramKind::Vertex;
        // Forgets the last instruction's registers, so the limit of one attribute and one
        // parameter applies to each instruction separately.
        attrib_ = -1;
        param_.clear();
        std::string line = std::string(op.name) + " ";
        if (op.op == Opcode::ARL) {
            line += "A0.x, " + Source(true, true);
            out_ += line + ";\n";
            // From here on, A0.x has a value and later instructions may address parameters through
            // it.
            addressed_ = true;
            return;
        }
        // Destination: a temporary, or a result (vertex programs) or parameter (state).
        if (mustWriteParam || (!vertex && c_.Chance(3))) {
            line += "c[" + std::to_string(c_.Pick(nvgl::vp::kParamCount)) + "]";
            *wroteParam = true;
        } else if (vertex && c_.Chance(3)) {
            // Not o[PSIZ]: softpipe and zink take it without GL_VERTEX_PROGRAM_POINT_SIZE_NV,
            // and a point of any size (1e30, say) takes softpipe minutes to draw; the size is
            // not observed here anyway.
            const bool invariant = g_.header == Header::VP11PositionInvariant;
            const uint32_t first = invariant ? 1 : 0;
            // Picks from one output fewer than there are, then steps over PSIZ at index 6. Without
            // the invariant option, Pick(14) gives 0 to 13, and 6 to 13 become 7 to 14. With it,
            // the range starts at 1, which leaves out HPOS.
            uint32_t o = first + c_.Pick(nvgl::vp::kOutputCount - first - 1);
            if (o >= nvgl::vp::kPSIZ)
                ++o;
            line += std::string("o[") + kOutputNames[o] + "]";
        } else {
            line += "R" + std::to_string(c_.Pick(nvgl::vp::kTempCount));
        }
        line += Mask(c_);
        for (int s = 0; s < op.sources; ++s)
            line += ", " + Source(op.scalar, false);
        out_ += line + ";\n";
    }

    // One source: sign, register and swizzle, keeping the instruction to one attribute and
    // one parameter (which may be read more than once).
    std::string Source(bool scalar, bool arl) {
        const bool version11 =
            g_.header == Header::VP11 || g_.header == Header::VP11PositionInvariant;
        std::string s;
        // Values 1 and 2 mean no sign. The + is only reachable with four choices, as 1.0 programs
        // have no unary plus.
        const uint32_t sign = c_.Pick(version11 ? 4 : 3);
        if (sign == 0)
            s += "-";
        else if (sign == 3)
            s += "+";
        // An ARL gets no temporary, because its source must be a register whose contents can be
        // chosen in advance.
        const uint32_t file = c_.Pick(arl ? 2 : 3);
        if (file == 0) {
            // A state program reads v[0] alone, and only by number.
            const bool state = g_.kind == nvgl::vp::ProgramKind::State;
            // Chosen at the first attribute source and reused by later ones, so "MUL R0, v[3],
            // v[3]" can appear but two different attributes cannot.
            if (attrib_ < 0)
                attrib_ = state ? 0 : int(c_.Pick(nvgl::vp::kAttribCount));
            const char* name = state ? nullptr : kAttribNames[attrib_];
            if (arl)
                AddressSource(g_.attribs[attrib_], &fixedAttribs[attrib_]);
            // Attributes 6 and 7 have no name and are written by number.
            s += "v[" + (name && c_.Flag() ? std::string(name) : std::to_string(attrib_)) + "]";
        } else if (file == 1) {
            if (param_.empty()) {
                const bool invariant = g_.header == Header::VP11PositionInvariant;
                // Relative addressing needs an earlier ARL. The ARL itself reads a fixed register,
                // so that AddressSource knows which one to fill.
                if (addressed_ && !invariant && !arl && c_.Chance(3)) {
                    // Mostly within the parameters, now and then past either end.
                    const int offset = int(c_.Pick(128)) - 64;
                    // Offsets run from -64 to 63: -5 gives "c[A0.x - 5]", and 0 gives either
                    // "c[A0.x]" or "c[A0.x + 0]".
                    param_ = offset == 0 && c_.Flag() ? "c[A0.x]"
                             : offset < 0             ? "c[A0.x - " + std::to_string(-offset) + "]"
                                                      : "c[A0.x + " + std::to_string(offset) + "]";
                } else {
                    const uint32_t n = c_.Pick(nvgl::vp::kParamCount);
                    param_ = "c[" + std::to_string(n) + "]";
                    if (arl)
                        AddressSource(g_.params[n], &fixedParams[n]);
                }
            }
            s += param_;
        } else {
            s += "R" + std::to_string(c_.Pick(nvgl::vp::kTempCount));
        }
        // A scalar source must name exactly one component. Others have no swizzle, one letter that
        // is repeated, or all four.
        if (scalar) {
            s += '.';
            s += kComp[c_.Pick(4)];
        } else if (!c_.Chance(3)) {
            s += '.';
            if (c_.Chance(4)) {
                s += kComp[c_.Pick(4)];
            } else {
                for (int i = 0; i < 4; ++i)
                    s += kComp[c_.Pick(4)];
            }
        }
        return s;
    }

    // The register an ARL reads: addresses that mostly reach the parameters.
    void AddressSource(float* reg, bool* fixed) {
        // Leaves the flag as it was, so a register filled for an earlier ARL keeps those values.
        if (c_.Chance(4))
            return; // whatever the pool gives it
        *fixed = true;
        for (int i = 0; i < 4; ++i) {
            // Whole addresses from -8 to 103. The fraction and the sign test that ARL rounds down:
            // 5 + 128/256 = 5.5 loads 5, and -5.5 loads -6.
            const float whole = float(int(c_.Pick(112)) - 8);
            reg[i] = c_.Flag() ? whole : whole + float(c_.Pick(256)) / 256.0f;
            if (c_.Chance(4))
                reg[i] = -reg[i];
        }
    }

    fuzz::Choices& c_;
    GeneratedProgram& g_;
    std::string out_;
    int attrib_ = -1;
    std::string param_;
    bool addressed_ = false;
};

} // namespace

// Eleven of the 24 picks go to special values, and the other 13 to ordinary numbers.
float Value(fuzz::Choices& c) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    switch (c.Pick(24)) {
    case 0:
        return 0.0f;
    case 1:
        return -0.0f;
    case 2:
        return c.Flag() ? kInf : -kInf;
    case 3:
        return c.Chance(4) ? -std::numeric_limits<float>::quiet_NaN()
                           : std::numeric_limits<float>::quiet_NaN();
    case 4: { // a denormal
        // Bit patterns 1 to 0x7FFFFF have a zero exponent field, which covers every positive
        // denormal and leaves out zero.
        const float d = FromBits(1 + c.Bits32() % 0x7FFFFF);
        return c.Flag() ? -d : d;
    }
    case 5: { // large: 2^100 .. FLT_MAX
        // The + 1 makes FLT_MAX itself reachable; a larger pattern would be an infinity.
        const float l = FromBits(0x71800000u + c.Bits32() % (0x7F7FFFFFu - 0x71800000u + 1));
        return c.Flag() ? -l : l;
    }
    case 6: { // small normals: FLT_MIN .. 2^-100
        const float s = FromBits(0x00800000u + c.Bits32() % (0x0D800000u - 0x00800000u));
        return c.Flag() ? -s : s;
    }
    case 7: { // any float at all
        return FromBits(c.Bits32());
    }
    case 8:
    case 9:
        return float(int(c.Pick(17)) - 8); // small integers, 1 and -1 among them
    case 10:
        return c.Flag() ? 0.5f : -0.5f;
    default: { // ordinary: a few significant bits in [-8, 8)
        // Steps of 1/256 from -8 to 2047/256. Scaling by up to 2^19 stays exact, as only a few
        // bits are in use.
        const float v = float(int(c.Pick(4096)) - 2048) / 256.0f;
        return c.Chance(8) ? v * float(1u << c.Pick(20)) : v;
    }
    }
}

GeneratedProgram Generate(fuzz::Choices& c) {
    GeneratedProgram g;
    // The number must match the order of kHeaders in Run, which is indexed by the same enum.
    g.header = static_cast<Header>(c.Pick(4));
    g.kind =
        g.header == Header::VSP10 ? nvgl::vp::ProgramKind::State : nvgl::vp::ProgramKind::Vertex;
    // The program first, so that short inputs still make programs of every kind.
    ProgramWriter w(c, g);
    w.Run();
    for (int i = 0; i < nvgl::vp::kAttribCount; ++i) {
        // The flag is tested before Value is called, so a fixed register uses up no choices.
        for (int k = 0; k < 4 && !w.fixedAttribs[i]; ++k)
            g.attribs[i][k] = Value(c);
    }
    for (int i = 0; i < nvgl::vp::kParamCount; ++i) {
        for (int k = 0; k < 4 && !w.fixedParams[i]; ++k)
            g.params[i][k] = Value(c);
    }
    return g;
}

} // namespace nvgl_vp_gen
