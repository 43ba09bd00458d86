#include "nvgl/combiners/program.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace nvgl::rc {
namespace {

std::atomic<uint64_t> compiledCount{0};

// The program is built as a graph of values first and written out afterwards, so that only
// what the final combiner reads is computed: a register nobody reads is never loaded, and a
// portion whose outputs are overwritten or discarded generates nothing. Each value carries
// the range its components lie in, so mappings and clamps that cannot change it vanish, and
// GL_ZERO and everything made only of it folds to a constant.

constexpr float kHuge = 1e30f;

// Which components an instruction writes: all, the RGB portion's, or the alpha portion's.
enum Mask : uint8_t { kAll, kRGB, kAlphaMask };
const char* const kMaskText[] = {"", ".xyz", ".w"};

struct Val {
    enum Kind : uint8_t { kConst, kOperand, kNode } kind = kConst;
    bool neg = false;
    char swz = 0; // 0: the components the reader writes; else one replicated component
    float k = 0;  // kConst
    const char* name = nullptr; // kOperand: a program input or parameter
    int node = -1;              // kNode
    float lo = 0, hi = 0;       // every component lies in [lo, hi]
    bool IsConst(float v) const { return kind == kConst && k == v; }
};

Val Const(float k) {
    Val v;
    v.k = k == 0.0f ? 0.0f : k; // no negative zero in the text
    v.lo = v.hi = v.k;
    return v;
}

Val Operand(const char* name, float lo = 0, float hi = 1) {
    Val v;
    v.kind = Val::kOperand;
    v.name = name;
    v.lo = lo;
    v.hi = hi;
    return v;
}

float Clamp01(float v) {
    return std::min(std::max(v, 0.0f), 1.0f);
}

// Component c of the value, replicated (a value that already is one component stays so).
Val Replicate(Val v, char c) {
    if (v.kind != Val::kConst && v.swz == 0)
        v.swz = c;
    return v;
}

Val Neg(Val v) {
    if (v.kind == Val::kConst)
        return Const(-v.k);
    v.neg = !v.neg;
    const float lo = v.lo;
    v.lo = -v.hi;
    v.hi = -lo;
    return v;
}

struct Node {
    const char* op = "MOV";
    bool sat = false;
    bool clampSigned = false; // clamp to [-1, 1]: MIN and/or MAX
    uint8_t mask = kAll;
    int count = 0;
    Val src[3];
    std::string tail;          // texture operands
    const char* dst = nullptr; // a fixed destination (the result) instead of a temporary
    float lo = -kHuge, hi = kHuge;
    int satOf[2] = {-1, -1}; // the saturated copy of this value (negated or not), if made
    // Filled in while writing the program out.
    bool live = false;
    int alias = -1; // folded into that node
    int uses = 0;
    int lastUse = -1;
    int temp = -1;
};

class Builder {
  public:
    std::vector<Node> nodes;

    Val Ref(int n) const {
        Val v;
        v.kind = Val::kNode;
        v.node = n;
        v.lo = nodes[size_t(n)].lo;
        v.hi = nodes[size_t(n)].hi;
        return v;
    }

    Val Op(const char* op, uint8_t mask, float lo, float hi, std::initializer_list<Val> src,
           bool sat = false) {
        Node n;
        n.op = op;
        n.mask = mask;
        n.sat = sat;
        n.lo = lo;
        n.hi = hi;
        for (const Val& s : src)
            n.src[n.count++] = s;
        nodes.push_back(n);
        return Ref(int(nodes.size() - 1));
    }

    // min(max(v, 0), 1), made once per value so a single consumer can fold it into the
    // instruction that computes the value.
    Val Sat(const Val& v) {
        if (v.kind == Val::kConst)
            return Const(Clamp01(v.k));
        if (v.lo >= 0 && v.hi <= 1)
            return v;
        if (v.hi <= 0)
            return Const(0);
        if (v.lo >= 1)
            return Const(1);
        Val plain = v;
        plain.swz = 0;
        if (v.kind == Val::kOperand) {
            Val s = Op("MOV", kAll, Clamp01(v.lo), Clamp01(v.hi), {plain}, true);
            s.swz = v.swz;
            return s;
        }
        const int slot = v.neg ? 1 : 0;
        if (nodes[size_t(v.node)].satOf[slot] < 0) {
            const uint8_t mask = nodes[size_t(v.node)].mask;
            const int made = Op("MOV", mask, Clamp01(v.lo), Clamp01(v.hi), {plain}, true).node;
            nodes[size_t(v.node)].satOf[slot] = made; // after Op: it may move the nodes
        }
        Val s = Ref(nodes[size_t(v.node)].satOf[slot]);
        s.swz = v.swz;
        return s;
    }

    // The value inside a clamp to [-1, 1], when v is one (unsigned mappings clamp again).
    bool Unclamped(const Val& v, Val* inner) const {
        if (v.kind != Val::kNode || v.neg || !nodes[size_t(v.node)].clampSigned)
            return false;
        *inner = nodes[size_t(v.node)].src[0];
        if (inner->swz == 0)
            inner->swz = v.swz;
        return true;
    }

    // max(0, v).
    Val Pos(const Val& v, uint8_t mask) {
        if (v.kind == Val::kConst)
            return Const(std::max(0.0f, v.k));
        if (v.lo >= 0)
            return v;
        if (v.hi <= 0)
            return Const(0);
        Val inner;
        if (Unclamped(v, &inner))
            return Sat(inner);
        if (v.hi <= 1)
            return Sat(v);
        return Op("MAX", mask, 0, v.hi, {v, Const(0)});
    }

    // The extension's input mappings.
    Val Map(const Val& e, uint8_t mapping, uint8_t mask) {
        switch (mapping) {
        case kUnsignedIdentity:
            return Pos(e, mask);
        case kUnsignedInvert: {
            if (e.kind == Val::kConst)
                return Const(1.0f - Clamp01(e.k));
            // 1 - min(max(e, 0), 1) is min(max(1 - e, 0), 1).
            Val x = e;
            Unclamped(e, &x);
            const bool inRange = x.lo >= 0 && x.hi <= 1;
            return Op("SUB", mask, 1 - Clamp01(x.hi), 1 - Clamp01(x.lo), {Const(1), x}, !inRange);
        }
        case kExpandNormal:
        case kExpandNegate: {
            const Val p = Pos(e, mask);
            const float s = mapping == kExpandNormal ? 2.0f : -2.0f;
            if (p.kind == Val::kConst)
                return Const(s * p.k - s * 0.5f);
            const float a = s * p.lo - s * 0.5f, b = s * p.hi - s * 0.5f;
            return Op("MAD", mask, std::min(a, b), std::max(a, b), {p, Const(s), Const(-s * 0.5f)});
        }
        case kHalfBiasNormal: {
            const Val p = Pos(e, mask);
            if (p.kind == Val::kConst)
                return Const(p.k - 0.5f);
            return Op("SUB", mask, p.lo - 0.5f, p.hi - 0.5f, {p, Const(0.5f)});
        }
        case kHalfBiasNegate: {
            const Val p = Pos(e, mask);
            if (p.kind == Val::kConst)
                return Const(0.5f - p.k);
            return Op("SUB", mask, 0.5f - p.hi, 0.5f - p.lo, {Const(0.5f), p});
        }
        case kSignedIdentity:
            return e;
        default:
            return Neg(e);
        }
    }

    // Only the range of 1 - a, for range arithmetic.
    static Val OneMinus(const Val& a) {
        Val r;
        r.lo = 1 - a.hi;
        r.hi = 1 - a.lo;
        return r;
    }

    static void ProductRange(const Val& a, const Val& b, float* lo, float* hi) {
        const float p[] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
        *lo = *std::min_element(p, p + 4);
        *hi = *std::max_element(p, p + 4);
    }

    Val Mul(const Val& a, const Val& b, uint8_t mask) {
        if (a.IsConst(0) || b.IsConst(0))
            return Const(0);
        if (a.kind == Val::kConst && b.kind == Val::kConst)
            return Const(a.k * b.k);
        if (a.IsConst(1))
            return b;
        if (b.IsConst(1))
            return a;
        if (a.IsConst(-1))
            return Neg(b);
        if (b.IsConst(-1))
            return Neg(a);
        float lo, hi;
        ProductRange(a, b, &lo, &hi);
        return Op("MUL", mask, lo, hi, {a, b});
    }

    Val Dot(const Val& a, const Val& b) {
        if (a.IsConst(0) || b.IsConst(0))
            return Const(0);
        if (a.kind == Val::kConst && b.kind == Val::kConst)
            return Const(3 * (a.k * b.k));
        float lo, hi;
        ProductRange(a, b, &lo, &hi);
        return Op("DP3", kRGB, 3 * lo, 3 * hi, {a, b});
    }

    Val Sum(const Val& a, const Val& b, uint8_t mask) {
        if (a.IsConst(0))
            return b;
        if (b.IsConst(0))
            return a;
        if (a.kind == Val::kConst && b.kind == Val::kConst)
            return Const(a.k + b.k);
        return Op("ADD", mask, a.lo + b.lo, a.hi + b.hi, {a, b});
    }

    // clamp(v, -1, 1): the general stages' output range.
    Val ClampSigned(const Val& v, uint8_t mask) {
        if (v.kind == Val::kConst)
            return Const(std::min(std::max(v.k, -1.0f), 1.0f));
        if (v.lo >= -1 && v.hi <= 1)
            return v;
        if (v.lo >= 0)
            return Sat(v);
        Val c = Op("CLAMP", mask, std::max(v.lo, -1.0f), std::min(v.hi, 1.0f), {v});
        nodes[size_t(c.node)].clampSigned = true;
        return c;
    }
};

struct Registers {
    Val rgb[kDiscard], alpha[kDiscard];
};

// The colours the vertex stage delivers as constants are constants here too.
void ConstantColours(const ProgramKey& key, Registers& regs) {
    if (key.colours & kPrimaryRGBZero)
        regs.rgb[kPrimary] = Const(0);
    if (key.colours & kPrimaryAlphaOne)
        regs.alpha[kPrimary] = Const(1);
    if (key.colours & kSecondaryRGBZero)
        regs.rgb[kSecondary] = Const(0);
    if (key.colours & kSecondaryAlphaOne)
        regs.alpha[kSecondary] = Const(1);
}

// The fixed pipeline divides by q; a cube map looks up a direction, where q does not matter,
// and a q known to be 1 divides by nothing.
bool Divides(const ProgramKey& key, int unit) {
    return key.texture[unit] != kTexCube && !((key.texCoordQOne >> unit) & 1);
}

// A variable of the RGB portion (or final A..F): the register's RGB, or its alpha replicated.
Val ReadRGB(const Registers& r, const Input& in) {
    if (in.reg >= kDiscard)
        return Const(0); // not a register: the state refuses it
    return in.usage == kUseAlpha ? Replicate(r.alpha[in.reg], 'w') : r.rgb[in.reg];
}

// A variable of the alpha portion (or final G): the register's alpha, or its blue.
Val ReadAlpha(const Registers& r, const Input& in) {
    if (in.reg >= kDiscard)
        return Const(0);
    return in.usage == kUseBlue ? Replicate(r.rgb[in.reg], 'z') : r.alpha[in.reg];
}

float ScaleValue(uint8_t s) {
    return s == kScaleTwo ? 2.0f : s == kScaleFour ? 4.0f : s == kScaleHalf ? 0.5f : 1.0f;
}

// (v + bias) * scale, clamped to [-1, 1].
Val Finish(Builder& b, const Val& v, const Portion& p, uint8_t mask) {
    const float bias = p.bias == kBiasNone ? 0.0f : -0.5f;
    const float scale = ScaleValue(p.scale);
    Val x = v;
    if (x.kind == Val::kConst) {
        x = Const((x.k + bias) * scale);
    } else if (bias != 0 || scale != 1) {
        const float lo = (x.lo + bias) * scale, hi = (x.hi + bias) * scale;
        if (bias == 0) {
            x = b.Op("MUL", mask, lo, hi, {x, Const(scale)});
        } else if (scale == 1) {
            x = b.Op("ADD", mask, lo, hi, {x, Const(bias)});
        } else { // scale one or two: v * s + b * s is exact
            x = b.Op("MAD", mask, lo, hi, {x, Const(scale), Const(bias * scale)});
        }
    }
    return b.ClampSigned(x, mask);
}

void BuildStage(Builder& b, Registers& regs, const Stage& st) {
    Registers next = regs;
    Val select; // spare 0's alpha less 0.5, for the muxes
    bool haveSelect = false;
    for (int p = 0; p < 2; ++p) {
        const Portion& por = st.portion[p];
        const uint8_t mask = p == 0 ? kRGB : kAlphaMask;
        Val v[4];
        for (int i = 0; i < 4; ++i) {
            const Val e = p == 0 ? ReadRGB(regs, por.in[i]) : ReadAlpha(regs, por.in[i]);
            v[i] = b.Map(e, por.in[i].mapping, mask);
        }
        const Val ab = p == 0 && por.abDot ? b.Dot(v[0], v[1]) : b.Mul(v[0], v[1], mask);
        const Val cd = p == 0 && por.cdDot ? b.Dot(v[2], v[3]) : b.Mul(v[2], v[3], mask);
        Val sum;
        if (por.muxSum) {
            const Val s = Replicate(regs.alpha[kSpare0], 'w');
            if (s.hi < 0.5f) {
                sum = ab;
            } else if (s.lo >= 0.5f) {
                sum = cd;
            } else {
                if (!haveSelect) { // CMP picks its second operand below zero: AB
                    select = b.Op("SUB", kAll, s.lo - 0.5f, s.hi - 0.5f, {s, Const(0.5f)});
                    haveSelect = true;
                }
                sum = b.Op("CMP", mask, std::min(ab.lo, cd.lo), std::max(ab.hi, cd.hi),
                           {select, ab, cd});
            }
        } else {
            sum = b.Sum(ab, cd, mask);
        }
        const uint8_t outs[] = {por.abOutput, por.cdOutput, por.sumOutput};
        const Val* values[] = {&ab, &cd, &sum};
        for (int x = 0; x < 3; ++x) {
            if (outs[x] >= kDiscard)
                continue;
            const Val out = Finish(b, *values[x], por, mask);
            (p == 0 ? next.rgb : next.alpha)[outs[x]] = out;
        }
    }
    regs = next;
}

// Folds single-use values into their consumers and writes the live graph out.
class Writer {
  public:
    explicit Writer(std::vector<Node>& nodes) : n_(nodes) {}

    std::string Write() {
        MarkLive();
        Fold();
        std::string body;
        Emit(body);
        std::string o = "!!ARBfp1.0\n";
        o += "PARAM c0 = program.local[0];\n";
        o += "PARAM c1 = program.local[1];\n";
        for (size_t i = 0; i < literals_.size(); i += 4) {
            char line[160];
            float v[4] = {0, 0, 0, 0};
            for (size_t j = 0; j < 4 && i + j < literals_.size(); ++j)
                v[j] = literals_[i + j];
            std::snprintf(line, sizeof(line), "PARAM lit%zu = {%.9g, %.9g, %.9g, %.9g};\n", i / 4,
                          double(v[0]), double(v[1]), double(v[2]), double(v[3]));
            o += line;
        }
        if (temps_ > 0) {
            o += "TEMP r0";
            for (int t = 1; t < temps_; ++t)
                o += ", r" + std::to_string(t);
            o += ";\n";
        }
        o += body;
        o += "END\n";
        return o;
    }

  private:
    int Resolve(int i) const {
        while (n_[size_t(i)].alias >= 0)
            i = n_[size_t(i)].alias;
        return i;
    }

    void MarkLive() {
        for (size_t i = n_.size(); i-- > 0;) {
            Node& node = n_[i];
            if (node.dst != nullptr)
                node.live = true;
            if (!node.live)
                continue;
            for (int s = 0; s < node.count; ++s) {
                if (node.src[s].kind != Val::kNode)
                    continue;
                Node& src = n_[size_t(node.src[s].node)];
                src.live = true;
                ++src.uses;
            }
        }
    }

    static bool Plain(const Val& v) { return v.kind == Val::kNode && !v.neg && v.swz == 0; }

    // A MUL read only by an ADD becomes a MAD; a MOV (saturating or into the result) of a
    // value nothing else reads becomes that value's instruction.
    void Fold() {
        for (size_t i = 0; i < n_.size(); ++i) {
            Node& node = n_[i];
            if (!node.live)
                continue;
            if (std::strcmp(node.op, "ADD") == 0) {
                for (int s = 0; s < 2; ++s) {
                    if (!Plain(node.src[s]))
                        continue;
                    Node& mul = n_[size_t(node.src[s].node)];
                    if (std::strcmp(mul.op, "MUL") != 0 || mul.uses != 1 || mul.sat ||
                        mul.mask != node.mask || mul.dst != nullptr) {
                        continue;
                    }
                    const Val other = node.src[1 - s];
                    node.op = "MAD";
                    node.src[0] = mul.src[0];
                    node.src[1] = mul.src[1];
                    node.src[2] = other;
                    node.count = 3;
                    mul.live = false;
                    break;
                }
            } else if (std::strcmp(node.op, "MOV") == 0 && Plain(node.src[0])) {
                const int s = Resolve(node.src[0].node);
                Node& src = n_[size_t(s)];
                if (src.uses != 1 || src.mask != node.mask || src.dst != nullptr ||
                    src.clampSigned) {
                    continue;
                }
                src.sat = src.sat || node.sat;
                src.dst = node.dst;
                src.uses = node.uses;
                src.hi = std::min(src.hi, node.hi);
                node.alias = s;
            }
        }
    }

    std::string Literal(float k) {
        size_t i = 0;
        while (i < literals_.size() && literals_[i] != k)
            ++i;
        if (i == literals_.size())
            literals_.push_back(k);
        return "lit" + std::to_string(i / 4) + "." + "xyzw"[i % 4];
    }

    std::string Text(const Val& v) {
        if (v.kind == Val::kConst)
            return Literal(v.k);
        std::string t = v.neg ? "-" : "";
        t += v.kind == Val::kOperand ? std::string(v.name)
                                     : "r" + std::to_string(n_[size_t(Resolve(v.node))].temp);
        if (v.swz != 0) {
            t += '.';
            t += v.swz;
        }
        return t;
    }

    void Emit(std::string& o) {
        std::vector<size_t> order;
        for (size_t i = 0; i < n_.size(); ++i) {
            if (n_[i].live && n_[i].alias < 0)
                order.push_back(i);
        }
        for (size_t k = 0; k < order.size(); ++k) {
            const Node& node = n_[order[k]];
            for (int s = 0; s < node.count; ++s) {
                if (node.src[s].kind == Val::kNode) {
                    n_[size_t(Resolve(node.src[s].node))].lastUse = int(k);
                }
            }
        }
        std::vector<int> free;
        for (size_t k = 0; k < order.size(); ++k) {
            Node& node = n_[order[k]];
            std::string src[3];
            for (int s = 0; s < node.count; ++s)
                src[s] = Text(node.src[s]);
            // Operands are read before the destination is written, so a temporary whose last
            // reader this is may hold the result.
            for (int s = 0; s < node.count; ++s) {
                if (node.src[s].kind != Val::kNode)
                    continue;
                Node& from = n_[size_t(Resolve(node.src[s].node))];
                if (from.lastUse == int(k) && from.temp >= 0) {
                    free.push_back(from.temp);
                    from.temp = -1 - from.temp; // freed: keep nothing pointing at it
                }
            }
            std::string dst;
            if (node.dst != nullptr) {
                dst = node.dst;
            } else {
                if (free.empty()) {
                    node.temp = temps_++;
                } else {
                    node.temp = free.back();
                    free.pop_back();
                }
                dst = "r" + std::to_string(node.temp);
            }
            const std::string d = dst + kMaskText[node.mask];
            if (node.clampSigned) {
                const Val& v = node.src[0];
                std::string from = src[0];
                if (v.hi > 1 || v.lo < -1)
                    NoteRead(node, v);
                if (v.hi > 1) {
                    o += "MIN " + d + ", " + from + ", " + Literal(1) + ";\n";
                    from = dst;
                }
                if (v.lo < -1)
                    o += "MAX " + d + ", " + from + ", " + Literal(-1) + ";\n";
                continue;
            }
            for (int s = 0; s < node.count; ++s)
                NoteRead(node, node.src[s]);
            o += node.op;
            if (node.sat)
                o += "_SAT";
            o += " " + d;
            for (int s = 0; s < node.count; ++s)
                o += ", " + src[s];
            o += node.tail + ";\n";
        }
    }

    static bool StartsWith(const char* text, const char* prefix) {
        return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
    }

    // What an operand the program is given reads of the vertex stage's results. A lookup reads
    // the coordinates of its target, and q when it divides; a coordinate read any other way,
    // all of it.
    void NoteRead(const Node& node, const Val& v) {
        if (v.kind != Val::kOperand)
            return;
        if (StartsWith(v.name, "fragment.color.primary")) {
            reads_ |= 0xFull << kReadPrimary;
        } else if (StartsWith(v.name, "fragment.color.secondary")) {
            reads_ |= 0xFull << kReadSecondary;
        } else if (StartsWith(v.name, "fragment.fogcoord")) {
            reads_ |= 0x1ull << kReadFog;
        } else if (StartsWith(v.name, "fragment.texcoord[")) {
            const int unit = v.name[18] - '0';
            if (unit < 0 || unit >= kMaxTextureRegisters)
                return;
            static const struct {
                const char* target;
                uint64_t components;
            } kTargets[] = {{", 1D", 0x1}, {", 2D", 0x3}, {", 3D", 0x7}, {", CUBE", 0x7}};
            uint64_t components = 0xF;
            const bool divides = std::strcmp(node.op, "TXP") == 0;
            if (divides || std::strcmp(node.op, "TEX") == 0) {
                for (const auto& t : kTargets) {
                    const size_t n = std::strlen(t.target);
                    if (node.tail.size() >= n &&
                        node.tail.compare(node.tail.size() - n, n, t.target) == 0) {
                        components = t.components | (divides ? 0x8 : 0);
                    }
                }
            }
            reads_ |= components << (kReadTexCoord0 + 4 * unit);
        }
    }

  public:
    // What the program written reads of the vertex results (kRead* shifts).
    uint64_t Reads() const { return reads_; }

  private:
    std::vector<Node>& n_;
    std::vector<float> literals_;
    int temps_ = 0;
    uint64_t reads_ = 0;
};

} // namespace

void MakeKey(const State& s, const uint8_t targets[kMaxTextureRegisters], FogFactor fog,
             ProgramKey* key, const uint8_t* kinds, uint32_t delivered,
             const ts::ProgramKey* shader) {
    std::memset(static_cast<void*>(key), 0, sizeof(*key));
    key->colours = uint8_t(delivered & 0xF);
    key->numGeneral = uint8_t(s.numGeneral);
    key->colorSumClamp = s.colorSumClamp ? 1 : 0;
    key->fog = ReadsFogAlpha(s) ? uint8_t(fog) : uint8_t(kFogOne);
    key->perStageConstants = s.perStageConstants ? 1 : 0;
    const bool shaders = shader != nullptr && shader->enabled;
    if (shaders)
        key->shader = *shader;
    const uint32_t units = shaders ? 0 : TextureUnitsRead(s);
    if (!shaders && shader != nullptr && shader->conventional) {
        // The units whose lookups the stages' part decodes: only those the combiners read.
        bool any = false;
        for (int u = 0; u < ts::kStages; ++u) {
            if ((units >> u) & 1 && shader->stages[u].op != ts::Op{}) {
                key->shader.stages[u] = shader->stages[u];
                any = true;
            }
        }
        key->shader.conventional = any;
    }
    for (int i = 0; i < kMaxTextureRegisters; ++i) {
        key->texture[i] = (units >> i) & 1 ? targets[i] : uint8_t(kNoTexture);
        if (kinds != nullptr && key->texture[i] != kNoTexture)
            key->textureKind[i] = kinds[i];
        // A cube map ignores q anyway.
        if (key->texture[i] != kNoTexture && key->texture[i] != kTexCube &&
            (delivered & (kTexCoordQOne << i))) {
            key->texCoordQOne = uint8_t(key->texCoordQOne | (1u << i));
        }
    }
    std::memcpy(key->stage, s.stage, sizeof(Stage) * size_t(s.numGeneral));
    std::memcpy(key->final, s.final, sizeof(key->final));
}

void MakeEnvironmentKey(const ts::ProgramKey& shader, FogFactor fog, ProgramKey* key) {
    std::memset(static_cast<void*>(key), 0, sizeof(*key));
    key->combinersOff = 1;
    key->fog = uint8_t(fog);
    key->shader = shader;
}

// Named inline where a stage reads them, so a program mentions only the locals it reads.
const char* const kStageConstants[2 * kMaxGeneralCombiners] = {
    "program.local[2]",  "program.local[3]",  "program.local[4]",  "program.local[5]",
    "program.local[6]",  "program.local[7]",  "program.local[8]",  "program.local[9]",
    "program.local[10]", "program.local[11]", "program.local[12]", "program.local[13]",
    "program.local[14]", "program.local[15]", "program.local[16]", "program.local[17]"};

namespace {

// One unit's texture environment function (GL 1.1's, with the texture shaders' additions:
// values in [-1, 1], the texture clamped at 0 where it weighs) applied to the colour in tcf.
void Environment(std::string& o, int unit, ts::EnvMode mode, ts::BaseFormat base,
                 const char* rgba) {
    using ts::BaseFormat;
    const std::string t = rgba != nullptr ? rgba : "{0, 0, 0, 0}";
    const std::string c = "state.texenv[" + std::to_string(unit) + "].color";
    const bool alpha = base == BaseFormat::Alpha, lum = base == BaseFormat::Luminance,
               la = base == BaseFormat::LuminanceAlpha, in = base == BaseFormat::Intensity,
               rgb = base == BaseFormat::Rgb;
    // The colour part: L and I are the red, replicated.
    const std::string colour = lum || la || in ? t + ".x" : t;
    auto line = [&o](const std::string& s) { o += s + ";\n"; };
    switch (mode) {
    case ts::EnvMode::Replace:
        if (in) {
            line("MOV tcf, " + colour);
        } else {
            if (!alpha)
                line("MOV tcf.xyz, " + colour);
            if (alpha || la || base == BaseFormat::Rgba)
                line("MOV tcf.w, " + t);
        }
        break;
    case ts::EnvMode::Modulate:
        if (in) {
            line("MUL tcf, tcf, " + colour);
        } else {
            if (!alpha)
                line("MUL tcf.xyz, tcf, " + colour);
            if (alpha || la || base == BaseFormat::Rgba)
                line("MUL tcf.w, tcf, " + t);
        }
        break;
    case ts::EnvMode::Decal:
        if (rgb) {
            line("MOV tcf.xyz, " + t);
        } else if (base == BaseFormat::Rgba) {
            line("MAX tet.w, " + t + ".w, 0");
            line("LRP tcf.xyz, tet.w, " + t + ", tcf");
        }
        break;
    case ts::EnvMode::Blend:
        if (!alpha) {
            line("MAX tet, " + colour + ", 0");
            line(std::string("LRP tcf") + (in ? "" : ".xyz") + ", tet, " + c + ", tcf");
        }
        if (alpha || la || base == BaseFormat::Rgba)
            line("MUL tcf.w, tcf, " + t);
        break;
    case ts::EnvMode::Add:
        if (in) {
            line("ADD tcf, tcf, " + colour);
        } else {
            if (!alpha)
                line("ADD tcf.xyz, tcf, " + colour);
            if (alpha || la || base == BaseFormat::Rgba)
                line("MUL tcf.w, tcf, " + t);
        }
        line("MIN tcf, tcf, 1");
        line("MAX tcf, tcf, -1");
        break;
    case ts::EnvMode::None:
        break;
    }
}

// What the stages read of the vertex results: the texture coordinates they name.
uint64_t StageReads(const ts::StageCode& code) {
    uint64_t reads = 0;
    for (int u = 0; u < ts::kStages; ++u) {
        reads |= uint64_t((code.texCoordsRead >> (4 * u)) & 0xF) << (kReadTexCoord0 + 4 * u);
    }
    return reads;
}

// The texture shaders without the combiners: each unit's environment on its shader result,
// then colour sum and fog as the fixed path does them.
std::string EnvironmentProgram(const ProgramKey& key, uint64_t* vertexReads) {
    ts::StageCode code = ts::GenerateStages(key.shader);
    uint32_t read = 0;
    for (int u = 0; u < ts::kStages; ++u) {
        if (!code.envNone[u] && key.shader.stages[u].envMode != ts::EnvMode::None)
            read |= 1u << u;
    }
    code = ts::GenerateStages(key.shader, read);
    std::string o = "!!ARBfp1.0\n" + code.text;
    o += "TEMP tcf, tet;\n";
    o += "MOV tcf, fragment.color.primary;\n";
    for (int u = 0; u < ts::kStages; ++u) {
        if (!code.envNone[u]) {
            Environment(o, u, key.shader.stages[u].envMode, code.envBase[u], code.rgba[u]);
        }
    }
    // Colour sum takes both colours clamped to [0, 1], and clamps their sum.
    o += "MOV_SAT tcf, tcf;\n";
    if (key.shader.colourSum)
        o += "ADD_SAT tcf.xyz, tcf, fragment.color.secondary;\n";
    switch (key.fog) {
    case kFogLinear:
        o += "SUB tet.x, state.fog.params.z, fragment.fogcoord.x;\n"
             "MUL_SAT tet.x, tet.x, state.fog.params.w;\n";
        break;
    case kFogExp:
    case kFogExp2:
        o += "MUL tet.x, state.fog.params.x, fragment.fogcoord.x;\n";
        if (key.fog == kFogExp2)
            o += "MUL tet.x, tet.x, tet.x;\n";
        o += "MUL tet.x, tet.x, -1.44269504;\n"
             "EX2_SAT tet.x, tet.x;\n";
        break;
    default:
        break;
    }
    if (key.fog == kFogOne) {
        o += "MOV result.color, tcf;\n";
    } else {
        o += "LRP result.color.xyz, tet.x, tcf, state.fog.color;\n"
             "MOV result.color.w, tcf.w;\n";
    }
    o += "END\n";
    if (vertexReads != nullptr) {
        *vertexReads = StageReads(code) | 0xFull << kReadPrimary |
                       (key.shader.colourSum ? 0xFull << kReadSecondary : 0) |
                       (key.fog != kFogOne ? 0x1ull << kReadFog : 0);
    }
    return o;
}

} // namespace

std::string GenerateProgram(const ProgramKey& key, uint64_t* vertexReads) {
    if (key.combinersOff)
        return EnvironmentProgram(key, vertexReads);
    static const char* const kTexCoords[] = {"fragment.texcoord[0]", "fragment.texcoord[1]",
                                             "fragment.texcoord[2]", "fragment.texcoord[3]",
                                             "fragment.texcoord[4]", "fragment.texcoord[5]",
                                             "fragment.texcoord[6]", "fragment.texcoord[7]"};
    static const char* const kTargets[] = {"", "1D", "2D", "3D", "CUBE", "RECT"};
    Builder b;
    b.nodes.reserve(256);
    Registers regs;
    for (int r = 0; r < kDiscard; ++r)
        regs.rgb[r] = regs.alpha[r] = Const(0);
    regs.rgb[kConstant0] = regs.alpha[kConstant0] = Operand("c0");
    regs.rgb[kConstant1] = regs.alpha[kConstant1] = Operand("c1");
    regs.rgb[kPrimary] = regs.alpha[kPrimary] = Operand("fragment.color.primary");
    regs.rgb[kSecondary] = regs.alpha[kSecondary] = Operand("fragment.color.secondary");
    ConstantColours(key, regs);
    regs.rgb[kFog] = Operand("state.fog.color");
    switch (key.fog) {
    case kFogLinear: {
        const Val d = b.Op("SUB", kAll, -kHuge, kHuge,
                           {Operand("state.fog.params.z", -kHuge, kHuge),
                            Operand("fragment.fogcoord.x", -kHuge, kHuge)});
        regs.alpha[kFog] =
            b.Op("MUL", kAll, 0, 1, {d, Operand("state.fog.params.w", -kHuge, kHuge)}, true);
        break;
    }
    case kFogExp:
    case kFogExp2: {
        Val d = b.Op("MUL", kAll, -kHuge, kHuge,
                     {Operand("state.fog.params.x", -kHuge, kHuge),
                      Operand("fragment.fogcoord.x", -kHuge, kHuge)});
        if (key.fog == kFogExp2)
            d = b.Op("MUL", kAll, 0, kHuge, {d, d});
        d = b.Op("MUL", kAll, -kHuge, kHuge, {d, Const(-1.4426950408889634f)});
        d.swz = 'x'; // a scalar instruction's operand
        regs.alpha[kFog] = b.Op("EX2", kAll, 0, 1, {d}, true);
        break;
    }
    default:
        regs.alpha[kFog] = Const(1);
        break;
    }
    bool shadow = false;
    const bool stagesRead = key.shader.enabled || key.shader.conventional;
    for (int u = 0; u < kMaxTextureRegisters; ++u) {
        if (key.texture[u] == kNoTexture)
            continue; // reads zero
        if (key.shader.conventional && u < ts::kStages && key.shader.stages[u].op != ts::Op{})
            continue; // the stages' part looks it up and decodes it
        const Val t = b.Op(Divides(key, u) ? "TXP" : "TEX", kAll, 0, 1, {Operand(kTexCoords[u])});
        const uint8_t kind = key.textureKind[u];
        b.nodes.back().tail = ", texture[" + std::to_string(u) + "], " +
                              (kind & kShadowTarget ? "SHADOW" : "") + kTargets[key.texture[u]];
        shadow = shadow || (kind & kShadowTarget) != 0;
        regs.rgb[kTexture0 + u] = regs.alpha[kTexture0 + u] = t;
        if (kind & kDepth) {
            // A depth texture's register is (0, 0, 0, D), or (r, r, r, r) compared, whatever
            // the host's depth texture mode made of the sample.
            const Val d = Replicate(t, kind & kDepthInAlpha ? 'w' : 'x');
            regs.alpha[kTexture0 + u] = d;
            regs.rgb[kTexture0 + u] = kind & kCompared ? d : Const(0);
        }
    }
    ts::StageCode stages;
    if (stagesRead) {
        // The texture shaders' results are the texture registers (or, with the shaders off,
        // the decoded lookups of the units that hold their formats).
        stages = ts::GenerateStages(key.shader);
        for (int u = 0; u < ts::kStages; ++u) {
            if (stages.rgba[u] != nullptr) {
                regs.rgb[kTexture0 + u] = regs.alpha[kTexture0 + u] =
                    Operand(stages.rgba[u], stages.rgbaSigned[u] ? -1.0f : 0.0f, 1.0f);
            }
        }
    }
    regs.alpha[kSpare0] = regs.alpha[kTexture0]; // texture 0's alpha, or zero without it
    for (int i = 0; i < key.numGeneral; ++i) {
        // Per-stage constants: each general stage reads its own pair; the final combiner
        // keeps the global one.
        if (key.perStageConstants) {
            for (int k = 0; k < 2; ++k) {
                regs.rgb[kConstant0 + k] = regs.alpha[kConstant0 + k] =
                    Operand(kStageConstants[StageConstantLocal(i, k) - 2]);
            }
        }
        BuildStage(b, regs, key.stage[i]);
    }
    regs.rgb[kConstant0] = regs.alpha[kConstant0] = Operand("c0");
    regs.rgb[kConstant1] = regs.alpha[kConstant1] = Operand("c1");

    const Input* f = key.final;
    auto read = [&](const Input& in, const Val& ef, const Val& sps) {
        if (in.reg == kETimesF)
            return ef;
        if (in.reg == kSpare0PlusSecondary)
            return sps;
        return ReadRGB(regs, in);
    };
    const Val none = Const(0); // E and F cannot read the pseudo-registers
    const Val e = b.Map(read(f[4], none, none), f[4].mapping, kRGB);
    const Val fv = b.Map(read(f[5], none, none), f[5].mapping, kRGB);
    const Val ef = b.Mul(e, fv, kRGB);
    Val sps = b.Sum(b.Pos(regs.rgb[kSpare0], kRGB), b.Pos(regs.rgb[kSecondary], kRGB), kRGB);
    if (key.colorSumClamp)
        sps = b.Sat(sps);
    Val v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = b.Map(read(f[i], ef, sps), f[i].mapping, kRGB);
    // A * B + (1 - A) * C + D, at most 1 (every term is at least 0).
    Val lerp;
    if (v[0].kind == Val::kConst) {
        lerp = b.Sum(b.Mul(v[1], v[0], kRGB), b.Mul(v[2], Const(1 - v[0].k), kRGB), kRGB);
    } else if (v[1].IsConst(0) && v[2].IsConst(0)) {
        lerp = Const(0);
    } else if (v[2].IsConst(0)) {
        lerp = b.Mul(v[0], v[1], kRGB);
    } else {
        float lo1, hi1, lo2, hi2;
        Builder::ProductRange(v[0], v[1], &lo1, &hi1);
        Builder::ProductRange(Builder::OneMinus(v[0]), v[2], &lo2, &hi2);
        lerp = b.Op("LRP", kRGB, lo1 + lo2, hi1 + hi2, {v[0], v[1], v[2]});
    }
    const Val rgb = b.Sat(b.Sum(lerp, v[3], kRGB));
    b.Op("MOV", kRGB, 0, 1, {rgb});
    b.nodes.back().dst = "result.color";
    const Val g = b.Map(ReadAlpha(regs, f[6]), f[6].mapping, kAlphaMask);
    b.Op("MOV", kAlphaMask, 0, 1, {g});
    b.nodes.back().dst = "result.color";
    Writer writer(b.nodes);
    std::string text = writer.Write();
    uint64_t reads = writer.Reads();
    if (stagesRead) {
        // Only the stages whose results the combiners read, now that that is known.
        uint32_t read = 0;
        for (int u = 0; u < ts::kStages; ++u) {
            if (stages.rgba[u] != nullptr && text.find(stages.rgba[u]) != std::string::npos)
                read |= 1u << u;
        }
        stages = ts::GenerateStages(key.shader, read);
        text.insert(text.find('\n') + 1, stages.text);
        reads |= StageReads(stages);
    }
    if (shadow)
        text.insert(text.find('\n') + 1, "OPTION ARB_fragment_program_shadow;\n");
    if (vertexReads != nullptr)
        *vertexReads = reads;
    return text;
}

size_t ProgramKeyHash::operator()(const ProgramKey& k) const {
    // Eight bytes at a time (the key is hashed on every change of state), then the rest.
    const auto* p = reinterpret_cast<const unsigned char*>(&k);
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < sizeof(k); i += 8) {
        uint64_t w = 0;
        std::memcpy(&w, p + i, std::min<size_t>(8, sizeof(k) - i));
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    return size_t(h);
}

bool operator==(const ProgramKey& a, const ProgramKey& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

GLuint ProgramCache::Find(const ProgramKey& key) {
    if (lastProgram_ != 0 && key == lastKey_)
        return lastProgram_;
    const auto it = programs_.find(key);
    if (it == programs_.end())
        return 0;
    lastKey_ = key;
    lastProgram_ = it->second;
    return it->second;
}

void ProgramCache::Insert(const ProgramKey& key, GLuint program) {
    programs_[key] = program;
    lastKey_ = key;
    lastProgram_ = program;
}

uint64_t ProgramsCompiled() {
    return compiledCount.load(std::memory_order_relaxed);
}
void CountProgramCompiled() {
    compiledCount.fetch_add(1, std::memory_order_relaxed);
}

} // namespace nvgl::rc
