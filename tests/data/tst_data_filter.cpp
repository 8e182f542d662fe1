// The filter language and the behaviour of Filter / Filtered.

#include "platform/data/Table.h"
#include "platform/rtl/Regional.h"
#include "tests/data/Helpers.h"
#include "tests/fixtures/SupportTables.h"
#include "tests/fixtures/TempDatabase.h"

#include <QtTest>

#include <memory>

using data::TDataSetState;
using fixtures::Support;
using testing::errorOf;
using testing::viewKms;

// Each test builds sections A and B with their supports in the database and opens the tables.
// Table1 shows the supports of the current section, section A first, and the filter tests read its
// view.
class TstDataFilter : public QObject {
    Q_OBJECT

    std::unique_ptr<fixtures::TempDatabase> db;
    std::unique_ptr<fixtures::SupportTables> t;
    std::unique_ptr<rtl::ScopedFormatSettings> comma;
    int sectionA = 0, sectionB = 0;

    // Builds one support row; std::nullopt for u or i leaves U_ras or I_opory null, which the
    // "null fails" rows rely on.
    void add(int line, double km, int nomer, const QString& type, double r, std::optional<double> u,
             std::optional<double> i) {
        Support s(line, km, nomer);
        s.tipopory = type;
        s.r = r;
        s.uRas = u;
        s.iOpory = i;
        db->addSupport(s);
    }

private slots:
    void init() {
        rtl::FormatSettings settings;
        settings.DecimalSeparator = QLatin1Char(',');
        comma = std::make_unique<rtl::ScopedFormatSettings>(settings);
        db = std::make_unique<fixtures::TempDatabase>();
        QVERIFY(db->isValid());
        sectionA = db->addSection(QStringLiteral("A"));
        sectionB = db->addSection(QStringLiteral("B"));
        add(sectionA, 1.0, 10, QStringLiteral("СО"), 100, 5.0, 40.0);
        add(sectionA, 2.0, 20, QStringLiteral("ЖБ"), 150, std::nullopt, 40.001);
        add(sectionA, 3.0, 30, QStringLiteral("O'K"), 200, 7.5, std::nullopt);
        add(sectionA, 12.5, 15, QString(), 50, 12.0, 100.0);
        add(sectionB, 4.0, 1, QStringLiteral("СО"), 10, 1.0, 41.0);
        add(sectionB, 5.0, 2, QStringLiteral("СО"), 10, 1.0, 39.0);
        t = std::make_unique<fixtures::SupportTables>();
        t->open();
    }

    void cleanup() {
        t.reset();
        db.reset();
        comma.reset();
    }

    // Each row gives a filter and the chainages that must remain in section A's view, in order.
    // Constants may be quoted or bare, names ignore case, and conditions join only with AND.
    void language_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<double>>("kms");
        using L = QList<double>;
        QTest::newRow("empty") << "" << L{1, 2, 3, 12.5};
        // 40 is not over 40, 40.001 is, km 3 has a null I, and 100 is over: this leaves km 2 and
        // 12.5.
        QTest::newRow("over limit") << "I_opory >40" << L{2, 12.5};
        QTest::newRow("number range") << "nomeropory>='10' and nomeropory<='20'" << L{1, 2, 12.5};
        QTest::newRow("two rows") << "kilometr>='2' AND I_opory>='40' and I_opory<='100'"
                                  << L{2, 12.5};
        QTest::newRow("regional separator") << "KILOMETR>='12,5'" << L{12.5};
        // The support with an empty type fails even against an empty lower bound.
        QTest::newRow("empty text bound") << "tipopory>=''" << L{1, 2, 3};
        QTest::newRow("doubled quote") << "tipopory>='O''K' AND tipopory<='O''K'" << L{3};
        // Text comparison ignores case, so ЖБ passes against 'жб'.
        QTest::newRow("text without case") << "tipopory>='жб'" << L{1, 2};
        QTest::newRow("same field twice") << "R_opory>='150' AND R_opory>='100'" << L{2, 3};
        // Bounds that contradict each other give an empty view, not an error.
        QTest::newRow("lower above upper") << "nomeropory>='20' and nomeropory<='10'" << L{};
        // km 2 has a null U_ras and fails even though any value would pass 0.
        QTest::newRow("null fails") << "U_ras>='0'" << L{1, 3, 12.5};
        QTest::newRow("blanks and case") << "  u_RAS >= '6'   aNd  i_opory>99 " << L{12.5};
        QTest::newRow("exponent number") << "kilometr>1.5e0" << L{2, 3, 12.5};
        // Every operator, on integer and float fields, with nulls.
        QTest::newRow("less, null fails") << "U_ras<'7,5'" << L{1};
        QTest::newRow("equal float") << "I_opory='40,001'" << L{2};
        // No integer equals 15.5, so the view is empty, without an error.
        QTest::newRow("equal integer to a fraction") << "nomeropory=15.5" << L{};
        QTest::newRow("not equal, null fails") << "I_opory<>40" << L{2, 12.5};
        // Fractional bounds for an integer field compare as numbers: numbers 15 and 20 lie between
        // 14.5 and 20.5.
        QTest::newRow("integer against fractions")
            << "nomeropory>14.5 and nomeropory<20.5" << L{2, 12.5};
        // R_opory over 60 drops km 12.5 (R 50); each remaining type is below 'Я'.
        QTest::newRow("number and text together") << "R_opory>60 AND tipopory<'Я'" << L{1, 2, 3};
    }
    // setFilter applies the text at once here and keeps it verbatim; the cursor lands on record 1,
    // or on 0 when the view is empty.
    void language() {
        QFETCH(QString, filter);
        QFETCH(QList<double>, kms);
        t->Table1->setFilter(filter);
        QCOMPARE(t->Table1->Filter(), filter);
        QCOMPARE(viewKms(*t->Table1), kms);
        QCOMPARE(t->Table1->RecordCount(), kms.size());
        QCOMPARE(t->Table1->RecNo(), kms.isEmpty() ? 0 : 1);
    }

    // Constants are checked against the type of their field, and the language's syntax errors
    // report a position.
    void refused_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty integer") << "nomeropory>=''"
                                       << "'' is not a valid integer value";
        QTest::newRow("empty float") << "kilometr>='12' AND R_opory>=''"
                                     << "'' is not a valid floating point value";
        QTest::newRow("integer range") << "nomeropory>='40000'"
                                       << "Constant out of range";
        QTest::newRow("fraction for integer") << "nomeropory>='1,5'"
                                              << "'1,5' is not a valid integer value";
        QTest::newRow("point under comma") << "kilometr>='1.5'"
                                           << "'1.5' is not a valid floating point value";
        QTest::newRow("unknown field") << "nosuch>='1'"
                                       << "Table1: Field 'nosuch' not found";
        QTest::newRow("open quote")
            << "kilometr>='1"
            << "Table1: Invalid filter expression at position 13: closing quote missing";
        QTest::newRow("bad operator")
            << "kilometr=>'1'"
            << "Table1: Invalid filter expression at position 10: constant expected";
        QTest::newRow("no AND") << "kilometr>'1' kilometr<'2'"
                                << "Table1: Invalid filter expression at position 14: AND expected";
    }
    void refused() {
        QFETCH(QString, filter);
        QFETCH(QString, message);
        // A working filter and a move to the last record set up a view and a cursor that the
        // refused setFilter must leave alone.
        t->Table1->setFilter(QStringLiteral("I_opory >40"));
        t->Table1->Last();
        QCOMPARE(errorOf([&] { t->Table1->setFilter(filter); }), message);
        // The old text stays, and so do the view and the cursor.
        QCOMPARE(t->Table1->Filter(), QStringLiteral("I_opory >40"));
        QCOMPARE(viewKms(*t->Table1), (QList<double>{2, 12.5}));
        QCOMPARE(t->Table1->RecNo(), 2);
    }

    // setFilter and setFiltered are independent: with filtering off the text is stored only, and
    // switching filtering on applies whatever text is stored.
    void filteredSwitch() {
        auto* T = t->Table1;
        T->setFiltered(false);
        T->setFilter(QStringLiteral("I_opory >40")); // stored, not applied
        QCOMPARE(T->RecordCount(), 4);
        T->Last();
        T->setFiltered(false); // no change, still moves to the first record
        QCOMPARE(T->RecNo(), 1);
        // Turning filtering on applies the stored text to the current section.
        T->setFiltered(true);
        QCOMPARE(viewKms(*T), (QList<double>{2, 12.5}));
        // The filter stays in force for another section.
        t->Table2->Next();
        QCOMPARE(viewKms(*T), (QList<double>{4}));
    }

    // A filter change first settles the pending record and only then builds the view.
    void filterChangeSettlesPending() {
        auto* T = t->Table1;
        T->Last();
        T->Edit();
        // Last made km 12.5 current; its U_ras of 12 becomes 99.
        t->Table1U_ras->setAsFloat(99);
        // The edit is stored first, so km 12.5 with U_ras 99 is the only row at or above 50 (the
        // others are 5, null and 7.5).
        T->setFilter(QStringLiteral("U_ras>='50'"));
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        QCOMPARE(viewKms(*T), (QList<double>{12.5}));
        T->Append();
        T->setFiltered(false); // untouched new record: dropped
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        QCOMPARE(T->RecordCount(), 4);
        // After the filtering switch the cursor is at the first record of the full view.
        QCOMPARE(T->RecNo(), 1);
    }

    // With filtering off the text is only kept, yet the pending record is
    // settled first all the same, and the cursor stays where it is.
    void filterTextWithFilteringOffSettlesPending() {
        auto* T = t->Table1;
        T->setFiltered(false);
        // Record 3 of the unfiltered view is km 3.
        T->setRecNo(3);
        T->Edit();
        t->Table1U_ras->setAsFloat(99);
        T->setFilter(QStringLiteral("I_opory >40"));
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        QCOMPARE(T->RecNo(), 3);
        // Flushes the tables so that the other connection sees what was stored.
        data::TTable::FlushAll();
        fixtures::OtherProgram other(db->tablePath(QStringLiteral("base_zelt.db")));
        QCOMPARE(
            other.scalar(QStringLiteral("SELECT U_ras FROM records WHERE Kilometr = 3")).toDouble(),
            99.0);

        T->Append();
        T->setFilter(QString()); // an untouched new record is dropped
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        // The dropped record adds no row to the view, and the table still holds the six rows init
        // made.
        QCOMPARE(T->RecordCount(), 4);
        QCOMPARE(db->rowCount(QStringLiteral("base_zelt.db")), 6);
    }

    // RecNo counts positions in the filtered view, not in the section: km 2 and 12.5, the
    // section's 2nd and 4th rows, are records 1 and 2.
    void recordNumbersRunWithoutGaps() {
        auto* T = t->Table1;
        T->setFilter(QStringLiteral("I_opory >40"));
        QList<int> numbers;
        for (T->First(); !T->Eof(); T->Next())
            numbers << T->RecNo();
        QCOMPARE(numbers, (QList<int>{1, 2}));
        T->setRecNo(2);
        QCOMPARE(t->Table1Kilometr->AsFloat(), 12.5);
    }

    // A record whose stored values fail the filter leaves the view at Post, and the cursor moves
    // to the record that followed it.
    void storedRecordLeavesTheFilter() {
        auto* T = t->Table1;
        // The filter leaves km 2 (I 40.001) and 12.5, with km 2 current.
        T->setFilter(QStringLiteral("I_opory >40"));
        QCOMPARE(t->Table1Kilometr->AsFloat(), 2.0);
        T->Edit();
        t->Table1I_opory->setAsFloat(40); // exactly the limit: not over it
        T->Post();
        QCOMPARE(T->RecordCount(), 1);
        QCOMPARE(T->RecNo(), 1);
        QCOMPARE(t->Table1Kilometr->AsFloat(), 12.5); // the following record
        // A new record that passes the filter joins the view in its place.
        T->Append();
        t->Table1Kilometr->setAsFloat(0.5);
        t->Table1Nomeropory->setAsInteger(1);
        t->Table1I_opory->setAsFloat(50);
        T->Post();
        QCOMPARE(viewKms(*T), (QList<double>{0.5, 12.5}));
        // The new record passes with I 50, is sorted to the top by its chainage of 0.5, and stays
        // current at record 1.
        QCOMPARE(T->RecNo(), 1);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TstDataFilter)
#include "tst_data_filter.moc"
