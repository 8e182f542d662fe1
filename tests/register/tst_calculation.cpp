// The section calculation over real tables: interpolated voltages, leakage
// currents, its two information boxes, its errors and what each leaves stored.

#include "platform/data/DataSet.h"
#include "platform/data/Table.h"
#include "platform/engine/Table.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageDlg.h"
#include "register/Calculation.h"
#include "tests/data/Helpers.h"
#include "tests/fixtures/MessageBoxes.h"
#include "tests/fixtures/SupportTables.h"
#include "tests/fixtures/TempDatabase.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using fixtures::Support;
using testing::errorOf;

namespace {

// kNone marks an absent input in a Row, and opt() turns it into an empty optional before the
// support is stored.
const double kNone = std::numeric_limits<double>::quiet_NaN();
// A stored null, as stored() reports it.
const double kNull = -std::numeric_limits<double>::max();
// std::isnan is needed because NaN never compares equal to itself. Any other value, 0 included,
// becomes a present value.
std::optional<double> opt(double v) {
    return std::isnan(v) ? std::nullopt : std::optional<double>(v);
}

struct Row {
    double km;
    double uIzmer; // kNone: no measurement
    double r;      // kNone: empty resistance
};

// One section in a fresh database, opened as the main window opens it.
struct Section {
    // db is declared before t, so t's tables are destroyed before db's destructor runs.
    fixtures::TempDatabase db;
    std::unique_ptr<fixtures::SupportTables> t;
    int line = 0;

    // Supports are numbered 1, 2, … in row order. They are all added before the tables are opened,
    // so the opened dataset sees every one of them.
    explicit Section(const QList<Row>& rows) {
        line = db.addSection(QStringLiteral("Участок"));
        int number = 1;
        for (const Row& row : rows) {
            Support s(line, row.km, number++);
            s.uIzmer = opt(row.uIzmer);
            s.r = opt(row.r);
            db.addSupport(s);
        }
        t = std::make_unique<fixtures::SupportTables>();
        t->open();
    }

    reg::SupportFields fields() const {
        return {t->Table1I,       t->Table1Kilometr, t->Table1U_izmer,
                t->Table1R_opory, t->Table1U_ras,    t->Table1I_opory};
    }

    // The calculation runs on Table1 as it stands, with its current record and any filter, just as
    // the tests leave it.
    void calculate() { reg::CalculateSection(*t->Table1, fields()); }

    // U_ras and I_opory of every support as stored in the table file (kNull for null).
    QList<QPair<double, double>> stored() {
        // Every open table is flushed first so that the separate connection reads a table file
        // that holds all of the dataset's writes.
        data::TTable::FlushAll();
        fixtures::OtherProgram other(db.tablePath(QStringLiteral("base_zelt.db")));
        QList<QPair<double, double>> out;
        const int n =
            other.scalar(QStringLiteral("SELECT count(*) FROM records WHERE Line = ?"), {line})
                .toInt();
        // Supports are read one at a time by OFFSET, ordered by Kilometr and then I, so equal
        // chainages still come in a fixed order. Each support takes two queries.
        for (int i = 0; i < n; ++i) {
            const QVariantList args{line, i};
            const QVariant u =
                other.scalar(QStringLiteral("SELECT U_ras FROM records WHERE Line = ? ORDER BY "
                                            "Kilometr, I LIMIT 1 OFFSET ?"),
                             args);
            const QVariant c =
                other.scalar(QStringLiteral("SELECT I_opory FROM records WHERE Line = ? ORDER BY "
                                            "Kilometr, I LIMIT 1 OFFSET ?"),
                             args);
            out << qMakePair(u.isNull() ? kNull : u.toDouble(), c.isNull() ? kNull : c.toDouble());
        }
        return out;
    }
};

} // namespace

class TestCalculation : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() before each test function and each data row, so every run starts from
    // the floating-point settings that InitFpu sets.
    void init() { rtl::InitFpu(); }

    void roundToDecimals_data();
    void roundToDecimals();
    void workedExamples_data();
    void workedExamples();
    void returnsToTheSupportCurrentBefore();
    void informationBoxes_data();
    void informationBoxes();
    void failures_data();
    void failures();
    void calculatesWholeSectionUnderFilter();
    void keepsTheFilterWhenAStoreIsRefused();
};

void TestCalculation::roundToDecimals_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    // Rounding is to one decimal with exact ties going to even, so 0.25 gives 0.2 and 2.75 gives
    // 2.8. The double nearest 0.35 lies just below it, giving 0.3, and the double nearest 2.45
    // lies just above it, giving 2.5.
    QTest::newRow("0.25 tie to even") << 0.25 << 0.2;
    QTest::newRow("-0.25 tie to even") << -0.25 << -0.2;
    QTest::newRow("0.35 double below the tie") << 0.35 << 0.3;
    QTest::newRow("2.45 double above the tie") << 2.45 << 2.5;
    QTest::newRow("22.5 tie") << 2.25 << 2.2;
    QTest::newRow("27.5 tie") << 2.75 << 2.8;
}

void TestCalculation::roundToDecimals() {
    QFETCH(double, x);
    QFETCH(double, expected);
    QCOMPARE(reg::RoundToDecimals(1, x), expected);
}

void TestCalculation::workedExamples_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QList<double>>("uRas");
    QTest::addColumn<QList<double>>("iOpory");

    // Voltages between measured supports are interpolated by chainage and rounded to one decimal.
    // The current is the stored voltage over resistance times 1000, rounded to three decimals:
    // support 2 gives 11.2/200·1000 = 56, and support 4 gives 8.2/150·1000 = 54.666…, stored as
    // 54.667.
    QTest::newRow("five supports") << QList<Row>{{12.000, 10.0, 200},
                                                 {12.060, kNone, 200},
                                                 {12.120, 12.35, 200},
                                                 {12.180, kNone, 150},
                                                 {12.240, 4.0, 200}}
                                   << QList<double>{10.0, 11.2, 12.3, 8.2, 4.0}
                                   << QList<double>{50.0, 56.0, 61.5, 54.667, 20.0};
    // The measured ties are rounded when stored: 2.25 gives 2.2 and 2.75 gives 2.8, so the
    // currents are 11 and 14.
    QTest::newRow("ties") << QList<Row>{{5.000, 2.25, 200}, {5.500, 2.75, 200}}
                          << QList<double>{2.2, 2.8} << QList<double>{11.0, 14.0};
    QTest::newRow("exactly 40 mA")
        << QList<Row>{{0.000, 5.0, 200}, {0.060, kNone, 200}, {0.120, 8.0, 200}}
        << QList<double>{5.0, 6.5, 8.0} << QList<double>{25.0, 32.5, 40.0};
    QTest::newRow("every support measured")
        << QList<Row>{{1.0, 1.0, 100}, {1.1, 2.0, 100}, {1.2, 3.0, 100}}
        << QList<double>{1.0, 2.0, 3.0} << QList<double>{10.0, 20.0, 30.0};
    // A measured 0 V counts as a measurement, not an absence, so the middle support gets 5.0,
    // halfway between 0 and 10.
    QTest::newRow("measured 0 V starts a segment")
        << QList<Row>{{0.0, 0.0, 100}, {0.5, kNone, 100}, {1.0, 10.0, 100}}
        << QList<double>{0.0, 5.0, 10.0} << QList<double>{0.0, 50.0, 100.0};
}

void TestCalculation::workedExamples() {
    QFETCH(QList<Row>, rows);
    QFETCH(QList<double>, uRas);
    QFETCH(QList<double>, iOpory);

    Section s(rows);
    fixtures::MessageBoxRecorder boxes;
    s.calculate();
    QCOMPARE(boxes.count(), 0);
    // A DisableCount of 0 means every view suspension the calculation made was undone.
    QCOMPARE(s.t->Table1->DisableCount(), 0);

    const auto values = s.stored();
    QCOMPARE(values.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        // The comparison is exact, and 17 significant digits in the message show the stored double
        // in full.
        QVERIFY2(values[i].first == uRas[i], qPrintable(QStringLiteral("U_ras of support %1: %2")
                                                            .arg(i + 1)
                                                            .arg(values[i].first, 0, 'g', 17)));
        QVERIFY2(values[i].second == iOpory[i],
                 qPrintable(QStringLiteral("I_opory of support %1: %2")
                                .arg(i + 1)
                                .arg(values[i].second, 0, 'g', 17)));
    }

    // Running it again over unchanged data stores the same values.
    s.calculate();
    QCOMPARE(s.stored(), values);
}

// Starting on record 4, the run walks the whole section and ends back on record 4 in browse state,
// with no edit left open.
void TestCalculation::returnsToTheSupportCurrentBefore() {
    Section s({{1.0, 1.0, 100},
               {1.1, kNone, 100},
               {1.2, kNone, 100},
               {1.3, kNone, 100},
               {1.4, 5.0, 100}});
    s.t->Table1->setRecNo(4);
    s.calculate();
    QCOMPARE(s.t->Table1->RecNo(), 4);
    QCOMPARE(s.t->Table1->State(), data::TDataSetState::dsBrowse);
}

void TestCalculation::informationBoxes_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("currentAfter");

    // An empty section is reported as having no measurement on the first support, and its record
    // number stays 0.
    QTest::newRow("empty section")
        << QList<Row>{} << QStringLiteral("Нет замера на первой опоре!") << 0;
    QTest::newRow("first unmeasured")
        << QList<Row>{{1.0, kNone, 100}, {1.1, 2.0, 100}, {1.2, 3.0, 100}}
        << QStringLiteral("Нет замера на первой опоре!") << 1;
    // The first support is checked before the last, so a section measured at neither end gets the
    // first-support message.
    QTest::newRow("neither end measured")
        << QList<Row>{{1.0, kNone, 100}, {1.1, 2.0, 100}, {1.2, kNone, 100}}
        << QStringLiteral("Нет замера на первой опоре!") << 1;
    QTest::newRow("last unmeasured")
        << QList<Row>{{1.0, 1.0, 100}, {1.1, 2.0, 100}, {1.2, kNone, 100}}
        << QStringLiteral("Нет замера на последней опоре!") << 3;
}

void TestCalculation::informationBoxes() {
    QFETCH(QList<Row>, rows);
    QFETCH(QString, message);
    QFETCH(int, currentAfter);

    Section s(rows);
    // Starting on record 2 shows that the run moves the cursor to where it stops: record 1 for a
    // missing first measurement, the last record for a missing last one.
    if (!rows.isEmpty())
        s.t->Table1->setRecNo(2);
    const auto before = s.stored();
    fixtures::MessageBoxRecorder boxes;
    s.calculate();

    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, message);
    QCOMPARE(boxes.last().title, QStringLiteral("Information"));
    QCOMPARE(boxes.last().icon, widgets::MessageIcon::Information);
    QCOMPARE(boxes.last().captions(), QStringList{QStringLiteral("OK")});
    QCOMPARE(s.t->Table1->RecNo(), currentAfter);
    QCOMPARE(s.t->Table1->DisableCount(), 0);
    QCOMPARE(s.stored(), before);
}

void TestCalculation::failures_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<int>("writtenBefore"); // supports that hold new values afterwards

    // These are the messages that errorOf returns for the floating-point exceptions raised by the
    // calculation.
    const QString invalid = QStringLiteral("Invalid floating point operation");
    const QString zeroDivide = QStringLiteral("Floating point division by zero");
    const QString overflow = QStringLiteral("Floating point overflow");

    QTest::newRow("single measured support") << QList<Row>{{1.0, 5.0, 100}} << invalid << 1 << 0;
    // A zero chainage step with a voltage step divides by zero at support 4, after supports 1..3
    // are written. With no voltage step the same case is 0/0, an invalid operation.
    QTest::newRow("equal chainages, different voltages")
        << QList<Row>{{1.0, 1.0, 100}, {1.5, kNone, 100}, {2.0, 2.0, 100}, {2.0, 3.0, 100}}
        << zeroDivide << 4 << 3;
    QTest::newRow("equal chainages, equal voltages")
        << QList<Row>{{1.0, 1.0, 100}, {2.0, 2.0, 100}, {2.0, 2.0, 100}} << invalid << 3 << 2;
    QTest::newRow("zero resistance, non-zero voltage")
        << QList<Row>{{1.0, 1.0, 100}, {1.5, kNone, 0}, {2.0, 2.0, 100}} << zeroDivide << 2 << 1;
    QTest::newRow("empty resistance, zero voltage")
        << QList<Row>{{1.0, 0.0, 100}, {1.5, 0.0, kNone}, {2.0, 2.0, 100}} << invalid << 2 << 1;
    // 1e39 is beyond the largest single-precision value, about 3.4e38, so converting it overflows.
    QTest::newRow("chainage beyond single range")
        << QList<Row>{{1.0, 1.0, 100}, {2.0, 2.0, 100}, {1e39, 3.0, 100}} << overflow << 3 << 2;
    // 1e9 V over 1e-9 Ω times 1000 is 1e21 mA, above the 64-bit integer limit of about 9.22e18.
    QTest::newRow("current beyond the 64-bit integer range")
        << QList<Row>{{1.0, 1.0, 100}, {2.0, 1e9, 1e-9}} << invalid << 2 << 1;
}

void TestCalculation::failures() {
    QFETCH(QList<Row>, rows);
    QFETCH(QString, error);
    QFETCH(int, currentAfter);
    QFETCH(int, writtenBefore);

    Section s(rows);
    fixtures::MessageBoxRecorder boxes;
    // The exception leaves calculate() unshown, so no box is recorded and the error text comes
    // from errorOf.
    QCOMPARE(errorOf([&] { s.calculate(); }), error);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(s.t->Table1->DisableCount(), 0);
    QCOMPARE(s.t->Table1->RecNo(), currentAfter);
    // No half-written support is left pending: the failing one keeps its stored values.
    QCOMPARE(s.t->Table1->State(), data::TDataSetState::dsBrowse);

    const auto values = s.stored();
    for (int i = 0; i < values.size(); ++i) {
        // A support counts as written when its U_ras is no longer null. Only the supports before
        // the failing one may hold values.
        const bool written = values[i].first != kNull;
        QVERIFY2(written == (i < writtenBefore),
                 qPrintable(QStringLiteral("support %1").arg(i + 1)));
    }
    // The unit is back in its start settings: the next calculation computes normally.
    Section ok({{0.0, 5.0, 200}, {0.12, 8.0, 200}});
    ok.calculate();
    // The last support gives 8.0/200·1000 = 40.0.
    QCOMPARE(ok.stored().last().second, 40.0);
}

void TestCalculation::calculatesWholeSectionUnderFilter() {
    QList<Row> rows{{12.000, 10.0, 200},
                    {12.060, kNone, 200},
                    {12.120, 12.35, 200},
                    {12.180, kNone, 150},
                    {12.240, 4.0, 200}};
    Section s(rows);
    s.calculate();
    // A new measurement at the last support, then the over-limit filter: it
    // shows supports 1..4 (50, 56, 61.5, 54.667 mA) and hides the 5th, which
    // must still end the last segment.
    s.t->Table1->setRecNo(5);
    s.t->Table1->Edit();
    s.t->Table1U_izmer->setAsFloat(2.0);
    s.t->Table1->Post();
    // After the edit, support 5 holds 20 mA, so the filter shows 4 records while the calculation
    // still needs support 5 to end the last segment.
    s.t->Table1->setFilter(QStringLiteral("I_opory >40"));
    QCOMPARE(s.t->Table1->RecordCount(), 4);
    s.t->Table1->setRecNo(2);
    // The key of the current support is kept to check that the run returns to the same support,
    // not just to the same position.
    const QVariant key = s.t->Table1I->Value();

    fixtures::MessageBoxRecorder boxes;
    s.calculate();
    QCOMPARE(boxes.count(), 0);

    // The plain section holds the same data with no filter, so equal stored values show that the
    // filter changed nothing in the results.
    rows[4].uIzmer = 2.0;
    Section plain(rows);
    plain.calculate();
    QCOMPARE(s.stored(), plain.stored());

    QVERIFY(s.t->Table1->Filtered());
    QCOMPARE(s.t->Table1->Filter(), QStringLiteral("I_opory >40"));
    QCOMPARE(s.t->Table1I->Value(), key);
    QCOMPARE(s.t->Table1->DisableCount(), 0);
}

void TestCalculation::keepsTheFilterWhenAStoreIsRefused() {
    Section s({{12.000, 10.0, 200},
               {12.060, kNone, 200},
               {12.120, 12.35, 200},
               {12.180, kNone, 150},
               {12.240, 4.0, 200}});
    s.calculate();
    // A new measurement at the last support changes the 4th and 5th on the
    // next run; the over-limit filter shows supports 1..4.
    s.t->Table1->setRecNo(5);
    s.t->Table1->Edit();
    s.t->Table1U_izmer->setAsFloat(2.0);
    s.t->Table1->Post();
    s.t->Table1->setFilter(QStringLiteral("I_opory >40"));
    QCOMPARE(s.t->Table1->RecordCount(), 4);
    const auto before = s.stored();

    // Another program holds the table's write lock.
    fixtures::OtherProgram other(s.db.tablePath(QStringLiteral("base_zelt.db")));
    // BEGIN IMMEDIATE takes SQLite's write lock on the other connection, so the calculation's
    // stores are refused as busy.
    QVERIFY2(other.exec(QStringLiteral("BEGIN IMMEDIATE")) >= 0, qPrintable(other.lastError()));
    fixtures::MessageBoxRecorder boxes;
    {
        // The shorter busy wait lasts only for this block, so the refused store fails quickly.
        fixtures::ShortBusyWait wait;
        // Guarded shows the error as a Stop message box instead of letting it escape, which is why
        // one box is expected.
        widgets::Guarded([&] { s.calculate(); })();
    }

    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.contains(QStringLiteral("busy")), qPrintable(boxes.last().text));
    QCOMPARE(boxes.last().icon, widgets::MessageIcon::Stop);
    // The same filter is in force as before the run, and nothing is left pending.
    QVERIFY(s.t->Table1->Filtered());
    QCOMPARE(s.t->Table1->Filter(), QStringLiteral("I_opory >40"));
    QCOMPARE(s.t->Table1->RecordCount(), 4);
    QCOMPARE(s.t->Table1->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(s.t->Table1->DisableCount(), 0);

    QVERIFY(other.exec(QStringLiteral("COMMIT")) >= 0);
    // Once the lock is released, the table still holds exactly what it held before the refused
    // run.
    QCOMPARE(s.stored(), before);
}

// QTEST_MAIN gives this test its main(), which runs init() and then each private slot in the order
// declared.
QTEST_MAIN(TestCalculation)
#include "tst_calculation.moc"
