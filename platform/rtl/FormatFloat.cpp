#include "platform/rtl/FormatFloat.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace rtl {

namespace {

bool isPlaceholder(QChar c) {
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

// A non-negative decimal number as a string of digits with the point after
// the first `pointAt` of them. Leading zeros may stand in front.
struct Decimal {
    std::string digits;
    int pointAt = 0;

    int decimals() const { return static_cast<int>(digits.size()) - pointAt; }
    bool isZero() const { return digits.find_first_not_of('0') == std::string::npos; }
    // Integer digits without leading zeros; empty for a zero integer part.
    std::string integer() const {
        const std::string part = digits.substr(0, static_cast<size_t>(pointAt));
        const size_t first = part.find_first_not_of('0');
        return first == std::string::npos ? std::string() : part.substr(first);
    }
    std::string fraction() const { return digits.substr(static_cast<size_t>(pointAt)); }
    // Power of ten of the first non-zero digit; only for a non-zero number.
    int leadingExponent() const {
        return pointAt - 1 - static_cast<int>(digits.find_first_not_of('0'));
    }
};

// Number of decimal digits after the point in the exact decimal expansion of
// a finite double.
int exactFractionDigits(double value) {
    if (value == 0.0)
        return 0;
    int exponent = 0;
    const double mantissa =
        std::frexp(std::fabs(value), &exponent); // value = m * 2^e, 0.5 <= m < 1
    // Write |value| = M * 2^(e - 53) with M a 53-bit integer; denormals carry fewer bits,
    // which only makes the count below an upper bound, still exact for printing.
    const auto bits = static_cast<unsigned long long>(std::ldexp(mantissa, 53));
    const int shift = 53 - exponent - std::countr_zero(bits); // binary digits after the point
    return shift > 0 ? shift : 0;                             // 2^-k has exactly k decimal digits
}

// The exact decimal expansion of the magnitude of a finite double.
Decimal exactMagnitude(double value) {
    const int precision = exactFractionDigits(value);
    std::string text(static_cast<size_t>(precision) + 330, '\0');
    const int length = std::snprintf(text.data(), text.size(), "%.*f", precision, std::fabs(value));
    text.resize(static_cast<size_t>(length));

    Decimal d;
    const size_t point = text.find('.');
    d.pointAt = static_cast<int>(point == std::string::npos ? text.size() : point);
    if (point != std::string::npos)
        text.erase(point, 1);
    d.digits = std::move(text);
    return d;
}

enum class Tie { AwayFromZero, ToEven };

void roundTo(Decimal& d, int places, Tie tie);

// The digits a reader sees in a finite double, rounded to `decimals` places:
// its magnitude taken to 15 significant digits, half away from zero on its
// exact decimal expansion (which gives back any number typed with up to 15
// digits), and those rounded to the places, half away from zero again. Sets
// the integer digits without leading zeros (none for a zero integer part)
// and exactly `decimals` digits of the fraction.
void shownDigits(double value, int decimals, std::string& integer, std::string& fraction) {
    const double magnitude = std::fabs(value);
    // Correctly rounded digits differ from half away from zero only on an
    // exact tie: an expansion whose last digit, a 5, is its 16th significant
    // one. Its last digit stands at 10^-f, its first at 10^E, where E is the
    // exponent printed or the one before it (the rounding may carry into a
    // new power of ten). Integers from 10^15 on, magnitudes far from 1 and
    // many places are left to the long way.
    constexpr int kQuickRange = 40;
    char text[32];
    const auto printed =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14);
    const char* e = std::find(text, printed.ptr, 'e');
    int exponent = 0;
    if (printed.ec == std::errc() && e == text + 16)
        std::from_chars(e + (e[1] == '+' ? 2 : 1), printed.ptr, exponent);
    const int fractionDigits = exactFractionDigits(magnitude);
    const bool mayTie = fractionDigits > 0
                            ? exponent + fractionDigits == 15 || exponent + fractionDigits == 16
                            : magnitude >= 1e15;
    if (printed.ec != std::errc() || e != text + 16 || mayTie || exponent > kQuickRange ||
        exponent < -kQuickRange || decimals > kQuickRange) {
        Decimal d = exactMagnitude(value);
        if (!d.isZero())
            roundTo(d, 14 - d.leadingExponent(), Tie::AwayFromZero);
        roundTo(d, decimals, Tie::AwayFromZero);
        integer = d.integer();
        fraction = d.fraction();
        return;
    }
    // "d.dddddddddddddde±x": 15 digits, the point after the first, moved by
    // the exponent. A leading zero takes the carry of the rounding.
    char digits[4 * kQuickRange];
    int length = 0;
    digits[length++] = '0';
    const auto digit = [&](int i) { return i == 0 ? text[0] : i < 15 ? text[i + 1] : '0'; };
    int point = 0; // where the fraction begins
    if (magnitude == 0.0) {
        point = length;
    } else if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i)
            digits[length++] = digit(i);
        point = length;
        for (int i = exponent + 1; i < 15; ++i)
            digits[length++] = digit(i);
    } else {
        point = length;
        for (int i = 1; i < -exponent; ++i)
            digits[length++] = '0';
        for (int i = 0; i < 15; ++i)
            digits[length++] = digit(i);
    }
    const int keep = point + decimals;
    if (keep < length) {
        const bool up = digits[keep] >= '5';
        length = keep;
        if (up) {
            int i = keep - 1;
            while (digits[i] == '9')
                digits[i--] = '0';
            ++digits[i];
        }
    }
    while (length < keep)
        digits[length++] = '0';
    int first = 0;
    while (first < point && digits[first] == '0')
        ++first;
    integer.assign(digits + first, static_cast<size_t>(point - first));
    fraction.assign(digits + point, static_cast<size_t>(decimals));
}

// Rounds to `places` digits after the point; a negative count rounds to a
// multiple of 10^-places, the dropped integer digits becoming zeros. Halves
// go away from zero or to the even digit.
void roundTo(Decimal& d, int places, Tie tie) {
    // Room for a leading carry and for a cut ahead of the first digit.
    const int lead = std::max(1, 1 - (d.pointAt + places));
    d.digits.insert(0, static_cast<size_t>(lead), '0');
    d.pointAt += lead;
    if (d.decimals() < places)
        d.digits.append(static_cast<size_t>(places - d.decimals()), '0');

    const auto keep = static_cast<size_t>(d.pointAt + places);
    if (keep < d.digits.size()) {
        const char first = d.digits[keep];
        const bool restZero = d.digits.find_first_not_of('0', keep + 1) == std::string::npos;
        const bool lastOdd = (d.digits[keep - 1] - '0') % 2 == 1;
        const bool up = tie == Tie::AwayFromZero
                            ? first >= '5'
                            : first > '5' || (first == '5' && (!restZero || lastOdd));
        if (places >= 0)
            d.digits.resize(keep);
        else
            std::fill(d.digits.begin() + static_cast<std::ptrdiff_t>(keep), d.digits.end(), '0');
        if (up) {
            size_t i = keep;
            while (d.digits[i - 1] == '9')
                d.digits[--i] = '0';
            ++d.digits[i - 1]; // the leading zero put in front takes the last carry
        }
    }
}

QString generalFormat(double value, const FormatSettings& settings) {
    if (value == 0.0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), settings.DecimalSeparator);
    return text;
}

QString nonFinite(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

} // namespace

QString FormatFloat(const QString& format, double value) {
    return FormatFloat(format, value, FormatSettings::current());
}

QString FormatFloat(const QString& format, double value, const FormatSettings& settings) {
    if (!std::isfinite(value))
        return nonFinite(value);
    if (format.isEmpty())
        return generalFormat(value, settings);

    const qsizetype pointAt = format.indexOf(QLatin1Char('.'));
    const QStringView intFormat =
        pointAt < 0 ? QStringView(format) : QStringView(format).left(pointAt);
    const QStringView fracFormat =
        pointAt < 0 ? QStringView() : QStringView(format).mid(pointAt + 1);

    // Integer placeholders, and how many of them (from the first "0" on) are forced.
    int intPlaceholders = 0;
    int forcedInt = 0;
    for (QChar c : intFormat) {
        if (!isPlaceholder(c))
            continue;
        ++intPlaceholders;
        if (c == QLatin1Char('0') || forcedInt > 0)
            ++forcedInt;
    }
    // Fraction placeholders, and how many of them (up to the last "0") are forced.
    int decimals = 0;
    int forcedFrac = 0;
    for (QChar c : fracFormat) {
        if (!isPlaceholder(c))
            continue;
        ++decimals;
        if (c == QLatin1Char('0'))
            forcedFrac = decimals;
    }

    std::string integer, fraction;
    shownDigits(value, decimals, integer, fraction);
    // Zero after rounding shows no sign.
    const bool negative =
        std::signbit(value) &&
        (!integer.empty() || fraction.find_first_not_of('0') != std::string::npos);

    if (static_cast<int>(integer.size()) < forcedInt)
        integer.insert(0, static_cast<size_t>(forcedInt) - integer.size(), '0');
    int fracShown = decimals;
    while (fracShown > forcedFrac && fraction[static_cast<size_t>(fracShown) - 1] == '0')
        --fracShown;

    // Put together in place and made a string once.
    QVarLengthArray<QChar, 64> result;
    if (negative)
        result.append(QLatin1Char('-'));
    // Integer part: placeholders take the digits counted from the point; the
    // first placeholder also takes every digit the format has no room for.
    const int digitCount = static_cast<int>(integer.size());
    int placeholderIndex = 0; // from the left
    auto digitAt = [&](int fromRight) {
        return QLatin1Char(integer[static_cast<size_t>(digitCount - 1 - fromRight)]);
    };
    for (QChar c : intFormat) {
        if (!isPlaceholder(c)) {
            result.append(c);
            continue;
        }
        const int fromRight = intPlaceholders - 1 - placeholderIndex;
        if (placeholderIndex == 0) {
            for (int k = digitCount - 1; k > fromRight; --k)
                result.append(digitAt(k));
        }
        if (fromRight < digitCount)
            result.append(digitAt(fromRight));
        ++placeholderIndex;
    }
    if (intPlaceholders == 0) {
        for (int k = digitCount - 1; k >= 0; --k)
            result.append(digitAt(k));
    }

    // Fraction part: the separator only when a decimal follows; literals up to
    // the last decimal shown and after the last placeholder.
    if (fracShown > 0)
        result.append(settings.DecimalSeparator);
    int fracIndex = 0;
    for (QChar c : fracFormat) {
        if (isPlaceholder(c)) {
            if (fracIndex < fracShown)
                result.append(QLatin1Char(fraction[static_cast<size_t>(fracIndex)]));
            ++fracIndex;
        } else if (fracIndex < fracShown || fracIndex == decimals) {
            result.append(c);
        }
    }
    return QString(result.constData(), result.size());
}

namespace {

QString padded(QString text, int width) {
    if (text.size() < width)
        text.prepend(QString(width - text.size(), QLatin1Char(' ')));
    return text;
}

// FloatToFixed in integer arithmetic, for magnitudes below 10^18 and up to
// 18 decimals (the exact expansion and its roundings give the same text,
// only slower). With 10^e bringing the magnitude m into [1, 16), the 17-place
// expansion is round(m * 10^(17 - e)), to nearest with ties to even, an
// integer below 1.6 * 10^18. Returns an empty text when it does not apply.
QString fastFixed(double value, bool negative, int decimals) {
    const double m = std::fabs(value);
    if (!(m < 1e18) || decimals > 18)
        return {};
    const auto whole = static_cast<unsigned long long>(m); // floor
    int scale = 0;
    if (whole >= 10) {
        int digitCount = 0;
        unsigned long long lead = whole;
        for (; lead >= 100; lead /= 10)
            ++digitCount;
        scale = lead < 16 ? digitCount : digitCount + 1;
    }
    const int places = 17 - scale;

    // m = M * 2^E exactly, M below 2^53; m * 10^p = M * 5^p * 2^(E + p).
    int exponent = 0;
    const double mantissa = std::frexp(m, &exponent);
    const auto M = static_cast<unsigned long long>(std::ldexp(mantissa, 53));
    const int shift = exponent - 53 + places;
    unsigned __int128 x = M;
    for (int i = 0; i < places; ++i)
        x *= 5;
    unsigned long long n = 0;
    if (shift >= 0) {
        n = static_cast<unsigned long long>(x << shift);
    } else if (shift > -120) {
        const int s = -shift;
        const unsigned __int128 one = 1;
        const unsigned __int128 rest = x & ((one << s) - 1);
        const unsigned __int128 half = one << (s - 1);
        n = static_cast<unsigned long long>(x >> s);
        if (rest > half || (rest == half && (n & 1)))
            ++n;
    }

    // Half away from zero on the digits: `decimals` places of n / 10^places.
    unsigned __int128 q = n;
    if (decimals < places) {
        unsigned long long unit = 1;
        for (int i = decimals; i < places; ++i)
            unit *= 10;
        q = n / unit;
        if (n % unit >= unit / 2)
            ++q;
    } else {
        for (int i = places; i < decimals; ++i)
            q *= 10;
    }

    char digits[48]; // least significant first
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + static_cast<int>(q % 10));
        q /= 10;
    } while (q != 0);
    while (count <= decimals)
        digits[count++] = '0'; // one integer digit at least
    char text[64];
    int length = 0;
    if (negative)
        text[length++] = '-';
    for (int i = count - 1; i >= decimals; --i)
        text[length++] = digits[i];
    if (decimals > 0) {
        text[length++] = '.';
        for (int i = decimals - 1; i >= 0; --i)
            text[length++] = digits[i];
    }
    return QString::fromLatin1(text, length);
}

QString exponentForm(Decimal digits, bool negative) {
    roundTo(digits, 1 - digits.leadingExponent(), Tie::AwayFromZero); // two significant digits
    const int exponent = digits.leadingExponent();
    const auto first = digits.digits.find_first_not_of('0');
    QString text(negative ? QLatin1Char('-') : QLatin1Char(' '));
    text += QLatin1Char(digits.digits[first]);
    text += QLatin1Char('.');
    text += QLatin1Char(digits.digits[first + 1]);
    text += QStringLiteral("E+%1").arg(exponent, 4, 10, QLatin1Char('0'));
    return text;
}

} // namespace

QString FloatToFixed(double value, int width, int decimals) {
    if (!std::isfinite(value))
        return padded(nonFinite(value), width);
    decimals = std::max(decimals, 0);
    const bool negative = std::signbit(value);

    if (QString text = fastFixed(value, negative, decimals); !text.isEmpty())
        return padded(text, width);

    Decimal digits = exactMagnitude(value);
    const std::string integer = digits.integer();
    const int integerDigits = static_cast<int>(integer.size());
    // 10^e brings a magnitude of 10 or more into [1, 16).
    int scale = 0;
    if (integerDigits >= 2)
        scale = integer.compare(0, 2, "16") < 0 ? integerDigits - 2 : integerDigits - 1;
    roundTo(digits, 17 - scale, Tie::ToEven);

    if (integerDigits > 36) // 10^36 or more
        return padded(exponentForm(digits, negative), width);

    roundTo(digits, decimals, Tie::AwayFromZero);
    const std::string integerPart = digits.integer();
    QString text;
    if (negative)
        text += QLatin1Char('-');
    text += integerPart.empty() ? QStringLiteral("0") : QString::fromLatin1(integerPart);
    if (decimals > 0)
        text += QLatin1Char('.') + QString::fromLatin1(digits.fraction());
    return padded(text, width);
}

} // namespace rtl
