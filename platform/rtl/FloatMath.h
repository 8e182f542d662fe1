#pragma once
// The platform's floating-point model: working values in single and double
// precision, arithmetic in 80-bit extended precision (64-bit significand),
// rounding to nearest with ties to even for every store and every conversion
// to integer. Invalid operations, division by zero and overflow are errors,
// never NaNs or infinities: each operation checks its operands and result
// and throws EInvalidOp, EZeroDivide or EOverflow. Underflow, denormal
// operands and inexact results pass silently. No hardware traps are used.

#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <limits>

namespace rtl {

using Extended = long double;

static_assert(
    std::numeric_limits<Extended>::digits == 64 &&
        std::numeric_limits<Extended>::max_exponent == 16384,
    "This arithmetic needs long double to be the 80-bit x87 extended format (64-bit significand); "
    "this compiler or target uses another format and would compute different stored values. "
    "Build for x86/x86-64 with GCC or Clang.");

// Sets the floating-point unit to the model's settings: round to nearest
// (ties to even), 64-bit significand, every exception masked (the operations
// below check explicitly). Called once at start, before any calculation.
void InitFpu();
// Returns the unit to the settings of InitFpu and clears its status flags.
// Every error thrown below does this before it is thrown.
void ResetFpu();
// The x87 control word in force (for diagnostics and tests).
std::uint16_t FpuControlWord();

// Rounding to single and double precision; a finite value that rounds
// beyond the target's range throws EOverflow, a NaN throws EInvalidOp.
float ToSingle(Extended value);
double ToDouble(Extended value);

// Extended-precision arithmetic. NaN operands and undefined results
// (0/0, inf-inf, 0*inf, inf/inf) throw EInvalidOp, a non-zero dividend over
// zero throws EZeroDivide, a finite result beyond the extended range EOverflow.
Extended Add(Extended a, Extended b);
Extended Sub(Extended a, Extended b);
Extended Mul(Extended a, Extended b);
Extended Div(Extended a, Extended b);

// Nearest 64-bit integer, ties to even; NaN or a value outside the 64-bit
// signed range throws EInvalidOp.
std::int64_t Round(Extended value);

} // namespace rtl
