/*
 * Runs generated vertex programs through both the interpreter and the GL entry points, and reports
 * the first place where the two differ by more than the arithmetic allows. Tolerances steps
 * through a program and gives every result component either an error bound or a flag saying that
 * no value can be expected of it. HostRun::Open makes a context current and sets up a float frame
 * buffer with one fragment program per observed register; HostRun::Check needs that context still
 * current. Check loads the cases, compares the parameters left by state programs, draws each
 * vertex program as points, reads all pixels back at once and judges them by those tolerances.
 */
#include "nvgl_vp/differential.h"

#include "fake_core.h"
#include "nvgl/vertex_program/assembler.h"
#include "nvgl/vertex_program/hooks.h"
#include "nvgl/vertex_program/interpreter.h"
#include "nvgl_vp/entry_points.h"
#include "support/gl_framebuffer.h"
#include "support/glx_pbuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

namespace nvgl_vp_diff {
namespace {

using nvgl::vp::Opcode;
using nvgl::vp::RegFile;

constexpr double kRound = 1.0 / 4194304.0; // 2^-22: one rounding either way, and then some
constexpr double kRecip = 1.0 / 4194304.0; // RCP, RSQ
constexpr double kApprox = 1.0 / 2048.0;   // EXP, LOG, LIT's z
constexpr double kFltMax = double(FLT_MAX);

// A component as the analysis sees it: the interpreter's value and how far the host may be.
struct Num {
    float v = 0;
    // An absolute bound, not a relative one. Zero means the host must agree exactly.
    double e = 0;
    // Once set, the host may show any value, e no longer matters, and whatever is computed from
    // this component is normally open too.
    bool any = false;
};

// Only this sign of NaN makes the result of SLT and SGE open; a positive NaN must compare alike on
// both sides.
bool NegativeNaN(float v) {
    return std::isnan(v) && std::signbit(v);
}

// A result the host may make a denormal where the extension makes zero.
double Denormal(double x) {
    // The slack is a whole FLT_MIN, not |x|, so it covers every denormal: 1e-39 gives about
    // 1.2e-38, while 0 and 1e-37 give nothing.
    return x != 0 && std::fabs(x) < double(FLT_MIN) ? double(FLT_MIN) : 0.0;
}

// An error that reaches past the largest float may overflow on one side only.
bool MayOverflow(double x, double e) {
    // The second test leaves out values that overflow on both sides: twice the largest float with
    // a small e is infinite either way and stays comparable. An exact value (e of 0) never counts.
    return e > 0 && std::fabs(x) + e > kFltMax &&
           std::fabs(x) - e <= kFltMax * (1 + 1.0 / 16777216);
}

// How far a value is from the nearest whole number.
double FromWhole(double t) {
    // Compared with an error, this tells whether floor may land on either side: 2.9 is 0.1 away,
    // so an error of 0.2 could make its floor 2 or 3.
    return std::fabs(t - std::nearbyint(t));
}

// a * b as the extension makes it (zero times anything finite is +0), with its error.
struct Product {
    // Two 24-bit significands fit a double, so for finite factors this product is exact and cannot
    // overflow; going past the float range is recorded in overflows instead.
    double p = 0; // in double: what IEEE single would round
    double e = 0;
    bool any = false;
    bool fromInfinity = false; // an input was not finite
    bool overflows = false;    // finite inputs, a product past the largest float
};

// The error terms serve only finite factors; anything else returns early with e at 0, as an
// infinity or NaN is compared by kind and not by distance.
Product Mul(const Num& a, const Num& b) {
    Product r;
    r.any = a.any || b.any;
    const bool fa = std::isfinite(a.v), fb = std::isfinite(b.v);
    r.p = double(a.v) * double(b.v);
    if (!fa || !fb) {
        r.fromInfinity = true;
        // Zero times Inf or NaN: the extension asks for 0 in one place and lets it be NaN
        // in another, and the host's compiler folds a zero it can see into 0. So is a
        // factor that may be zero.
        const Num& other = fa ? a : b;
        // An exact zero passes as well, since 0 <= 0. A factor of 0.5 with an error of 0.1 cannot
        // be zero, so its product with an infinity stays comparable.
        if (fa != fb && std::fabs(double(other.v)) <= other.e)
            r.any = true;
        return r;
    }
    // The worst case of (a + ea)(b + eb) - ab. For 2 within 0.1 times 3 within 0.2 it is 0.4 + 0.3
    // + 0.02 = 0.72.
    r.e = std::fabs(double(a.v)) * b.e + std::fabs(double(b.v)) * a.e + a.e * b.e;
    // Exact factors get no rounding allowance: both sides round the same product once, so a lone
    // MUL must match exactly unless its result is denormal.
    if (r.e > 0)
        r.e += kRound * std::fabs(r.p);
    r.e += Denormal(r.p);
    r.overflows = std::fabs(r.p) > kFltMax * (1 + 1.0 / 16777216);
    r.any |= MayOverflow(r.p, r.e);
    // Cleared only after MayOverflow has used it. What is left is infinite on both sides, where a
    // distance means nothing.
    if (r.overflows)
        r.e = 0;
    return r;
}

// A sum of products (and an addend) that the host may fuse or reorder.
Num SumOfProducts(const Product* p, int n, const Num* addend) {
    // Only e and any are filled in. The value stays 0 because Values later takes the real one from
    // the interpreter.
    Num r;
    bool fromInfinity = addend && !std::isfinite(addend->v);
    int overflows = 0;
    double sum = addend ? double(addend->v) : 0.0;
    // Rounding grows with the size of the terms, not of the result. For 1000 - 999 the sum is 1
    // but the magnitude 1999, so about 0.00095 is allowed, where a bound taken from the sum would
    // be far too tight.
    double magnitude = std::fabs(sum);
    r.e = addend ? addend->e : 0.0;
    r.any = addend && addend->any;
    // Infinities of both signs make NaN in IEEE order, and may not where the host's compiler
    // reorders the sum (a replicated factor taken out of a dot product, say).
    bool positive = addend && addend->v == std::numeric_limits<float>::infinity();
    bool negative = addend && addend->v == -std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i) {
        // An overflowed product is still finite in double, so the flag and the sign of p stand in
        // for the infinity it becomes in single precision.
        positive |=
            p[i].p == std::numeric_limits<double>::infinity() || (p[i].overflows && p[i].p > 0);
        negative |=
            p[i].p == -std::numeric_limits<double>::infinity() || (p[i].overflows && p[i].p < 0);
    }
    r.any |= positive && negative;
    // Two terms not finite: the host's compiler may fold x * -1 + x into 0.
    int infinite = addend && !std::isfinite(addend->v) ? 1 : 0;
    for (int i = 0; i < n; ++i)
        infinite += p[i].fromInfinity || p[i].overflows ? 1 : 0;
    r.any |= infinite > 1;
    for (int i = 0; i < n; ++i) {
        r.any |= p[i].any;
        fromInfinity |= p[i].fromInfinity;
        overflows += p[i].overflows ? 1 : 0;
        r.e += p[i].e;
        sum += p[i].p;
        magnitude += std::fabs(p[i].p);
    }
    if (fromInfinity || overflows > 0) {
        // A product past the largest float from finite factors: infinite here, and on the
        // host perhaps fused with the rest or reordered.
        if (overflows > 0)
            r.any = true;
        // The result is an infinity or NaN here, or already open, so no distance applies.
        r.e = 0;
        return r;
    }
    r.e += 2 * kRound * magnitude + Denormal(sum);
    r.any |= MayOverflow(sum, r.e);
    return r;
}

// A forward error analysis. The values in temps_ are renewed from the interpreter before each
// instruction, while their errors and flags are carried from step to step. Program and arrays are
// held by reference and must outlive Run. The state is never reset, so one object serves one Run.
class Analysis {
  public:
    Analysis(const nvgl::vp::Program& p, const float (*attribs)[4], const float (*params)[4],
             uint16_t openAttribs)
        : program_(p), attribs_(attribs), params_(params), openAttribs_(openAttribs) {}

    void Run(Tolerance (*out)[4]) {
        // The temporaries' values after each instruction, from the interpreter itself: a
        // prefix of the program that then moves every temporary to a result register.
        for (size_t k = 0; k < program_.code.size(); ++k) {
            // Values(k) executes only the k instructions before this one, so Step sees its
            // operands as they were before the instruction writes. Swapping the two calls would
            // use stale values. The cost grows with the square of the program's length, as each
            // prefix runs from the start.
            Values(k);
            Step(program_.code[k]);
        }
        for (int o = 0; o < nvgl::vp::kOutputCount; ++o) {
            for (int c = 0; c < 4; ++c)
                out[o][c] = results_[o][c];
        }
    }

  private:
    void Values(size_t k) {
        // A copy, so that the program under analysis keeps its own code while its other fields
        // still reach Execute.
        nvgl::vp::Program prefix = program_;
        prefix.code.assign(program_.code.begin(), program_.code.begin() + long(k));
        for (int t = 0; t < nvgl::vp::kTempCount; ++t) {
            nvgl::vp::Instruction mov;
            mov.op = Opcode::MOV;
            mov.dst.file = RegFile::Output;
            // Temporary t is read back from result register 1 + t, so kOutputCount must be larger
            // than kTempCount. The moves come last and replace whatever the prefix wrote there.
            // Mask and swizzle are left at Instruction's defaults, and the read-back below relies
            // on those moving all four components in place.
            mov.dst.index = uint8_t(1 + t);
            mov.src[0].file = RegFile::Temp;
            mov.src[0].index = uint8_t(t);
            mov.sourceCount = 1;
            prefix.code.push_back(mov);
        }
        // Execute changes the parameters of a state program in place, so each run gets a fresh
        // copy and params_ stays as given.
        float params[nvgl::vp::kParamCount][4];
        std::memcpy(params, params_, sizeof params);
        float outputs[nvgl::vp::kOutputCount][4];
        nvgl::vp::Execute(prefix, attribs_, params, outputs);
        for (int t = 0; t < nvgl::vp::kTempCount; ++t) {
            // Only the value is replaced; e and any belong to the analysis and must survive from
            // the earlier steps.
            for (int c = 0; c < 4; ++c)
                temps_[t][c].v = outputs[1 + t][c];
        }
    }

    static Num Input(float v) {
        // A denormal input is zero to the extension, itself to a host that keeps denormals.
        Num n;
        // An input of 1e-39 becomes 0 with an error of 1e-39, which covers both kinds of host. The
        // zero keeps the input's sign.
        n.v = std::fpclassify(v) == FP_SUBNORMAL ? std::copysign(0.0f, v) : v;
        n.e = n.v != v ? std::fabs(double(v)) : 0.0;
        return n;
    }

    // Reads the whole register before swizzling, since a swizzle may pick any component, and each
    // error travels with its value. Negation leaves e alone because it is a magnitude.
    void Fetch(const nvgl::vp::Source& s, Num out[4]) const {
        Num reg[4];
        for (int c = 0; c < 4; ++c) {
            switch (s.file) {
            case RegFile::Attrib:
                reg[c] = Input(attribs_[s.index][c]);
                // One bit per attribute register; a set bit opens all four components whatever
                // their values.
                reg[c].any = (openAttribs_ >> s.index) & 1;
                break;
            case RegFile::Temp:
                reg[c] = temps_[s.index][c];
                break;
            case RegFile::Param:
                if (s.relative) {
                    const long i = address_ + s.offset;
                    // A relative index outside the parameters reads as zero: with the address at
                    // -2 and an offset of 1 the index is -1. If the address itself is uncertain,
                    // the host may have read another register, so the component is open.
                    reg[c] = i >= 0 && i < nvgl::vp::kParamCount ? Input(params_[i][c]) : Num{};
                    reg[c].any |= addressAny_;
                } else {
                    reg[c] = Input(params_[s.index][c]);
                }
                break;
            default:
                break;
            }
        }
        for (int c = 0; c < 4; ++c) {
            out[c] = reg[s.swizzle[c]];
            if (s.negate)
                out[c].v = -out[c].v;
        }
    }

    // Applies one error rule per opcode. Operands are copied out first, so an instruction may
    // write a register it also reads. The rules set e and any in r and mostly leave v at 0,
    // because v is not used after the switch.
    void Step(const nvgl::vp::Instruction& ins) {
        Num a[4], b[4], cc[4], r[4];
        if (ins.sourceCount > 0)
            Fetch(ins.src[0], a);
        if (ins.sourceCount > 1)
            Fetch(ins.src[1], b);
        if (ins.sourceCount > 2)
            Fetch(ins.src[2], cc);
        switch (ins.op) {
        case Opcode::ARL: {
            const Num& t = a[0];
            // floor(NaN) is no integer; an error may tip the floor.
            addressAny_ = t.any || std::isnan(t.v) ||
                          (t.e > 0 && std::isfinite(t.v) && FromWhole(double(t.v)) <= t.e);
            float f = std::floor(t.v);
            // Written as a negated comparison so that NaN also takes the lower bound. The cast to
            // long below is then always defined, for infinities too.
            if (!(f > -1.0e6f))
                f = -1.0e6f;
            if (f > 1.0e6f)
                f = 1.0e6f;
            address_ = long(f);
            return;
        }
        case Opcode::MOV:
        case Opcode::ABS:
            // Taking a magnitude cannot widen an error, so ABS shares the rule of MOV.
            for (int i = 0; i < 4; ++i)
                r[i] = a[i];
            break;
        case Opcode::ADD:
        case Opcode::SUB:
            for (int i = 0; i < 4; ++i) {
                const double y = ins.op == Opcode::ADD ? double(b[i].v) : -double(b[i].v);
                const double x = double(a[i].v) + y;
                Num n;
                // Two infinities or NaNs: the host's compiler may fold x - x into 0.
                n.any = a[i].any || b[i].any || (!std::isfinite(a[i].v) && !std::isfinite(b[i].v));
                if (std::isfinite(a[i].v) && std::isfinite(b[i].v)) {
                    // Errors add up: 0.5 and 0.25 make 0.75 plus a rounding. With exact operands
                    // both sides round the same sum once, so no allowance is added.
                    n.e = a[i].e + b[i].e;
                    if (n.e > 0)
                        n.e += kRound * std::fabs(x);
                    n.e += Denormal(x);
                    n.any |= MayOverflow(x, n.e);
                }
                r[i] = n;
            }
            break;
        case Opcode::MUL:
            for (int i = 0; i < 4; ++i) {
                const Product p = Mul(a[i], b[i]);
                r[i] = Num{0, p.e, p.any};
            }
            break;
        case Opcode::MAD:
            for (int i = 0; i < 4; ++i) {
                const Product p = Mul(a[i], b[i]);
                r[i] = SumOfProducts(&p, 1, &cc[i]);
            }
            break;
        case Opcode::DP3:
        case Opcode::DP4:
        case Opcode::DPH: {
            Product p[4];
            // DPH multiplies three components as DP3 does, and adds the w of its second operand
            // unmultiplied as the addend.
            const int n = ins.op == Opcode::DP4 ? 4 : 3;
            for (int i = 0; i < n; ++i)
                p[i] = Mul(a[i], b[i]);
            const Num* w = ins.op == Opcode::DPH ? &b[3] : nullptr;
            Num s = SumOfProducts(p, n, w);
            // The host may take a replicated factor out (x * (a + b + c)), where the sum of
            // the other operand can overflow though no product does.
            double sa = 0, sb = 0;
            for (int i = 0; i < n; ++i)
                sa += std::fabs(double(a[i].v)), sb += std::fabs(double(b[i].v));
            s.any |= sa > kFltMax || sb > kFltMax;
            // Some hosts (zink) make a three-component dot product a four-component one
            // with a w of zero, so an infinity or NaN in the w a DP3 (or DPH) does not read
            // may make NaN.
            if (ins.op == Opcode::DP3)
                s.any |= !std::isfinite(a[3].v) || !std::isfinite(b[3].v);
            if (ins.op == Opcode::DPH)
                s.any |= !std::isfinite(a[3].v);
            for (int i = 0; i < 4; ++i)
                r[i] = s;
            break;
        }
        case Opcode::DST: {
            // Only y is computed. The x component is a constant without error, and z and w are
            // copies that keep the error of their own operand.
            const Product p = Mul(a[1], b[1]);
            r[0] = Num{};
            r[1] = Num{0, p.e, p.any};
            r[2] = a[2];
            r[3] = b[3];
            break;
        }
        case Opcode::MIN:
        case Opcode::MAX:
            for (int i = 0; i < 4; ++i) {
                Num n;
                n.any = a[i].any || b[i].any || std::isnan(a[i].v) || std::isnan(b[i].v);
                const double gap = std::fabs(double(a[i].v) - double(b[i].v));
                // If the ranges meet, either operand may win and the larger error covers both;
                // otherwise the winner is certain and its own error is enough. MIN of 1 within 0.1
                // and 5 within 2 has a gap of 4, above 2.1, so 0.1. Against 2 within 1 the gap is
                // 1, below 1.1, so 1.
                n.e = gap <= a[i].e + b[i].e                         ? std::max(a[i].e, b[i].e)
                      : (ins.op == Opcode::MIN) == (a[i].v < b[i].v) ? a[i].e
                                                                     : b[i].e;
                r[i] = n;
            }
            break;
        case Opcode::SLT:
        case Opcode::SGE:
            for (int i = 0; i < 4; ++i) {
                Num n;
                const double e = a[i].e + b[i].e;
                // The result is 0 or 1, so it is either exact or wholly open, with no bound in
                // between. Comparing 1 within 0.01 to an exact 1.005 is open. Exact operands must
                // agree even when they are equal.
                n.any = a[i].any || b[i].any || NegativeNaN(a[i].v) || NegativeNaN(b[i].v) ||
                        (e > 0 && std::fabs(double(a[i].v) - double(b[i].v)) <= e);
                r[i] = n;
            }
            break;
        case Opcode::RCP:
        case Opcode::RCC:
        case Opcode::RSQ: {
            const Num& t = a[0];
            Num n;
            n.any = t.any;
            const double x = ins.op == Opcode::RSQ ? std::fabs(double(t.v)) : double(t.v);
            if (std::isfinite(t.v)) {
                if (t.e > 0 && std::fabs(x) <= t.e) {
                    n.any = true; // near zero: near an infinity
                } else if (x != 0) {
                    // The branch above guarantees q < 1 here. For 1/x the worst case is x - e:
                    // with x = 2 and e = 0.5, q is 0.25 and q / (1 - q) a third, and 1/1.5 is
                    // indeed a third above 1/2. A square root halves the relative error. An exact
                    // zero skips all this and gets no allowance.
                    const double q = t.e / std::fabs(x);
                    const double rel = (ins.op == Opcode::RSQ ? 0.5 : 1.0) * q / (1 - q) + kRecip;
                    const double u = ins.op == Opcode::RSQ ? 1 / std::sqrt(x) : 1 / x;
                    // RCC limits the magnitude of its result, so the bound is scaled to the
                    // limited value: for x = 1e30 it uses 5.4e-20 and not 1e-30. A value held in
                    // that range cannot be denormal, so RCC needs no Denormal term.
                    const double clamped =
                        std::min(std::max(std::fabs(u), 5.42101086243e-20), 1.84467440737e19);
                    n.e = ins.op == Opcode::RCC ? rel * clamped : rel * std::fabs(u) + Denormal(u);
                }
            }
            for (int i = 0; i < 4; ++i)
                r[i] = n;
            break;
        }
        case Opcode::EXP: {
            const Num& t = a[0];
            for (int i = 0; i < 4; ++i)
                r[i] = Num{0, 0, t.any};
            if (!std::isfinite(t.v))
                break;
            // A floor that may tip changes x by a factor of two and moves y from near 0 to near 1,
            // so no small bound would hold. The w component does not depend on the operand and
            // stays comparable.
            if (t.e > 0 && FromWhole(double(t.v)) <= t.e) {
                r[0].any = r[1].any = r[2].any = true;
                break;
            }
            const double f = std::floor(double(t.v));
            if (f > 127 || f < -126)
                break;
            const double z = std::ldexp(1.0, int(f)) * std::exp2(double(t.v) - f);
            // With the floor settled, y is the operand less a constant and keeps its error; x is
            // an exact power of two and needs none.
            r[1].e = t.e;
            // The slope of 2^t is z * ln 2. For t = 3.5 within 0.001, z is about 11.31, which
            // gives 0.0055 for the approximation and 0.0078 for the operand, about 0.0134
            // together.
            r[2].e = kApprox * std::max(1.0, z) + z * std::log(2.0) * t.e;
            r[2].any = t.any || z + r[2].e > kFltMax;
            break;
        }
        case Opcode::LOG: {
            const Num& t = a[0];
            for (int i = 0; i < 4; ++i)
                r[i] = Num{0, 0, t.any};
            const double x = std::fabs(double(t.v));
            if (!std::isfinite(x) || x == 0)
                break;
            // The operand may be zero on one side, where the logarithm runs off to minus infinity.
            if (t.e > 0 && x <= t.e) {
                r[0].any = r[1].any = r[2].any = true;
                break;
            }
            int exponent = 0;
            std::frexp(x, &exponent);
            // frexp returns a mantissa in [0.5, 1), so its exponent is one above the one wanted
            // here. For x = 6 it is 3, giving low = 4 and high = 8; y is then 6 / 4 = 1.5 and its
            // error t.e / 4.
            const double low = std::ldexp(1.0, exponent - 1), high = 2 * low;
            // Near a power of two the exponent and mantissa may jump.
            if (t.e > 0 && std::min(x - low, high - x) <= t.e)
                r[0].any = r[1].any = true;
            r[1].e = t.e / low;
            const double z = std::log2(x);
            // The slope of log2 is 1 / (x * ln 2), so a given operand error weighs more as x gets
            // smaller.
            r[2].e = kApprox * std::max(1.0, std::fabs(z)) + t.e / (x * std::log(2.0));
            break;
        }
        case Opcode::LIT: {
            r[0] = r[3] = Num{};
            // A NaN in any of the four components opens both y and z.
            bool nan = false;
            for (int i = 0; i < 4; ++i)
                nan |= std::isnan(a[i].v);
            // Clamping x at zero cannot widen its error, so y takes it over unchanged.
            r[1] = Num{0, a[0].e, a[0].any || nan};
            Num z{0, 0, a[0].any || a[1].any || a[3].any || nan};
            const double x = double(a[0].v);
            if (a[0].e > 0 && std::fabs(x) <= a[0].e) {
                z.any = true; // the branch on x > 0 may go either way
            } else if (x > 0) {
                const double y = std::max(0.0, double(a[1].v));
                const double limit = 128.0 - 1.0 / 256.0;
                // The exponent is limited to within 127.99609375 of zero before use; limiting
                // cannot widen its error either, so a[3].e still holds.
                const double w = std::min(std::max(double(a[3].v), -limit), limit);
                const bool extreme = y == 0 || std::isinf(y);
                if ((a[1].e > 0 && y <= a[1].e) ||
                    (extreme && a[3].e > 0 && std::fabs(w) <= a[3].e)) {
                    z.any = true; // 0 or Inf to a power near 0: 0, 1 or Inf
                } else if (y > 0 && w != 0) {
                    const double power = std::exp2(w * std::log2(y));
                    // The relative change of y^w is w * dy / y + ln(y) * dw. For y = 2 within 0.01
                    // and an exact w of 3 that is 4/2048 + 0.015, about 0.017, and the power of 8
                    // makes it about 0.136.
                    const double rel = kApprox * (1 + std::fabs(w)) + std::fabs(w) * a[1].e / y +
                                       std::fabs(std::log(y)) * a[3].e;
                    z.e = rel * power + double(FLT_MIN);
                    if (power * (1 + rel) > kFltMax)
                        z.any = true;
                }
            }
            r[2] = z;
            break;
        }
        }
        Num* dst = ins.dst.file == RegFile::Temp ? temps_[ins.dst.index] : nullptr;
        for (int i = 0; i < 4; ++i) {
            // Components outside the mask keep the error and flag of the last instruction that
            // wrote them.
            if (!(ins.dst.mask & (1u << i)))
                continue;
            // An error bound that is no number (an infinity met a zero) bounds nothing.
            if (!(r[i].e < std::numeric_limits<double>::infinity()))
                r[i].any = true;
            if (dst) {
                // The value is not stored: Values replaces it before the next step reads it.
                dst[i].e = r[i].e;
                dst[i].any = r[i].any;
            } else if (ins.dst.file == RegFile::Output) {
                results_[ins.dst.index][i].error = r[i].e;
                results_[ins.dst.index][i].any = r[i].any;
            }
        }
    }

    const nvgl::vp::Program& program_;
    const float (*attribs_)[4];
    const float (*params_)[4];
    Num temps_[nvgl::vp::kTempCount][4];
    Tolerance results_[nvgl::vp::kOutputCount][4];
    long address_ = 0;
    // Set by ARL when the host may hold another address; it then opens every relative parameter
    // read until the next ARL.
    bool addressAny_ = false;
    uint16_t openAttribs_ = 0;
};

} // namespace

// The array at out needs kOutputCount rows. Parameters are read as given at every step, so the
// analysis suits programs that do not write them, such as the vertex programs Check passes.
void Tolerances(const nvgl::vp::Program& program, const float (*attribs)[4],
                const float (*params)[4], Tolerance (*out)[4], uint16_t openAttribs) {
    Analysis(program, attribs, params, openAttribs).Run(out);
}

// Only x of FOGC can be seen through the fragment programs. Every other register is observed in
// all four components or not at all, by its bit in kObservedOutputs.
bool Observed(int output, int component) {
    if (output == nvgl::vp::kFOGC)
        return component == 0;
    return (kObservedOutputs >> output) & 1;
}

// ----------------------------------------------------------------------------------------

namespace {

// Width and height of one region in pixels. One pixel per case limits a Check to 64 * 64 = 4096
// cases; the regions are stacked vertically, one per observer.
constexpr int kSize = 64;
// What each observing fragment program shows, unclamped.
const struct {
    // Indexes the interpreter's results and the tolerances. The position of the entry in this
    // table, not this number, selects the region and the fragment program.
    int output;
    const char* source;
} kObservers[] = {
    {nvgl::vp::kCOL0, "fragment.color.primary"},   {nvgl::vp::kCOL1, "fragment.color.secondary"},
    {nvgl::vp::kFOGC, "fragment.fogcoord"},        {nvgl::vp::kTEX0 + 0, "fragment.texcoord[0]"},
    {nvgl::vp::kTEX0 + 1, "fragment.texcoord[1]"}, {nvgl::vp::kTEX0 + 2, "fragment.texcoord[2]"},
    {nvgl::vp::kTEX0 + 3, "fragment.texcoord[3]"}, {nvgl::vp::kTEX0 + 4, "fragment.texcoord[4]"},
    {nvgl::vp::kTEX0 + 5, "fragment.texcoord[5]"}, {nvgl::vp::kTEX0 + 6, "fragment.texcoord[6]"},
    {nvgl::vp::kTEX0 + 7, "fragment.texcoord[7]"},
};
constexpr int kObserverCount = sizeof kObservers / sizeof kObservers[0];

using nvgl_vp_test::Proc;

// The centre of a pixel: 0 gives -0.984375 and 63 gives 0.984375. Dividing by a power of two keeps
// it exact, so the interpreter and the host start from the same v[0].
float Ndc(int pixel) {
    return (2.0f * float(pixel) + 1.0f) / kSize - 1.0f;
}

// Nine digits identify any finite float; the bits also tell NaNs apart.
std::string Show(float v) {
    char buf[48];
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    std::snprintf(buf, sizeof buf, "%.9g (0x%08x)", double(v), bits);
    return buf;
}

} // namespace

struct HostRun::Impl {
    std::unique_ptr<testing_support::PbufferContext> surface;
    GLuint observers[kObserverCount] = {};
    // Stays false where the clamp call is absent or raises an error; Check then clamps the
    // expected COL0 and COL1 instead.
    bool colourClampOff = false;
    uint16_t openAttribs = 0;
    PFNGLBINDPROGRAMARBPROC bindArb = nullptr;
    PFNGLGENPROGRAMSNVPROC genPrograms = nullptr;
    PFNGLDELETEPROGRAMSNVPROC deletePrograms = nullptr;
    PFNGLBINDPROGRAMNVPROC bindProgram = nullptr;
    PFNGLLOADPROGRAMNVPROC loadProgram = nullptr;
    PFNGLEXECUTEPROGRAMNVPROC executeProgram = nullptr;
    PFNGLPROGRAMPARAMETERS4FVNVPROC parameters = nullptr;
    PFNGLGETPROGRAMPARAMETERFVNVPROC getParameter = nullptr;
    PFNGLVERTEXATTRIB4FVNVPROC attrib = nullptr;
};

// On failure returns null with the reason in *why, so why must not be null. On success the caller
// owns the result and the context is left current.
HostRun* HostRun::Open(std::string* why) {
    Display* const shared = testing_support::SharedDisplay();
    if (!shared) {
        *why = "no X display";
        return nullptr;
    }
    // Looked up once for the process, so a failed lookup is remembered as well.
    static const GLXFBConfig config = testing_support::PbufferConfig(shared, 0);
    if (!config) {
        *why = "no pbuffer configuration";
        return nullptr;
    }
    HostRun* run = new HostRun;
    run->impl_ = new Impl;
    Impl& m = *run->impl_;
    // 1 pixel: it draws into a texture.
    m.surface = std::make_unique<testing_support::PbufferContext>(shared, config, 1);
    if (!m.surface->context() || !m.surface->MakeCurrent()) {
        *why = "no GLX context";
        delete run;
        return nullptr;
    }
    fake_core::ResetState();
    auto genArb = Proc<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
    auto programString = Proc<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
    m.bindArb = Proc<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    if (!genArb || !programString || !m.bindArb ||
        !testing_support::UseFloatFramebuffer(kSize, kSize * kObserverCount)) {
        *why = "no frame buffer objects or ARB programs";
        delete run;
        return nullptr;
    }
    genArb(kObserverCount, m.observers);
    for (int i = 0; i < kObserverCount; ++i) {
        // Each program copies one interpolated input to the colour, so a pixel holds the
        // register's four components. With one point per case there is nothing to interpolate
        // between.
        const std::string text =
            std::string("!!ARBfp1.0\nMOV result.color, ") + kObservers[i].source + ";\nEND\n";
        m.bindArb(GL_FRAGMENT_PROGRAM_ARB, m.observers[i]);
        programString(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()),
                      text.data());
    }
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    // Colours as the program computed them, where the host can leave them unclamped.
    if (auto clampColor = Proc<PFNGLCLAMPCOLORARBPROC>("glClampColorARB")) {
        clampColor(GL_CLAMP_VERTEX_COLOR_ARB, GL_FALSE);
        clampColor(GL_CLAMP_FRAGMENT_COLOR_ARB, GL_FALSE);
        m.colourClampOff = glGetError() == GL_NO_ERROR;
    }
    m.genPrograms = Proc<PFNGLGENPROGRAMSNVPROC>("glGenProgramsNV");
    m.deletePrograms = Proc<PFNGLDELETEPROGRAMSNVPROC>("glDeleteProgramsNV");
    m.bindProgram = Proc<PFNGLBINDPROGRAMNVPROC>("glBindProgramNV");
    m.loadProgram = Proc<PFNGLLOADPROGRAMNVPROC>("glLoadProgramNV");
    m.executeProgram = Proc<PFNGLEXECUTEPROGRAMNVPROC>("glExecuteProgramNV");
    m.parameters = Proc<PFNGLPROGRAMPARAMETERS4FVNVPROC>("glProgramParameters4fvNV");
    m.getParameter = Proc<PFNGLGETPROGRAMPARAMETERFVNVPROC>("glGetProgramParameterfvNV");
    m.attrib = Proc<PFNGLVERTEXATTRIB4FVNVPROC>("glVertexAttrib4fvNV");
    nvgl::vp::SetEnable(nvgl::vp::Current(), GL_VERTEX_PROGRAM_NV, true);
    // zink (Mesa 22 over lavapipe) reads generic attribute 6 as zero in some programs that
    // also read texture coordinate 5 more than once (an RCC of it, say); the attributes that
    // alias nothing are left open there.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer && std::strstr(renderer, "zink"))
        m.openAttribs = (1u << 6) | (1u << 7);
    if (glGetError() != GL_NO_ERROR) {
        *why = "the host refused the set-up";
        delete run;
        return nullptr;
    }
    return run;
}

// Open's failure paths come here too, so the surface or its context may be absent.
HostRun::~HostRun() {
    if (!impl_)
        return;
    if (impl_->surface && impl_->surface->context()) {
        fake_core::ResetState();
        impl_->surface->Release();
    }
    delete impl_; // the context and its pbuffer with it
}

// Returns an empty string when everything agrees. A mismatch ends the run at once with the case's
// text and inputs. Cases beyond the first 4096 are not run.
std::string HostRun::Check(const std::vector<nvgl_vp_gen::GeneratedProgram>& cases) {
    Impl& m = *impl_;
    std::ostringstream report;
    const int n = int(std::min<size_t>(cases.size(), kSize * kSize));
    // One element more than needed, so the vector is not empty when there are no cases.
    std::vector<GLuint> ids(size_t(n) + 1);
    m.genPrograms(n, ids.data());
    std::vector<nvgl::vp::Program> programs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const nvgl_vp_gen::GeneratedProgram& g = cases[size_t(i)];
        int position = 0;
        // The interpreter's copy is assembled from the same text that is loaded through GL below,
        // so both sides start from one source.
        if (!nvgl::vp::Assemble(reinterpret_cast<const uint8_t*>(g.text.data()), g.text.size(),
                                g.kind, &programs[size_t(i)], &position)) {
            report << "case " << i << ": the generated program does not assemble at " << position
                   << "\n"
                   << g.text;
            return report.str();
        }
        const GLenum target = g.kind == nvgl::vp::ProgramKind::State ? GL_VERTEX_STATE_PROGRAM_NV
                                                                     : GL_VERTEX_PROGRAM_NV;
        m.loadProgram(target, ids[size_t(i)], GLsizei(g.text.size()),
                      reinterpret_cast<const GLubyte*>(g.text.data()));
        // Taken after every load, so an error can be laid to the case that raised it.
        const std::vector<GLenum> errors = fake_core::TakeErrors();
        if (!errors.empty()) {
            report << "case " << i << ": glLoadProgramNV raised 0x" << std::hex << errors[0]
                   << std::dec << "\n"
                   << g.text;
            return report.str();
        }
    }
    // Gives a case the attributes it is drawn with: its own, but with v[0] replaced by the
    // position of its pixel. Case 70 goes to pixel (6, 1), so v[0] becomes (-0.796875, -0.953125,
    // 0, 1). The interpreter must be given these, not the generated v[0].
    auto place = [&](int i, float(*attribs)[4]) {
        std::memcpy(attribs, cases[size_t(i)].attribs, sizeof(float) * 16 * 4);
        attribs[0][0] = Ndc(i % kSize);
        attribs[0][1] = Ndc(i / kSize);
        attribs[0][2] = 0;
        attribs[0][3] = 1;
    };
    auto describe = [&](int i) {
        std::ostringstream s;
        const nvgl_vp_gen::GeneratedProgram& g = cases[size_t(i)];
        s << g.text;
        float placed[16][4];
        place(i, placed);
        for (int a = 0; a < 16; ++a) {
            if (!(programs[size_t(i)].attribsRead & (1u << a)))
                continue;
            s << "v[" << a << "] =";
            for (int c = 0; c < 4; ++c)
                s << " " << Show(placed[a][c]);
            s << "\n";
        }
        for (int p = 0; p < 96; ++p) {
            // With relative addressing the registers read are known only when the program runs, so
            // all of them are printed.
            if (!programs[size_t(i)].paramsRead[size_t(p)] && !programs[size_t(i)].usesRelative)
                continue;
            s << "c[" << p << "] =";
            for (int c = 0; c < 4; ++c)
                s << " " << Show(g.params[p][c]);
            s << "\n";
        }
        return s.str();
    };

    // State programs run on the interpreter behind glExecuteProgramNV: the parameters they
    // leave must be the interpreter's, bit for bit (any NaN for a NaN).
    for (int i = 0; i < n; ++i) {
        const nvgl_vp_gen::GeneratedProgram& g = cases[size_t(i)];
        if (g.kind != nvgl::vp::ProgramKind::State)
            continue;
        m.parameters(GL_VERTEX_PROGRAM_NV, 0, 96, &g.params[0][0]);
        m.executeProgram(GL_VERTEX_STATE_PROGRAM_NV, ids[size_t(i)], g.attribs[0]);
        float want[96][4];
        // Execute updates this array in place, so it must start from the same parameters that were
        // loaded into GL. No result array is passed.
        std::memcpy(want, g.params, sizeof want);
        nvgl::vp::Execute(programs[size_t(i)], g.attribs, want, nullptr);
        for (int p = 0; p < 96; ++p) {
            float got[4];
            m.getParameter(GL_VERTEX_PROGRAM_NV, GLuint(p), GL_PROGRAM_PARAMETER_NV, got);
            for (int c = 0; c < 4; ++c) {
                // Comparing bytes also tells +0 from -0, which == would not.
                const bool same = std::isnan(want[p][c])
                                      ? std::isnan(got[c])
                                      : std::memcmp(&want[p][c], &got[c], 4) == 0;
                if (!same) {
                    report << "case " << i << ": c[" << p << "]."
                           << "xyzw"[c] << " is " << Show(got[c]) << ", the interpreter's "
                           << Show(want[p][c]) << "\n"
                           << describe(i);
                    return report.str();
                }
            }
        }
    }

    // Vertex programs: one point per case, drawn once per observed result register, each
    // register in its own 64 x 64 region of the frame buffer (the viewport moves; v[0] and
    // so the program's inputs stay the same).
    std::vector<float> pixels(size_t(kSize) * kSize * kObserverCount * 4);
    bool anyVertex = false;
    // The scissor test is still on from an earlier Check, with a box of one pixel; left on, it
    // would confine the clear to that pixel.
    glDisable(GL_SCISSOR_TEST);
    // A pixel no point reached reads back as -7 in every channel, for instance when a program puts
    // its position elsewhere and the scissor drops it.
    glClearColor(-7, -7, -7, -7);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    for (int i = 0; i < n; ++i) {
        const nvgl_vp_gen::GeneratedProgram& g = cases[size_t(i)];
        if (g.kind != nvgl::vp::ProgramKind::Vertex)
            continue;
        anyVertex = true;
        m.bindProgram(GL_VERTEX_PROGRAM_NV, ids[size_t(i)]);
        m.parameters(GL_VERTEX_PROGRAM_NV, 0, 96, &g.params[0][0]);
        // Starts at 1 because the glVertex4f below supplies v[0] and issues the vertex.
        for (GLuint a = 1; a < 16; ++a)
            m.attrib(a, g.attribs[a]);
        for (int o = 0; o < kObserverCount; ++o) {
            m.bindArb(GL_FRAGMENT_PROGRAM_ARB, m.observers[o]);
            glViewport(0, kSize * o, kSize, kSize);
            // Its pixel alone: a host that takes o[PSIZ] whatever GL_VERTEX_PROGRAM_POINT_SIZE
            // says (zink) would draw a written size over the other cases.
            glScissor(i % kSize, kSize * o + i / kSize, 1, 1);
            if (!nvgl::vp::PrepareDraw(nvgl::vp::Current())) {
                report << "case " << i << ": the draw was refused\n" << describe(i);
                return report.str();
            }
            glBegin(GL_POINTS);
            glVertex4f(Ndc(i % kSize), Ndc(i / kSize), 0, 1);
            glEnd();
        }
    }
    if (anyVertex)
        glReadPixels(0, 0, kSize, kSize * kObserverCount, GL_RGBA, GL_FLOAT, pixels.data());
    // Rows are kSize wide and regions lie one above another, so case i is pixel i of its region.
    // Case 70, observer 2, component 1 is float (8192 + 70) * 4 + 1 = 33049.
    auto host = [&](int i, int o, int c) {
        return pixels[(size_t(kSize) * kSize * size_t(o) + size_t(i)) * 4 + size_t(c)];
    };
    // GL errors are noted without stopping, so a mismatch found below is reported along with them.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        report << "the host raised 0x" << std::hex << error << std::dec << "\n";
    const std::vector<GLenum> errors = fake_core::TakeErrors();
    if (!errors.empty())
        report << "the emulation raised 0x" << std::hex << errors[0] << std::dec << "\n";

    for (int i = 0; i < n && anyVertex; ++i) {
        const nvgl_vp_gen::GeneratedProgram& g = cases[size_t(i)];
        if (g.kind != nvgl::vp::ProgramKind::Vertex)
            continue;
        float attribs[16][4];
        place(i, attribs);
        float params[96][4];
        std::memcpy(params, g.params, sizeof params);
        float want[nvgl::vp::kOutputCount][4];
        nvgl::vp::Execute(programs[size_t(i)], attribs, params, want);
        Tolerance tolerance[nvgl::vp::kOutputCount][4];
        Tolerances(programs[size_t(i)], attribs, g.params, tolerance, m.openAttribs);
        for (int o = 0; o < kObserverCount; ++o) {
            const int out = kObservers[o].output;
            for (int c = 0; c < 4; ++c) {
                if (!Observed(out, c) || tolerance[out][c].any)
                    continue;
                float w = want[out][c];
                if (!m.colourClampOff && (out == nvgl::vp::kCOL0 || out == nvgl::vp::kCOL1)) {
                    if (std::isnan(w))
                        continue; // clamping a NaN gives what it gives
                    // Clamping cannot widen a difference, so the tolerance still holds. An
                    // expected infinity becomes 0 or 1 here and is then compared by distance.
                    w = std::min(std::max(w, 0.0f), 1.0f);
                }
                const float got = host(i, o, c);
                const double e = tolerance[out][c].error;
                bool ok;
                // NaN matches any NaN and an infinity only the same infinity. A finite value must
                // lie within e, and an e of 0 asks for equality, in which -0 equals +0.
                if (std::isnan(w))
                    ok = std::isnan(got);
                else if (std::isinf(w))
                    ok = got == w;
                else
                    ok = std::isfinite(got) && std::fabs(double(got) - double(w)) <= e;
                if (!ok) {
                    // Indexed by the interpreter's register number, so the order must follow that
                    // numbering.
                    static const char* const kNames[] = {"HPOS", "COL0", "COL1", "BFC0", "BFC1",
                                                         "FOGC", "PSIZ", "TEX0", "TEX1", "TEX2",
                                                         "TEX3", "TEX4", "TEX5", "TEX6", "TEX7"};
                    report << "case " << i << ": o[" << kNames[out] << "]."
                           << "xyzw"[c] << " is " << Show(got) << " on the host, the interpreter's "
                           << Show(w) << " (within " << e << ")\n"
                           << describe(i);
                    return report.str();
                }
            }
        }
    }
    m.deletePrograms(n, ids.data());
    // Drops whatever the deletion raised, so that it is not taken for an error of the next run.
    fake_core::TakeErrors();
    return report.str();
}

} // namespace nvgl_vp_diff
