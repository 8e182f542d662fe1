/*
 * Converts text to numbers. TryTextToFloat trims blanks, and ScanDecimal checks the number's form
 * and copies it into ASCII with the decimal separator turned into '.'. std::from_chars then
 * converts that copy; when the value is out of range, the digit position and exponent that
 * ScanDecimal recorded decide between refusal and zero. Val uses the same scanner with a fixed
 * point, converts to Extended and narrows through ToSingle. TryStrToInt reads decimal and
 * hexadecimal itself, and StrToFloat and StrToInt turn refusal into EConvertError.
 */
#include "platform/rtl/Convert.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatMath.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace rtl {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Returns -1 for anything that is not a hex digit, which TryStrToInt takes as refusal.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

bool TryTextToFloat(const QString& text, double& out) {
    return TryTextToFloat(text, out, FormatSettings::current());
}

namespace {

// A decimal number's text in the form std::from_chars reads, with what tells
// a value too large from one too small when neither fits.
struct DecimalText {
    std::string ascii;
    bool negative = false;
    bool significant = false; // a digit other than 0 was seen
    // One more than the power of ten of the first non-zero digit: "123.4" gives 3 and "0.005"
    // gives -2 (each leading fraction zero lowers it by one).
    long long magnitude = 0;  // position of the first significant digit relative to the point
    long long exponent = 0;
};

// Reads text[i, end) whole as one optional sign, digits with at most one
// `point` (digits on at least one side) and an optional exponent ("E" or "e",
// optional sign, at least one digit). False when anything else is there.
bool ScanDecimal(const QString& text, qsizetype i, qsizetype end, QChar point, DecimalText& out) {
    out.ascii.reserve(static_cast<size_t>(end - i));
    if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        out.negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int mantissaDigits = 0;
    while (i < end && isAsciiDigit(text.at(i))) {
        const char digit = static_cast<char>(text.at(i).unicode());
        out.ascii += digit;
        ++mantissaDigits;
        if (out.significant)
            ++out.magnitude;
        else if (digit != '0') {
            out.significant = true;
            out.magnitude = 1;
        }
        ++i;
    }
    // The separator is copied as '.', so from_chars reads it whatever the regional setting.
    if (i < end && text.at(i) == point) {
        out.ascii += '.';
        ++i;
        while (i < end && isAsciiDigit(text.at(i))) {
            const char digit = static_cast<char>(text.at(i).unicode());
            out.ascii += digit;
            ++mantissaDigits;
            if (!out.significant) {
                if (digit != '0')
                    out.significant = true;
                else
                    --out.magnitude;
            }
            ++i;
        }
    }
    // A lone "." or sign fails here, while "5." and ".5" pass.
    if (mantissaDigits == 0)
        return false;

    if (i < end && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        out.ascii += 'e';
        ++i;
        bool exponentNegative = false;
        if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
            exponentNegative = text.at(i) == QLatin1Char('-');
            out.ascii += exponentNegative ? '-' : '+';
            ++i;
        }
        int exponentDigits = 0;
        while (i < end && isAsciiDigit(text.at(i))) {
            out.ascii += static_cast<char>(text.at(i).unicode());
            // Growth stops past a billion so the long long cannot overflow; TooLarge needs only
            // the sign of magnitude + exponent.
            if (out.exponent < 1'000'000'000)
                out.exponent = out.exponent * 10 + (text.at(i).unicode() - u'0');
            ++exponentDigits;
            ++i;
        }
        if (exponentDigits == 0)
            return false;
        if (exponentNegative)
            out.exponent = -out.exponent;
    }
    // Any trailing character, such as a second separator or a letter, refuses the whole text.
    return i == end;
}

// Whether a value that std::from_chars found out of range is too large (else too small).
bool TooLarge(const DecimalText& d) {
    // "1e400" gives 1 + 400 > 0, too large; "1e-400" gives 1 - 400, too small. Without a
    // significant digit the value is zero and never out of range.
    return d.significant && d.magnitude + d.exponent > 0;
}

} // namespace

bool TryTextToFloat(const QString& text, double& out, const FormatSettings& settings) {
    const QChar blank = QLatin1Char(' ');
    qsizetype i = 0;
    qsizetype end = text.size();
    // Only spaces are trimmed, so tabs or newlines make the text invalid.
    while (i < end && text.at(i) == blank)
        ++i;
    while (end > i && text.at(end - 1) == blank)
        --end;

    DecimalText number;
    // Blank text leaves an empty range with no mantissa digits, so it is refused here.
    if (!ScanDecimal(text, i, end, settings.DecimalSeparator, number))
        return false;
    const std::string& ascii = number.ascii;
    double value = 0.0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // from_chars leaves `value` unchanged when the result is out of range, so zero is set
    // explicitly.
    if (result.ec == std::errc::result_out_of_range) {
        if (TooLarge(number))
            return false; // too large for a double
        value = 0.0;      // too small for a double: zero
    } else if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size()) {
        return false;
    }
    // The sign was kept out of `ascii` and is applied here, so "-0" gives -0.0.
    out = number.negative ? -value : value;
    return true;
}

double StrToFloat(const QString& text) {
    return StrToFloat(text, FormatSettings::current());
}

double StrToFloat(const QString& text, const FormatSettings& settings) {
    double value = 0.0;
    if (!TryTextToFloat(text, value, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

bool TryStrToInt(const QString& text, int& out) {
    const qsizetype end = text.size();
    qsizetype i = 0;
    while (i < end && text.at(i) == QLatin1Char(' '))
        ++i;
    if (i == end)
        return false;

    // Hexadecimal: "$", "x", "X", "0x" or "0X", then hex digits, no sign.
    qsizetype hexStart = -1;
    // A lone "x" or "X" introduces hex just as "$" does, and a sign before any of them is refused
    // by the decimal path.
    const QChar c = text.at(i);
    if (c == QLatin1Char('$') || c == QLatin1Char('x') || c == QLatin1Char('X'))
        hexStart = i + 1;
    else if (c == QLatin1Char('0') && i + 1 < end &&
             (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X')))
        hexStart = i + 2;
    if (hexStart >= 0) {
        if (hexStart == end)
            return false;
        std::uint64_t value = 0;
        for (qsizetype k = hexStart; k < end; ++k) {
            const int digit = hexValue(text.at(k));
            if (digit < 0)
                return false;
            value = value * 16 + static_cast<std::uint64_t>(digit);
            // Checking after each digit keeps the 64-bit sum from overflowing. "$100000000" is
            // refused, but leading zeros are allowed.
            if (value > 0xFFFFFFFFULL)
                return false;
        }
        // Values of 2^31 and above wrap to negatives: "$FFFFFFFF" gives -1.
        out = static_cast<int>(static_cast<std::uint32_t>(value));
        return true;
    }

    bool negative = false;
    if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
        negative = c == QLatin1Char('-');
        ++i;
    }
    if (i == end)
        return false;
    std::int64_t value = 0;
    for (; i < end; ++i) {
        if (!isAsciiDigit(text.at(i)))
            return false;
        value = value * 10 + (text.at(i).unicode() - u'0');
        // 2147483648 is let through so that "-2147483648" fits; without a minus sign it is refused
        // below.
        if (value > 2147483648LL)
            return false;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return false;
    out = static_cast<int>(value);
    return true;
}

int StrToInt(const QString& text) {
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// Only leading blanks are skipped; a trailing blank makes ScanDecimal refuse the text.
float Val(const QString& text) {
    const qsizetype end = text.size();
    qsizetype i = 0;
    while (i < end && text.at(i) == QLatin1Char(' '))
        ++i;
    if (i == end)
        return 0.0f;

    DecimalText number;
    if (!ScanDecimal(text, i, end, QLatin1Char('.'), number))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    const std::string& ascii = number.ascii;
    Extended value = 0.0L;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // An infinity here is turned into EOverflow below, after the sign is applied.
        value = TooLarge(number) ? std::numeric_limits<Extended>::infinity() // beyond even extended
                                 : 0.0L; // below even extended's denormals
    } else if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size()) {
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
    if (number.negative)
        value = -value;
    if (std::isinf(value)) {
        // Every floating-point error restores the unit's settings before it is thrown.
        ResetFpu();
        throw EOverflow(QStringLiteral("Floating point overflow"));
    }
    // A finite extended value beyond single range throws EOverflow here; tiny values become
    // denormals or zero.
    return ToSingle(value);
}

} // namespace rtl
