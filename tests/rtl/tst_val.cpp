// Decimal text to single precision (the start chainage's conversion): the
// form it takes, the value built in extended precision and then rounded to
// single, and the refusals of other text and of values beyond single range.

#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatMath.h"
#include "platform/rtl/Regional.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Checks rtl::Val against tables of texts it must take, each with the float it must give, and
// texts it must refuse, split by which of two exceptions is thrown. initTestCase runs before every
// row, so each conversion sees the control word set by rtl::InitFpu. The separator test puts a
// comma in force for its scope only. The refusal test then reads the control word back after an
// overflow.
class TestVal : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once before any other slot, so the rows of both tables run under the same
    // control word.
    void initTestCase() { rtl::InitFpu(); }
    void taken_data();
    void taken();
    void pointWhateverTheRegionalSeparator();
    void refused_data();
    void refused();
};

void TestVal::taken_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("value");

    QTest::newRow("zero") << "0" << 0.0f;
    // Empty and all-blank texts come back as zero rather than being refused, while a leading tab
    // in refused_data is an error.
    QTest::newRow("empty") << "" << 0.0f;
    QTest::newRow("blanks only") << "   " << 0.0f;
    QTest::newRow("whole") << "12" << 12.0f;
    QTest::newRow("fraction") << "12.5" << 12.5f;
    QTest::newRow("leading blanks") << "  7.25" << 7.25f;
    QTest::newRow("minus") << "-3.5" << -3.5f;
    QTest::newRow("plus") << "+2" << 2.0f;
    QTest::newRow("no integer digits") << ".5" << 0.5f;
    QTest::newRow("no fraction digits") << "5." << 5.0f;
    QTest::newRow("exponent") << "1.5e3" << 1500.0f;
    QTest::newRow("exponent with signs") << "-25E-1" << -2.5f;
    // 0.1 is held as the single nearest it, 0.100000001490116119384765625.
    QTest::newRow("one tenth") << "0.1" << 0.1f;
    // Just above the midpoint of 1 and the next single: extended precision
    // keeps the midpoint exactly, which then rounds to even, down to 1; a
    // direct rounding to single would give the upper neighbour.
    QTest::newRow("rounded twice")
        << "1.0000000596046447753914720329472543003390683225006796419620513916015625" << 1.0f;
    QTest::newRow("largest single") << "3.4028234e38" << std::numeric_limits<float>::max();
    // 3.4028235e38 lies below the midpoint between the largest single and 2^128, so it rounds
    // down; 3.40282357e38 in refused_data lies past that midpoint and overflows.
    QTest::newRow("rounds down to largest") << "3.4028235e38" << std::numeric_limits<float>::max();
    QTest::newRow("smallest denormal") << "1.4e-45" << std::numeric_limits<float>::denorm_min();
    // Values too small for single, and even for extended, quietly become zero instead of raising
    // an overflow.
    QTest::newRow("below single range") << "1e-50" << 0.0f;
    QTest::newRow("below extended range") << "1e-5000" << 0.0f;
    // A zero mantissa gives zero whatever the exponent's size, while the same exponent on 1
    // overflows in refused_data.
    QTest::newRow("long exponent of zero") << "0e99999999999999" << 0.0f;
}

void TestVal::taken() {
    QFETCH(QString, text);
    QFETCH(float, value);
    const float got = rtl::Val(text);
    QCOMPARE(got, value);
    // -0.0f compares equal to 0.0f, so the sign bit is checked separately; every zero row here
    // expects a positive zero.
    QCOMPARE(std::signbit(got), std::signbit(value));
}

void TestVal::pointWhateverTheRegionalSeparator() {
    rtl::FormatSettings comma;
    comma.DecimalSeparator = QLatin1Char(',');
    const rtl::ScopedFormatSettings scoped(comma);
    const float point = rtl::Val(QStringLiteral("12.5"));
    QString commaError;
    // If Val took the comma, nothing would be thrown and commaError would stay empty, failing the
    // comparison below.
    try {
        rtl::Val(QStringLiteral("12,5"));
    } catch (const rtl::EConvertError& e) {
        commaError = e.message();
    }
    QCOMPARE(point, 12.5f);
    QCOMPARE(commaError, QStringLiteral("'12,5' is not a valid floating point value"));
}

void TestVal::refused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overflow"); // else: not a number

    QTest::newRow("comma") << "12,5" << false;
    QTest::newRow("trailing blank") << "1.5 " << false;
    QTest::newRow("letter after digits") << "12a" << false;
    QTest::newRow("exponent without digits") << "1e" << false;
    QTest::newRow("exponent sign without digits") << "1e-" << false;
    QTest::newRow("sign only") << "-" << false;
    QTest::newRow("point only") << "." << false;
    QTest::newRow("blank after sign") << "- 1" << false;
    QTest::newRow("two points") << "1.2.3" << false;
    QTest::newRow("hexadecimal") << "$10" << false;
    QTest::newRow("infinity spelt out") << "inf" << false;
    QTest::newRow("tab") << "\t1" << false;
    QTest::newRow("other script's digit") << QString(QChar(0x0661)) << false;

    QTest::newRow("above single range") << "3.5e38" << true;
    QTest::newRow("rounds up beyond largest") << "3.40282357e38" << true;
    QTest::newRow("negative above range") << "-1e39" << true;
    QTest::newRow("beyond extended range") << "1e5000" << true;
    QTest::newRow("exponent beyond 32 bits") << "1e99999999999999" << true;
}

void TestVal::refused() {
    QFETCH(QString, text);
    QFETCH(bool, overflow);
    QString message;
    bool convertError = false, overflowError = false;
    // Each exception type is caught on its own, so a row expecting an overflow fails when a
    // convert error comes instead, and the reverse.
    try {
        rtl::Val(text);
    } catch (const rtl::EConvertError& e) {
        convertError = true;
        message = e.message();
    } catch (const rtl::EOverflow& e) {
        overflowError = true;
        message = e.message();
    }
    if (overflow) {
        QVERIFY(overflowError);
        QCOMPARE(message, QStringLiteral("Floating point overflow"));
        // After the overflow is raised, the control word must read 0x037F, so a refusal cannot
        // change how later conversions round.
        QCOMPARE(rtl::FpuControlWord(), std::uint16_t(0x037F));
    } else {
        QVERIFY(convertError);
        // The message quotes the refused text exactly as given, blanks and other-script characters
        // included.
        QCOMPARE(message, QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
}

QTEST_GUILESS_MAIN(TestVal)
#include "tst_val.moc"
