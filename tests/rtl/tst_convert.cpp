// Text to number conversions: field text to float, whole numbers.

#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Regional.h"

#include <QtTest>

#include <cmath>
#include <limits>

using rtl::FormatSettings;

namespace {

// withSeparator starts from default FormatSettings and changes only the decimal separator, so each
// row tests that one setting.
FormatSettings withSeparator(QChar separator) {
    FormatSettings s;
    s.DecimalSeparator = separator;
    return s;
}

} // namespace

// The tests cover conversion of text to float under a given decimal separator, and of text to int,
// including hex forms, range limits and the error messages.
class TestConvert : public QObject {
    Q_OBJECT

private slots:
    void textToFloat_data();
    void textToFloat();
    void displayTextRoundTrip_data();
    void displayTextRoundTrip();
    void strToFloatMessage();
    void strToInt_data();
    void strToInt();
    void strToIntMessage();
};

void TestConvert::textToFloat_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    // Only the separator in the settings is accepted: a point under comma settings, or a comma
    // under point settings, fails.
    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    QTest::newRow("plain") << "12.5" << point << true << 12.5;
    QTest::newRow("comma") << "12,5" << comma << true << 12.5;
    QTest::newRow("point under comma settings") << "12.5" << comma << false << 0.0;
    QTest::newRow("comma under point settings") << "12,5" << point << false << 0.0;
    // Blanks around the number are allowed, but a tab before it is not (the "tab" row).
    QTest::newRow("blanks around") << "  -3.25  " << point << true << -3.25;
    QTest::newRow("plus sign") << "+7" << point << true << 7.0;
    QTest::newRow("leading point") << ".5" << point << true << 0.5;
    QTest::newRow("trailing point") << "5." << point << true << 5.0;
    QTest::newRow("exponent") << "1.5e3" << point << true << 1500.0;
    QTest::newRow("exponent signs") << "-25E-1" << point << true << -2.5;
    QTest::newRow("nearest double") << "0.1" << point << true << 0.1;
    QTest::newRow("zero") << "0" << point << true << 0.0;
    // Values too small for a double give 0 and still succeed, while values too large (the
    // "overflow" rows) fail.
    QTest::newRow("underflow is zero") << "1e-400" << point << true << 0.0;
    QTest::newRow("many leading zeros")
        << "0.000000000000000000000000000000000000001e-300" << point << true << 0.0;
    // The smallest denormal double must be read exactly, not flushed to zero.
    QTest::newRow("denormal") << "4.9406564584124654e-324" << point << true
                              << std::numeric_limits<double>::denorm_min();

    QTest::newRow("empty") << "" << point << false << 0.0;
    QTest::newRow("blank") << "   " << point << false << 0.0;
    QTest::newRow("sign only") << "-" << point << false << 0.0;
    QTest::newRow("point only") << "." << point << false << 0.0;
    QTest::newRow("two signs") << "--1" << point << false << 0.0;
    QTest::newRow("blank after sign") << "- 12.3" << point << false << 0.0;
    QTest::newRow("blank between digits") << "1 234.5" << point << false << 0.0;
    QTest::newRow("two separators") << "1.2.3" << point << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << point << false << 0.0;
    QTest::newRow("exponent sign only") << "1e+" << point << false << 0.0;
    QTest::newRow("letters") << "12a" << point << false << 0.0;
    QTest::newRow("hex") << "0x10" << point << false << 0.0;
    QTest::newRow("inf") << "inf" << point << false << 0.0;
    QTest::newRow("nan") << "nan" << point << false << 0.0;
    QTest::newRow("tab") << "\t1" << point << false << 0.0;
    // Only ASCII digits count as digits, so digits from other scripts are refused.
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0661)) << point << false << 0.0;
    QTest::newRow("overflow") << "1e400" << point << false << 0.0;
    // The range check uses the value, not the written exponent: 0.00001e313 is 1e308, which is
    // within range, while 0.00001e314 is 1e309, above the largest double (about 1.8e308).
    QTest::newRow("1e308 by digits") << "0.00001e313" << point << true << 1e308;
    QTest::newRow("overflow by digits") << "0.00001e314" << point << false << 0.0;
}

void TestConvert::textToFloat() {
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // The sentinel -999 shows whether a refused text still wrote to the output.
    double out = -999.0;
    QCOMPARE(rtl::TryTextToFloat(text, out, withSeparator(separator)), ok);
    if (ok)
        QCOMPARE(out, value);
    else
        QCOMPARE(out, -999.0); // untouched on refusal
}

// A display text below 1000 (its blank leads) reads back; one with the blank
// between digits or after the minus sign does not.
void TestConvert::displayTextRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow(" 12,3") << " 12,3" << true;
    QTest::newRow(" 0,0") << " 0,0" << true;
    QTest::newRow("1 234,6") << "1 234,6" << false;
    QTest::newRow("- 12,3") << "- 12,3" << false;
    QTest::newRow("0,060") << "0,060" << true;
}

// This overload takes no settings argument; the comma set by ScopedFormatSettings must be the one
// it uses.
void TestConvert::displayTextRoundTrip() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    const rtl::ScopedFormatSettings comma(withSeparator(QLatin1Char(',')));
    double out = 0.0;
    QCOMPARE(rtl::TryTextToFloat(text, out), ok);
}

// StrToFloat throws EConvertError for a refused text, and the message quotes the input between
// single quotes.
void TestConvert::strToFloatMessage() {
    const rtl::ScopedFormatSettings point(withSeparator(QLatin1Char('.')));
    QCOMPARE(rtl::StrToFloat(QStringLiteral(" 2.5")), 2.5);
    try {
        rtl::StrToFloat(QStringLiteral("12,5"));
        QFAIL("no error");
    } catch (const rtl::EConvertError& e) {
        QCOMPARE(e.message(), QStringLiteral("'12,5' is not a valid floating point value"));
    }
    // An empty text is refused as well and throws.
    QVERIFY_THROWS_EXCEPTION(rtl::EConvertError, rtl::StrToFloat(QString()));
}

// Leading blanks are allowed, but trailing ones are not. Hex takes $, x, X, 0x or 0X and up to 32
// bits, read as a two's-complement int. Decimal values must fit in int, and a sign before a hex
// prefix is refused.
void TestConvert::strToInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << "60" << true << 60;
    QTest::newRow("leading blanks") << "   10" << true << 10;
    QTest::newRow("plus") << "+5" << true << 5;
    QTest::newRow("minus") << "-3" << true << -3;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("dollar hex") << "$1F" << true << 31;
    QTest::newRow("x hex") << "x10" << true << 16;
    QTest::newRow("X hex") << "Xff" << true << 255;
    QTest::newRow("0x hex") << "0x7FFFFFFF" << true << 2147483647;
    // All 32 bits set give -1, and $80000000 gives the lowest int, so hex never fails for values
    // that fit in 32 bits.
    QTest::newRow("0X hex top bit") << "0XFFFFFFFF" << true << -1;
    QTest::newRow("hex 0x80000000") << "$80000000" << true << int(-2147483647 - 1);
    QTest::newRow("hex leading zeros") << "$000000001" << true << 1;
    QTest::newRow("blanks then hex") << " $a" << true << 10;

    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank") << "  " << false << 0;
    QTest::newRow("lone minus") << "-" << false << 0;
    QTest::newRow("lone plus") << "+" << false << 0;
    QTest::newRow("trailing blank") << "10 " << false << 0;
    QTest::newRow("blank after sign") << "- 3" << false << 0;
    QTest::newRow("trailing letter") << "12a" << false << 0;
    QTest::newRow("decimal") << "1.5" << false << 0;
    QTest::newRow("above max") << "2147483648" << false << 0;
    QTest::newRow("below min") << "-2147483649" << false << 0;
    QTest::newRow("very long") << "99999999999999999999999" << false << 0;
    // Nine hex digits with a leading 1 need 33 bits and fail, while the nine digits of $000000001
    // pass because only the value counts.
    QTest::newRow("hex too wide") << "$100000000" << false << 0;
    QTest::newRow("hex no digits") << "$" << false << 0;
    QTest::newRow("0x no digits") << "0x" << false << 0;
    QTest::newRow("signed hex") << "-$10" << false << 0;
    QTest::newRow("bad hex digit") << "$1G" << false << 0;
    QTest::newRow("double sign") << "+-1" << false << 0;
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0661)) << false << 0;
}

void TestConvert::strToInt() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // The sentinel 12345 must survive a refused text.
    int out = 12345;
    QCOMPARE(rtl::TryStrToInt(text, out), ok);
    QCOMPARE(out, ok ? value : 12345);
    // StrToInt must agree with TryStrToInt on each row: the same value, or an EConvertError where
    // TryStrToInt refuses.
    if (ok) {
        QCOMPARE(rtl::StrToInt(text), value);
    } else {
        QVERIFY_THROWS_EXCEPTION(rtl::EConvertError, rtl::StrToInt(text));
    }
}

// The message quotes the text, and className reports the exception type's name as a string.
void TestConvert::strToIntMessage() {
    try {
        rtl::StrToInt(QStringLiteral("12a"));
        QFAIL("no error");
    } catch (const rtl::EConvertError& e) {
        QCOMPARE(e.message(), QStringLiteral("'12a' is not a valid integer value"));
        QCOMPARE(e.className(), "EConvertError");
    }
}

QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
