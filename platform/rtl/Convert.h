#pragma once
// Text to number conversions with the platform's rules and error texts.

#include "platform/rtl/Regional.h"

#include <QString>

namespace rtl {

// Field text to double: leading and trailing blanks, one optional sign,
// digits with at most one regional decimal separator (digits on at least one
// side), and an optional exponent ("E" or "e", optional sign, digits); nothing
// else. The value is the double nearest the text's decimal value; a value too
// small for a double gives zero, one too large is refused. Empty or blank text
// gives false (callers that take empty text as null test for it first).
bool TryTextToFloat(const QString& text, double& out);
bool TryTextToFloat(const QString& text, double& out, const FormatSettings& settings);

// As TryTextToFloat; refusal throws EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const QString& text);
double StrToFloat(const QString& text, const FormatSettings& settings);

// Whole-number text to int: leading blanks, then either decimal digits with
// an optional "+" or "-" (value within the 32-bit signed range), or a
// hexadecimal number introduced by "$", "x", "X", "0x" or "0X" (no sign, at
// most 32 bits, taken as the 32-bit pattern); nothing may follow.
bool TryStrToInt(const QString& text, int& out);

// As TryStrToInt; refusal throws EConvertError "'<text>' is not a valid integer value".
int StrToInt(const QString& text);

// Decimal text to single precision, with the point as decimal separator
// whatever the regional settings: leading blanks, an optional sign, digits
// with an optional point and fraction digits (digits on at least one side),
// an optional exponent ("E" or "e", an optional sign, at least one digit);
// nothing may follow. Empty or all-blank text gives 0. The value is the
// extended-precision value nearest the text, rounded to single (ties to even).
// Text that leaves this form throws EConvertError
// "'<text>' is not a valid floating point value"; a value beyond the
// single-precision range throws EOverflow "Floating point overflow"; one too
// small for it gives zero or a denormal.
float Val(const QString& text);

} // namespace rtl
