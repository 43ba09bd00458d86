/*
 * Translates register-combiner state into the text of an ARB fragment program and caches compiled
 * programs by that state. MakeKey reduces a State to the parts that shape the program,
 * ProgramCache::Find looks the key up, and on a miss GenerateProgram writes the source, whose
 * compiled name goes back in through Insert. The text follows the pipeline: texture fetches,
 * register set-up, fog, the general stages in order, then the final combiner. Keys are hashed and
 * compared as raw bytes, so they must come zero-filled from MakeKey.
 */
#include "nvgl/combiner_program.h"

#include <atomic>
#include <cstring>

namespace nvgl::rc {
namespace {

// A mere tally that guards no other data, so relaxed ordering is enough.
std::atomic<uint64_t> compiledCount{0};

// Indexed by the register number in Input and Portion, so the order must match those constants.
// Each name is declared in the header that GenerateProgram writes.
const char* const kRegisterNames[] = {"zero", "c0", "c1", "fog", "pri", "sec", "s0", "s1",
                                      "t0",   "t1", "t2", "t3",  "t4",  "t5",  "t6", "t7"};

void Line(std::string& o, const char* a, const std::string& b = {}) {
    o += a;
    o += b;
    o += ";\n";
}

std::string Src(const std::string& name, const char* swizzle) { return name + swizzle; }

// dst(mask) = mapping(src), as the extension's table of input mappings defines it.
void EmitMapping(std::string& o, const char* dst, const char* mask, const std::string& src,
                 uint8_t mapping) {
    const std::string d = std::string(dst) + mask;
    // In the constant k, x is 2, y is 1 and z is 0.5. The inputs are signed, so all but the last
    // two mappings first cut off negatives. For a source of 0.75, expand normal gives 2 * 0.75 - 1
    // = 0.5 and half bias negate gives 0.5 - 0.75 = -0.25; for -0.3 they give -1 and 0.5.
    switch (mapping) {
        case kUnsignedIdentity: Line(o, "MAX ", d + ", " + src + ", zero"); break;
        case kUnsignedInvert:
            Line(o, "MOV_SAT ", d + ", " + src);
            // dst is read without its mask; the written components read their own counterparts, so
            // the other half of the register is not touched.
            Line(o, "SUB ", d + ", k.y, " + dst);
            break;
        case kExpandNormal:
            Line(o, "MAX ", d + ", " + src + ", zero");
            Line(o, "MAD ", d + ", " + dst + ", k.x, -k.y");
            break;
        case kExpandNegate:
            Line(o, "MAX ", d + ", " + src + ", zero");
            Line(o, "MAD ", d + ", " + dst + ", -k.x, k.y");
            break;
        case kHalfBiasNormal:
            Line(o, "MAX ", d + ", " + src + ", zero");
            Line(o, "SUB ", d + ", " + dst + ", k.z");
            break;
        case kHalfBiasNegate:
            Line(o, "MAX ", d + ", " + src + ", zero");
            Line(o, "SUB ", d + ", k.z, " + dst);
            break;
        case kSignedIdentity: Line(o, "MOV ", d + ", " + src); break;
        default: Line(o, "MOV ", d + ", -" + src); break;
    }
}

// The swizzle that reads a register for a variable: RGB portion (or final A..F) with RGB or
// ALPHA usage, alpha portion (or final G) with ALPHA or BLUE usage.
const char* UsageSwizzle(uint8_t usage) {
    // An empty swizzle reads the components in place; ".w" and ".z" spread one component over all
    // that are written.
    return usage == kUseRGB ? "" : usage == kUseAlpha ? ".w" : ".z";
}

const char* ScaleText(uint8_t s) {
    return s == kScaleTwo ? "2" : s == kScaleFour ? "4" : s == kScaleHalf ? "0.5" : "1";
}

void EmitStage(std::string& o, int index, const Stage& st) {
    static const char* const kVars[] = {"A", "B", "C", "D"};
    static const char* const kMasks[] = {".xyz", ".w"};
    const Portion& rgb = st.portion[0];
    const Portion& alpha = st.portion[1];
    // The RGB portion fills .xyz and the alpha portion .w of the same four temporaries, so one MUL
    // below serves both portions.
    for (int p = 0; p < 2; ++p) {
        for (int v = 0; v < 4; ++v) {
            const Input& in = st.portion[p].in[v];
            EmitMapping(o, kVars[v], kMasks[p], Src(kRegisterNames[in.reg], UsageSwizzle(in.usage)),
                        in.mapping);
        }
    }
    Line(o, "MUL AB, A, B");
    Line(o, "MUL CD, C, D");
    // Overwrites only .xyz of the product, so the alpha portion's own product in .w survives.
    if (rgb.abDot) Line(o, "DP3 AB.xyz, A, B");
    if (rgb.cdDot) Line(o, "DP3 CD.xyz, C, D");
    // Reads spare 0 as the previous stage left it, since this stage's writes come last. With alpha
    // 0.4 the difference is -0.1 and CMP takes AB; with exactly 0.5 it is 0 and CMP takes CD.
    if (rgb.muxSum || alpha.muxSum) Line(o, "SUB tmp, s0.w, k.z");  // < 0 picks AB
    for (int p = 0; p < 2; ++p) {
        if (st.portion[p].muxSum) {
            Line(o, "CMP SUM", std::string(kMasks[p]) + ", tmp, AB, CD");
        } else {
            Line(o, "ADD SUM", std::string(kMasks[p]) + ", AB, CD");
        }
    }
    const std::string n = std::to_string(index);
    // If either portion has a bias, the whole vector is emitted with a neutral 0 for the other. A
    // bias on RGB alone in stage 0 gives "PARAM bias0 = {-0.5, -0.5, -0.5, 0}". The stage index
    // keeps the names unique within the program.
    const bool biased = rgb.bias != kBiasNone || alpha.bias != kBiasNone;
    const bool scaled = rgb.scale != kScaleOne || alpha.scale != kScaleOne;
    if (biased) {
        const char* br = rgb.bias == kBiasNone ? "0" : "-0.5";
        const char* ba = alpha.bias == kBiasNone ? "0" : "-0.5";
        o += "PARAM bias" + n + " = {" + br + ", " + br + ", " + br + ", " + ba + "};\n";
    }
    if (scaled) {
        const char* sr = ScaleText(rgb.scale);
        const char* sa = ScaleText(alpha.scale);
        o += "PARAM scale" + n + " = {" + sr + ", " + sr + ", " + sr + ", " + sa + "};\n";
    }
    const char* const kOut[] = {"AB", "CD", "SUM"};
    // SUM was formed from the raw products, so it is biased once, not twice. Bias comes before
    // scale, and the clamp to [-1, 1] last: 0.75 with bias -0.5 and scale 4 becomes 1.
    for (int x = 0; x < 3; ++x) {
        const std::string r = kOut[x];
        if (biased) Line(o, "ADD ", r + ", " + r + ", bias" + n);
        if (scaled) Line(o, "MUL ", r + ", " + r + ", scale" + n);
        Line(o, "MIN ", r + ", " + r + ", k.y");
        Line(o, "MAX ", r + ", " + r + ", -k.y");
    }
    // Every input was read above, so the writes cannot disturb this stage's own inputs.
    for (int p = 0; p < 2; ++p) {
        const Portion& por = st.portion[p];
        const uint8_t outs[] = {por.abOutput, por.cdOutput, por.sumOutput};
        for (int x = 0; x < 3; ++x) {
            if (outs[x] == kDiscard) continue;
            Line(o, "MOV ", std::string(kRegisterNames[outs[x]]) + kMasks[p] + ", " + kOut[x]);
        }
    }
}

std::string FinalSource(const Input& in) {
    // EF and SPS are computed values absent from kRegisterNames, so they must be caught before the
    // table is indexed.
    if (in.reg == kETimesF) return "EF";
    if (in.reg == kSpare0PlusSecondary) return "SPS";
    return Src(kRegisterNames[in.reg], UsageSwizzle(in.usage));
}

}  // namespace

void MakeKey(const State& s, const uint8_t targets[kMaxTextureRegisters], FogFactor fog,
             ProgramKey* key) {
    // Clears padding and the stages beyond numGeneral too. Without it, two equal states could
    // differ in stray bytes and each compile a program of its own.
    std::memset(key, 0, sizeof(*key));
    key->numGeneral = uint8_t(s.numGeneral);
    key->colorSumClamp = s.colorSumClamp ? 1 : 0;
    // If the combiners never read fog alpha, all fog modes share one key, so switching the mode
    // needs no new program.
    key->fog = ReadsFogAlpha(s) ? uint8_t(fog) : uint8_t(kFogOne);
    const uint32_t units = TextureUnitsRead(s);
    for (int i = 0; i < kMaxTextureRegisters; ++i) {
        // Likewise, a target bound to a unit that is not read must not split the key.
        key->texture[i] = (units >> i) & 1 ? targets[i] : uint8_t(kNoTexture);
    }
    std::memcpy(key->stage, s.stage, sizeof(Stage) * size_t(s.numGeneral));
    std::memcpy(key->final, s.final, sizeof(key->final));
}

std::string GenerateProgram(const ProgramKey& key) {
    std::string o;
    o.reserve(4096);
    o += "!!ARBfp1.0\n";
    o += "PARAM c0 = program.local[0];\n";
    o += "PARAM c1 = program.local[1];\n";
    o += "PARAM zero = {0, 0, 0, 0};\n";
    // k.w is 1 / ln 2, which turns the base-two EX2 into a power of e for the exponential fog
    // modes.
    o += "PARAM k = {2, 1, 0.5, 1.4426950408889634};\n";
    o += "TEMP fog, pri, sec, s0, s1, t0, t1, t2, t3, t4, t5, t6, t7;\n";
    o += "TEMP A, B, C, D, AB, CD, SUM, E, F, G, EF, SPS, tmp;\n";
    Line(o, "MOV pri, fragment.color.primary");
    Line(o, "MOV sec, fragment.color.secondary");
    // Indexed by the texture code in the key; the empty entry is never printed, as kNoTexture
    // takes the other branch.
    static const char* const kTargets[] = {"", "1D", "2D", "3D", "CUBE"};
    for (int u = 0; u < kMaxTextureRegisters; ++u) {
        const std::string t = "t" + std::to_string(u);
        const std::string unit = "[" + std::to_string(u) + "]";
        if (key.texture[u] == kNoTexture) {
            Line(o, "MOV ", t + ", zero");
        } else {
            // The fixed pipeline divides by q; a cube map looks up a direction, q does not matter.
            const char* op = key.texture[u] == kTexCube ? "TEX " : "TXP ";
            Line(o, op, t + ", fragment.texcoord" + unit + ", texture" + unit + ", " +
                            kTargets[key.texture[u]]);
        }
    }
    Line(o, "MOV s0, zero");
    // Spare 0 starts with texture 0's alpha; every other component of the spares starts at zero.
    if (key.texture[0] != kNoTexture) Line(o, "MOV s0.w, t0.w");
    Line(o, "MOV s1, zero");
    // Sets the colour and a provisional alpha; each branch below then replaces fog.w with the fog
    // factor.
    Line(o, "MOV fog, state.fog.color");
    switch (key.fog) {
        case kFogLinear:
            // (end - c) / (end - start), with the division already done in params.w. For start 10,
            // end 50 and coordinate 20: 30 * 0.025 = 0.75.
            Line(o, "SUB tmp.x, state.fog.params.z, fragment.fogcoord.x");
            Line(o, "MUL_SAT fog.w, tmp.x, state.fog.params.w");
            break;
        case kFogExp:
        case kFogExp2:
            Line(o, "MUL tmp.x, state.fog.params.x, fragment.fogcoord.x");
            // Squares density times coordinate before the sign is applied, giving e^-(dc)^2; a
            // product of 1 yields about 0.37 in both modes.
            if (key.fog == kFogExp2) Line(o, "MUL tmp.x, tmp.x, tmp.x");
            Line(o, "MUL tmp.x, tmp.x, -k.w");
            Line(o, "EX2_SAT fog.w, tmp.x");
            break;
        default: Line(o, "MOV fog.w, k.y"); break;
    }
    for (int i = 0; i < key.numGeneral; ++i) EmitStage(o, i, key.stage[i]);

    const Input* f = key.final;
    // E and F come first, because A to D may name EF or SPS as their source and both must be ready
    // by then.
    EmitMapping(o, "E", ".xyz", FinalSource(f[4]), f[4].mapping);
    EmitMapping(o, "F", ".xyz", FinalSource(f[5]), f[5].mapping);
    Line(o, "MUL EF, E, F");
    Line(o, "MAX tmp, s0, zero");
    Line(o, "MAX SPS, sec, zero");
    // The clamp applies to the sum: 0.7 + 0.6 gives 1 with it and 1.3 without.
    Line(o, key.colorSumClamp ? "ADD_SAT SPS, SPS, tmp" : "ADD SPS, SPS, tmp");
    EmitMapping(o, "A", ".xyz", FinalSource(f[0]), f[0].mapping);
    EmitMapping(o, "B", ".xyz", FinalSource(f[1]), f[1].mapping);
    EmitMapping(o, "C", ".xyz", FinalSource(f[2]), f[2].mapping);
    EmitMapping(o, "D", ".xyz", FinalSource(f[3]), f[3].mapping);
    EmitMapping(o, "G", ".w", FinalSource(f[6]), f[6].mapping);
    // A * B + (1 - A) * C, then D is added and the result saturated. A 0.25, B 1, C 0 and D 0.5
    // give 0.75.
    Line(o, "LRP tmp.xyz, A, B, C");
    Line(o, "ADD_SAT result.color.xyz, tmp, D");
    Line(o, "MOV result.color.w, G.w");
    o += "END\n";
    return o;
}

size_t ProgramKeyHash::operator()(const ProgramKey& k) const {
    // Eight bytes at a time: the key is hashed on every change of state.
    static_assert(sizeof(ProgramKey) % 8 == 0, "the key hashes in whole words");
    const auto* p = reinterpret_cast<const unsigned char*>(&k);
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < sizeof(k); i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        // A multiplication carries changes upward only; the shift brings the high bits back into
        // the low ones.
        h ^= h >> 29;
    }
    return size_t(h);
}

bool operator==(const ProgramKey& a, const ProgramKey& b) {
    // Compares padding as well, which works because MakeKey zeroes it.
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

GLuint ProgramCache::Find(const ProgramKey& key) {
    // Consecutive draws often share a state, so the last key is tried before the map. Program 0
    // stands for "none", both in this test and as the result of a miss.
    if (lastProgram_ != 0 && key == lastKey_) return lastProgram_;
    const auto it = programs_.find(key);
    if (it == programs_.end()) return 0;
    lastKey_ = key;
    lastProgram_ = it->second;
    return it->second;
}

void ProgramCache::Insert(const ProgramKey& key, GLuint program) {
    programs_[key] = program;
    // The next Find for this key is then answered without the map.
    lastKey_ = key;
    lastProgram_ = program;
}

uint64_t ProgramsCompiled() { return compiledCount.load(std::memory_order_relaxed); }
void CountProgramCompiled() { compiledCount.fetch_add(1, std::memory_order_relaxed); }

}  // namespace nvgl::rc
