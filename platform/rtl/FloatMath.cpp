#include "platform/rtl/FloatMath.h"

#include <cmath>

#if !(defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)))
#error "The floating-point model needs an x86 target and a GCC-compatible compiler"
#endif

#include <xmmintrin.h>

namespace rtl {

namespace {

// x87 control word: all six exceptions masked (bits 0-5), precision control
// 64-bit significand (bits 8-9 = 11), rounding to nearest (bits 10-11 = 00).
constexpr std::uint16_t kControlWord = 0x037F;
// SSE control/status: all exceptions masked, rounding to nearest, no
// flush-to-zero, no denormals-are-zero, flags clear.
constexpr unsigned kMxcsr = 0x1F80;

void setControlWord(std::uint16_t word) {
    asm volatile("fldcw %0" : : "m"(word));
}

[[noreturn]] void invalidOp() {
    ResetFpu();
    throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
}

[[noreturn]] void zeroDivide() {
    ResetFpu();
    throw EZeroDivide(QStringLiteral("Floating point division by zero"));
}

[[noreturn]] void overflow() {
    ResetFpu();
    throw EOverflow(QStringLiteral("Floating point overflow"));
}

// Checks the result of an operation on finite or infinite operands.
Extended checked(Extended result, Extended a, Extended b) {
    if (std::isnan(result))
        invalidOp();
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b))
        overflow();
    return result;
}

void checkOperands(Extended a, Extended b) {
    if (std::isnan(a) || std::isnan(b))
        invalidOp();
}

} // namespace

void InitFpu() {
    asm volatile("fnclex");
    setControlWord(kControlWord);
    _mm_setcsr(kMxcsr);
}

void ResetFpu() {
    InitFpu();
}

std::uint16_t FpuControlWord() {
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

float ToSingle(Extended value) {
    if (std::isnan(value))
        invalidOp();
    const float result = static_cast<float>(value);
    if (std::isinf(result) && std::isfinite(value))
        overflow();
    return result;
}

double ToDouble(Extended value) {
    if (std::isnan(value))
        invalidOp();
    const double result = static_cast<double>(value);
    if (std::isinf(result) && std::isfinite(value))
        overflow();
    return result;
}

Extended Add(Extended a, Extended b) {
    checkOperands(a, b);
    return checked(a + b, a, b);
}

Extended Sub(Extended a, Extended b) {
    checkOperands(a, b);
    return checked(a - b, a, b);
}

Extended Mul(Extended a, Extended b) {
    checkOperands(a, b);
    return checked(a * b, a, b);
}

Extended Div(Extended a, Extended b) {
    checkOperands(a, b);
    if (b == 0) {
        if (a == 0)
            invalidOp();
        zeroDivide();
    }
    return checked(a / b, a, b);
}

std::int64_t Round(Extended value) {
    if (std::isnan(value))
        invalidOp();
    // Round first (nearest, ties to even, the mode InitFpu sets): 2^63 - 0.5 is
    // an extended value, and it rounds up to 2^63, outside the range.
    const Extended rounded = std::nearbyint(value);
    constexpr Extended two63 = 9223372036854775808.0L;
    if (rounded >= two63 || rounded < -two63)
        invalidOp();
    return static_cast<std::int64_t>(rounded);
}

} // namespace rtl
