// Field objects: display and edit texts, sizes, ranges, null rules.

#include "platform/data/Table.h"
#include "platform/rtl/Regional.h"
#include "tests/data/Helpers.h"
#include "tests/fixtures/SupportTables.h"
#include "tests/fixtures/TempDatabase.h"

#include <QtTest>

#include <memory>

using fixtures::Support;
using testing::errorOf;

// Each test gets a fresh temporary database with one section that holds one support, opened
// tables, Table1 already in edit state, and a comma as decimal separator, so every field write
// below is allowed and every text is read and shown with a comma.
class TstDataFields : public QObject {
    Q_OBJECT

    std::unique_ptr<fixtures::TempDatabase> db;
    std::unique_ptr<fixtures::SupportTables> t;
    // Keeps the comma separator in force while it lives; cleanup resets it last, after the tables
    // and the database are gone.
    std::unique_ptr<rtl::ScopedFormatSettings> comma;
    // Id of the only section, as returned by addSection; the single support is filed under it.
    int section = 0;

private slots:
    // The format settings come first so that the tables open, and their fields show text, under
    // the comma separator.
    void init() {
        rtl::FormatSettings settings;
        settings.DecimalSeparator = QLatin1Char(',');
        comma = std::make_unique<rtl::ScopedFormatSettings>(settings);
        db = std::make_unique<fixtures::TempDatabase>();
        QVERIFY(db->isValid());
        section = db->addSection(QStringLiteral("A"));
        Support s(section, 1.0, 1);
        s.tipopory = QStringLiteral("ЖБК-12"); // six characters, as the table allows
        db->addSupport(s);
        t = std::make_unique<fixtures::SupportTables>();
        t->open();
        // Leaves the support in edit state; in browse state a field write is refused with "Dataset
        // not in edit or insert mode".
        t->Table1->Edit();
    }

    // Teardown runs in the reverse order of init: tables, then database, then the separator.
    void cleanup() {
        t.reset();
        db.reset();
        comma.reset();
    }

    // The rows pin the display format: one decimal for the measured fields, three for Kilometr,
    // thousands split by a blank, and a blank between a minus sign and the digits. Values round as
    // shown, e.g. 1234.56 gives "1 234,6". The texts below 1000 here start with a blank ("
    // 200,0"), while "1 234,6" and "12 345,6" do not.
    void displayTexts_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("U_ras 0") << "U_ras" << 0.0 << " 0,0";
        QTest::newRow("R 200") << "R_opory" << 200.0 << " 200,0";
        QTest::newRow("I 1234.56") << "I_opory" << 1234.56 << "1 234,6";
        QTest::newRow("I 12345.6") << "I_opory" << 12345.6 << "12 345,6";
        QTest::newRow("U -12.3") << "U_izmer" << -12.3 << "- 12,3";
        QTest::newRow("km 0.06") << "Kilometr" << 0.06 << "0,060";
        QTest::newRow("km 12.5") << "Kilometr" << 12.5 << "12,500";
    }
    void displayTexts() {
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(QString, text);
        data::TField* f = t->Table1->FieldByName(field);
        f->setAsFloat(value);
        // Text matches DisplayText for every row, so what a user sees is also what an editor
        // starts from.
        QCOMPARE(f->DisplayText(), text);
        QCOMPARE(f->Text(), text);
        // Clear makes the field null: its text goes empty and AsFloat reads 0.
        f->Clear();
        QCOMPARE(f->Text(), QString());
        QCOMPARE(f->AsFloat(), 0.0);
    }

    // Parsing trims blanks and takes an exponent, but reads no group blank and no blank after a
    // sign. A field's own display text therefore comes back only in some cases: " 200,0" does,
    // while "1 234,6" and "- 12,3" are refused. A point is refused while the separator is a comma.
    void floatText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "12,3" << true << 12.3;
        QTest::newRow("blanks around") << "  12,3 " << true << 12.3;
        QTest::newRow("own display text below 1000") << " 200,0" << true << 200.0;
        QTest::newRow("exponent") << "-1,5e2" << true << -150.0;
        QTest::newRow("display text above 1000") << "1 234,6" << false << 0.0;
        QTest::newRow("negative display text") << "- 12,3" << false << 0.0;
        QTest::newRow("point under comma") << "12.3" << false << 0.0;
        QTest::newRow("letters") << "12a" << false << 0.0;
        QTest::newRow("blank only") << " " << false << 0.0;
    }
    void floatText() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        // A known value of 7 set first shows that a refused text leaves the field as it was.
        t->Table1U_izmer->setAsFloat(7);
        const QString error = errorOf([&] { t->Table1U_izmer->setText(text); });
        if (accepted) {
            QCOMPARE(error, QString());
            QCOMPARE(t->Table1U_izmer->AsFloat(), value);
        } else {
            // The refusal names the text and the field; the value of 7 must survive it.
            QCOMPARE(error,
                     QStringLiteral("'%1' is not a valid floating point value for field 'U_izmer'")
                         .arg(text));
            QCOMPARE(t->Table1U_izmer->AsFloat(), 7.0);
        }
    }

    void emptyTextIsNull() {
        // A measured 0 is a value; an emptied one is null.
        t->Table1U_izmer->setText(QStringLiteral("0"));
        QVERIFY(!t->Table1U_izmer->IsNull());
        // Storing "0" keeps a value, shown in the usual format as " 0,0".
        QCOMPARE(t->Table1U_izmer->Text(), QStringLiteral(" 0,0"));
        t->Table1U_izmer->setText(QString());
        QVERIFY(t->Table1U_izmer->IsNull());
        QCOMPARE(t->Table1U_izmer->Text(), QString());
        // A string field emptied through its text is null as well, and reads back as an empty
        // string.
        t->Table1Tipopory->setText(QString());
        QVERIFY(t->Table1Tipopory->IsNull());
        QCOMPARE(t->Table1Tipopory->AsString(), QString());
    }

    // Cancel drops the edit init began, so the stored six-character type is read back from the
    // table, although fieldTraits shows the field's Size as 3.
    void stringWidths() {
        t->Table1->Cancel();
        QCOMPARE(t->Table1Tipopory->AsString(),
                 QStringLiteral("ЖБК-12")); // stored value shown whole
        // Edit state again, since writes need it.
        t->Table1->Edit();
        t->Table1Tipopory->setAsString(QStringLiteral("СОПКА"));
        // A written string is cut to the field's size: "СОПКА" keeps its first three characters.
        // Index keeps one character the same way.
        QCOMPARE(t->Table1Tipopory->AsString(), QStringLiteral("СОП"));
        t->Table1Index->setText(QStringLiteral("аб"));
        QCOMPARE(t->Table1Index->AsString(), QStringLiteral("а"));
        // Post, close and a fresh open show that the shortened values are what was stored.
        t->Table1->Post();
        t->Table1->Close();
        t->open();
        QCOMPARE(t->Table1Tipopory->AsString(), QStringLiteral("СОП"));
        QCOMPARE(t->Table1Index->AsString(), QStringLiteral("а"));
    }

    // Nomeropory is a SmallInt field, so -32768 and 32767 go in; an empty error text marks a row
    // that must be accepted.
    void integerRange_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("top") << 32767 << "";
        QTest::newRow("bottom") << -32768 << "";
        QTest::newRow("above") << 32768
                               << "32768 is not a valid value for field 'Nomeropory'. The allowed "
                                  "range is -32768 to 32767";
        QTest::newRow("below") << -40000
                               << "-40000 is not a valid value for field 'Nomeropory'. The allowed "
                                  "range is -32768 to 32767";
    }
    void integerRange() {
        QFETCH(int, value);
        QFETCH(QString, error);
        // The preset 5 shows that a refused value leaves the field unchanged.
        t->Table1Nomeropory->setAsInteger(5);
        QCOMPARE(errorOf([&] { t->Table1Nomeropory->setAsInteger(value); }), error);
        QCOMPARE(t->Table1Nomeropory->AsInteger(), error.isEmpty() ? value : 5);
    }

    void integerText() {
        // A leading blank is accepted in an integer text.
        t->Table1Nomeropory->setText(QStringLiteral(" 12"));
        QCOMPARE(t->Table1Nomeropory->AsInteger(), 12);
        // A text with a decimal separator is refused for an integer field, and the value of 12
        // stays.
        QCOMPARE(errorOf([&] { t->Table1Nomeropory->setText(QStringLiteral("1,5")); }),
                 QStringLiteral("'1,5' is not a valid integer value for field 'Nomeropory'"));
        QCOMPARE(t->Table1Nomeropory->AsInteger(), 12);
        // An empty text makes the integer field null.
        t->Table1Nomeropory->setText(QString());
        QVERIFY(t->Table1Nomeropory->IsNull());
    }

    // A section number that fits the section table but not the support's SmallInt Line field makes
    // Insert itself fail, because a new support takes its master's key at once.
    void newSupportOfASectionBeyondTheRange() {
        // Back to browse, so the Insert below starts a new record rather than meeting a pending
        // edit.
        t->Table1->Cancel();
        {
            // Another connection writes section 40000 directly; the block scope closes it before
            // the tables read again.
            fixtures::OtherProgram other(db->tablePath(QStringLiteral("line.db")));
            QCOMPARE(other.exec(QStringLiteral(
                         "INSERT INTO records (N_line, Line) VALUES (40000, 'big')")),
                     1);
        }
        // Reopening Table2 reads the row written by the other connection, and Last makes it the
        // current section.
        t->Table2->Close();
        t->Table2->Open();
        t->Table2->Last();
        QCOMPARE(t->Table2N_line->AsInteger(), 40000);
        QCOMPARE(errorOf([&] { t->Table1->Insert(); }),
                 QStringLiteral("40000 is not a valid value for field 'Line'. The allowed range is "
                                "-32768 to 32767"));
        // The refused Insert leaves Table1 in browse state, with no half-made record pending.
        QCOMPARE(t->Table1->State(), data::TDataSetState::dsBrowse);
    }

    void fieldTraits() {
        // Numeric fields align right and string fields align left; the mask keeps only the
        // horizontal part.
        QCOMPARE(t->Table1Kilometr->Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(t->Table1Tipopory->Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        // IsValidChar follows the regional separator: a comma is a valid character for a float
        // field, a point is not.
        QVERIFY(t->Table1Kilometr->IsValidChar(QLatin1Char(',')));
        QVERIFY(!t->Table1Kilometr->IsValidChar(QLatin1Char('.')));
        QVERIFY(!t->Table1Nomeropory->IsValidChar(QLatin1Char('a')));
        // Size and DisplayWidth are both 3, below the six characters the stored value holds.
        QCOMPARE(t->Table1Tipopory->Size(), 3);
        QCOMPARE(t->Table1Tipopory->DisplayWidth(), 3);
        QCOMPARE(t->Table1Nomeropory->DataType(), data::TFieldType::ftSmallint);
    }
};

QTEST_GUILESS_MAIN(TstDataFields)
#include "tst_data_fields.moc"
