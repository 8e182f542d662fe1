#include "platform/rtl/FormatFloat.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace rtl {

namespace {

bool isPlaceholder(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

struct Digits {
    bool negative = false;
    std::string integer;  // without leading zeros; empty for zero
    std::string fraction; // exactly the requested number of decimals
};

// Number of decimal digits after the point in the exact decimal expansion of
// a finite double.
int exactFractionDigits(double value)
{
    if (value == 0.0)
        return 0;
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(value), &exponent); // value = m * 2^e, 0.5 <= m < 1
    // Write |value| = M * 2^(e - 53) with M a 53-bit integer; denormals carry fewer bits,
    // which only makes the count below an upper bound, still exact for printing.
    auto bits = static_cast<unsigned long long>(std::ldexp(mantissa, 53));
    int shift = 53 - exponent; // binary digits after the point
    while (shift > 0 && (bits & 1ULL) == 0) {
        bits >>= 1;
        --shift;
    }
    return shift > 0 ? shift : 0; // 2^-k has exactly k decimal digits
}

// The value rounded to `decimals` decimals, half away from zero on its exact
// decimal expansion.
Digits roundedDigits(double value, int decimals)
{
    // Print with enough decimals that the expansion ends within them: the
    // text is then exact and the digits past `decimals` can be judged as they are.
    const int precision = std::max(decimals + 1, exactFractionDigits(value));
    std::string text(static_cast<size_t>(precision) + 330, '\0');
    const int length = std::snprintf(text.data(), text.size(), "%.*f", precision, value);
    text.resize(static_cast<size_t>(length));

    Digits d;
    size_t pos = 0;
    if (!text.empty() && text[0] == '-') {
        d.negative = true;
        pos = 1;
    }
    const size_t point = text.find('.', pos);
    std::string digits = text.substr(pos, point - pos);    // integer digits
    const size_t intLength = digits.size();
    digits += text.substr(point + 1, static_cast<size_t>(decimals)); // kept decimals
    const char firstDropped = text[point + 1 + static_cast<size_t>(decimals)];

    if (firstDropped >= '5') { // half or more of the last kept unit: away from zero
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i > 0)
            ++digits[i - 1];
        else
            digits.insert(digits.begin(), '1');
    }
    const size_t newIntLength = intLength + (digits.size() - intLength - static_cast<size_t>(decimals));
    d.integer = digits.substr(0, newIntLength);
    d.fraction = digits.substr(newIntLength);

    const size_t firstNonZero = d.integer.find_first_not_of('0');
    d.integer.erase(0, firstNonZero == std::string::npos ? d.integer.size() : firstNonZero);
    if (d.integer.empty() && d.fraction.find_first_not_of('0') == std::string::npos)
        d.negative = false; // zero after rounding shows no sign
    return d;
}

QString generalFormat(double value, const FormatSettings& settings)
{
    if (value == 0.0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), settings.DecimalSeparator);
    return text;
}

} // namespace

QString FormatFloat(const QString& format, double value)
{
    return FormatFloat(format, value, FormatSettings::current());
}

QString FormatFloat(const QString& format, double value, const FormatSettings& settings)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (format.isEmpty())
        return generalFormat(value, settings);

    const qsizetype pointAt = format.indexOf(QLatin1Char('.'));
    const QStringView intFormat = pointAt < 0 ? QStringView(format) : QStringView(format).left(pointAt);
    const QStringView fracFormat = pointAt < 0 ? QStringView() : QStringView(format).mid(pointAt + 1);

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

    const Digits d = roundedDigits(value, decimals);

    std::string integer = d.integer;
    if (static_cast<int>(integer.size()) < forcedInt)
        integer.insert(0, static_cast<size_t>(forcedInt) - integer.size(), '0');
    int fracShown = decimals;
    while (fracShown > forcedFrac && d.fraction[static_cast<size_t>(fracShown) - 1] == '0')
        --fracShown;

    QString result;
    if (d.negative)
        result += QLatin1Char('-');

    // Integer part: placeholders take the digits counted from the point; the
    // first placeholder also takes every digit the format has no room for.
    const int digitCount = static_cast<int>(integer.size());
    int placeholderIndex = 0; // from the left
    auto digitAt = [&](int fromRight) { return QLatin1Char(integer[static_cast<size_t>(digitCount - 1 - fromRight)]); };
    for (QChar c : intFormat) {
        if (!isPlaceholder(c)) {
            result += c;
            continue;
        }
        const int fromRight = intPlaceholders - 1 - placeholderIndex;
        if (placeholderIndex == 0) {
            for (int k = digitCount - 1; k > fromRight; --k)
                result += digitAt(k);
        }
        if (fromRight < digitCount)
            result += digitAt(fromRight);
        ++placeholderIndex;
    }
    if (intPlaceholders == 0) {
        for (int k = digitCount - 1; k >= 0; --k)
            result += digitAt(k);
    }

    // Fraction part: the separator only when a decimal follows; literals up to
    // the last decimal shown and after the last placeholder.
    if (fracShown > 0)
        result += settings.DecimalSeparator;
    int fracIndex = 0;
    for (QChar c : fracFormat) {
        if (isPlaceholder(c)) {
            if (fracIndex < fracShown)
                result += QLatin1Char(d.fraction[static_cast<size_t>(fracIndex)]);
            ++fracIndex;
        } else if (fracIndex < fracShown || fracIndex == decimals) {
            result += c;
        }
    }
    return result;
}

} // namespace rtl
