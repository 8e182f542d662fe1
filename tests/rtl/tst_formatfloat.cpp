// Display texts of numbers through format strings, with regional settings.

#include "platform/rtl/FormatFloat.h"
#include "platform/rtl/Regional.h"

#include <QtTest>

#include <cmath>
#include <limits>

using rtl::FormatFloat;
using rtl::FormatSettings;

namespace {

FormatSettings withSeparator(QChar separator) {
    FormatSettings s;
    s.DecimalSeparator = separator;
    return s;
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

QTEST_GUILESS_MAIN(TestFormatFloat)
#include "tst_formatfloat.moc"
