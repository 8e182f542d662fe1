// The extended-precision floating-point model: roundings, ties, errors, and
// the unit's settings.

#include "platform/rtl/FloatMath.h"

#include <QtTest>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

using namespace rtl;

// std::function has to be a registered metatype for the data column that holds the actions in
// errors_data.
Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// 2^63 is the first value above the qint64 range; 2^63 and the nearby values used below are exact
// in Extended.
constexpr Extended kTwo63 = 9223372036854775808.0L;
const Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
const Extended kInf = std::numeric_limits<Extended>::infinity();

// Error names which of the three floating-point exception types an action threw, or None when it
// threw nothing.
enum class Error { None, InvalidOp, ZeroDivide, Overflow };

// errorOf runs the action and maps EInvalidOp, EZeroDivide and EOverflow to Error, copying the
// message out when a pointer is given. Any other exception propagates and fails the test.
Error errorOf(const std::function<void()>& action, QString* message = nullptr) {
    try {
        action();
        return Error::None;
    } catch (const EInvalidOp& e) {
        if (message)
            *message = e.message();
        return Error::InvalidOp;
    } catch (const EZeroDivide& e) {
        if (message)
            *message = e.message();
        return Error::ZeroDivide;
    } catch (const EOverflow& e) {
        if (message)
            *message = e.message();
        return Error::Overflow;
    }
}

// Bit-exact comparison of doubles (QCOMPARE on doubles is fuzzy).
#define COMPARE_EXACT(actual, expected)                                                            \
    do {                                                                                           \
        const double a_ = (actual);                                                                \
        const double e_ = (expected);                                                              \
        QVERIFY2(a_ == e_,                                                                         \
                 qPrintable(QStringLiteral("%1 != %2").arg(a_, 0, 'g', 17).arg(e_, 0, 'g', 17)));  \
    } while (false)

// Sets another x87 control word: rounding up, 53-bit significand.
void spoilControlWord() {
    const std::uint16_t word = 0x0A7F;
    asm volatile("fldcw %0" : : "m"(word));
    // The C rounding mode is changed too, so a reset has to restore both the control word and the
    // fenv rounding mode, as checked below.
    std::fesetround(FE_UPWARD);
}

} // namespace

// Error must be a registered metatype to be stored in a data column.
Q_DECLARE_METATYPE(Error)

class TestFloatMath : public QObject {
    Q_OBJECT

private slots:
    // InitFpu runs before each test as well, so a test that leaves the FPU changed, like
    // resetAfterError, cannot affect the next one.
    void initTestCase() { InitFpu(); }
    void init() { InitFpu(); }

    void round_data();
    void round();
    void toSingle_data();
    void toSingle();
    void errors_data();
    void errors();
    void extendedSignificand();
    void resetAfterError();
    void supportExample();
    void tieExample();
};

// Ties go to the even integer: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2, and -2.5 gives -2. Non-ties
// round to the nearest, so -7.6 gives -8.
void TestFloatMath::round_data() {
    QTest::addColumn<Extended>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("0.5") << Extended(0.5) << qint64(0);
    QTest::newRow("1.5") << Extended(1.5) << qint64(2);
    QTest::newRow("2.5") << Extended(2.5) << qint64(2);
    QTest::newRow("-2.5") << Extended(-2.5) << qint64(-2);
    QTest::newRow("-0.5") << Extended(-0.5) << qint64(0);
    QTest::newRow("3.5") << Extended(3.5) << qint64(4);
    QTest::newRow("2.4999") << Extended(2.4999) << qint64(2);
    QTest::newRow("-7.6") << Extended(-7.6) << qint64(-8);
    QTest::newRow("int64 max") << kTwo63 - 1 << std::numeric_limits<qint64>::max();
    QTest::newRow("int64 min") << -kTwo63 << std::numeric_limits<qint64>::min();
    // 2^63 - 1.5 is ...806.5, halfway between ...806 and ...807, so the tie goes to the even
    // ...806.
    QTest::newRow("2^63 - 1.5 tie to even") << kTwo63 - 1.5L << qint64(9223372036854775806LL);
}

void TestFloatMath::round() {
    QFETCH(Extended, value);
    QFETCH(qint64, expected);
    QCOMPARE(Round(value), expected);
}

// 1 + 2^-24 lies halfway between 1 and 1 + 2^-23 and ties to the even 1.0. 1 + 3·2^-24 lies
// halfway between 1 + 2^-23 and 1 + 2^-22 and ties to 1 + 2^-22.
void TestFloatMath::toSingle_data() {
    QTest::addColumn<Extended>("value");
    QTest::addColumn<float>("expected");
    QTest::newRow("12.35") << Extended(12.35) << 12.35f;
    QTest::newRow("tie to even down") << 1.0L + 0x1p-24L << 1.0f;
    QTest::newRow("tie to even up") << 1.0L + 0x3p-24L << 1.0f + 0x1p-22f;
    QTest::newRow("largest single") << Extended(FLT_MAX) << FLT_MAX;
    // One unit in the last place of FLT_MAX is 2^104, so adding 2^100 stays below the half unit of
    // 2^103 and rounds back to FLT_MAX without overflow.
    QTest::newRow("just above largest, rounds down") << Extended(FLT_MAX) + 0x1p100L << FLT_MAX;
    QTest::newRow("underflow is silent") << 1e-50L << 0.0f;
    // 2^-140 is below the smallest normal single (2^-126) but still exact as a denormal, so it
    // must not be flushed.
    QTest::newRow("denormal") << 0x1p-140L << 0x1p-140f;
}

void TestFloatMath::toSingle() {
    QFETCH(Extended, value);
    QFETCH(float, expected);
    const float actual = ToSingle(value);
    QVERIFY2(actual == expected, qPrintable(QString::number(actual, 'g', 10)));
}

void TestFloatMath::errors_data() {
    QTest::addColumn<std::function<void()>>("action");
    QTest::addColumn<Error>("expected");

    // row pairs a name with an action, so each failing case shows up under its own data tag.
    auto row = [](const char* name, std::function<void()> action, Error error) {
        QTest::newRow(name) << action << error;
    };
    row(
        "0/0", [] { Div(0, 0); }, Error::InvalidOp);
    row(
        "0/-0", [] { Div(0, -0.0L); }, Error::InvalidOp);
    row(
        "1/0", [] { Div(1, 0); }, Error::ZeroDivide);
    row(
        "-1/0", [] { Div(-1, 0); }, Error::ZeroDivide);
    row(
        "NaN operand", [] { Add(kNaN, 1); }, Error::InvalidOp);
    row(
        "NaN divisor", [] { Div(1, kNaN); }, Error::InvalidOp);
    row(
        "inf - inf", [] { Sub(kInf, kInf); }, Error::InvalidOp);
    row(
        "0 * inf", [] { Mul(0, kInf); }, Error::InvalidOp);
    // 1e4000 fits in Extended but not in double; the product 1e8000 exceeds even Extended.
    row(
        "extended overflow by product", [] { Mul(1e4000L, 1e4000L); }, Error::Overflow);
    row(
        "extended overflow by sum", [] { Add(LDBL_MAX, LDBL_MAX); }, Error::Overflow);
    row(
        "extended overflow by quotient", [] { Div(1e4000L, 1e-4000L); }, Error::Overflow);
    // 3.5e38 is above FLT_MAX (about 3.40e38) by far more than the half unit, so it overflows
    // instead of rounding down as in toSingle_data.
    row(
        "single overflow 3.5e38", [] { ToSingle(3.5e38L); }, Error::Overflow);
    row(
        "single overflow -3.5e38", [] { ToSingle(-3.5e38L); }, Error::Overflow);
    row(
        "single NaN", [] { ToSingle(kNaN); }, Error::InvalidOp);
    row(
        "double overflow", [] { ToDouble(1e309L); }, Error::Overflow);
    row(
        "double NaN", [] { ToDouble(kNaN); }, Error::InvalidOp);
    row(
        "round 2^63", [] { Round(kTwo63); }, Error::InvalidOp);
    // 2^63 - 0.5 is halfway between 2^63 - 1 (odd) and 2^63 (even); ties to even picks 2^63, which
    // is out of qint64 range.
    row(
        "round 2^63 - 0.5 ties up out of range", [] { Round(kTwo63 - 0.5L); }, Error::InvalidOp);
    row(
        "round below -2^63", [] { Round(-kTwo63 - 1); }, Error::InvalidOp);
    row(
        "round 1e19", [] { Round(1e19L); }, Error::InvalidOp);
    row(
        "round NaN", [] { Round(kNaN); }, Error::InvalidOp);
    row(
        "round inf", [] { Round(kInf); }, Error::InvalidOp);
    // A quotient near 1e-8000 underflows quietly instead of raising an error.
    row(
        "small quotient is fine", [] { Div(1e-4000L, 1e4000L); }, Error::None);
    row(
        "double underflow is fine", [] { ToDouble(1e-400L); }, Error::None);
}

// Besides the exception type, each error class must carry its fixed message text.
void TestFloatMath::errors() {
    QFETCH(std::function<void()>, action);
    QFETCH(Error, expected);
    QString message;
    QCOMPARE(errorOf(action, &message), expected);
    switch (expected) {
    case Error::InvalidOp:
        QCOMPARE(message, QStringLiteral("Invalid floating point operation"));
        break;
    case Error::ZeroDivide:
        QCOMPARE(message, QStringLiteral("Floating point division by zero"));
        break;
    case Error::Overflow:
        QCOMPARE(message, QStringLiteral("Floating point overflow"));
        break;
    case Error::None:
        break;
    }
}

// After InitFpu, the control word must hold this value, and sums must keep a 64-bit significand.
void TestFloatMath::extendedSignificand() {
    QCOMPARE(FpuControlWord(), std::uint16_t(0x037F));
    // 1 + 2^-60 needs 61 significant bits: kept in extended, lost in double.
    QVERIFY(Add(1, 0x1p-60L) != 1.0L);
    QVERIFY(Sub(Add(1, 0x1p-64L), 1) == 0); // beyond 64 bits: tie to even, back to 1
}

// Raising an error through Div must itself restore the control word and the round-to-nearest mode,
// and ResetFpu must do the same when called directly.
void TestFloatMath::resetAfterError() {
    spoilControlWord();
    QVERIFY(FpuControlWord() != 0x037F);
    QVERIFY_THROWS_EXCEPTION(EZeroDivide, Div(1, 0));
    QCOMPARE(FpuControlWord(), std::uint16_t(0x037F));
    QCOMPARE(std::fegetround(), FE_TONEAREST);
    // 2.5 giving 2 shows that ties-to-even rounding is back in effect.
    QCOMPARE(Round(2.5L), qint64(2));

    spoilControlWord();
    ResetFpu();
    QCOMPARE(FpuControlWord(), std::uint16_t(0x037F));
    QCOMPARE(std::fegetround(), FE_TONEAREST);
    QVERIFY(Add(1, 0x1p-60L) != 1.0L);
}

// Five supports at 12.000 .. 12.240 km, measured 10.0, 12.35 and 4.0 V at
// positions 1, 3 and 5: the voltages and currents the calculation stores.
void TestFloatMath::supportExample() {
    // tenths rounds to one decimal place through Round(10·t)/10. current gives u/r to three
    // decimal places, for example 11.2/200 = 0.056, times 10^6 is 56000, divided by 1000 is 56.0.
    const auto single = [](double v) { return ToSingle(v); };
    const auto tenths = [](double t) { return ToDouble(Div(Round(Mul(10, t)), 10)); };
    const auto current = [](double u, double r) {
        return ToDouble(Div(Round(Mul(Mul(Div(u, r), 1000.0f), 1000.0f)), 1000.0f));
    };
    // voltage interpolates linearly from the segment's start: (km - startKm) × gradient + startU,
    // computed in Extended and stored as double.
    const auto voltage = [](double km, float startKm, float gradient, float startU) {
        return ToDouble(Add(Mul(Sub(km, startKm), gradient), startU));
    };

    // The first segment goes from 10.0 V at 12.0 km to 12.35 V at 12.12 km. All the inputs are
    // rounded to single precision first, which gives the gradient its odd digits.
    const float gradient1 =
        ToSingle(Div(Sub(single(12.35), single(10.0)), Sub(single(12.12), single(12.0))));
    COMPARE_EXACT(gradient1, 19.583354949951172);
    COMPARE_EXACT(single(12.12), 12.119999885559082);
    COMPARE_EXACT(single(12.35), 12.350000381469727);

    const double t2 = voltage(12.06, single(12.0), gradient1, single(10.0));
    COMPARE_EXACT(t2, 11.17500129699708);
    COMPARE_EXACT(tenths(t2), 11.2);
    COMPARE_EXACT(current(tenths(t2), 200), 56.0);

    // Position 3 computed from the first segment gives 12.350002..., which rounds up to 12.4;
    // computed from the second segment below, it gives 12.34999..., which rounds down to 12.3. The
    // single-precision error decides the tenth.
    const double t3first = voltage(12.12, single(12.0), gradient1, single(10.0));
    COMPARE_EXACT(t3first, 12.350002593994125);
    COMPARE_EXACT(tenths(t3first), 12.4);
    COMPARE_EXACT(current(tenths(t3first), 200), 62.0);

    const float gradient2 =
        ToSingle(Div(Sub(single(4.0), single(12.35)), Sub(single(12.24), single(12.12))));
    COMPARE_EXACT(gradient2, -69.58340454101562);

    const double t3 = voltage(12.12, single(12.12), gradient2, single(12.35));
    COMPARE_EXACT(t3, 12.34999241828109);
    COMPARE_EXACT(tenths(t3), 12.3);
    COMPARE_EXACT(current(tenths(t3), 200), 61.5);

    const double t4 = voltage(12.18, single(12.12), gradient2, single(12.35));
    COMPARE_EXACT(t4, 8.174988145820118);
    COMPARE_EXACT(tenths(t4), 8.2);
    // 8.2/150 = 0.0546666..., times 10^6 is 54666.67, which rounds to 54667 and so gives 54.667.
    COMPARE_EXACT(current(tenths(t4), 150), 54.667);

    const double t5 = voltage(12.24, single(12.12), gradient2, single(12.35));
    COMPARE_EXACT(t5, 3.9999838733591457);
    COMPARE_EXACT(tenths(t5), 4.0);
    COMPARE_EXACT(current(tenths(t5), 200), 20.0);
}

// Ties on the exact value go to the even neighbour: 22.5 -> 22, 27.5 -> 28.
void TestFloatMath::tieExample() {
    QCOMPARE(Round(Mul(10, 2.25)), qint64(22));
    QCOMPARE(Round(Mul(10, 2.75)), qint64(28));
    // The double nearest 0.35 is slightly below it, so 10 × 0.35 is just under 3.5 and rounds to
    // 3. The double for 2.45 is slightly above it, giving 25. Since -0.25 is exact, -2.5 is a true
    // tie and goes to -2.
    COMPARE_EXACT(ToDouble(Div(Round(Mul(10, 0.35)), 10)), 0.3);
    COMPARE_EXACT(ToDouble(Div(Round(Mul(10, 2.45)), 10)), 2.5);
    COMPARE_EXACT(ToDouble(Div(Round(Mul(10, -0.25)), 10)), -0.2);
}

QTEST_GUILESS_MAIN(TestFloatMath)
#include "tst_floatmath.moc"
