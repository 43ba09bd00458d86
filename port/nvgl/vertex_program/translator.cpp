#include "nvgl/vertex_program/translator.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace nvgl::vp {

bool TranslationKey::operator==(const TranslationKey& o) const {
    return std::memcmp(track, o.track, sizeof track) == 0 &&
           std::memcmp(transform, o.transform, sizeof transform) == 0 &&
           genericArrays == o.genericArrays && initialised == o.initialised &&
           pointSize == o.pointSize;
}

namespace {

// Literals for the expansions (printed so the host parses back the same floats).
const char* const kFltMax = "3.40282347e38";
// The smallest normal float. LOG takes any smaller magnitude as zero.
const char* const kFltMin = "1.17549435e-38";

// Indexed by output register number, so the order has to agree with kHPOS, kFOGC, kPSIZ and the
// four-bit groups in resultComponentsWritten and initialised.
const char* const kOutputBindings[kOutputCount] = {"result.position",
                                                   "result.color",
                                                   "result.color.secondary",
                                                   "result.color.back",
                                                   "result.color.back.secondary",
                                                   "result.fogcoord",
                                                   "result.pointsize",
                                                   "result.texcoord[0]",
                                                   "result.texcoord[1]",
                                                   "result.texcoord[2]",
                                                   "result.texcoord[3]",
                                                   "result.texcoord[4]",
                                                   "result.texcoord[5]",
                                                   "result.texcoord[6]",
                                                   "result.texcoord[7]"};

// Names the host input behind register i. The caller passes bit i of the key's genericArrays: when
// set, the register reads its generic attribute, otherwise the conventional one it aliases.
// Register 9, for example, is vertex.attrib[9] or vertex.texcoord[1].
std::string AttribBinding(int i, bool generic) {
    char buf[40];
    if (generic) {
        std::snprintf(buf, sizeof buf, "vertex.attrib[%d]", i);
        return buf;
    }
    switch (i) {
    case 0:
        return "vertex.position";
    case 2:
        return "vertex.normal";
    case 3:
        return "vertex.color";
    case 4:
        return "vertex.color.secondary";
    case 5:
        return "vertex.fogcoord";
    default:
        break;
    }
    // Registers 8 to 15 are texture coordinates 0 to 7. What is left for the other branch is 1, 6
    // and 7, which read their generic attribute whatever the key says.
    if (i >= 8) {
        std::snprintf(buf, sizeof buf, "vertex.texcoord[%d]", i - 8);
    } else {
        // No vertex weights on the host, and 6 and 7 alias nothing.
        std::snprintf(buf, sizeof buf, "vertex.attrib[%d]", i);
    }
    return buf;
}

// Expects a group that does track something; Declarations skips kTrackNone first. The order of the
// tests matters: a code that is neither a named matrix nor at least kTrackProgram0 is taken as a
// texture matrix. With kTrackProgram0 + 3 and transform 1 the result is
// state.matrix.program[3].inverse.
std::string MatrixBinding(uint8_t track, uint8_t transform) {
    char buf[64];
    if (track == kTrackModelview)
        std::snprintf(buf, sizeof buf, "state.matrix.modelview");
    else if (track == kTrackProjection)
        std::snprintf(buf, sizeof buf, "state.matrix.projection");
    else if (track == kTrackModelviewProjection)
        std::snprintf(buf, sizeof buf, "state.matrix.mvp");
    else if (track >= kTrackProgram0)
        std::snprintf(buf, sizeof buf, "state.matrix.program[%d]", track - kTrackProgram0);
    else
        std::snprintf(buf, sizeof buf, "state.matrix.texture[%d]", track - kTrackTexture0);
    // Identity, inverse, transpose and inverse transpose, in the order of the key's transform
    // codes. The mask keeps the index inside the table.
    static const char* const kModifiers[4] = {"", ".inverse", ".transpose", ".invtrans"};
    return std::string(buf) + kModifiers[transform & 3];
}

// Serves both swizzle indices and write masks, where bit 0 is x and bit 3 is w.
const char kComp[4] = {'x', 'y', 'z', 'w'};

class Writer {
  public:
    Writer(const Program& p, const TranslationKey& k) : program_(p), key_(k) {
        for (const nvgl::vp::Instruction& ins : p.code) {
            if (ins.op == Opcode::SLT || ins.op == Opcode::SGE || ins.op == Opcode::RCC ||
                ins.op == Opcode::RCP)
                signedZeros_ = true;
        }
    }

    std::string Run(uint32_t* uploadedSlots);

  private:
    // The format string is argument 2 for the attribute because the hidden this pointer counts as
    // argument 1.
    void Line(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Prints a destination with its write mask, left off when all four components are written:
    // mask 0x5 on temporary 3 gives R3.xz. The mask needs at least one bit set.
    std::string Dst(const Destination& d) const {
        std::string s =
            d.file == RegFile::Output ? kOutputBindings[d.index] : "R" + std::to_string(d.index);
        if (d.mask != 0xF) {
            s += '.';
            for (int i = 0; i < 4; ++i) {
                if (d.mask & (1u << i))
                    s += kComp[i];
            }
        }
        return s;
    }

    std::string Reg(const Source& s) const {
        switch (s.file) {
        case RegFile::Attrib:
            return "v" + std::to_string(s.index);
        case RegFile::Temp:
            return "R" + std::to_string(s.index);
        case RegFile::Param:
            // The source's offset is missing here because Instruction has already added it to
            // A0.x. The 1 steps over the leading zero entry, so A0.x from -1 to 96 reaches entries
            // 0 to 97.
            if (s.relative)
                return "c[A0.x + 1]";
            // Fixed indices shift by the same leading zero: parameter 5 is c[6] in a program with
            // relative addressing and c[5] in any other.
            return "c[" + std::to_string(s.index + (program_.usesRelative ? 1 : 0)) + "]";
        default:
            return "R0";
        }
    }

    // Scalar operations take the first swizzle component only; the rest get all four letters. A
    // negated R2 with swizzle 0, 0, 1, 3 prints as -R2.xxyw, or as -R2.x when scalar.
    std::string Src(const Source& s, bool scalar) const {
        std::string r = (s.negate ? "-" : "") + Reg(s) + '.';
        if (scalar) {
            r += kComp[s.swizzle[0]];
        } else {
            for (int i = 0; i < 4; ++i)
                r += kComp[s.swizzle[i]];
        }
        return r;
    }

    void Declarations(uint32_t* uploadedSlots);
    void InitialResults();
    void Instruction(const nvgl::vp::Instruction& ins);
    void Compare(const char* dst, const nvgl::vp::Instruction& ins, bool less);
    void PositiveZeroProduct(const Destination& d, uint8_t mask);
    void KeepNaN(const std::string& scalar);
    void ZeroChoosingMinMax(const char* dst, const nvgl::vp::Instruction& ins);

    const Program& program_;
    const TranslationKey& key_;
    std::string out_;
    // The program can tell -0 from +0 (it compares, or takes a reciprocal): products are
    // made +0, ABS keeps a -0, and MIN and MAX of zeros take the operand the extension's
    // comparison takes.
    bool signedZeros_ = false;
};

void Writer::Line(const char* fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    out_ += buf;
    out_ += '\n';
}

void Writer::Declarations(uint32_t* uploadedSlots) {
    // The 96 parameters as one array, host matrix rows where a group tracks a matrix; a
    // relatively addressed program gets a zero on either side for out-of-range reads.
    std::string items[kParamCount];
    std::string bound[kTrackSlots];
    *uploadedSlots = 0;
    for (int slot = 0; slot < kTrackSlots; ++slot) {
        if (key_.track[slot] == kTrackNone)
            continue;
        std::string b = MatrixBinding(key_.track[slot], key_.transform[slot]);
        bool duplicate = false;
        for (int other = 0; other < slot; ++other)
            duplicate |= bound[other] == b;
        if (duplicate && program_.usesRelative) {
            *uploadedSlots |= 1u << slot;
            continue;
        }
        bound[slot] = b;
    }
    std::string list;
    auto add = [&list](const std::string& item) {
        if (!list.empty())
            list += ", ";
        list += item;
    };
    if (program_.usesRelative)
        add("{0, 0, 0, 0}");
    int i = 0;
    while (i < kParamCount) {
        int slot = i / 4;
        if (!bound[slot].empty()) {
            add(bound[slot] + ".row[0..3]");
            i += 4;
            continue;
        }
        int j = i;
        while (j + 1 < kParamCount && bound[(j + 1) / 4].empty())
            ++j;
        char buf[48];
        std::snprintf(buf, sizeof buf, "program.local[%d..%d]", i, j);
        add(buf);
        i = j + 1;
    }
    if (program_.usesRelative)
        add("{0, 0, 0, 0}");
    Line("PARAM c[%d] = { %s };", kParamCount + (program_.usesRelative ? 2 : 0), list.c_str());

    for (int a = 0; a < kAttribCount; ++a) {
        if (program_.attribsRead & (1u << a)) {
            Line("ATTRIB v%d = %s;", a, AttribBinding(a, (key_.genericArrays >> a) & 1).c_str());
        }
    }
    for (int t = 0; t < kTempCount; ++t) {
        if (program_.tempsUsed & (1u << t))
            Line("TEMP R%d;", t);
    }
    Line("TEMP S, T, U;");
    if (signedZeros_) {
        Line("TEMP P, Q;");
        // Never written, so zero; a constant zero would be folded away with the addition
        // that turns a -0 into +0.
        Line("PARAM Z = program.local[%d];", kParamCount);
        // The temporaries' initial zero: another, so that the compiler cannot factor the one
        // out of sums with the other.
        Line("PARAM Y = program.local[%d];", kParamCount + 1);
    }
    if (program_.usesRelative) {
        Line("TEMP AS;");
        Line("ADDRESS A0;");
    }
}

// Only the components nothing overwrites and the next stage reads; the position is always
// read.
void Writer::InitialResults() {
    const uint64_t written = program_.resultComponentsWritten;
    for (int o = 0; o < kOutputCount; ++o) {
        if (o == kHPOS && program_.positionInvariant)
            continue; // the host computes it
        const uint64_t read = o == kHPOS ? 0xF : (key_.initialised >> (4 * o)) & 0xF;
        const unsigned writes = unsigned((written >> (4 * o)) & 0xF);
        const unsigned mask = unsigned(read & ~writes & 0xF);
        if (mask == 0)
            continue;
        if (o == kPSIZ && (writes == 0 || !key_.pointSize))
            continue; // unwritten or left out, the point size state applies
        if (o == kFOGC && writes == 0) {
            // Unwritten, fog must not fog: at the fog start, linear fog gives 1, and so do
            // the exponential modes with the usual start of 0.
            if (mask & 1)
                Line("MOV result.fogcoord.x, state.fog.params.y;");
            continue;
        }
        Destination d;
        d.file = RegFile::Output;
        d.index = uint8_t(o);
        d.mask = uint8_t(mask);
        Line("MOV %s, {0, 0, 0, 1};", Dst(d).c_str());
    }
}

std::string MaskSuffix(uint8_t mask) {
    std::string s;
    if (mask == 0xF)
        return s;
    s += '.';
    for (int i = 0; i < 4; ++i) {
        if (mask & (1u << i))
            s += kComp[i];
    }
    return s;
}

// Follows an operation that wrote a product to d. The mask names the components that really are
// products, so that a -0 which was merely copied keeps its sign.
void Writer::PositiveZeroProduct(const Destination& d, uint8_t mask) {
    // Only temporaries are read again; a -0 plus +0 is +0.
    if (!signedZeros_ || d.file != RegFile::Temp)
        return;
    uint8_t m = d.mask & mask;
    if (m == 0)
        return;
    std::string r = "R" + std::to_string(d.index);
    Line("ADD %s%s, %s, Z;", r.c_str(), MaskSuffix(m).c_str(), r.c_str());
}

// The clamps of the EXP and LOG expansions turn a NaN into a number on the host; the
// extension's EXP and LOG of a NaN are NaN in x, y and z. The factor is 1, or (1/0) * 0.
void Writer::KeepNaN(const std::string& scalar) {
    Line("MOV U.y, %s;", scalar.c_str());
    Line("SGE U.x, U.y, U.y;");
    Line("RCP U.z, U.x;");
    Line("MUL U.x, U.z, U.x;");
    Line("MUL T.xyz, T, U.x;");
}

// MIN is (t < u) ? t : u and MAX (t >= u) ? t : u: the result is the chosen operand, -0
// included, whichever zero the host's MIN and MAX would give. The host's result has a -0 made
// +0, then a factor of -1 where the chosen operand is -0.
void Writer::ZeroChoosingMinMax(const char* dst, const nvgl::vp::Instruction& ins) {
    const bool max = ins.op == Opcode::MAX;
    const std::string mask = MaskSuffix(ins.dst.mask);
    const char* m = mask.c_str();
    Line("MOV S, %s;", Src(ins.src[0], false).c_str());
    Line("MOV T, %s;", Src(ins.src[1], false).c_str());
    Line("%s U%s, S, T;", max ? "MAX" : "MIN", m);
    Line("ADD U%s, U, Z;", m);
    Line("%s P%s, S, T;", max ? "SGE" : "SLT", m); // 1: t is chosen
    // Q, then S: whether t is -0 (a zero whose reciprocal is negative); S = P * that.
    auto negativeZero = [&](char reg) {
        Line("ABS Q%s, %c;", m, reg);
        Line("SGE Q%s, {0, 0, 0, 0}, Q;", m);
        for (int i = 0; i < 4; ++i) {
            if (ins.dst.mask & (1u << i))
                Line("RCP %c.%c, %c.%c;", reg, kComp[i], reg, kComp[i]);
        }
        Line("SLT %c%s, %c, {0, 0, 0, 0};", reg, m, reg);
        Line("MUL Q%s, Q, %c;", m, reg);
    };
    negativeZero('S');
    Line("MUL S%s, P, Q;", m);
    Line("ADD P%s, {1, 1, 1, 1}, -P;", m);
    negativeZero('T');
    Line("MAD S%s, P, Q, S;", m);
    Line("MAD S%s, S, {-2, -2, -2, -2}, {1, 1, 1, 1};", m);
    Line("MUL %s, U, S;", dst);
}

// SLT and SGE in the extension's order: -0 < +0 and NaN above +Inf (a NaN's sign cannot be
// seen in the host's arithmetic). Equal operands that are zeros differ in their reciprocals.
void Writer::Compare(const char* dst, const nvgl::vp::Instruction& ins, bool less) {
    // The test is built as 0 or 1 in U for the written components, and the destination is written
    // last. S and T hold the operands with swizzle and sign applied, so the later steps work
    // component by component.
    const std::string mask = MaskSuffix(ins.dst.mask);
    const char* m = mask.c_str();
    Line("MOV S, %s;", Src(ins.src[0], false).c_str());
    Line("MOV T, %s;", Src(ins.src[1], false).c_str());
    for (int i = 0; i < 4; ++i) {
        if (!(ins.dst.mask & (1u << i)))
            continue;
        // RCP is scalar, so each written component needs its own line.
        Line("RCP P.%c, S.%c;", kComp[i], kComp[i]);
        Line("RCP Q.%c, T.%c;", kComp[i], kComp[i]);
    }
    // P becomes 1 only where the operands compare equal and the first reciprocal is smaller. For
    // -0 against +0 that is -Inf < +Inf, so -0 counts as less; equal nonzero operands have equal
    // reciprocals and give 0.
    Line("SLT P%s, P, Q;", m);
    Line("SGE Q%s, S, T;", m);
    Line("SGE U%s, T, S;", m);
    Line("MUL Q%s, Q, U;", m);
    Line("MUL P%s, P, Q;", m);
    Line("SLT U%s, S, T;", m);
    Line("MAX U%s, U, P;", m);
    // A NaN first is never less; a NaN second is above any number.
    Line("SGE P%s, S, S;", m);
    // P and Q are 0 where their operand is a NaN. The next three lines form 1 - Q * (1 - U), which
    // leaves U alone for a number and forces it to 1 when the second operand is a NaN.
    Line("SGE Q%s, T, T;", m);
    Line("ADD U%s, {1, 1, 1, 1}, -U;", m);
    Line("MUL U%s, Q, U;", m);
    Line("ADD U%s, {1, 1, 1, 1}, -U;", m);
    // Multiplying by P makes a NaN in the first operand not less. SGE is the exact complement, so
    // one of the two holds for every pair, NaNs included.
    if (less) {
        Line("MUL %s, P, U;", dst);
    } else {
        Line("MUL U%s, P, U;", m);
        Line("ADD %s, {1, 1, 1, 1}, -U;", dst);
    }
}

void Writer::Instruction(const nvgl::vp::Instruction& ins) {
    // Relative reads: clamp the address so that out-of-range reads land on a zero.
    for (int i = 0; i < ins.sourceCount; ++i) {
        const Source& s = ins.src[i];
        if (s.file == RegFile::Param && s.relative) {
            Line("ADD U.x, AS.x, {%d, 0, 0, 0}.x;", s.offset);
            Line("MAX U.x, U.x, {-1, 0, 0, 0}.x;");
            Line("MIN U.x, U.x, {%d, 0, 0, 0}.x;", kParamCount);
            Line("ARL A0.x, U.x;");
            break;
        }
    }
    std::string d = ins.op == Opcode::ARL ? "" : Dst(ins.dst);
    const char* dc = d.c_str();
    auto a = [&](bool scalar) { return Src(ins.src[0], scalar); };
    auto b = [&]() { return Src(ins.src[1], false); };
    auto c = [&]() { return Src(ins.src[2], false); };
    switch (ins.op) {
    case Opcode::ARL:
        if (program_.usesRelative)
            Line("FLR AS.x, %s;", a(true).c_str());
        break;
    case Opcode::MOV:
        Line("MOV %s, %s;", dc, a(false).c_str());
        break;
    case Opcode::MUL:
        Line("MUL %s, %s, %s;", dc, a(false).c_str(), b().c_str());
        PositiveZeroProduct(ins.dst, 0xF);
        break;
    case Opcode::ADD:
        Line("ADD %s, %s, %s;", dc, a(false).c_str(), b().c_str());
        break;
    case Opcode::SUB:
        Line("SUB %s, %s, %s;", dc, a(false).c_str(), b().c_str());
        break;
    case Opcode::MAD:
        if (signedZeros_) {
            Line("MUL S, %s, %s;", a(false).c_str(), b().c_str());
            Line("ADD S, S, Z;");
            Line("ADD %s, S, %s;", dc, c().c_str());
        } else {
            Line("MAD %s, %s, %s, %s;", dc, a(false).c_str(), b().c_str(), c().c_str());
        }
        break;
    case Opcode::RCP:
        Line("RCP %s, %s;", dc, a(true).c_str());
        break;
    case Opcode::RCC:
        // Clamp the magnitude into [2^-64, 2^64]; the sign is the reciprocal's, which
        // for -Inf is -0: either it or the source is negative.
        Line("RCP S.x, %s;", a(true).c_str());
        Line("MOV T.x, %s;", a(true).c_str());
        Line("SLT U.x, S.x, {0, 0, 0, 0}.x;");
        Line("SLT U.y, T.x, {0, 0, 0, 0}.x;");
        Line("MAX U.x, U.x, U.y;");
        Line("ABS S.y, S.x;");
        Line("MAX S.y, S.y, {5.42101086e-20, 0, 0, 0}.x;");
        Line("MIN S.y, S.y, {1.84467441e19, 0, 0, 0}.x;");
        Line("MAD U.x, U.x, {-2, 0, 0, 0}.x, {1, 0, 0, 0}.x;");
        // A NaN stays NaN through the clamps: the sign becomes (1/0) * 0 for it.
        Line("SGE U.y, T.x, T.x;");
        Line("RCP U.z, U.y;");
        Line("MUL U.y, U.z, U.y;");
        Line("MUL U.x, U.x, U.y;");
        Line("MUL %s, S.y, U.x;", dc);
        break;
    case Opcode::RSQ:
        Line("RSQ %s, %s;", dc, a(true).c_str());
        break;
    case Opcode::DP3:
        Line("DP3 %s, %s, %s;", dc, a(false).c_str(), b().c_str());
        PositiveZeroProduct(ins.dst, 0xF);
        break;
    case Opcode::DP4:
        Line("DP4 %s, %s, %s;", dc, a(false).c_str(), b().c_str());
        PositiveZeroProduct(ins.dst, 0xF);
        break;
    case Opcode::DPH:
        Line("DPH %s, %s, %s;", dc, a(false).c_str(), b().c_str());
        PositiveZeroProduct(ins.dst, 0xF);
        break;
    case Opcode::DST:
        Line("DST %s, %s, %s;", dc, a(false).c_str(), b().c_str());
        PositiveZeroProduct(ins.dst, 0x2);
        break;
    case Opcode::MIN:
    case Opcode::MAX:
        if (signedZeros_)
            ZeroChoosingMinMax(dc, ins);
        else
            Line("%s %s, %s, %s;", ins.op == Opcode::MIN ? "MIN" : "MAX", dc, a(false).c_str(),
                 b().c_str());
        break;
    case Opcode::SLT:
        Compare(dc, ins, true);
        break;
    case Opcode::SGE:
        Compare(dc, ins, false);
        break;
    case Opcode::ABS:
        if (signedZeros_) {
            // t >= 0 ? t : -t keeps a -0; the host's ABS would clear its sign.
            Line("MOV S, %s;", a(false).c_str());
            Line("SGE T, S, {0, 0, 0, 0};");
            Line("MAD T, T, {2, 2, 2, 2}, {-1, -1, -1, -1};");
            Line("MUL %s, S, T;", dc);
        } else {
            Line("ABS %s, %s;", dc, a(false).c_str());
        }
        break;
    case Opcode::EXP:
        // The host's EXP leaves infinities and out-of-range exponents to chance: build
        // x = 2^floor(t), y = t - floor(t), z = x * 2^y with overflow and underflow flags.
        Line("MAX S.x, %s, {-%s, 0, 0, 0}.x;", a(true).c_str(), kFltMax);
        Line("MIN S.x, S.x, {%s, 0, 0, 0}.x;", kFltMax);
        Line("FLR S.y, S.x;");
        Line("ADD S.z, S.x, -S.y;");
        Line("SGE T.x, S.y, {-126, 0, 0, 0}.x;");
        Line("SGE T.y, {127, 0, 0, 0}.x, S.y;");
        Line("MUL T.y, T.x, T.y;");
        Line("EX2 T.z, S.y;");
        Line("MUL T.x, T.z, T.x;");
        Line("MUL T.y, S.z, T.y;");
        Line("EX2 T.z, T.y;");
        Line("MUL T.z, T.x, T.z;");
        Line("MOV T.w, {0, 0, 0, 1}.w;");
        KeepNaN(a(true));
        Line("MOV %s, T;", dc);
        break;
    case Opcode::LOG:
        // Exact exponent and mantissa: the host's LG2 only seeds the exponent, which
        // is then corrected by one either way; zero and infinity are blended in last.
        Line("ABS S.x, %s;", a(true).c_str());
        Line("SLT T.x, S.x, {%s, 0, 0, 0}.x;", kFltMin);
        Line("SLT T.y, {%s, 0, 0, 0}.x, S.x;", kFltMax);
        Line("MAX S.y, S.x, {%s, 0, 0, 0}.x;", kFltMin);
        Line("MIN S.y, S.y, {%s, 0, 0, 0}.x;", kFltMax);
        Line("LG2 S.z, S.y;");
        Line("FLR S.z, S.z;");
        Line("MUL U.x, S.z, {-0.5, 0, 0, 0}.x;");
        Line("FLR U.x, U.x;");
        Line("ADD U.y, -S.z, -U.x;");
        Line("EX2 U.z, U.x;");
        Line("EX2 U.w, U.y;");
        Line("MUL S.w, S.y, U.z;");
        Line("MUL S.w, S.w, U.w;");
        Line("SGE U.x, S.w, {2, 0, 0, 0}.x;");
        Line("ADD S.z, S.z, U.x;");
        Line("MAD U.x, U.x, {-0.5, 0, 0, 0}.x, {1, 0, 0, 0}.x;");
        Line("MUL S.w, S.w, U.x;");
        Line("SLT U.x, S.w, {1, 0, 0, 0}.x;");
        Line("ADD S.z, S.z, -U.x;");
        Line("ADD U.x, U.x, {1, 0, 0, 0}.x;");
        Line("MUL S.w, S.w, U.x;");
        Line("ADD U.x, T.x, T.y;");
        Line("ADD U.y, T.y, -T.x;");
        Line("MAD S.z, U.y, {%s, 0, 0, 0}.x, S.z;", kFltMax);
        Line("MAD S.z, U.y, {%s, 0, 0, 0}.x, S.z;", kFltMax);
        Line("ADD U.z, {1, 0, 0, 0}.x, -S.w;");
        Line("MAD S.w, U.x, U.z, S.w;");
        Line("LG2 U.w, S.w;");
        Line("ADD T.z, S.z, U.w;");
        Line("MOV T.x, S.z;");
        Line("MOV T.y, S.w;");
        Line("MOV T.w, {0, 0, 0, 1}.w;");
        KeepNaN(a(true));
        Line("MOV %s, T;", dc);
        break;
    case Opcode::LIT:
        // The host's LIT may give NaN for 0^0 and differs at the clamps: spell it out.
        Line("MOV S, %s;", a(false).c_str());
        Line("MAX S.xy, S, {0, 0, 0, 0};");
        Line("MIN S.w, S.w, {0, 0, 0, 127.99609375}.w;");
        Line("MAX S.w, S.w, {0, 0, 0, -127.99609375}.w;");
        Line("ABS T.w, S.w;");
        Line("SGE T.w, {0, 0, 0, 0}.x, T.w;");
        Line("ADD T.y, S.y, T.w;");
        Line("LG2 T.y, T.y;");
        Line("MUL T.y, T.y, S.w;");
        Line("SLT T.x, {0, 0, 0, 0}.x, S.x;");
        Line("MAD T.x, T.x, {2, 0, 0, 0}.x, {-1, 0, 0, 0}.x;");
        Line("MUL T.x, T.x, {%s, 0, 0, 0}.x;", kFltMax);
        Line("MIN T.y, T.y, T.x;");
        Line("EX2 T.z, T.y;");
        Line("MOV T.y, S.x;");
        Line("MOV T.xw, {1, 1, 1, 1};");
        Line("MOV %s, T;", dc);
        break;
    }
}

std::string Writer::Run(uint32_t* uploadedSlots) {
    out_.reserve(4096);
    out_ = "!!ARBvp1.0\n";
    if (program_.positionInvariant)
        out_ += "OPTION ARB_position_invariant;\n";
    Declarations(uploadedSlots);
    // Registers start as the extension says: temporaries 0, results (0,0,0,1). Where the
    // sign of a zero shows, the zero is one the host's compiler cannot see (Y), lest it fold
    // x + 0 into x (a -0 that should be +0) or a reciprocal of it.
    for (int t = 0; t < kTempCount; ++t) {
        if (program_.tempsUsed & (1u << t))
            Line(signedZeros_ ? "MOV R%d, Y;" : "MOV R%d, {0, 0, 0, 0};", t);
    }
    if (program_.usesRelative)
        Line("MOV AS, {0, 0, 0, 0};");
    InitialResults();
    for (const nvgl::vp::Instruction& ins : program_.code) {
        // Results are never read back, so a left-out write changes nothing else.
        if (!key_.pointSize && ins.op != Opcode::ARL && ins.dst.file == RegFile::Output &&
            ins.dst.index == kPSIZ)
            continue;
        Instruction(ins);
    }
    out_ += "END\n";
    return out_;
}

} // namespace

// The one way in from outside. On return, bit n of uploadedSlots is set for a tracked group n that
// the text reads from program.local instead of a host matrix. Callers with no use for that may
// pass null.
std::string Translate(const Program& program, const TranslationKey& key, uint32_t* uploadedSlots) {
    uint32_t ignored = 0;
    Writer w(program, key);
    return w.Run(uploadedSlots ? uploadedSlots : &ignored);
}

} // namespace nvgl::vp
