#pragma once
// Number display by format string.
//
// A format is made of digit placeholders "0" (a digit always written) and "#"
// (a digit written only when the number has it), one "." marking where the
// decimal separator goes, and any other character, which is a literal and is
// written as it stands. The number is first rounded to as many decimals as
// the format has placeholders after the point, half away from zero on its
// decimal digits as a reader sees them: the double is first taken to 15
// significant digits (which gives back every number typed with up to 15
// digits), and those digits are rounded. So 0.35, whose double lies just
// below 0.35, shows as 0.4 with one decimal. Literals among the integer placeholders
// are always written in their place counted from the point; integer digits
// beyond the format's placeholders go in front of its first placeholder. A
// negative number (one that is not zero after rounding) puts its minus sign
// before everything else. So "# ##0.0" gives " 12.4" for 12.35, "1 234.6", "-1 234.5".
//
// An empty format gives the general form with 15 significant digits.

#include "platform/rtl/Regional.h"

#include <QString>

namespace rtl {

// Uses the decimal separator in force (FormatSettings::current()).
QString FormatFloat(const QString& format, double value);
QString FormatFloat(const QString& format, double value, const FormatSettings& settings);

// Fixed-point text of a value with a minimum width and a number of decimals,
// independent of the regional settings (the point is always "."):
// - The magnitude is expanded to 17 decimal places: as it is below 10;
//   otherwise divided by the power of ten that brings it into [1, 16), and
//   the point moved back afterwards. The 17th place rounds to nearest, ties
//   to even. The expansion works on the exact decimal value of the double.
// - Those digits are rounded to `decimals` places half away from zero, and
//   written without grouping: the integer part ("0" when it is zero), then
//   "." and the decimals (no point when `decimals` is 0).
// - A value whose sign bit is set gets a "-" in front, negative zero and
//   values that round to zero included.
// - A magnitude of 10^36 or more is written in exponent form instead: a
//   blank or "-", two significant digits as "d.d" (rounded as above), "E",
//   the exponent's sign and four exponent digits: " 1.0E+0036".
// - Blanks go in front of a text shorter than `width`.
// So 40.25 with width 5 and one decimal gives " 40.3", 40.05 (a double just
// below 40.05) " 40.0", -0.04 " -0.0". Infinities and NaN give "INF", "-INF"
// and "NAN", padded in the same way.
QString FloatToFixed(double value, int width, int decimals);

} // namespace rtl
