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

} // namespace rtl
