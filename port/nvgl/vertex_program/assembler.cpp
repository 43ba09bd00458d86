/*
 * Turns the text of a vertex or state program into a list of decoded instructions in one pass,
 * with no separate token stage. Assemble wraps the bytes in a Parser, whose Run matches the
 * header, takes the options, and then reads one mnemonic at a time, looks it up in the opcode
 * table and has ParseInstruction read the operands. After each instruction Run folds its registers
 * into the program's summary masks, which its closing checks and later users rely on. The parsing
 * methods share one cursor and one error position; each returns false on failure, and the first
 * position recorded is the one reported.
 */
#include "nvgl/vertex_program/assembler.h"

#include <climits>
#include <cstring>

namespace nvgl::vp {
namespace {

// One mnemonic. The form tells ParseInstruction how many sources to read and whether each needs a
// single component (Arl, Scalar) or takes an optional swizzle.
struct OpInfo {
    const char* name;
    Opcode op;
    enum Form { Arl, Vector, Scalar, Binary, Ternary } form;
    bool version11 = false; // only in "!!VP1.1" programs
};

// Run searches the whole table and the names are distinct, so the order of rows does not matter.
const OpInfo kOps[] = {
    {"ARL", Opcode::ARL, OpInfo::Arl},          {"MOV", Opcode::MOV, OpInfo::Vector},
    {"LIT", Opcode::LIT, OpInfo::Vector},       {"RCP", Opcode::RCP, OpInfo::Scalar},
    {"RSQ", Opcode::RSQ, OpInfo::Scalar},       {"EXP", Opcode::EXP, OpInfo::Scalar},
    {"LOG", Opcode::LOG, OpInfo::Scalar},       {"MUL", Opcode::MUL, OpInfo::Binary},
    {"ADD", Opcode::ADD, OpInfo::Binary},       {"DP3", Opcode::DP3, OpInfo::Binary},
    {"DP4", Opcode::DP4, OpInfo::Binary},       {"DST", Opcode::DST, OpInfo::Binary},
    {"MIN", Opcode::MIN, OpInfo::Binary},       {"MAX", Opcode::MAX, OpInfo::Binary},
    {"SLT", Opcode::SLT, OpInfo::Binary},       {"SGE", Opcode::SGE, OpInfo::Binary},
    {"MAD", Opcode::MAD, OpInfo::Ternary},      {"DPH", Opcode::DPH, OpInfo::Binary, true},
    {"RCC", Opcode::RCC, OpInfo::Scalar, true}, {"SUB", Opcode::SUB, OpInfo::Binary, true},
    {"ABS", Opcode::ABS, OpInfo::Vector, true},
};

// The place in this array is the output register's index and its bit in outputsWritten, so the
// order is fixed. HPOS must stay first: ParseDestination leaves it out by starting at 1.
const char* const kOutputNames[kOutputCount] = {"HPOS", "COL0", "COL1", "BFC0", "BFC1",
                                                "FOGC", "PSIZ", "TEX0", "TEX1", "TEX2",
                                                "TEX3", "TEX4", "TEX5", "TEX6", "TEX7"};

struct AttribName {
    const char* name;
    uint8_t index;
};
// Attributes 6 and 7 have no name and can be written only by number, as v[6].
const AttribName kAttribNames[] = {{"OPOS", 0},  {"WGHT", 1},  {"NRML", 2},  {"COL0", 3},
                                   {"COL1", 4},  {"FOGC", 5},  {"TEX0", 8},  {"TEX1", 9},
                                   {"TEX2", 10}, {"TEX3", 11}, {"TEX4", 12}, {"TEX5", 13},
                                   {"TEX6", 14}, {"TEX7", 15}};

// Plain ASCII ranges, so the locale has no say and bytes above 127 end a word.
bool IsWordChar(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Lower case only. The result is both the swizzle value and the bit number in a write mask.
int ComponentOf(uint8_t c) {
    switch (c) {
    case 'x':
        return 0;
    case 'y':
        return 1;
    case 'z':
        return 2;
    case 'w':
        return 3;
    default:
        return -1;
    }
}

// A stretch of the text by offset, not a copy. The start doubles as the error position, and a
// length of 0 means that no word character stood there.
struct Word {
    size_t start = 0;
    size_t length = 0;
};

// Meant for one Run per object: the cursor and the error position are set up only by their
// initializers.
class Parser {
  public:
    Parser(const uint8_t* text, size_t length, ProgramKind kind, Program* program)
        : text_(text), length_(length), kind_(kind), program_(program) {}

    bool Run(int* errorPosition);

  private:
    // Returns false so that callers can write "return Fail(at)". Later calls change nothing once a
    // position is set, so the innermost, earliest failure wins.
    bool Fail(size_t at) {
        // The position is handed out as an int, so a larger offset is held at INT_MAX.
        if (error_ < 0)
            error_ = at > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<long>(at);
        return false;
    }

    void SkipSpace() {
        while (pos_ < length_) {
            uint8_t c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
            } else if (c == '#') {
                // The line end is left for the outer loop, which takes it as white space. A
                // comment may also run to the end of the text.
                while (pos_ < length_ && text_[pos_] != '\n' && text_[pos_] != '\r')
                    ++pos_;
            } else {
                break;
            }
        }
    }

    // The next character after white space, or -1 at the end.
    int Peek() {
        // The character itself is not consumed, but pos_ has moved past the white space, so
        // callers can use pos_ as its position.
        SkipSpace();
        return pos_ < length_ ? text_[pos_] : -1;
    }

    // Skips white space first; on a mismatch the error falls on the character found, or on length_
    // at the end.
    bool Expect(char c) {
        if (Peek() != static_cast<uint8_t>(c))
            return Fail(pos_);
        ++pos_;
        return true;
    }

    // Takes the longest run of word characters, so "MOVR0" is one unknown word and not MOV
    // followed by R0. It cannot fail: an empty word leaves the cursor on the offending character
    // for the caller to report.
    Word ReadWord() {
        SkipSpace();
        Word w;
        w.start = pos_;
        while (pos_ < length_ && IsWordChar(text_[pos_]))
            ++pos_;
        w.length = pos_ - w.start;
        return w;
    }

    // The lengths must agree first, so "R1" does not match "R10" and memcmp stays inside the word.
    // Case counts.
    bool Is(const Word& w, const char* s) const {
        size_t n = std::strlen(s);
        return w.length == n && std::memcmp(text_ + w.start, s, n) == 0;
    }

    // A decimal integer no larger than max, as its own word.
    bool ReadNumber(int max, int* value) {
        // Any failure is reported at the first digit of the number. Leading zeros are accepted:
        // "007" gives 7.
        Word w = ReadWord();
        if (w.length == 0)
            return Fail(w.start);
        long v = 0;
        for (size_t i = 0; i < w.length; ++i) {
            uint8_t c = text_[w.start + i];
            if (c < '0' || c > '9')
                return Fail(w.start);
            v = v * 10 + (c - '0');
            // Checked after each digit so that a long run of digits cannot overflow v. With max
            // 63, "640" stops at 64, before the 0 is added.
            if (v > max)
                return Fail(w.start);
        }
        *value = static_cast<int>(v);
        return true;
    }

    // "R0" .. "R11"; -1 when w is not a temporary.
    int TempIndex(const Word& w) const {
        // Compares with each valid spelling instead of converting the digits, so "R01" and "R12"
        // are both refused.
        for (int i = 0; i < kTempCount; ++i) {
            char name[4];
            name[0] = 'R';
            if (i < 10) {
                name[1] = static_cast<char>('0' + i);
                name[2] = 0;
            } else {
                // Serves two-digit names from R10 on: i = 11 gives '1' and then '0' + 1. The array
                // has just room for three characters and the zero.
                name[1] = '1';
                name[2] = static_cast<char>('0' + i - 10);
                name[3] = 0;
            }
            if (Is(w, name))
                return i;
        }
        return -1;
    }

    // Reads "A0.x", with white space allowed around the dot. Used both for the destination of ARL
    // and inside c[...].
    bool ParseAddressRegister() {
        Word w = ReadWord();
        if (!Is(w, "A0"))
            return Fail(w.start);
        if (!Expect('.'))
            return false;
        SkipSpace();
        // Looks at one character only. In "A0.xy" the y is left over and makes the caller's next
        // Expect fail.
        if (pos_ >= length_ || text_[pos_] != 'x')
            return Fail(pos_);
        ++pos_;
        return true;
    }

    // Bit 0 is x and bit 3 is w. Without a dot the mask stays at 0xF, all four components.
    bool ParseMask(uint8_t* mask) {
        *mask = 0xF;
        if (Peek() != '.')
            return true;
        ++pos_;
        uint8_t m = 0;
        int last = -1;
        for (;;) {
            int c = Peek();
            int comp = c < 0 ? -1 : ComponentOf(static_cast<uint8_t>(c));
            if (comp < 0)
                break;
            // Components must come in rising order without repeats: ".xz" gives 1 + 4 = 5, while
            // ".zx" and ".xx" fail at the second letter.
            if (comp <= last)
                return Fail(pos_);
            m |= static_cast<uint8_t>(1u << comp);
            last = comp;
            ++pos_;
        }
        // A dot with no component after it is an error, not an empty mask.
        if (m == 0)
            return Fail(pos_);
        *mask = m;
        return true;
    }

    // What may be written depends on the kind: temporaries in both, o[...] in vertex programs,
    // c[...] in state programs.
    bool ParseDestination(Destination* dst) {
        Word w = ReadWord();
        int temp = TempIndex(w);
        if (temp >= 0) {
            dst->file = RegFile::Temp;
            dst->index = static_cast<uint8_t>(temp);
        } else if (kind_ == ProgramKind::Vertex && Is(w, "o")) {
            if (!Expect('['))
                return false;
            Word name = ReadWord();
            int found = -1;
            // A position-invariant program has no HPOS to write.
            for (int i = program_->positionInvariant ? 1 : 0; i < kOutputCount; ++i) {
                if (Is(name, kOutputNames[i]))
                    found = i;
            }
            if (found < 0)
                return Fail(name.start);
            if (!Expect(']'))
                return false;
            dst->file = RegFile::Output;
            dst->index = static_cast<uint8_t>(found);
        } else if (kind_ == ProgramKind::State && Is(w, "c")) {
            if (!Expect('['))
                return false;
            // Only an absolute index can be a destination; c[A0.x] fails in ReadNumber at the word
            // A0.
            int n = 0;
            if (!ReadNumber(kParamCount - 1, &n))
                return false;
            if (!Expect(']'))
                return false;
            dst->file = RegFile::Param;
            dst->index = static_cast<uint8_t>(n);
        } else {
            return Fail(w.start);
        }
        return ParseMask(&dst->mask);
    }

    // <optionalSign> <srcReg>; *at receives where the register starts.
    bool ParseRegister(Source* src, size_t* at) {
        // A plus sign is taken in version 1.1 only. In 1.0 it stays unread, the word after it
        // comes out empty, and the failure at the end reports the sign's position.
        int sign = Peek();
        if (sign == '-') {
            src->negate = true;
            ++pos_;
        } else if (sign == '+' && program_->version11) {
            ++pos_;
        }
        Word w = ReadWord();
        *at = w.start;
        int temp = TempIndex(w);
        if (temp >= 0) {
            src->file = RegFile::Temp;
            src->index = static_cast<uint8_t>(temp);
            return true;
        }
        if (Is(w, "v")) {
            if (!Expect('['))
                return false;
            src->file = RegFile::Attrib;
            SkipSpace();
            // A state program has the single attribute v[0], which ExecuteProgram fills from its
            // params. It is compared as a word, so "00" is refused.
            if (kind_ == ProgramKind::State) {
                Word n = ReadWord();
                if (!Is(n, "0"))
                    return Fail(n.start);
                src->index = 0;
            } else if (pos_ < length_ && text_[pos_] >= '0' && text_[pos_] <= '9') {
                int n = 0;
                if (!ReadNumber(kAttribCount - 1, &n))
                    return false;
                src->index = static_cast<uint8_t>(n);
            } else {
                // The names begin with a letter, so a first digit was enough to tell a number from
                // a name.
                Word name = ReadWord();
                int found = -1;
                for (const AttribName& a : kAttribNames) {
                    if (Is(name, a.name))
                        found = a.index;
                }
                if (found < 0)
                    return Fail(name.start);
                src->index = static_cast<uint8_t>(found);
            }
            return Expect(']');
        }
        if (Is(w, "c")) {
            if (!Expect('['))
                return false;
            src->file = RegFile::Param;
            SkipSpace();
            if (pos_ < length_ && text_[pos_] >= '0' && text_[pos_] <= '9') {
                int n = 0;
                if (!ReadNumber(kParamCount - 1, &n))
                    return false;
                src->index = static_cast<uint8_t>(n);
                return Expect(']');
            }
            // Position-invariant programs cannot address parameters relatively.
            if (program_->positionInvariant)
                return Fail(pos_);
            if (!ParseAddressRegister())
                return false;
            // For a relative source offset holds the constant part and index is not set here.
            src->relative = true;
            int c = Peek();
            if (c == '+' || c == '-') {
                ++pos_;
                int n = 0;
                // The offset runs from -64 to 63, which int8_t holds. Without a sign, as in
                // c[A0.x], it keeps its default.
                if (!ReadNumber(c == '+' ? 63 : 64, &n))
                    return false;
                src->offset = static_cast<int8_t>(c == '+' ? n : -n);
            }
            return Expect(']');
        }
        return Fail(w.start);
    }

    // The component is required. It is copied to all four places, so ".y" becomes 1, 1, 1, 1 and a
    // scalar operand can be read like any other.
    bool ParseScalarSuffix(Source* src) {
        if (!Expect('.'))
            return false;
        int c = Peek();
        int comp = c < 0 ? -1 : ComponentOf(static_cast<uint8_t>(c));
        if (comp < 0)
            return Fail(pos_);
        ++pos_;
        for (uint8_t& s : src->swizzle)
            s = static_cast<uint8_t>(comp);
        return true;
    }

    // Without a suffix the source keeps its default swizzle. One letter is repeated, four are
    // taken in order with repeats allowed, and two or three are an error.
    bool ParseSwizzleSuffix(Source* src) {
        if (Peek() != '.')
            return true;
        ++pos_;
        int comps[4];
        int n = 0;
        // Stops after four letters; a fifth is left for the caller, whose next Expect fails on it.
        while (n < 4) {
            int c = Peek();
            int comp = c < 0 ? -1 : ComponentOf(static_cast<uint8_t>(c));
            if (comp < 0)
                break;
            comps[n++] = comp;
            ++pos_;
        }
        if (n == 1) {
            for (uint8_t& s : src->swizzle)
                s = static_cast<uint8_t>(comps[0]);
            return true;
        }
        if (n != 4)
            return Fail(pos_);
        for (int i = 0; i < 4; ++i)
            src->swizzle[i] = static_cast<uint8_t>(comps[i]);
        return true;
    }

    bool ParseInstruction(const OpInfo& info, Instruction* ins);

    // Borrowed from the caller and not zero-terminated: each read needs pos_ checked against
    // length_ first.
    const uint8_t* text_;
    size_t length_;
    ProgramKind kind_;
    Program* program_;
    size_t pos_ = 0;
    // -1 until the first Fail.
    long error_ = -1;
};

// Reads the destination, then each source after its comma, then the semicolon. It sets just the
// fields it finds in the text, so ins must come in freshly constructed.
bool Parser::ParseInstruction(const OpInfo& info, Instruction* ins) {
    ins->op = info.op;
    int sources = 0;
    bool scalar = false;
    switch (info.form) {
    case OpInfo::Arl:
        // ARL's target is read here because ParseDestination does not know A0. Mask 1 stands for
        // its x.
        if (!ParseAddressRegister())
            return false;
        ins->dst.file = RegFile::Address;
        ins->dst.mask = 1;
        sources = 1;
        scalar = true;
        break;
    case OpInfo::Vector:
        sources = 1;
        break;
    case OpInfo::Scalar:
        sources = 1;
        scalar = true;
        break;
    case OpInfo::Binary:
        sources = 2;
        break;
    case OpInfo::Ternary:
        sources = 3;
        break;
    }
    if (info.form != OpInfo::Arl && !ParseDestination(&ins->dst))
        return false;

    // At most one distinct program parameter and one distinct attribute per instruction.
    const Source* param = nullptr;
    const Source* attrib = nullptr;
    for (int i = 0; i < sources; ++i) {
        if (!Expect(','))
            return false;
        Source& src = ins->src[i];
        size_t at = 0;
        if (!ParseRegister(&src, &at))
            return false;
        if (!(scalar ? ParseScalarSuffix(&src) : ParseSwizzleSuffix(&src)))
            return false;
        if (src.file == RegFile::Param) {
            // Naming the same register twice is fine: c[4], c[4] passes and c[4], c[5] fails at
            // the second. Relative sources are compared by offset, and mixing one with an absolute
            // index is refused.
            if (param && (param->relative != src.relative ||
                          (src.relative ? param->offset != src.offset : param->index != src.index)))
                return Fail(at);
            param = &src;
        } else if (src.file == RegFile::Attrib) {
            if (attrib && attrib->index != src.index)
                return Fail(at);
            attrib = &src;
        }
    }
    ins->sourceCount = static_cast<uint8_t>(sources);
    return Expect(';');
}

bool Parser::Run(int* errorPosition) {
    *program_ = Program();
    program_->kind = kind_;
    program_->code.reserve(16);
    // Both vertex headers have the same length, so the first one's length serves for both.
    const char* const headers[2] = {kind_ == ProgramKind::Vertex ? "!!VP1.0" : "!!VSP1.0",
                                    kind_ == ProgramKind::Vertex ? "!!VP1.1" : nullptr};
    size_t headerLength = std::strlen(headers[0]);
    bool ok = false;
    size_t matched = 0; // the longest prefix of a header, for the error position
    for (const char* header : headers) {
        if (!header)
            continue;
        size_t at = 0;
        while (at < length_ && at < headerLength && text_[at] == header[at])
            ++at;
        if (at == headerLength) {
            ok = true;
            // Character 6 is the minor version in "!!VP1.1"; in "!!VSP1.0" it is the dot, which
            // leaves this false.
            program_->version11 = header[6] == '1';
        }
        // "!!VP1.2" agrees for six characters, so its error is reported at 6.
        if (at > matched)
            matched = at;
    }
    if (!ok)
        Fail(matched);
    // After a failed header this may lie past the end of the text; the loops below read nothing
    // then, because ok is false.
    pos_ = headerLength;
    // Version 1.1 options come before the first instruction.
    while (ok && program_->version11) {
        size_t before = pos_;
        Word w = ReadWord();
        if (!Is(w, "OPTION")) {
            // The word was not an option but the first mnemonic, so it is handed back to the main
            // loop.
            pos_ = before;
            break;
        }
        Word name = ReadWord();
        if (!Is(name, "NV_position_invariant")) {
            ok = Fail(name.start);
            break;
        }
        program_->positionInvariant = true;
        if (!Expect(';'))
            ok = false;
    }
    // Worked out after the options, since positionInvariant selects the limit.
    const size_t maxInstructions = static_cast<size_t>(
        program_->positionInvariant ? kMaxPositionInvariantInstructions : kMaxInstructions);
    while (ok) {
        Word w = ReadWord();
        if (w.length == 0) {
            ok = Fail(w.start); // an undefined character, or the end without END
            break;
        }
        if (Is(w, "END")) {
            // A program needs at least one instruction.
            if (program_->code.empty()) {
                ok = Fail(w.start);
                break;
            }
            SkipSpace();
            // White space and comments may follow END; the first other byte is the error.
            if (pos_ != length_) {
                ok = Fail(pos_);
                break;
            }
            // These two rules can be judged only once the whole program has been read, so they
            // report the end of the text. Position-invariant programs are exempt because they
            // cannot name HPOS.
            if (kind_ == ProgramKind::Vertex && !program_->positionInvariant &&
                !(program_->outputsWritten & (1u << kHPOS)))
                ok = Fail(length_);
            else if (kind_ == ProgramKind::State && program_->paramsWritten.none())
                ok = Fail(length_);
            break;
        }
        const OpInfo* info = nullptr;
        for (const OpInfo& o : kOps) {
            if (Is(w, o.name) && (!o.version11 || program_->version11))
                info = &o;
        }
        // An opcode of version 1.1 in a 1.0 program counts as unknown. The limit is tested before
        // parsing, so the error falls on the first mnemonic too many, and a program of exactly the
        // limit still reaches END.
        if (!info || program_->code.size() >= maxInstructions) {
            ok = Fail(w.start);
            break;
        }
        Instruction ins;
        if (!ParseInstruction(*info, &ins)) {
            ok = false;
            break;
        }
        // The masks only gather bits; they rely on Run having reset the program at its start.
        switch (ins.dst.file) {
        case RegFile::Temp:
            program_->tempsUsed |= static_cast<uint16_t>(1u << ins.dst.index);
            break;
        case RegFile::Output:
            program_->outputsWritten |= static_cast<uint16_t>(1u << ins.dst.index);
            // Four bits for each output: COL0 (index 1) with mask xyz adds 7 << 4 = 0x70. Fifteen
            // outputs take 60 bits, hence the 64-bit type.
            program_->resultComponentsWritten |= uint64_t(ins.dst.mask & 0xF)
                                                 << (4 * ins.dst.index);
            break;
        case RegFile::Param:
            program_->paramsWritten.set(ins.dst.index);
            break;
        case RegFile::Address:
            program_->usesAddress = true;
            break;
        // ParseDestination does not produce an attribute; the case completes the switch.
        case RegFile::Attrib:
            break;
        }
        for (int i = 0; i < ins.sourceCount; ++i) {
            const Source& s = ins.src[i];
            if (s.file == RegFile::Temp)
                program_->tempsUsed |= static_cast<uint16_t>(1u << s.index);
            if (s.file == RegFile::Attrib)
                program_->attribsRead |= static_cast<uint16_t>(1u << s.index);
            if (s.file == RegFile::Param) {
                // Which register a relative source reads is known only when the program runs, so
                // it sets a flag in place of a bit in paramsRead.
                if (s.relative)
                    program_->usesRelative = true;
                else
                    program_->paramsRead.set(s.index);
            }
        }
        program_->code.push_back(ins);
    }
    *errorPosition = ok ? -1 : static_cast<int>(error_);
    return ok;
}

} // namespace

bool Assemble(const uint8_t* text, size_t length, ProgramKind kind, Program* program,
              int* errorPosition) {
    // Null text counts as empty and fails at position 0, whatever length was passed.
    if (text == nullptr)
        length = 0;
    static const uint8_t kEmpty = 0;
    Parser parser(text ? text : &kEmpty, length, kind, program);
    return parser.Run(errorPosition);
}

} // namespace nvgl::vp
