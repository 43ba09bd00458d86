/*
 * Runs a vertex program on the CPU for one vertex, taking attributes, parameters and an optional
 * output array, and keeping temporaries and the address register in a Machine that lives for a
 * single call. Execute walks the instructions once, in order: Fetch copies the operands, the
 * opcode computes four components, a final pass normalises them, and Store writes those the mask
 * selects. Parameters can be written as well as read, so such changes outlast the call. ExpOf,
 * LogOf and LitOf sit outside the unnamed namespace and rest on Exp2 and Log2, which avoid the C
 * library's own powers and logarithms.
 */
#include "nvgl/vertex_program/interpreter.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace nvgl::vp {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kLitPowerLimit = 128.0f - 1.0f / 256.0f;

// Denormals count as zero, in and out.
float FlushDenormal(float v) {
    // The sign survives the flush because it still counts later: the reciprocal of -0 is -Inf, and
    // OrderKey puts -0 below +0.
    return std::fpclassify(v) == FP_SUBNORMAL ? std::copysign(0.0f, v) : v;
}

// Registers are rows of four floats. The three pointers are borrowed from Execute's caller, while
// temporaries and the address start at zero on every run. Only a relative parameter index is
// checked against its range here, so direct indices must already be valid.
struct Machine {
    const float (*attribs)[4];
    float (*params)[4];
    float (*outputs)[4];
    float temps[kTempCount][4] = {};
    long address = 0;

    // Copies the operand out rather than pointing at the register, so an instruction may overwrite
    // its own source: a swizzled move of a temporary onto itself reads the old values throughout.
    // Swizzle comes first, then flushing, then negation, so a negated zero arrives as -0.
    void Fetch(const Source& s, float out[4]) const {
        const float* reg = nullptr;
        static const float kZero[4] = {0, 0, 0, 0};
        switch (s.file) {
        case RegFile::Attrib:
            reg = attribs[s.index];
            break;
        case RegFile::Temp:
            reg = temps[s.index];
            break;
        case RegFile::Param:
            if (s.relative) {
                long i = address + s.offset;
                reg = (i >= 0 && i < kParamCount) ? params[i] : kZero; // out of range reads 0
            } else {
                reg = params[s.index];
            }
            break;
        default:
            reg = kZero;
            break;
        }
        for (int i = 0; i < 4; ++i) {
            float v = FlushDenormal(reg[s.swizzle[i]]);
            out[i] = s.negate ? -v : v;
        }
    }

    void Store(const Destination& d, const float v[4]) {
        float* reg = nullptr;
        switch (d.file) {
        case RegFile::Temp:
            reg = temps[d.index];
            break;
        case RegFile::Output:
            // Without an output array, writes to outputs are dropped by the null test below.
            reg = outputs ? outputs[d.index] : nullptr;
            break;
        case RegFile::Param:
            reg = params[d.index];
            break;
        default:
            break;
        }
        if (!reg)
            return;
        // Components outside the mask keep what earlier instructions left there.
        for (int i = 0; i < 4; ++i) {
            if (d.mask & (1u << i))
                reg[i] = v[i];
        }
    }
};

void Replicate(float s, float out[4]) {
    out[0] = out[1] = out[2] = out[3] = s;
}

// Zero times anything finite is +0, whatever the signs.
float Mul(float a, float b) {
    float p = a * b;
    // -0 compares equal to 0, so -2 times 0 comes out as +0. Zero times infinity is NaN, which
    // fails the test and is returned as it is.
    return p == 0.0f ? 0.0f : p;
}

// The product as MUL makes it, then an IEEE sum: +0 + -0 is +0.
float Mad(float a, float b, float c) {
    return Mul(a, b) + c;
}

// The comparisons' order: -NaN < -Inf < ... < -0 < +0 < ... < +Inf < +NaN, every NaN of a
// sign equal to every other.
int64_t OrderKey(float x) {
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    // All NaNs share one magnitude, above infinity's 0x7F800000, so their payloads play no part.
    int64_t magnitude = std::isnan(x) ? 0x7FC00000 : (bits & 0x7FFFFFFFu);
    // The extra -1 keeps the two zeros apart: +0 has key 0 and -0 has key -1. Larger negative
    // magnitudes get smaller keys, down to the negative NaN.
    return (bits >> 31) ? -magnitude - 1 : magnitude;
}

bool Less(float a, float b) {
    return OrderKey(a) < OrderKey(b);
}

float Reciprocal(float t) {
    return t == 1.0f ? 1.0f : 1.0f / t;
}

// Zero gives 2^64 and -0 gives -2^64, since the sign is taken from the unclamped quotient.
// Infinite input gives 2^-64 with its sign. NaN leaves early, before the clamps.
float ClampedReciprocal(float t) {
    const float kHuge = 1.84467440737e19f;  // 2^64
    const float kTiny = 5.42101086243e-20f; // 2^-64
    float u = Reciprocal(t);
    if (std::isnan(u))
        return u;
    float magnitude = std::fabs(u);
    if (magnitude > kHuge)
        magnitude = kHuge;
    else if (magnitude < kTiny)
        magnitude = kTiny;
    return std::signbit(u) ? -magnitude : magnitude;
}

// 2^x and log2(x) from the four operations alone, in double precision: the C library's
// exp2f and log2f differ in the last bit from one system to the next (a power near a
// float's midpoint rounds either way), and a program's results must not.
double Exp2(double x) {
    if (x != x)
        return x;
    // These two bounds also keep n small enough for the conversion to int below. Under 2^-1100
    // even double's denormals have run out.
    if (x >= 1024.0)
        return HUGE_VAL;
    if (x <= -1100.0)
        return 0.0;
    // x = n + f, f in [-0.5, 0.5], exactly; e^(f ln 2) by its series, far past double's
    // precision.
    const double n = std::floor(x + 0.5);
    const double t = (x - n) * 0.69314718055994530942;
    double sum = 1.0;
    // Horner's scheme from the innermost term outwards: each pass multiplies by t / k and adds 1,
    // which builds the sum of t^k / k! without computing powers or factorials.
    for (int k = 18; k >= 1; --k)
        sum = 1.0 + sum * t / k;
    return std::ldexp(sum, static_cast<int>(n));
}

double Log2(double x) {
    if (x != x || x < 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0)
        return -HUGE_VAL;
    if (x == HUGE_VAL)
        return HUGE_VAL;
    int e = 0;
    double m = std::frexp(x, &e); // exact: x = m * 2^e, m in [0.5, 1)
    // Moves m into about [0.707, 1.414), centred on 1, so that s stays small and the series
    // converges fast. For x = 10, frexp gives 0.625 and 4, which become 1.25 and 3; s is then
    // 0.111 and the result about 3.3219.
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172: its odd series.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double sum = 0.0;
    for (int k = 12; k >= 0; --k)
        sum = 1.0 / (2 * k + 1) + s2 * sum;
    // The last constant is 1 / ln 2, turning the natural logarithm into base 2 before the exponent
    // is added.
    return e + 2.0 * s * sum * 1.44269504088896340736;
}

} // namespace

// Splits t into floor and fraction: 2.5 gives (4, 0.5, 5.657, 1). Infinities must take the range
// branches, because t - f would be NaN for them.
void ExpOf(float t, float out[4]) {
    out[3] = 1.0f;
    if (std::isnan(t)) {
        out[0] = out[1] = out[2] = kNaN;
        return;
    }
    float f = std::floor(t);
    if (f > 127.0f) { // overflows, +Inf included
        out[0] = kInf, out[1] = 0.0f, out[2] = kInf;
    } else if (f < -126.0f) { // underflows (denormals flush to zero), -Inf included
        out[0] = out[1] = out[2] = 0.0f;
    } else {
        out[0] = std::ldexp(1.0f, static_cast<int>(f));
        out[1] = t - f;
        out[2] = out[0] * static_cast<float>(Exp2(out[1]));
    }
}

void LogOf(float t, float out[4]) {
    out[3] = 1.0f;
    float a = std::fabs(t);
    if (std::isnan(a)) {
        out[0] = out[1] = out[2] = kNaN;
    } else if (a < FLT_MIN) { // zero; denormals count as zero
        out[0] = -kInf, out[1] = 1.0f, out[2] = -kInf;
    } else if (a == kInf) {
        out[0] = kInf, out[1] = 1.0f, out[2] = kInf;
    } else {
        int e = 0;
        float m = std::frexp(a, &e); // a = m * 2^e, m in [0.5, 1)
        // frexp's mantissa lies in [0.5, 1), so doubling it and lowering the exponent by one gives
        // the [1, 2) form: 10 becomes exponent 3, mantissa 1.25 and logarithm 3.3219. The sign of
        // t was dropped above.
        out[0] = static_cast<float>(e - 1);
        out[1] = m * 2.0f;
        out[2] = static_cast<float>(out[0] + Log2(out[1]));
    }
}

// Reads x, y and w as diffuse term, specular base and power: (0.5, 0.5, any, 2) gives (1, 0.5,
// 0.25, 1). A NaN in x or y fails its comparison and becomes 0.
void LitOf(const float t[4], float out[4]) {
    float x = t[0] > 0.0f ? t[0] : 0.0f;
    float y = t[1] > 0.0f ? t[1] : 0.0f;
    float w = t[3];
    if (w < -kLitPowerLimit)
        w = -kLitPowerLimit;
    else if (w > kLitPowerLimit)
        w = kLitPowerLimit;
    out[0] = 1.0f;
    out[1] = x;
    if (x > 0.0f) {
        // 0 times anything is 0, so any base to the power 0 is 1.
        out[2] = w == 0.0f ? 1.0f : static_cast<float>(Exp2(double(w) * Log2(y)));
    } else {
        out[2] = 0.0f;
    }
    out[3] = 1.0f;
}

void Execute(const Program& program, const float (*attribs)[4], float (*params)[4],
             float (*outputs)[4]) {
    Machine m;
    m.attribs = attribs;
    m.params = params;
    m.outputs = outputs;
    // Each output starts at (0, 0, 0, 1), which is what remains in components the program never
    // writes.
    if (outputs) {
        for (int i = 0; i < kOutputCount; ++i) {
            outputs[i][0] = outputs[i][1] = outputs[i][2] = 0.0f;
            outputs[i][3] = 1.0f;
        }
    }
    for (const Instruction& ins : program.code) {
        float a[4] = {}, b[4] = {}, c[4] = {}, r[4] = {};
        if (ins.sourceCount > 0)
            m.Fetch(ins.src[0], a);
        if (ins.sourceCount > 1)
            m.Fetch(ins.src[1], b);
        if (ins.sourceCount > 2)
            m.Fetch(ins.src[2], c);
        switch (ins.op) {
        case Opcode::ARL: {
            float f = std::floor(a[0]);
            // Far outside the parameter range any value reads zeros; keep it representable.
            if (!(f > -1.0e6f))
                f = -1.0e6f;
            if (f > 1.0e6f)
                f = 1.0e6f;
            m.address = static_cast<long>(f);
            // Skips the normalising and Store below, as the result goes to the address register
            // alone.
            continue;
        }
        case Opcode::MOV:
            std::memcpy(r, a, sizeof r);
            break;
        case Opcode::MUL:
            for (int i = 0; i < 4; ++i)
                r[i] = Mul(a[i], b[i]);
            break;
        case Opcode::ADD:
            for (int i = 0; i < 4; ++i)
                r[i] = a[i] + b[i];
            break;
        case Opcode::SUB:
            for (int i = 0; i < 4; ++i)
                r[i] = a[i] - b[i];
            break;
        case Opcode::MAD:
            for (int i = 0; i < 4; ++i)
                r[i] = Mad(a[i], b[i], c[i]);
            break;
        case Opcode::RCP:
            Replicate(Reciprocal(a[0]), r);
            break;
        case Opcode::RCC:
            Replicate(ClampedReciprocal(a[0]), r);
            break;
        case Opcode::RSQ:
            Replicate(1.0f / std::sqrt(std::fabs(a[0])), r);
            break;
        case Opcode::DP3:
            Replicate(Mul(a[0], b[0]) + Mul(a[1], b[1]) + Mul(a[2], b[2]), r);
            break;
        case Opcode::DP4:
            Replicate(Mul(a[0], b[0]) + Mul(a[1], b[1]) + Mul(a[2], b[2]) + Mul(a[3], b[3]), r);
            break;
        // Treats the first operand's w as 1: (1, 2, 3, any) with (4, 5, 6, 7) gives 4 + 10 + 18 +
        // 7 = 39.
        case Opcode::DPH:
            Replicate(Mul(a[0], b[0]) + Mul(a[1], b[1]) + Mul(a[2], b[2]) + b[3], r);
            break;
        // Builds a distance vector from (any, d*d, d*d, any) and (any, 1/d, any, 1/d): for d = 4
        // the result is (1, 4, 16, 0.25).
        case Opcode::DST:
            r[0] = 1.0f, r[1] = Mul(a[1], b[1]), r[2] = a[2], r[3] = b[3];
            break;
        // A NaN on either side fails the comparison, so the second operand is taken, here and in
        // MAX.
        case Opcode::MIN:
            for (int i = 0; i < 4; ++i)
                r[i] = a[i] < b[i] ? a[i] : b[i];
            break;
        case Opcode::MAX:
            for (int i = 0; i < 4; ++i)
                r[i] = a[i] >= b[i] ? a[i] : b[i];
            break;
        case Opcode::SLT:
            for (int i = 0; i < 4; ++i)
                r[i] = Less(a[i], b[i]) ? 1.0f : 0.0f;
            break;
        // Exactly the complement of SLT, even for NaN, because both use OrderKey's total order
        // rather than the float operators.
        case Opcode::SGE:
            for (int i = 0; i < 4; ++i)
                r[i] = Less(a[i], b[i]) ? 0.0f : 1.0f;
            break;
        case Opcode::ABS:
            for (int i = 0; i < 4; ++i)
                r[i] = a[i] >= 0.0f ? a[i] : -a[i];
            break;
        case Opcode::EXP:
            ExpOf(a[0], r);
            break;
        case Opcode::LOG:
            LogOf(a[0], r);
            break;
        case Opcode::LIT:
            LitOf(a, r);
            break;
        }
        // Computations that make a NaN make +NaN.
        for (float& v : r) {
            if (std::isnan(v))
                v = kNaN;
            // MOV's copies pass through here too, so a moved denormal becomes zero and a moved
            // negative NaN positive.
            v = FlushDenormal(v);
        }
        m.Store(ins.dst, r);
    }
}

} // namespace nvgl::vp
