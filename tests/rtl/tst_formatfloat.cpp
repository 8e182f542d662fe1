// Display texts of numbers through format strings, with regional settings.

#include "platform/rtl/FormatFloat.h"
#include "platform/rtl/Regional.h"

#include <QtTest>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

using rtl::FormatFloat;
using rtl::FormatSettings;

namespace {

FormatSettings withSeparator(QChar separator) {
    FormatSettings s;
    s.DecimalSeparator = separator;
    return s;
}

// ---- the texts worked out the long way, for the sweep -------------------------

// A non-negative decimal number: its digits, the point after the first
// `point` of them.
struct Digits {
    std::string digits;
    int point = 0;

    bool isZero() const { return digits.find_first_not_of('0') == std::string::npos; }
    // Power of ten of the first non-zero digit (a non-zero number only).
    int leadingExponent() const { return point - 1 - int(digits.find_first_not_of('0')); }
    // Integer digits without leading zeros: empty for a zero integer part.
    std::string integer() const {
        const std::string part = digits.substr(0, size_t(point));
        const size_t first = part.find_first_not_of('0');
        return first == std::string::npos ? std::string() : part.substr(first);
    }
    std::string fraction(int places) const {
        std::string f = digits.substr(size_t(point));
        f.resize(size_t(places), '0');
        return f;
    }
};

// Every digit of the magnitude of a finite double: printf writes the exact
// value when asked for as many places as it has binary places.
Digits exactDigits(double value) {
    int exponent = 0;
    std::frexp(value, &exponent);
    const int places = std::max(0, 53 - exponent);
    std::string text(size_t(places) + 400, '\0');
    text.resize(size_t(std::snprintf(text.data(), text.size(), "%.*f", places, std::fabs(value))));
    Digits d;
    const size_t dot = text.find('.');
    d.point = int(dot == std::string::npos ? text.size() : dot);
    if (dot != std::string::npos)
        text.erase(dot, 1);
    d.digits = "0" + text; // room for a carry
    ++d.point;
    return d;
}

// Rounds to `places` digits after the point (a negative count: to a multiple
// of 10^-places), half away from zero, or half to even on an exact half.
void roundDigits(Digits& d, int places, bool tiesToEven) {
    const int cut = d.point + places;
    QVERIFY(cut >= 1);
    if (cut >= int(d.digits.size()))
        return;
    const char next = d.digits[size_t(cut)];
    const bool rest = d.digits.find_first_not_of('0', size_t(cut) + 1) != std::string::npos;
    const bool odd = (d.digits[size_t(cut) - 1] - '0') % 2 == 1;
    const bool up = tiesToEven ? next > '5' || (next == '5' && (rest || odd)) : next >= '5';
    std::fill(d.digits.begin() + cut, d.digits.end(), '0');
    d.digits.resize(size_t(std::max(cut, d.point)));
    if (up) {
        int i = cut - 1;
        while (d.digits[size_t(i)] == '9')
            d.digits[size_t(i--)] = '0';
        ++d.digits[size_t(i)];
    }
    if (d.digits[0] != '0') { // carried into the guard digit: a new one in front
        d.digits.insert(0, 1, '0');
        ++d.point;
    }
}

// What a display format shows: 15 significant digits of the exact value,
// then `decimals` places, each rounding half away from zero.
Digits shownDigits(double value, int decimals) {
    Digits d = exactDigits(value);
    if (!d.isZero())
        roundDigits(d, 14 - d.leadingExponent(), false);
    roundDigits(d, decimals, false);
    return d;
}

// "0.000" with a point.
QString expectedChainage(double value) {
    const Digits d = shownDigits(value, 3);
    const std::string integer = d.integer();
    const bool negative = std::signbit(value) && !d.isZero();
    return QString::fromStdString((negative ? "-" : "") + (integer.empty() ? "0" : integer) + "." +
                                  d.fraction(3));
}

// "# ##0.0" with a point: the blank stands before the last three integer
// digits, digits beyond the placeholders go in front.
QString expectedGrouped(double value) {
    const Digits d = shownDigits(value, 1);
    std::string integer = d.integer();
    if (integer.empty())
        integer = "0";
    const size_t split = integer.size() > 3 ? integer.size() - 3 : 0;
    const bool negative = std::signbit(value) && !d.isZero();
    return QString::fromStdString((negative ? "-" : "") + integer.substr(0, split) + " " +
                                  integer.substr(split) + "." + d.fraction(1));
}

// The fixed-point rule, width 5: 17 places of the value brought into [1, 16)
// by a power of ten (ties to even), then `decimals` places half away from
// zero; the exponent form from 10^36 on.
QString expectedFixed(double value, int decimals) {
    Digits d = exactDigits(value);
    const std::string integer = d.integer();
    const int integerDigits = int(integer.size());
    int scale = 0;
    if (integerDigits >= 2)
        scale = std::stoi(integer.substr(0, 2)) < 16 ? integerDigits - 2 : integerDigits - 1;
    roundDigits(d, 17 - scale, true);
    const bool negative = std::signbit(value);
    QString text;
    if (integerDigits > 36) {
        roundDigits(d, 1 - d.leadingExponent(), false);
        const size_t first = d.digits.find_first_not_of('0');
        text = QStringLiteral("%1%2.%3E+%4")
                   .arg(negative ? '-' : ' ')
                   .arg(QChar::fromLatin1(d.digits[first]))
                   .arg(QChar::fromLatin1(d.digits[first + 1]))
                   .arg(d.leadingExponent(), 4, 10, QLatin1Char('0'));
    } else {
        roundDigits(d, decimals, false);
        const std::string whole = d.integer();
        text = QString::fromStdString((negative ? "-" : "") + (whole.empty() ? "0" : whole) +
                                      (decimals > 0 ? "." + d.fraction(decimals) : ""));
    }
    return text.rightJustified(5, QLatin1Char(' '));
}

// The sweep's families of doubles; each from its own fixed seed.
enum class Family { BitPatterns, TypedDecimals, Halves, PowersOfTen, BinaryFractions, Boundaries };

std::vector<double> sweepValues(Family family) {
    std::mt19937_64 random(1000 + quint64(family));
    const auto below = [&](quint64 n) {
        return std::uniform_int_distribution<quint64>(0, n - 1)(random);
    };
    std::vector<double> values;
    // A value of either sign and its neighbours up to `ulps` away.
    const auto addAround = [&](double magnitude, int ulps) {
        const double v = below(2) ? -magnitude : magnitude;
        double up = v, down = v;
        values.push_back(v);
        for (int i = 0; i < ulps; ++i) {
            up = std::nextafter(up, HUGE_VAL);
            down = std::nextafter(down, -HUGE_VAL);
            values.push_back(up);
            values.push_back(down);
        }
    };
    const auto fromText = [](const std::string& text) {
        return std::strtod(text.c_str(), nullptr);
    };
    switch (family) {
    case Family::BitPatterns:
        // Any bits with a magnitude from about 1e-42 to 1e42, where the
        // quick paths work.
        for (int i = 0; i < 150000; ++i) {
            const quint64 sign = below(2) << 63;
            const quint64 exponent = (1023 - 140 + below(281)) << 52;
            const quint64 fraction = random() & ((quint64(1) << 52) - 1);
            values.push_back(std::bit_cast<double>(sign | exponent | fraction));
        }
        break;
    case Family::TypedDecimals:
        // Numbers as typed, with up to 9 digits and 6 decimals, and their neighbours.
        for (int i = 0; i < 30000; ++i) {
            const quint64 digits = 1 + below(9);
            const quint64 n = below(quint64(std::pow(10.0, double(digits))));
            addAround(fromText(std::to_string(n) + "e-" + std::to_string(below(7))), 1);
        }
        break;
    case Family::Halves:
        // Halves at the places the formats show and beyond: x.x5, x.xx5 ...,
        // each a double just above or below the half, and their neighbours.
        for (int i = 0; i < 30000; ++i) {
            const int places = 1 + int(below(5));
            const quint64 n = below(10000000);
            addAround(fromText(std::to_string(n) + "5e-" + std::to_string(places)), 2);
        }
        break;
    case Family::PowersOfTen:
        for (int k = -45; k <= 45; ++k)
            for (const char* lead : {"1", "5", "9.5", "9.95", "9.9995", "9.99999999999999", "1.6",
                                     "1.5999999999999999"})
                addAround(fromText(std::string(lead) + "e" + std::to_string(k)), 4);
        break;
    case Family::BinaryFractions:
        // Short binary fractions M * 2^-k: exact expansions of every length,
        // among them the halves at the 16th significant digit that only the
        // exact digits decide.
        for (int i = 0; i < 60000; ++i) {
            const int bits = 1 + int(below(53));
            const quint64 m =
                (quint64(1) << (bits - 1)) | (random() & ((quint64(1) << (bits - 1)) - 1));
            const double v = std::ldexp(double(m), -int(below(70)));
            values.push_back(below(2) ? -v : v);
        }
        break;
    case Family::Boundaries:
        // Where the 15 digits and the fixed-point scale change over: integers
        // and halves near 10^15 ... 10^18, and around 16 * 10^k.
        for (int i = 0; i < 20000; ++i) {
            const int k = 14 + int(below(5));
            const double p = std::pow(10.0, k) * (1.0 + double(below(1000000)) / 1e6);
            addAround(p + 0.5 * double(below(2)), 1);
        }
        for (int k = 0; k <= 20; ++k)
            for (quint64 n = 1550; n <= 1650; ++n)
                addAround(fromText(std::to_string(n) + "e" + std::to_string(k - 2)), 2);
        break;
    }
    return values;
}

} // namespace

class TestFormatFloat : public QObject {
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void russianComma_data();
    void russianComma();
    void usesSettingsInForce();
    void settingsFromLocale();
    void nonFinite();
    void fixedPoint_data();
    void fixedPoint();
    void sweepAgainstExactDigits_data();
    void sweepAgainstExactDigits();
};

void TestFormatFloat::formats_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    const QString grouped = QStringLiteral("# ##0.0");
    // The display table of the resistance, voltage and current fields.
    QTest::newRow("zero") << grouped << 0.0 << " 0.0";
    QTest::newRow("12.34") << grouped << 12.34 << " 12.3";
    QTest::newRow("200") << grouped << 200.0 << " 200.0";
    QTest::newRow("1234.56") << grouped << 1234.56 << "1 234.6";
    QTest::newRow("12345.6") << grouped << 12345.6 << "12 345.6";
    QTest::newRow("-12.3") << grouped << -12.3 << "- 12.3";
    QTest::newRow("-1234.5") << grouped << -1234.5 << "-1 234.5";
    // Rounding that adds an integer digit moves the blank in front of the last three.
    QTest::newRow("999.95 -> 1 000.0") << grouped << 999.95 << "1 000.0";
    QTest::newRow("-999.95") << grouped << -999.95 << "-1 000.0";
    QTest::newRow("999.94") << grouped << 999.94 << " 999.9";
    QTest::newRow("9999.96") << grouped << 9999.96 << "10 000.0";
    QTest::newRow("1234567") << grouped << 1234567.0 << "1234 567.0";
    // Half away from zero on the decimal digits (15 significant), whichever
    // side of the tie the double lies.
    QTest::newRow("0.25 tie up") << grouped << 0.25 << " 0.3";
    QTest::newRow("-0.25 tie away") << grouped << -0.25 << "- 0.3";
    QTest::newRow("12.25 tie up") << grouped << 12.25 << " 12.3";
    QTest::newRow("0.05 just above") << grouped << 0.05 << " 0.1";
    QTest::newRow("12.35 just below") << grouped << 12.35 << " 12.4";
    QTest::newRow("0.35 just below") << grouped << 0.35 << " 0.4";
    QTest::newRow("0.15 just below") << grouped << 0.15 << " 0.2";
    QTest::newRow("40.05 just below") << grouped << 40.05 << " 40.1";
    QTest::newRow("-40.05 just above") << grouped << -40.05 << "- 40.1";
    QTest::newRow("5.55 just below") << grouped << 5.55 << " 5.6";
    QTest::newRow("2.45 just above") << grouped << 2.45 << " 2.5";
    QTest::newRow("1234.55 just below") << grouped << 1234.55 << "1 234.6";
    QTest::newRow("12.349999999999 stays below") << grouped << 12.349999999999 << " 12.3";
    // A result that lands a few units of the 17th digit below a tie reads as the tie.
    QTest::newRow("2.45 less one ulp") << grouped << std::nextafter(2.45, 0.0) << " 2.5";
    QTest::newRow("-0.04 shows no sign") << grouped << -0.04 << " 0.0";
    QTest::newRow("negative zero") << grouped << -0.0 << " 0.0";

    const QString chainage = QStringLiteral("0.000");
    QTest::newRow("km 12.5") << chainage << 12.5 << "12.500";
    QTest::newRow("km 0.06") << chainage << 0.06 << "0.060";
    QTest::newRow("km 0") << chainage << 0.0 << "0.000";
    QTest::newRow("km 12.3456") << chainage << 12.3456 << "12.346";
    QTest::newRow("km 1234.5678") << chainage << 1234.5678 << "1234.568";
    QTest::newRow("km 1.0005 below tie") << chainage << 1.0005 << "1.001";
    QTest::newRow("km 2.0005 above tie") << chainage << 2.0005 << "2.001";
    QTest::newRow("km 1.0625 exact tie") << chainage << 1.0625 << "1.063";
    QTest::newRow("km 0.0005 above tie") << chainage << 0.0005 << "0.001";
    QTest::newRow("km 0.0625 exact tie") << chainage << 0.0625 << "0.063";
    QTest::newRow("km -0.0625 exact tie") << chainage << -0.0625 << "-0.063";
    QTest::newRow("km 9.9996 carries") << chainage << 9.9996 << "10.000";
    QTest::newRow("km -3.14159") << chainage << -3.14159 << "-3.142";
    QTest::newRow("km -0.0004") << chainage << -0.0004 << "0.000";
    QTest::newRow("km 0.1 in single") << chainage << double(0.1f) << "0.100";
    QTest::newRow("km smallest denormal")
        << chainage << std::numeric_limits<double>::denorm_min() << "0.000";
    QTest::newRow("km 1e20") << chainage << 1e20 << "100000000000000000000.000";
    // Past 15 significant digits the double's further digits are not shown.
    QTest::newRow("km 2^60") << chainage << 1152921504606846976.0 << "1152921504606850000.000";
    QTest::newRow("km 1e-20") << chainage << 1e-20 << "0.000";
    // A double whose exact digits end in a 5 at the 16th significant place is
    // a true tie at 15 digits: it goes away from zero, not to the even digit.
    const QString fourDecimals = QStringLiteral("0.0000");
    QTest::newRow("16th digit tie, even before")
        << fourDecimals << 123456789012.0625 << "123456789012.0630";
    QTest::newRow("16th digit tie, negative")
        << fourDecimals << -123456789012.0625 << "-123456789012.0630";
    QTest::newRow("16th digit tie, odd before")
        << fourDecimals << 123456789012.1875 << "123456789012.1880";
    QTest::newRow("16th digit tie, integer")
        << QStringLiteral("0") << 1000000000000005.0 << "1000000000000010";
    QTest::newRow("15 digits carry into a new power of ten")
        << QStringLiteral("0.00000000000000") << 9.9999999999999995 << "10.00000000000000";

    // Other shapes of format.
    QTest::newRow("optional integer") << QStringLiteral("#.00") << 0.5 << ".50";
    QTest::newRow("optional decimals dropped") << QStringLiteral("0.##") << 1.0 << "1";
    QTest::newRow("optional decimal kept") << QStringLiteral("0.##") << 1.5 << "1.5";
    QTest::newRow("optional decimals rounded") << QStringLiteral("0.0#") << 1.255 << "1.26";
    QTest::newRow("forced integer digits") << QStringLiteral("000") << 7.0 << "007";
    QTest::newRow("no decimals rounds") << QStringLiteral("0") << 2.5 << "3";
    QTest::newRow("no decimals negative") << QStringLiteral("0") << -2.5 << "-3";
    QTest::newRow("literal suffix") << QStringLiteral("0.0 V") << 12.34 << "12.3 V";
    QTest::newRow("literal prefix") << QStringLiteral("U=0.0") << -1.25 << "-U=1.3";
    QTest::newRow("all optional, zero") << QStringLiteral("#") << 0.0 << "";
}

void TestFormatFloat::formats() {
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(format, value, withSeparator(QLatin1Char('.'))), expected);
}

void TestFormatFloat::russianComma_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << "# ##0.0" << 0.0 << " 0,0";
    QTest::newRow("1234.56") << "# ##0.0" << 1234.56 << "1 234,6";
    QTest::newRow("1234.55") << "# ##0.0" << 1234.55 << "1 234,6";
    QTest::newRow("-12.3") << "# ##0.0" << -12.3 << "- 12,3";
    QTest::newRow("km 0.06") << "0.000" << 0.06 << "0,060";
    QTest::newRow("optional decimals dropped") << "0.##" << 3.0 << "3";
}

void TestFormatFloat::russianComma() {
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    const rtl::ScopedFormatSettings russian(
        FormatSettings::fromLocale(QLocale(QLocale::Russian, QLocale::Russia)));
    QCOMPARE(FormatFloat(format, value), expected);
}

void TestFormatFloat::usesSettingsInForce() {
    const FormatSettings before = FormatSettings::current();
    {
        const rtl::ScopedFormatSettings comma(withSeparator(QLatin1Char(',')));
        QCOMPARE(FormatSettings::current().DecimalSeparator, QLatin1Char(','));
        QCOMPARE(FormatFloat("0.000", 12.5), QStringLiteral("12,500"));
        {
            const rtl::ScopedFormatSettings point(withSeparator(QLatin1Char('.')));
            QCOMPARE(FormatFloat("0.000", 12.5), QStringLiteral("12.500"));
        }
        QCOMPARE(FormatFloat("0.000", 12.5), QStringLiteral("12,500"));
    }
    QVERIFY(FormatSettings::current() == before);
}

void TestFormatFloat::settingsFromLocale() {
    const FormatSettings russian =
        FormatSettings::fromLocale(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(russian.DecimalSeparator, QLatin1Char(','));
    QCOMPARE(QDate(2024, 3, 7).toString(russian.ShortDateFormat), QStringLiteral("07.03.2024"));
    const FormatSettings english =
        FormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(english.DecimalSeparator, QLatin1Char('.'));
}

void TestFormatFloat::nonFinite() {
    const FormatSettings point = withSeparator(QLatin1Char('.'));
    QCOMPARE(FormatFloat("# ##0.0", std::numeric_limits<double>::infinity(), point),
             QStringLiteral("INF"));
    QCOMPARE(FormatFloat("# ##0.0", -std::numeric_limits<double>::infinity(), point),
             QStringLiteral("-INF"));
    QCOMPARE(FormatFloat("# ##0.0", std::numeric_limits<double>::quiet_NaN(), point),
             QStringLiteral("NAN"));
}

void TestFormatFloat::fixedPoint_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    // Width 5 throughout, as the support grid writes its over-limit rows.
    QTest::newRow("0.5") << 0.5 << 3 << "0.500";
    QTest::newRow("1.0625 tie away") << 1.0625 << 3 << "1.063";
    QTest::newRow("12.5") << 12.5 << 3 << "12.500";
    QTest::newRow("2.5 padded") << 2.5 << 1 << "  2.5";
    QTest::newRow("0.25 tie away") << 0.25 << 1 << "  0.3";
    QTest::newRow("40.25 tie away") << 40.25 << 1 << " 40.3";
    QTest::newRow("200 fills the width") << 200.0 << 1 << "200.0";
    QTest::newRow("12345.67 wider") << 12345.67 << 1 << "12345.7";
    QTest::newRow("-0.04 keeps its sign") << -0.04 << 1 << " -0.0";
    QTest::newRow("1e36 exponent form") << 1e36 << 1 << " 1.0E+0036";

    // The double's own digits decide, not the decimal it was typed as.
    QTest::newRow("40.05 just below") << 40.05 << 1 << " 40.0";
    QTest::newRow("-40.05") << -40.05 << 1 << "-40.0";
    QTest::newRow("0.35 just below") << 0.35 << 1 << "  0.3";
    QTest::newRow("2.45 just above") << 2.45 << 1 << "  2.5";
    QTest::newRow("999999.95 just below") << 999999.95 << 1 << "999999.9";
    // ... as far as 17 places: a miss in the 18th reads as the tie.
    QTest::newRow("0.05 less one ulp") << std::nextafter(0.05, 0.0) << 1 << "  0.1";
    // An exact tie at the 17th place goes to the even digit.
    QTest::newRow("2^-18 to 17 places") << std::ldexp(1.0, -18) << 17 << "0.00000381469726562";
    // ... also where the point has moved back: 16 places above 100.
    QTest::newRow("tie to even, scaled")
        << 123 + std::ldexp(1.0, -17) << 16 << "123.0000076293945312";
    QTest::newRow("tie to odd, scaled")
        << 123 + 3 * std::ldexp(1.0, -17) << 16 << "123.0000228881835938";
    QTest::newRow("smallest denormal") << 5e-324 << 1 << "  0.0";
    QTest::newRow("just below 16") << std::nextafter(16.0, 0.0) << 17 << "15.99999999999999822";
    QTest::newRow("just below 10^18") << std::nextafter(1e18, 0.0) << 1 << "999999999999999872.0";

    QTest::newRow("negative zero") << -0.0 << 1 << " -0.0";
    QTest::newRow("-0.0004") << -0.0004 << 3 << "-0.000";
    QTest::newRow("-1.0625") << -1.0625 << 3 << "-1.063";
    QTest::newRow("1234.5 no grouping") << 1234.5 << 1 << "1234.5";
    QTest::newRow("9.96 carries") << 9.96 << 1 << " 10.0";
    QTest::newRow("no decimals") << 2.5 << 0 << "    3";
    QTest::newRow("just below 1e36")
        << std::nextafter(1e36, 0.0) << 1 << "999999999999999895000000000000000000.0";
    QTest::newRow("-1e36") << -1e36 << 1 << "-1.0E+0036";
    QTest::newRow("exponent carries") << 9.96e40 << 1 << " 1.0E+0041";
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << 3 << " 1.8E+0308";
}

void TestFormatFloat::fixedPoint() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(rtl::FloatToFixed(value, 5, decimals), expected);
    // The regional separator plays no part.
    const rtl::ScopedFormatSettings russian(
        FormatSettings::fromLocale(QLocale(QLocale::Russian, QLocale::Russia)));
    QCOMPARE(rtl::FloatToFixed(value, 5, decimals), expected);
}

// The display formats and the fixed-point rule take a quick way for most
// numbers; over many doubles of every kind their texts must be the ones the
// exact decimal expansion gives by the documented rules.
void TestFormatFloat::sweepAgainstExactDigits_data() {
    QTest::addColumn<int>("family");
    QTest::newRow("random bit patterns") << int(Family::BitPatterns);
    QTest::newRow("typed decimals and neighbours") << int(Family::TypedDecimals);
    QTest::newRow("halves at the shown places") << int(Family::Halves);
    QTest::newRow("powers of ten and neighbours") << int(Family::PowersOfTen);
    QTest::newRow("short binary fractions") << int(Family::BinaryFractions);
    QTest::newRow("digit count and scale boundaries") << int(Family::Boundaries);
}

void TestFormatFloat::sweepAgainstExactDigits() {
    QFETCH(int, family);
    const FormatSettings point = withSeparator(QLatin1Char('.'));
    const std::vector<double> values = sweepValues(Family(family));
    QStringList misses;
    const auto check = [&](const char* what, double value, const QString& got,
                           const QString& expected) {
        if (got != expected && misses.size() < 10)
            misses << QStringLiteral("%1 of %2 (%3): '%4', expected '%5'")
                          .arg(QLatin1String(what))
                          .arg(value, 0, 'g', 17)
                          .arg(std::bit_cast<quint64>(value), 16, 16, QLatin1Char('0'))
                          .arg(got, expected);
        return got == expected;
    };
    int failed = 0;
    for (const double v : values) {
        bool ok =
            check("0.000", v, FormatFloat(QStringLiteral("0.000"), v, point), expectedChainage(v));
        ok &= check("# ##0.0", v, FormatFloat(QStringLiteral("# ##0.0"), v, point),
                    expectedGrouped(v));
        ok &= check("fixed 1", v, rtl::FloatToFixed(v, 5, 1), expectedFixed(v, 1));
        ok &= check("fixed 3", v, rtl::FloatToFixed(v, 5, 3), expectedFixed(v, 3));
        failed += ok ? 0 : 1;
    }
    QVERIFY2(failed == 0,
             qPrintable(QStringLiteral("%1 of %2 values differ:\n").arg(failed).arg(values.size()) +
                        misses.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestFormatFloat)
#include "tst_formatfloat.moc"
