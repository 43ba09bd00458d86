/*
 * Turns a key describing the shader stages into the text of fragment program instructions,
 * together with notes on where each unit's colour lies and which coordinates were read. One pass
 * settles what kind of result each stage hands on, a second runs from the last stage back to find
 * those whose results matter, and a third writes the needed ones in ascending order. Stages talk
 * through shared temporaries: tsr0 to tsr3 hold shader results, tsd one dot product per component,
 * and the others are scratch that later stages overwrite. The constants the text reads from
 * program locals are sent separately, under the same index functions.
 */
#include "nvgl/texture_shader/program.h"

#include <cstdio>
#include <vector>

namespace nvgl::ts {
namespace {

// What a stage hands the stages after it.
enum class Result : uint8_t {
    // Also the default: the stage gives nothing that a later one may read, either by its nature or
    // because it cannot run.
    Invalid,
    UnsignedRgba,
    SignedRgba,
    MixedRgba, // some components signed, some not
    UnsignedHilo,
    SignedHilo,
    Offset, // ds, dt (and mag, vib)
    Float,  // a dot product
};

// What a later stage must know to read this one's tsr register: Dot picks its remapping by the
// type, and a dependent cube lookup decides by rgbSigned whether to expand the colour.
struct Info {
    Result type = Result::Invalid;
    bool rgbSigned = false; // an RGBA result's red, green and blue are signed
};

// The components a base format has, as SignedComponent bits.
uint8_t Components(BaseFormat base) {
    switch (base) {
    case BaseFormat::Rgb:
    case BaseFormat::Luminance:
        return kSignedR | kSignedG | kSignedB;
    case BaseFormat::Alpha:
        return kSignedA;
    // The remaining formats count as having all four components.
    default:
        return 0xF;
    }
}

// The operations that also scale the fetched colour by the previous input's third component. Their
// result counts as unsigned whatever the texture's storage.
bool Scales(Op op) {
    return op == Op::Offset2DScale || op == Op::OffsetRectangleScale ||
           op == Op::OffsetProjective2DScale || op == Op::OffsetProjectiveRectangleScale;
}

Info TexelInfo(const StageKey& s) {
    Info info;
    switch (s.storage) {
    case Storage::Conventional:
        info.type = Result::UnsignedRgba;
        break;
    case Storage::Signed: {
        const uint8_t has = Components(s.base);
        // Bits of components the format lacks are dropped first, so they cannot make a result look
        // mixed: an Rgb texture with mask 0xF has sig 7 equal to has 7 and is SignedRgba.
        const uint8_t sig = uint8_t(s.signedMask & has);
        info.type = sig == 0     ? Result::UnsignedRgba
                    : sig == has ? Result::SignedRgba
                                 : Result::MixedRgba;
        // Separate from the type, since an Rgba texture with mask 7 is MixedRgba, yet its red,
        // green and blue are all signed.
        info.rgbSigned = (sig & 7) == 7;
        break;
    }
    case Storage::Hilo:
        info.type = Result::UnsignedHilo;
        break;
    case Storage::SignedHilo:
        info.type = Result::SignedHilo;
        break;
    // The remaining storages are the DSDT ones, with or without magnitude and intensity.
    default:
        info.type = Result::Offset;
        break;
    }
    return info;
}

// Judges a stage by its own key alone; whether its inputs allow it to run is settled afterwards in
// Write.
Info StageInfo(const StageKey& s) {
    switch (s.op) {
    case Op::None:
    case Op::CullFragment:
    case Op::DotProductDepthReplace:
    case Op::DotProductAffineDepthReplace:
        // These reject fragments or replace the depth, and leave nothing in tsr for a later stage.
        return {};
    case Op::DotProduct:
        // The value lives in tsd, not tsr, so HasResult refuses such a stage as a previous input.
        return {Result::Float, false};
    case Op::PassThrough:
    case Op::DotProductPassThrough:
        return {Result::UnsignedRgba, false};
    default:
        if (Scales(s.op))
            return {Result::UnsignedRgba, false};
        return TexelInfo(s);
    }
}

const char* const kCoord[kStages] = {"fragment.texcoord[0]", "fragment.texcoord[1]",
                                     "fragment.texcoord[2]", "fragment.texcoord[3]"};
const char* const kResult[kStages] = {"tsr0", "tsr1", "tsr2", "tsr3"};
// Used only where the colour given to the texture environments differs from the shader result in
// tsr.
const char* const kColour[kStages] = {"tsc0", "tsc1", "tsc2", "tsc3"};
const char kDot[] = "xyzw"; // stage i's dot product is tsd's component i

// Writes the text for one key and is good for one Write: the text, the temporaries and the flags
// for finished dot products accumulate and are not reset.
class Writer {
  public:
    // Only a reference is kept, so the key must outlive the writer.
    explicit Writer(const ProgramKey& key) : key_(key) {}

    StageCode Write(uint32_t unitsRead) {
        for (int i = 0; i < kStages; ++i)
            info_[i] = StageInfo(key_.stages[i]);
        // Ascending order matters: Runs looks at the results of earlier stages, so a rejected one
        // must already be Invalid. If stage 0 is None, a stage 1 that depends on it is rejected,
        // and then so is a stage 2 that depends on stage 1.
        for (int i = 0; i < kStages; ++i) {
            if (!Runs(i))
                info_[i] = {};
        }
        MarkNeeded(unitsRead);
        // Also ascending, so that the tsr and tsd values a stage reads have been written above it.
        for (int i = 0; i < kStages; ++i) {
            if (needed_[i]) {
                Stage(i);
            } else {
                code_.envNone[i] = true; // nothing reads it
            }
        }
        // The declaration is put together last, because Temp gathers the names while the body is
        // written. With tst and tsr0 used it is "TEMP tst, tsr0;"; with none used it is left out.
        std::string temps;
        for (const std::string& t : temps_)
            temps += (temps.empty() ? "TEMP " : ", ") + t;
        code_.text = (temps.empty() ? "" : temps + ";\n") + body_;
        return code_;
    }

  private:
    // Adds the closing semicolon, so callers pass the instruction without one.
    void Line(const std::string& s) { body_ += s + ";\n"; }

    // Components (x, y, z, w bits) of unit's texture coordinates the text reads.
    void Reads(int unit, uint8_t components) {
        // Each unit has four bits, x lowest: components 7 of unit 2 set 0x700. Bits are only
        // added, so a stage may report its reads in several calls.
        code_.texCoordsRead = uint16_t(code_.texCoordsRead | components << (4 * unit));
    }

    // Declares a temporary at its first use and gives back the caller's own pointer, not the
    // stored string, which moves as the vector grows. The name must therefore be a literal or one
    // of the tables above.
    const char* Temp(const char* name) {
        for (const std::string& t : temps_) {
            if (t == name)
                return name;
        }
        temps_.emplace_back(name);
        return name;
    }

    static std::string Unit(int i, const char* target) {
        return ", texture[" + std::to_string(i) + "], " + target;
    }

    // The target must agree with the kind of texture the operation samples. The default serves the
    // operations with two-dimensional lookups.
    static const char* Target(Op op) {
        switch (op) {
        case Op::Texture1D:
        case Op::DotProduct1D:
            return "1D";
        case Op::TextureRectangle:
        case Op::OffsetRectangle:
        case Op::OffsetRectangleScale:
        case Op::DotProductRectangle:
        case Op::OffsetProjectiveRectangle:
        case Op::OffsetProjectiveRectangleScale:
        case Op::OffsetHiloRectangle:
        case Op::OffsetHiloProjectiveRectangle:
            return "RECT";
        case Op::TextureCube:
        case Op::DotProductCube:
        case Op::DotProductDiffuseCube:
        case Op::DotProductReflectCube:
        case Op::DotProductConstEyeReflectCube:
        case Op::DependentRGBCube:
            return "CUBE";
        case Op::Texture3D:
        case Op::DotProduct3D:
        case Op::DependentRGB3D:
            return "3D";
        default:
            return "2D";
        }
    }

    // The dot product of stage i's (s, t, r) with the remapped result of its previous input,
    // into tsd's component i (once).
    void Dot(int i) {
        // DotProductDiffuseCube computes the next stage's dot product ahead of its turn; when that
        // stage is reached, this keeps it from being written twice.
        if (dotDone_[i])
            return;
        dotDone_[i] = true;
        const StageKey& s = key_.stages[i];
        const int p = s.previous < kStages ? s.previous : 0;
        const char* prev = kResult[p];
        const char* v = Temp("tsv");
        Temp("tsd");
        // Each case leaves a three-component vector in tsv, according to what the previous stage
        // produced.
        switch (info_[p].type) {
        case Result::UnsignedHilo:
            Line(std::string("MOV ") + v + ".xy, " + prev);
            Line(std::string("MOV ") + v + ".z, 1");
            break;
        case Result::SignedHilo:
            // (hi, lo, sqrt(max(0, 1 - hi * hi - lo * lo))); x * 1/sqrt(x) is 0 at 0 when the
            // root's argument is kept from 0.
            Line(std::string("MOV ") + v + ".xy, " + prev);
            // For example hi 0.6 and lo 0: z becomes 0.36, then 0.64; the reciprocal root is 1.25,
            // and 0.64 * 1.25 gives 0.8, the third side of a unit vector. The w component is only
            // scratch here.
            Line(std::string("MUL ") + v + ".z, " + prev + ".x, " + prev + ".x");
            Line(std::string("MAD ") + v + ".z, " + prev + ".y, " + prev + ".y, " + v + ".z");
            Line(std::string("SUB ") + v + ".z, 1, " + v + ".z");
            Line(std::string("MAX ") + v + ".z, " + v + ".z, 0");
            Line(std::string("MAX ") + v + ".w, " + v + ".z, 1e-30");
            Line(std::string("RSQ ") + v + ".w, " + v + ".w");
            Line(std::string("MUL ") + v + ".z, " + v + ".z, " + v + ".w");
            break;
        default:
            // Only unsigned colours are remapped, and forcing blue to one wins when both flags are
            // set. The expansion takes 0, 0.5 and 1 to -1, 0 and 1; signed and mixed colours are
            // used as they are.
            if (info_[p].type == Result::UnsignedRgba && s.forceBlueToOne) {
                Line(std::string("MOV ") + v + ".xy, " + prev);
                Line(std::string("MOV ") + v + ".z, 1");
            } else if (info_[p].type == Result::UnsignedRgba && s.expandNormal) {
                Line(std::string("MAD ") + v + ".xyz, " + prev + ", 2, -1");
            } else {
                Line(std::string("MOV ") + v + ".xyz, " + prev);
            }
            break;
        }
        // tsv may be reused after this line; the scalar in tsd stays for the later stages that
        // combine several of them.
        Line(std::string("DP3 tsd.") + kDot[i] + ", " + kCoord[i] + ", " + v);
        Reads(i, 7);
    }

    // The texel the stage fetched (in tst), decoded from its host storage into tsr{i}.
    void Decode(int i) {
        // Must directly follow the fetch, since every stage fetches into the same tst.
        const StageKey& s = key_.stages[i];
        const char* r = Temp(kResult[i]);
        const std::string t = "tst";
        switch (s.storage) {
        case Storage::Conventional:
            Line(std::string("MOV ") + r + ", " + t);
            break;
        case Storage::Signed: {
            // A signed component is stored as (c + 1) / 2, so it is doubled and lowered by one,
            // while an unsigned one passes unchanged. Mask 8 gives scale {1, 1, 1, 2} and bias {0,
            // 0, 0, -1}.
            char scale[64], bias[64];
            const uint8_t m = s.signedMask;
            std::snprintf(scale, sizeof scale, "{%d, %d, %d, %d}", m & 1 ? 2 : 1, m & 2 ? 2 : 1,
                          m & 4 ? 2 : 1, m & 8 ? 2 : 1);
            std::snprintf(bias, sizeof bias, "{%d, %d, %d, %d}", m & 1 ? -1 : 0, m & 2 ? -1 : 0,
                          m & 4 ? -1 : 0, m & 8 ? -1 : 0);
            Line(std::string("MAD ") + r + ", " + t + ", " + scale + ", " + bias);
            break;
        }
        case Storage::Hilo:
            // The host keeps the pair in x and w; the swizzle brings the second value to y, where
            // Dot, OffsetCoord and the dependent lookups read it.
            Line(std::string("MOV ") + r + ", " + t + ".xwww");
            break;
        case Storage::SignedHilo:
        case Storage::Dsdt:
            // The same layout, with both values brought from [0, 1] back to [-1, 1].
            Line(std::string("MAD ") + r + ", " + t + ".xwww, 2, -1");
            break;
        default: // ds, dt biased; mag (and intensity) as they are
            Line(std::string("MAD ") + r + ", " + t + ", {2, 2, 1, 1}, {-1, -1, 0, 0}");
            break;
        }
        // The shaders see an alpha texture's colour as white; conventional texturing, as the
        // host samples it, black.
        if ((s.storage == Storage::Conventional || s.storage == Storage::Signed) &&
            s.base == BaseFormat::Alpha && !key_.conventional) {
            Line(std::string("MOV ") + r + ".xyz, 1");
        }
    }

    // The RGBA result of a stage that fetched a texel.
    void TexelColour(int i) {
        // Runs within Fetch, so a caller that gives another colour, as the scaling operations do,
        // must set it after Fetch returns.
        const StageKey& s = key_.stages[i];
        code_.envBase[i] = s.base;
        switch (s.storage) {
        case Storage::Hilo:
        case Storage::SignedHilo:
        case Storage::Dsdt:
        case Storage::DsdtMag:
            // Overrides the false that Stage set before the fetch: such a texel can feed later
            // stages but gives the environments no colour.
            code_.envNone[i] = true; // (0, 0, 0, 0)
            return;
        case Storage::DsdtMagIntensity:
            // The vibrance is the texture's intensity.
            Line(std::string("MOV ") + Temp(kColour[i]) + ", " + kResult[i] + ".w");
            code_.rgba[i] = kColour[i];
            code_.envBase[i] = BaseFormat::Intensity;
            return;
        default:
            code_.rgba[i] = kResult[i];
            // Mixed counts as signed too, since some component may be below 0.
            code_.rgbaSigned[i] = info_[i].type != Result::UnsignedRgba;
            return;
        }
    }

    // Fetches with `coord` (an operand), `projective`: divided by its q.
    void Fetch(int i, const std::string& coord, bool projective) {
        // Decode and TexelColour follow in this order, because the colour is normally the decoded
        // tsr register itself.
        const char* t = Temp("tst");
        Line(std::string(projective ? "TXP " : "TEX ") + t + ", " + coord +
             Unit(i, Target(key_.stages[i].op)));
        Decode(i);
        TexelColour(i);
    }

    // (s, t) (divided by q when projective) plus the offset matrix times the previous input's
    // (ds, dt), or its signed (hi, lo): the same two components of its result.
    std::string OffsetCoord(int i, bool projective) {
        // The local holds the matrix by columns: xy weighs the first offset and zw the second.
        // With (2, 0, 0, 3), coordinates (0.5, 0.5) and offsets (0.1, -0.1) the result is (0.7,
        // 0.2).
        const StageKey& s = key_.stages[i];
        const char* prev = kResult[s.previous < kStages ? s.previous : 0];
        const char* c = Temp("tsv");
        const std::string m = "program.local[" + std::to_string(OffsetMatrixLocal(i)) + "]";
        // The division comes before the offset is added, so q does not scale the offset. Callers
        // must then fetch without projection, or the coordinates would be divided again.
        if (projective) {
            Reads(i, 8);
            Line(std::string("RCP ") + c + ".w, " + kCoord[i] + ".w");
            Line(std::string("MUL ") + c + ".xy, " + kCoord[i] + ", " + c + ".w");
            Line(std::string("MAD ") + c + ".xy, " + m + ", " + prev + ".x, " + c);
        } else {
            Line(std::string("MAD ") + c + ".xy, " + m + ", " + prev + ".x, " + kCoord[i]);
        }
        Line(std::string("MAD ") + c + ".xy, " + m + ".zwzw, " + prev + ".y, " + c);
        Reads(i, 3);
        return c;
    }

    // Rejects the fragment when `depth` (an operand's x) is outside the depth range, else
    // writes it.
    void ReplaceDepth(const std::string& depth) {
        // `depth` may itself be tsk.z, so only x and y may be written here. They become the
        // distances from the lower and the upper bound; with the range 0 to 1, depth 1.25 gives y
        // = -0.25 and the fragment is dropped, while a depth equal to a bound passes.
        const char* k = Temp("tsk");
        // The application may give a depth range whose near value is the larger, so the bounds are
        // sorted first.
        Line(std::string("MIN ") + k + ".x, state.depth.range.x, state.depth.range.y");
        Line(std::string("MAX ") + k + ".y, state.depth.range.x, state.depth.range.y");
        Line(std::string("SUB ") + k + ".x, " + depth + ", " + k + ".x");
        Line(std::string("SUB ") + k + ".y, " + k + ".y, " + depth);
        // KIL tests four components; repeating x and y keeps the unrelated z and w out of the
        // test.
        Line(std::string("KIL ") + k + ".xyxy");
        Line("MOV result.depth.z, " + depth);
        code_.writesDepth = true;
    }

    std::string DotOf(int i) const { return std::string("tsd.") + kDot[i]; }

    // The stages whose results matter, and the earlier ones they read: a lookup nobody
    // reads only costs time.
    void MarkNeeded(uint32_t unitsRead) {
        // Goes from the last stage back, so that a stage marked by a later one is visited
        // afterwards and marks its own inputs. A DotProduct3D at stage 3 with previous input 0
        // marks 2, 1 and 0; stage 2 then marks whatever it reads.
        for (int i = kStages - 1; i >= 0; --i) {
            const StageKey& s = key_.stages[i];
            if (!Runs(i))
                continue;
            // Bit i of unitsRead says that unit i's colour is used. A stage that can reject
            // fragments or replace depth is kept even if its bit is clear.
            if (SideEffect(s.op) || ((unitsRead >> i) & 1))
                needed_[i] = needed_[i] || s.op != Op::None;
            if (!needed_[i])
                continue;
            switch (s.op) {
            case Op::Texture1D:
            case Op::Texture2D:
            case Op::TextureRectangle:
            case Op::TextureCube:
            case Op::Texture3D:
            case Op::PassThrough:
            case Op::CullFragment:
                break;
            case Op::DotProduct2D:
            case Op::DotProductRectangle:
            case Op::DotProductDepthReplace:
                needed_[i - 1] = true;
                break;
            case Op::DotProductDiffuseCube:
                needed_[i - 1] = true;
                // Stage i writes that dot product itself, so its input must be there even if stage
                // i + 1 is not needed. Runs has made sure that i + 1 exists.
                needed_[key_.stages[i + 1].previous] = true; // the next stage's dot product
                break;
            case Op::DotProductCube:
            case Op::DotProduct3D:
            case Op::DotProductReflectCube:
            case Op::DotProductConstEyeReflectCube:
                needed_[i - 1] = needed_[i - 2] = true;
                break;
            default:
                break;
            }
            // The operation's own input, besides the neighbouring dot products marked above.
            if (UsesPrevious(s.op))
                needed_[s.previous] = true;
        }
    }

    static bool SideEffect(Op op) {
        return op == Op::CullFragment || op == Op::DotProductDepthReplace ||
               op == Op::DotProductAffineDepthReplace;
    }

    static bool UsesPrevious(Op op) {
        switch (op) {
        case Op::None:
        case Op::Texture1D:
        case Op::Texture2D:
        case Op::TextureRectangle:
        case Op::TextureCube:
        case Op::Texture3D:
        case Op::PassThrough:
        case Op::CullFragment:
            return false;
        default:
            return true;
        }
    }

    // Whether stage i can run where it is: the stages it reads come before it and have
    // results. The consistency rules make sure of more; this keeps the text well formed.
    bool Runs(int i) const {
        // `back` is how many stages directly before this one supply dot products. Only their
        // existence is tested here, not their operations. The answer for a stage stays the same
        // once Write has settled the results before it.
        const StageKey& s = key_.stages[i];
        int back = 0;
        switch (s.op) {
        case Op::None:
        case Op::Texture1D:
        case Op::Texture2D:
        case Op::TextureRectangle:
        case Op::TextureCube:
        case Op::Texture3D:
        case Op::PassThrough:
        case Op::CullFragment:
            return true;
        case Op::DotProduct2D:
        case Op::DotProductRectangle:
        case Op::DotProductDepthReplace:
            back = 1;
            break;
        case Op::DotProductDiffuseCube:
            back = 1;
            // The next stage's dot product is written during this stage, so its input must come
            // before stage i: for a diffuse cube at stage 2, stage 3 may read 0 or 1 but not 2.
            if (i + 1 >= kStages || key_.stages[i + 1].previous >= i ||
                !HasResult(key_.stages[i + 1].previous))
                return false;
            break;
        case Op::DotProductCube:
        case Op::DotProduct3D:
        case Op::DotProductReflectCube:
        case Op::DotProductConstEyeReflectCube:
            back = 2;
            break;
        default:
            break;
        }
        return i >= back && s.previous < i && HasResult(s.previous);
    }

    bool HasResult(int stage) const {
        const Result t = info_[stage].type;
        return t != Result::Invalid && t != Result::Float;
    }

    void Stage(int i) {
        // Asked again because MarkNeeded marks neighbouring stages without testing whether they
        // can run.
        if (!Runs(i)) {
            code_.envNone[i] = true;
            return;
        }
        const StageKey& s = key_.stages[i];
        const char* prev = kResult[s.previous < kStages ? s.previous : 0];
        code_.envNone[i] = true; // until the stage gives a colour
        switch (s.op) {
        case Op::None:
            return;
        case Op::Texture1D:
        case Op::Texture2D:
        case Op::TextureRectangle:
        case Op::Texture3D:
            // Cleared before Fetch here and in the cases below, as Fetch sets it again for
            // textures that give no colour; clearing it afterwards would lose that.
            code_.envNone[i] = false;
            Fetch(i, kCoord[i], true);
            // The projective fetch needs q besides the target's own coordinates: 9 for 1D, 11 for
            // 2D and rectangle, 15 for 3D.
            Reads(i, uint8_t(8 | (s.op == Op::Texture1D ? 1 : s.op == Op::Texture3D ? 7 : 3)));
            return;
        case Op::TextureCube:
            code_.envNone[i] = false;
            // A cube lookup depends only on the direction of (s, t, r), so there is no division by
            // q.
            Fetch(i, kCoord[i], false);
            Reads(i, 7);
            return;
        case Op::PassThrough:
            Reads(i, 0xF);
            // The clamp to [0, 1] makes the result agree with the unsigned type StageInfo gives
            // it.
            Line(std::string("MOV_SAT ") + Temp(kResult[i]) + ", " + kCoord[i]);
            code_.rgba[i] = kResult[i];
            code_.envNone[i] = false;
            code_.envBase[i] = BaseFormat::Rgba;
            return;
        case Op::CullFragment: {
            // 1 where a comparison succeeds, 0 where it fails; less a half, KIL drops the
            // fragment on any failure.
            const char* k = Temp("tsk");
            Reads(i, 0xF);
            std::string geq, less;
            // Sorts the components into two write masks, a set bit meaning the test for at least
            // 0. Modes 5 give "xz" for SGE and "yw" for SLT. An empty mask would be malformed, so
            // its instruction is left out.
            for (int c = 0; c < 4; ++c)
                ((s.cullModes >> c) & 1 ? geq : less) += kDot[c];
            if (!geq.empty())
                Line(std::string("SGE ") + k + "." + geq + ", " + kCoord[i] + ", 0");
            if (!less.empty())
                Line(std::string("SLT ") + k + "." + less + ", " + kCoord[i] + ", 0");
            Line(std::string("SUB ") + k + ", " + k + ", 0.5");
            Line(std::string("KIL ") + k);
            return;
        }
        case Op::Offset2D:
        case Op::OffsetRectangle:
        case Op::OffsetHilo2D:
        case Op::OffsetHiloRectangle:
            code_.envNone[i] = false;
            Fetch(i, OffsetCoord(i, false), false);
            return;
        case Op::OffsetProjective2D:
        case Op::OffsetProjectiveRectangle:
        case Op::OffsetHiloProjective2D:
        case Op::OffsetHiloProjectiveRectangle:
            code_.envNone[i] = false;
            Fetch(i, OffsetCoord(i, true), false);
            return;
        case Op::Offset2DScale:
        case Op::OffsetRectangleScale:
        case Op::OffsetProjective2DScale:
        case Op::OffsetProjectiveRectangleScale: {
            const bool projective =
                s.op == Op::OffsetProjective2DScale || s.op == Op::OffsetProjectiveRectangleScale;
            code_.envNone[i] = false;
            Fetch(i, OffsetCoord(i, projective), false);
            // The colour's red, green and blue scaled by clamp(bias + scale * mag, 0, 1);
            // the shader result is the texel unscaled.
            const std::string sb = "program.local[" + std::to_string(OffsetScaleBiasLocal(i)) + "]";
            // The local's x is the scale and y the bias, as UploadConstants packs them. Scale 2,
            // bias 0.1 and magnitude 0.3 give the factor 0.7; alpha is copied unscaled.
            const char* k = Temp("tsk");
            const char* c = Temp(kColour[i]);
            Line(std::string("MAD_SAT ") + k + ".x, " + sb + ".x, " + prev + ".z, " + sb + ".y");
            Line(std::string("MUL ") + c + ".xyz, " + kResult[i] + ", " + k + ".x");
            Line(std::string("MOV ") + c + ".w, " + kResult[i] + ".w");
            code_.rgba[i] = c;
            code_.rgbaSigned[i] = false;
            return;
        }
        case Op::DependentAR:
            code_.envNone[i] = false;
            // Alpha becomes s and red becomes t.
            Fetch(i, std::string(prev) + ".wxxx", false);
            return;
        case Op::DependentGB:
            code_.envNone[i] = false;
            // Green becomes s and blue becomes t.
            Fetch(i, std::string(prev) + ".yzzz", false);
            return;
        case Op::DependentHilo2D:
            code_.envNone[i] = false;
            Fetch(i, std::string(prev) + ".xyyy", false);
            return;
        case Op::DependentRGB3D:
            code_.envNone[i] = false;
            Fetch(i, std::string(prev) + ".xyzz", false);
            return;
        case Op::DependentRGBCube: {
            code_.envNone[i] = false;
            const int p = s.previous < kStages ? s.previous : 0;
            // An unsigned colour is expanded to [-1, 1] first, since otherwise no component could
            // be negative and only part of the cube could be reached.
            if (info_[p].rgbSigned) {
                Fetch(i, prev, false);
            } else {
                const char* v = Temp("tsv");
                Line(std::string("MAD ") + v + ", " + prev + ", 2, -1");
                Fetch(i, v, false);
            }
            return;
        }
        case Op::DotProduct:
            Dot(i);
            return;
        case Op::DotProductDepthReplace: {
            Dot(i);
            const char* k = Temp("tsk");
            // The depth is the previous stage's dot product divided by this one's: 1 and 2 give
            // 0.5.
            Line(std::string("RCP ") + k + ".z, " + DotOf(i));
            Line(std::string("MUL ") + k + ".z, " + DotOf(i - 1) + ", " + k + ".z");
            // ReplaceDepth writes tsk's x and y only.
            ReplaceDepth(std::string(k) + ".z");
            return;
        }
        case Op::DotProductAffineDepthReplace:
            Dot(i);
            ReplaceDepth(DotOf(i));
            return;
        case Op::DotProductPassThrough:
            Dot(i);
            // A single component as operand is repeated, so all four components get the clamped
            // dot product.
            Line(std::string("MOV_SAT ") + Temp(kResult[i]) + ", " + DotOf(i));
            code_.rgba[i] = kResult[i];
            code_.envNone[i] = false;
            code_.envBase[i] = BaseFormat::Rgba;
            return;
        case Op::DotProduct1D:
            Dot(i);
            code_.envNone[i] = false;
            Fetch(i, DotOf(i), false);
            return;
        case Op::DotProduct2D:
        case Op::DotProductRectangle: {
            Dot(i);
            const char* v = Temp("tsv");
            // tsv is free again once Dot has used it. The earlier stage's dot product becomes s
            // and this one's t.
            Line(std::string("MOV ") + v + ".x, " + DotOf(i - 1));
            Line(std::string("MOV ") + v + ".y, " + DotOf(i));
            code_.envNone[i] = false;
            Fetch(i, v, false);
            return;
        }
        case Op::DotProductCube:
        case Op::DotProduct3D: {
            Dot(i);
            code_.envNone[i] = false;
            Fetch(i, DotVector(i - 2, i - 1, i), false);
            return;
        }
        case Op::DotProductDiffuseCube:
            Dot(i);
            // Computed early because this lookup needs it as its third coordinate; the next stage
            // still uses it for its own lookup.
            if (i + 1 < kStages)
                Dot(i + 1);
            code_.envNone[i] = false;
            Fetch(i, DotVector(i - 1, i, i + 1 < kStages ? i + 1 : i), false);
            return;
        case Op::DotProductReflectCube:
        case Op::DotProductConstEyeReflectCube: {
            Dot(i);
            const std::string n = DotVector(i - 2, i - 1, i);
            const char* e = Temp("tse");
            if (s.op == Op::DotProductReflectCube) {
                // The eye vector is made of the q coordinates of the three stages, the earliest
                // giving x.
                for (int k = 0; k < 3; ++k) {
                    Line(std::string("MOV ") + e + "." + kDot[k] + ", " + kCoord[i - 2 + k] + ".w");
                    Reads(i - 2 + k, 8);
                }
            } else {
                Line(std::string("MOV ") + e + ", program.local[" +
                     std::to_string(ConstEyeLocal(i)) + "]");
            }
            // R = 2 (N.E) / (N.N) N - E
            const char* k = Temp("tsk");
            // N need not have unit length. With N = (0, 0, 2) and E = (0, 0.6, 0.8), the products
            // are 1.6 and 4, the quotient 0.4 doubles to 0.8, and R is (0, -0.6, 0.8). R replaces
            // E in tse, which then serves as the coordinate.
            Line(std::string("DP3 ") + k + ".x, " + n + ", " + e);
            Line(std::string("DP3 ") + k + ".y, " + n + ", " + n);
            Line(std::string("RCP ") + k + ".y, " + k + ".y");
            Line(std::string("MUL ") + k + ".x, " + k + ".x, " + k + ".y");
            Line(std::string("ADD ") + k + ".x, " + k + ".x, " + k + ".x");
            Line(std::string("MAD ") + e + ".xyz, " + n + ", " + k + ".x, -" + e);
            code_.envNone[i] = false;
            Fetch(i, e, false);
            return;
        }
        }
    }

    // (dot a, dot b, dot c) in tsn.
    std::string DotVector(int a, int b, int c) {
        const char* n = Temp("tsn");
        // The lower clamp keeps the index into kDot valid. For stage 3 the three are tsd's y, z
        // and w, moved to x, y and z of tsn.
        const int at[3] = {a < 0 ? 0 : a, b < 0 ? 0 : b, c};
        for (int k = 0; k < 3; ++k)
            Line(std::string("MOV ") + n + "." + kDot[k] + ", " + DotOf(at[k]));
        return n;
    }

    const ProgramKey& key_;
    Info info_[kStages];
    bool dotDone_[kStages] = {};
    bool needed_[kStages] = {};
    // In order of first use, without duplicates; Write declares them all in one statement.
    std::vector<std::string> temps_;
    std::string body_;
    StageCode code_;
};

} // namespace

StageCode GenerateStages(const ProgramKey& key, uint32_t unitsRead) {
    // With neither the shaders nor the decoding of conventional lookups asked for, the caller gets
    // a default StageCode with no text.
    if (!key.enabled && !key.conventional)
        return {};
    return Writer(key).Write(unitsRead);
}

// Sends to whichever fragment program is bound, so the caller must bind the right one first. The
// indices come from the same functions the text uses and must stay in step with it.
void UploadConstants(PFNGLPROGRAMLOCALPARAMETER4FVARBPROC send, int unit, const UnitConstants& c) {
    // Each local takes four floats; the zeros fill components that the generated text does not
    // use.
    const GLfloat scaleBias[4] = {c.offsetScale, c.offsetBias, 0, 0};
    const GLfloat eye[4] = {c.constEye[0], c.constEye[1], c.constEye[2], 0};
    send(GL_FRAGMENT_PROGRAM_ARB, GLuint(OffsetMatrixLocal(unit)), c.offsetMatrix);
    send(GL_FRAGMENT_PROGRAM_ARB, GLuint(OffsetScaleBiasLocal(unit)), scaleBias);
    send(GL_FRAGMENT_PROGRAM_ARB, GLuint(ConstEyeLocal(unit)), eye);
}

} // namespace nvgl::ts
