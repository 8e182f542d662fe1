// Cursor, states, editing, master-detail, AfterScroll, data sources and
// durability of the data-access layer, on real tables in a temporary alias.

#include "platform/data/DataSource.h"
#include "platform/data/Table.h"
#include "platform/engine/Table.h"
#include "tests/data/Helpers.h"
#include "tests/fixtures/SupportTables.h"
#include "tests/fixtures/TempDatabase.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using data::TDataSetState;
using fixtures::Support;
using testing::errorOf;
using testing::viewKms;

namespace {

// A support table that notes how many rows its view still holds each time it
// reads a section's rows from storage.
class LoadWatchingTable : public data::TTable {
public:
    // One entry for each load: the number of rows the view still held when that load started.
    std::vector<int> rowsHeldAtLoad;

protected:
    // Notes the view's row count and then loads as the base class does, so the order of freeing
    // and reading shows up in rowsHeldAtLoad.
    std::vector<Record> InternalLoad() override {
        rowsHeldAtLoad.push_back(ViewRowCount());
        return TTable::InternalLoad();
    }
};

} // namespace

// Each test gets a fresh temporary database with three sections: A with supports at km 3, 1 and 2,
// B with one at 5.5, and an empty third one. The tables are opened in their fixture state. No
// format settings are set here, and the tests read numbers only through fields.
class TstDataNavigation : public QObject {
    Q_OBJECT

    std::unique_ptr<fixtures::TempDatabase> db;
    std::unique_ptr<fixtures::SupportTables> t;
    int sectionA = 0, sectionB = 0, sectionC = 0;

private slots:
    void init() {
        db = std::make_unique<fixtures::TempDatabase>();
        QVERIFY(db->isValid());
        sectionA = db->addSection(QStringLiteral("Участок A"));
        sectionB = db->addSection(QStringLiteral("Участок B"));
        sectionC = db->addSection(QStringLiteral("Пустой"));
        // The supports go in out of chainage order, with number = km × 10, so the sorted view
        // below is the table's own doing.
        for (double km : {3.0, 1.0, 2.0})
            db->addSupport(Support(sectionA, km, int(km * 10)));
        db->addSupport(Support(sectionB, 5.5, 7));
        t = std::make_unique<fixtures::SupportTables>();
        t->open();
    }

    void cleanup() {
        t.reset();
        db.reset();
    }

    // Table2 lists the three sections with A current, and Table1 shows A's supports sorted by
    // chainage.
    void viewFollowsMasterInChainageOrder() {
        QCOMPARE(t->Table2->RecordCount(), 3);
        QCOMPARE(t->Table2N_line->AsInteger(), sectionA);
        QCOMPARE(viewKms(*t->Table1), (QList<double>{1.0, 2.0, 3.0}));
        QCOMPARE(t->Table1->RecNo(), 1);
        t->Table2->Next();
        QCOMPARE(viewKms(*t->Table1), (QList<double>{5.5}));
        t->Table2->Next();
        // The empty section gives a view that is empty with both Eof and Bof set and every field
        // null.
        QCOMPARE(t->Table1->RecordCount(), 0);
        QVERIFY(t->Table1->IsEmpty());
        QVERIFY(t->Table1->Eof() && t->Table1->Bof());
        QVERIFY(t->Table1Kilometr->IsNull());
    }

    // A new section is read only once the old section's rows are gone.
    void sectionChangeFreesOldRowsBeforeLoading() {
        // A second detail table on the same master source, built by hand so that its loads can be
        // watched.
        LoadWatchingTable detail;
        detail.setDatabaseName(db->alias());
        detail.setTableName(QStringLiteral("base_zelt.db"));
        detail.setIndexName(QStringLiteral("i_line"));
        detail.setMasterSource(t->DataSource2);
        detail.setMasterFields(QStringLiteral("N_line"));
        detail.Open();
        QCOMPARE(detail.RecordCount(), 3);

        // The open's own load is not counted.
        detail.rowsHeldAtLoad.clear();
        t->Table2->Next();
        // A single load for the master move, begun once the view was already empty.
        QCOMPARE(detail.rowsHeldAtLoad, (std::vector<int>{0}));
        QCOMPARE(viewKms(detail), (QList<double>{5.5}));
        // Back to the first section, and filter changes, which read the rows again.
        t->Table2->First();
        detail.setFilter(QStringLiteral("Kilometr>0"));
        detail.setFiltered(true);
        detail.setFilter(QStringLiteral("Kilometr>1"));
        // The master move back and each of the three filter steps loaded once, each time into an
        // emptied view.
        QCOMPARE(detail.rowsHeldAtLoad, (std::vector<int>{0, 0, 0, 0}));
        // Kilometr > 1 leaves km 2 and 3 of section A.
        QCOMPARE(viewKms(detail), (QList<double>{2.0, 3.0}));
    }

    // Moves past either end are clamped: the cursor stays on the first or last record and Bof or
    // Eof stays set.
    void navigationStaysAtTheEnds() {
        auto* T = t->Table1;
        T->Last();
        QCOMPARE(T->RecNo(), 3);
        // Last sets Eof while the cursor is still on a record.
        QVERIFY(T->Eof());
        T->Next();
        QCOMPARE(T->RecNo(), 3);
        QVERIFY(T->Eof());
        T->First();
        QVERIFY(T->Bof());
        T->Prior();
        QCOMPARE(T->RecNo(), 1);
        QVERIFY(T->Bof());
        T->Next();
        // Eof is set by Last and by a Next that cannot move, not by a Next that reaches the last
        // record; the walk below therefore still collects km 3.
        QVERIFY(!T->Bof() && !T->Eof());
        QCOMPARE(t->Table1Kilometr->AsFloat(), 2.0);

        // A walk by Eof meets every record once.
        QList<double> walked;
        for (T->First(); !T->Eof(); T->Next())
            walked << t->Table1Kilometr->AsFloat();
        QCOMPARE(walked, (QList<double>{1.0, 2.0, 3.0}));
    }

    // Writing RecNo moves only to a position the view holds: 0, a negative value or a position
    // past the count leaves the cursor where it was.
    void recNoWrite_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("expected");
        QTest::newRow("move") << 1 << 3 << 3;
        QTest::newRow("current") << 2 << 2 << 2;
        QTest::newRow("zero") << 2 << 0 << 2;
        QTest::newRow("beyond") << 2 << 4 << 2;
        QTest::newRow("negative") << 3 << -1 << 3;
    }
    void recNoWrite() {
        QFETCH(int, start);
        QFETCH(int, target);
        QFETCH(int, expected);
        t->Table1->setRecNo(start);
        QCOMPARE(t->Table1->RecNo(), start);
        t->Table1->setRecNo(target);
        QCOMPARE(t->Table1->RecNo(), expected);
    }

    // Append places the new record after the three in the view, at RecNo 4, already carrying its
    // master's key and not counted as modified.
    void postedRecordTakesItsPlace() {
        auto* T = t->Table1;
        T->Append();
        QCOMPARE(T->State(), TDataSetState::dsInsert);
        QCOMPARE(t->Table1Line->AsInteger(), sectionA); // the master's key at once
        QVERIFY(!T->Modified());
        QCOMPARE(T->RecNo(), 4);
        t->Table1Kilometr->setAsFloat(0.5);
        t->Table1Nomeropory->setAsInteger(5);
        T->Post();
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        // On Post the record moves to its chainage place: 0.5 comes before 1, 2 and 3.
        QCOMPARE(T->RecNo(), 1); // lower chainage: the top of the view
        QCOMPARE(viewKms(*T), (QList<double>{0.5, 1.0, 2.0, 3.0}));
        QVERIFY(!t->Table1I->IsNull());

        // An edit moving the record down the order keeps it current.
        T->Edit();
        t->Table1Kilometr->setAsFloat(2.5);
        T->Post();
        // The view is now 1, 2, 2.5, 3, so the edited record is record 3 and still current.
        QCOMPARE(T->RecNo(), 3);
        QCOMPARE(t->Table1Kilometr->AsFloat(), 2.5);
        QCOMPARE(T->RecordCount(), 4);
    }

    // Insert at record 2 places the new row before the current one.
    void insertGoesBeforeCurrent() {
        auto* T = t->Table1;
        T->setRecNo(2);
        T->Insert();
        QCOMPARE(T->RecNo(), 2);
        // The view holds four rows including the pending one, while RecordCount still counts the
        // three stored ones; CurrentViewRow is zero-based, so 1 is the second row.
        QCOMPARE(T->ViewRowCount(), 4);
        QCOMPARE(T->RecordCount(), 3);
        QCOMPARE(T->CurrentViewRow(), 1);
        {
            // View row 2 now holds km 2, moved down by the inserted row; the scope reads it
            // without moving the cursor.
            data::TDataSet::ActiveRowScope scope(*T, 2);
            QCOMPARE(t->Table1Kilometr->AsFloat(), 2.0);
        }
        T->Cancel();
        // Cancel removes the row and returns to km 2 at record 2.
        QCOMPARE(T->RecNo(), 2);
        QCOMPARE(t->Table1Kilometr->AsFloat(), 2.0);
    }

    void settleRuleOnMoves() {
        auto* T = t->Table1;
        // A changed record is stored by the next move.
        T->Edit();
        t->Table1U_izmer->setAsFloat(12.5);
        T->Next();
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        // The move stored the edit in place: the table still holds four rows.
        QCOMPARE(db->rowCount(QStringLiteral("base_zelt.db")), 4);
        T->First();
        QCOMPARE(t->Table1U_izmer->AsFloat(), 12.5);

        // An untouched new record is dropped by the next move.
        T->Append();
        T->First();
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        QCOMPARE(T->RecordCount(), 3);

        // A changed new record that cannot be stored stays pending.
        T->Append();
        t->Table1Kilometr->setAsFloat(9);
        // The move tries to store the new record, the missing Nomeropory refuses it, and the error
        // comes out of First.
        QCOMPARE(errorOf([&] { T->First(); }),
                 QStringLiteral("Field 'Nomeropory' must have a value"));
        QCOMPARE(T->State(), TDataSetState::dsInsert);
        t->Table1Nomeropory->setAsInteger(90);
        // With Nomeropory set, the same move stores the record.
        T->First();
        QCOMPARE(T->RecordCount(), 4);
    }

    void masterMoveSettlesDetailFirst() {
        // Changed support pending: stored before the section changes.
        t->Table1->Edit();
        t->Table1Tipopory->setAsString(QStringLiteral("ЖБК"));
        t->Table2->Next();
        // The detail's edit is stored before section B's supports are shown.
        QCOMPARE(t->Table1->State(), TDataSetState::dsBrowse);
        QCOMPARE(viewKms(*t->Table1), (QList<double>{5.5}));
        t->Table2->First();
        QCOMPARE(t->Table1Tipopory->AsString(), QStringLiteral("ЖБК"));

        // Untouched new support: dropped.
        t->Table1->Insert();
        t->Table2->Next();
        t->Table2->First();
        // The untouched insert was dropped by the section change, so A still has three supports.
        QCOMPARE(t->Table1->RecordCount(), 3);

        // A new section gives an empty support view; once stored, still empty.
        t->Table2->Append();
        // A pending new section has no supports to show.
        QCOMPARE(t->Table1->RecordCount(), 0);
        t->Table2Line->setAsString(QStringLiteral("Новый"));
        t->Table2->Post();
        QCOMPARE(t->Table1->RecordCount(), 0);
        t->Table1->Append();
        // Once the section is stored, a new support takes its N_line.
        QCOMPARE(t->Table1Line->AsInteger(), t->Table2N_line->AsInteger());
        t->Table1->Cancel();
    }

    // Two different rules make a field required, and each refuses Post with its own message while
    // the record stays pending.
    void requiredFields() {
        auto* T = t->Table1;
        T->Append();
        t->Table1Kilometr->setAsFloat(4);
        QCOMPARE(errorOf([&] { T->Post(); }),
                 QStringLiteral("Field 'Nomeropory' must have a value"));
        QCOMPARE(T->State(), TDataSetState::dsInsert);
        t->Table1Nomeropory->setAsInteger(4);
        t->Table1Kilometr->Clear();
        // Kilometr is required by the table itself.
        QCOMPARE(errorOf([&] { T->Post(); }), QStringLiteral("Field value required: Kilometr"));
        QCOMPARE(T->State(), TDataSetState::dsInsert);
        // Neither refusal stored a row: the table still has the four from init.
        QCOMPARE(db->rowCount(QStringLiteral("base_zelt.db")), 4);
    }

    void editAndDeleteRules() {
        auto* T = t->Table1;
        // Edit in edit state does nothing; on an empty view it inserts.
        T->Edit();
        t->Table1U_ras->setAsFloat(1);
        T->Edit();
        // The second Edit keeps the change made after the first.
        QVERIFY(T->Modified());
        T->Cancel();
        // Cancel drops the change, and U_ras is null again as stored.
        QVERIFY(t->Table1U_ras->IsNull());

        T->setRecNo(2);
        T->Delete();
        QCOMPARE(viewKms(*T), (QList<double>{1.0, 3.0}));
        QCOMPARE(t->Table1Kilometr->AsFloat(), 3.0); // the following record
        T->Delete();
        QCOMPARE(t->Table1Kilometr->AsFloat(), 1.0); // the last went: the previous one
        T->Edit();
        t->Table1Kilometr->setAsFloat(8);
        T->Delete(); // deletes the record, its pending change with it
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        QCOMPARE(T->RecordCount(), 0);
        // Delete on an empty view raises an error that names the table.
        QCOMPARE(errorOf([&] { T->Delete(); }),
                 QStringLiteral("Table1: Cannot perform this operation on an empty dataset"));
        T->Insert();
        T->Delete(); // drops the new record
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        T->Edit();
        // Edit on an empty view starts an insert rather than an edit.
        QCOMPARE(T->State(), TDataSetState::dsInsert);
        T->Cancel();
        data::TTable::FlushAll();
        // Section A's three supports are gone and section B's one remains.
        QCOMPARE(db->rowCount(QStringLiteral("base_zelt.db")), 1);
    }

    // AfterScroll fires when the current record changes or the view is rebuilt: on moves, Insert,
    // Cancel of an insert, Delete and Open, but not on starting an edit or on a Post that moves
    // nothing.
    void afterScrollOccasions() {
        int scrolls = 0;
        t->Table2->AfterScroll = [&](data::TDataSet*) { ++scrolls; };
        t->Table2->Next();
        QCOMPARE(scrolls, 1);
        t->Table2->Edit();
        QCOMPARE(scrolls, 1); // not when an edit starts
        t->Table2Line->setAsString(QStringLiteral("B2"));
        t->Table2->Post();
        QCOMPARE(scrolls, 1); // not after a store
        t->Table2->Insert();
        // Insert counts as a scroll, since a new current row appears.
        QCOMPARE(scrolls, 2);
        t->Table2->Cancel();
        QCOMPARE(scrolls, 3);
        t->Table2->Delete();
        QCOMPARE(scrolls, 4);
        t->Table2->Close();
        t->Table2->Open();
        QCOMPARE(scrolls, 5);
        t->Table2->Last();
        QCOMPARE(scrolls, 6);
    }

    // A store that moves nothing is no scroll: a Next at the end, a Prior at
    // the start, or a position the view lacks only settle the pending record.
    void storeWithoutMoveIsNoScroll_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("op"); // 0 Next, 1 Prior, 2 RecNo := start, 3 RecNo := 9
        QTest::newRow("next at the end") << 3 << 0;
        QTest::newRow("prior at the start") << 1 << 1;
        QTest::newRow("current position") << 2 << 2;
        QTest::newRow("position beyond") << 2 << 3;
    }
    // Section table runs with a pending rename; a move that cannot go anywhere stores the record,
    // leaves the cursor at start and fires no AfterScroll.
    void storeWithoutMoveIsNoScroll() {
        QFETCH(int, start);
        QFETCH(int, op);
        auto* T = t->Table2;
        T->setRecNo(start);
        int scrolls = 0;
        T->AfterScroll = [&](data::TDataSet*) { ++scrolls; };
        T->Edit();
        t->Table2Line->setAsString(QStringLiteral("renamed"));
        switch (op) {
        case 0:
            T->Next();
            break;
        case 1:
            T->Prior();
            break;
        case 2:
            T->setRecNo(start);
            break;
        default:
            T->setRecNo(9);
        }
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        QCOMPARE(T->RecNo(), start);
        QCOMPARE(t->Table2Line->AsString(), QStringLiteral("renamed"));
        QCOMPARE(scrolls, 0);

        // An untouched new record dropped that way: one scroll, for the drop.
        T->Insert();
        scrolls = 0;
        if (op == 0)
            T->Next();
        else if (op == 1)
            T->Prior();
        else
            T->setRecNo(op == 2 ? start : 9);
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        QCOMPARE(T->RecNo(), start);
        QCOMPARE(scrolls, 1);
    }

    void browseWritesAndUnknownFields() {
        // A write in browse state is refused with the table's name in the message.
        QCOMPARE(errorOf([&] { t->Table1U_ras->setAsFloat(1); }),
                 QStringLiteral("Table1: Dataset not in edit or insert mode"));
        QCOMPARE(errorOf([&] { t->Table2->FieldByName(QStringLiteral("Nope")); }),
                 QStringLiteral("Table2: Field 'Nope' not found"));
        // Field names are looked up without regard to case, and the lookup gives the same field
        // object the fixture holds.
        QCOMPARE(t->Table2->FieldByName(QStringLiteral("n_LINE")), t->Table2N_line);
        t->Table2->Edit();
        // N_line cannot be written even in edit state.
        QCOMPARE(errorOf([&] { t->Table2N_line->setAsInteger(5); }),
                 QStringLiteral("Field 'N_line' cannot be modified"));
        t->Table2->Cancel();
    }

    // kind picks the declared field class: 0 a float field, 1 a string field of size 5.
    void openFailures_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("kind"); // 0 float, 1 string
        QTest::addColumn<QString>("message");
        QTest::newRow("missing field") << "base_zelt.db"
                                       << "Kilometrs" << 0 << "T: Field 'Kilometrs' not found";
        QTest::newRow("type mismatch")
            << "base_zelt.db"
            << "Nomeropory" << 0
            << "T: Type mismatch for field 'Nomeropory', expecting: Float actual: SmallInt";
        QTest::newRow("missing table") << "nope.db"
                                       << "X" << 1 << "Table does not exist: %1/nope.db";
    }
    // A hand-built table named T with a single declared field; Open checks the table and that
    // field against storage and fails on a missing field, a type mismatch or a missing table.
    void openFailures() {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(int, kind);
        QFETCH(QString, message);
        data::TTable T;
        T.setName(QStringLiteral("T"));
        T.setDatabaseName(QStringLiteral("zelt"));
        T.setTableName(table);
        if (kind == 0)
            T.AddField<data::TFloatField>(field);
        else
            T.AddField<data::TStringField>(field, 5);
        // %1 in the expected message is replaced by the database folder before comparing.
        QCOMPARE(errorOf([&] { T.Open(); }), message.replace(QStringLiteral("%1"), db->folder()));
        // A failed Open leaves the table inactive.
        QVERIFY(!T.Active());
    }

    // DataChange carries the changed field, or nullptr for a record move; StateChange fires on
    // each state switch.
    void dataSourceSignalsAndDisableControls() {
        auto* T = t->Table1;
        QSignalSpy data(t->DataSource1, &data::TDataSource::DataChange);
        QSignalSpy state(t->DataSource1, &data::TDataSource::StateChange);
        QSignalSpy view(t->DataSource1, &data::TDataSource::ViewChange);
        T->Next();
        QCOMPARE(data.count(), 1);
        // A move reports no particular field.
        QCOMPARE(data.takeFirst().at(0).value<data::TField*>(), nullptr);
        T->Edit();
        QCOMPARE(state.count(), 1);
        t->Table1U_ras->setAsFloat(3);
        QCOMPARE(data.count(), 1);
        QCOMPARE(data.takeFirst().at(0).value<data::TField*>(), t->Table1U_ras);
        T->Post();
        QCOMPARE(state.count(), 2);
        data.clear();
        state.clear();
        view.clear();

        // DisableControls nests: two calls need two EnableControls, and nothing is signalled until
        // the count is back at zero.
        T->DisableControls();
        T->DisableControls();
        QVERIFY(T->ControlsDisabled());
        QCOMPARE(T->DisableCount(), 2);
        T->First();
        T->Edit();
        t->Table1U_ras->setAsFloat(4);
        T->Post();
        T->Append();
        t->Table1Kilometr->setAsFloat(7);
        t->Table1Nomeropory->setAsInteger(70);
        T->Post();
        T->EnableControls();
        // The inner EnableControls still holds back every signal.
        QCOMPARE(data.count() + state.count() + view.count(), 0);
        T->EnableControls();
        QVERIFY(!T->ControlsDisabled());
        // The last EnableControls sends one DataChange and one ViewChange for all held-back work,
        // and no StateChange even though the state changed four times.
        QCOMPARE(data.count(), 1);
        QCOMPARE(view.count(), 1);
        QCOMPARE(state.count(), 0);
        T->EnableControls(); // nothing suspended: nothing happens
        // An extra EnableControls leaves the count at zero and signals nothing.
        QCOMPARE(T->DisableCount(), 0);
        QCOMPARE(data.count(), 1);
    }

    // Post emits UpdateData before storing; an exception thrown from a slot ends Post with that
    // error and leaves the record in edit.
    void updateDataAbortsPost() {
        auto* T = t->Table1;
        T->Edit();
        t->Table1U_ras->setAsFloat(3);
        connect(t->DataSource1, &data::TDataSource::UpdateData, this,
                [] { throw rtl::EDatabaseError(QStringLiteral("bad text")); });
        QCOMPARE(errorOf([&] { T->Post(); }), QStringLiteral("bad text"));
        QCOMPARE(T->State(), TDataSetState::dsEdit);
        // The handler is removed before Cancel, so it does not fire again in this test.
        disconnect(t->DataSource1, &data::TDataSource::UpdateData, this, nullptr);
        T->Cancel();
    }

    void dataSourceEditStartsEdit() {
        // With AutoEdit on, the data source's Edit starts an edit on its table and returns true;
        // with it off, it returns false.
        QVERIFY(t->DataSource1->Edit());
        QCOMPARE(t->Table1->State(), TDataSetState::dsEdit);
        t->Table1->Cancel();
        t->DataSource1->setAutoEdit(false);
        QVERIFY(!t->DataSource1->Edit());
    }

    // A store refused because another program changed or deleted the record
    // drops the pending change and reads the view again, so that the refusal
    // is met once: the next move goes through and stores nothing of ours.
    void lostUpdateIsRefused() {
        auto* T = t->Table1;
        // The record's key and the view's size are noted before the other connection steps in.
        const int id = t->Table1I->AsInteger();
        const int count = T->RecordCount();
        T->Edit();
        t->Table1U_ras->setAsFloat(11);
        {
            fixtures::OtherProgram other(db->tablePath(QStringLiteral("base_zelt.db")));
            // Another connection changes the same record while our edit is pending.
            QCOMPARE(other.exec(QStringLiteral("UPDATE records SET U_ras = 99 WHERE I = ?"), {id}),
                     1);
        }
        QCOMPARE(
            errorOf([&] { T->Post(); }),
            QStringLiteral("Couldn't perform the edit because another user changed the record."));
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        QCOMPARE(t->Table1I->AsInteger(), id);
        // The refusal reread the record, so it shows the other connection's value.
        QCOMPARE(t->Table1U_ras->AsFloat(), 99.0); // as stored now
        T->Next();
        T->Prior();
        // The two moves raised nothing; after a flush the stored value is still 99, so our 11 was
        // never written.
        deskdb::Table::FlushAll();
        int id2 = 0;
        {
            fixtures::OtherProgram other(db->tablePath(QStringLiteral("base_zelt.db")));
            QCOMPARE(other.scalar(QStringLiteral("SELECT U_ras FROM records WHERE I = ?"), {id})
                         .toDouble(),
                     99.0);
            // Next moves to the next record while the other connection stays open, and that record
            // is then deleted under our pending edit.
            T->Next();
            id2 = t->Table1I->AsInteger();
            T->Edit();
            t->Table1U_ras->setAsFloat(12);
            QCOMPARE(other.exec(QStringLiteral("DELETE FROM records WHERE I = ?"), {id2}), 1);
        }
        QCOMPARE(
            errorOf([&] { T->Post(); }),
            QStringLiteral("Couldn't perform the edit because another user deleted the record."));
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        QCOMPARE(T->RecordCount(), count - 1);
        // The deleted record left the view, and the record that followed it took its place at
        // record 2.
        QCOMPARE(T->RecNo(), 2); // the record that took its place
        QVERIFY(t->Table1I->AsInteger() != id2);
        T->First();
    }

    // A new detail record is stored only under a master that is stored: one
    // another program deleted refuses it, and the record is dropped.
    void newRecordNeedsAStoredMaster() {
        auto* T = t->Table1;
        // While section A is stored, a new support could go in under it.
        QVERIFY(T->MasterRecordStored());
        deskdb::Table::FlushAll(); // lets the lock taken for the check go
        {
            fixtures::OtherProgram other(db->tablePath(QStringLiteral("line.db")));
            QCOMPARE(other.exec(QStringLiteral("DELETE FROM records WHERE N_line = ?"), {sectionA}),
                     1);
        }
        // The check now finds A gone, although Table2 still shows it.
        QVERIFY(!T->MasterRecordStored());
        T->Append();
        t->Table1Nomeropory->setAsInteger(9);
        t->Table1Kilometr->setAsFloat(9.0);
        QCOMPARE(errorOf([&] { T->Post(); }), QStringLiteral("Master record missing"));
        QCOMPARE(T->State(), TDataSetState::dsBrowse);
        // The refused record is dropped, not left pending.
        QCOMPARE(T->RecordCount(), 3);
        deskdb::Table::FlushAll();
        // Nothing was written: the table still holds four rows.
        QCOMPARE(db->rowCount(QStringLiteral("base_zelt.db")), 4);
        // Under a master that is stored, the same record goes in.
        t->Table2->Next();
        QVERIFY(T->MasterRecordStored());
        T->Append();
        t->Table1Nomeropory->setAsInteger(9);
        t->Table1Kilometr->setAsFloat(9.0);
        T->Post();
        deskdb::Table::FlushAll();
        QCOMPARE(db->rowCount(QStringLiteral("base_zelt.db")), 5);
    }

    // A delete of a record another program changed meanwhile is refused: the
    // record stays, in the table and in the view; one it deleted just goes.
    void deleteOfAChangedRecord() {
        auto* T = t->Table1;
        T->setRecNo(2);
        const int id = t->Table1I->AsInteger();
        {
            fixtures::OtherProgram other(db->tablePath(QStringLiteral("base_zelt.db")));
            QCOMPARE(other.exec(QStringLiteral("UPDATE records SET U_ras = 99 WHERE I = ?"), {id}),
                     1);
        }
        // The delete meets a record changed by the other connection and is refused.
        QCOMPARE(errorOf([&] { T->Delete(); }),
                 QStringLiteral("Couldn't delete the record because another user changed it."));
        QCOMPARE(T->RecordCount(), 3);
        // The refused record stays in the view, and the cursor stays on it.
        QCOMPARE(T->RecNo(), 2);
        QCoreApplication::processEvents(); // the operation has ended
        // Next moves to km 3, which the other connection deletes below.
        T->Next();
        const int id3 = t->Table1I->AsInteger();
        {
            fixtures::OtherProgram other(db->tablePath(QStringLiteral("base_zelt.db")));
            QCOMPARE(other.exec(QStringLiteral("DELETE FROM records WHERE I = ?"), {id3}), 1);
        }
        // Deleting a record the other connection already deleted raises nothing and just removes
        // it from the view.
        T->Delete();
        QCOMPARE(viewKms(*T), (QList<double>{1.0, 2.0}));
        data::TTable::FlushAll();
        // One row of the four went through the other connection, so three rows remain.
        QCOMPARE(db->rowCount(QStringLiteral("base_zelt.db")), 3);
    }

    // A stored change reaches another connection in three ways: when control returns to the event
    // loop, at the last EnableControls, or by an explicit FlushAll.
    void postedRecordsBecomeVisible() {
        auto* T = t->Table1;
        fixtures::OtherProgram other(db->tablePath(QStringLiteral("base_zelt.db")));
        const QString count = QStringLiteral("SELECT count(*) FROM records");
        T->Append();
        t->Table1Kilometr->setAsFloat(4);
        t->Table1Nomeropory->setAsInteger(40);
        T->Post();
        // Committed when control returns to the event loop.
        QCoreApplication::processEvents();
        // The other connection counts five rows: the four from init plus the new one.
        QCOMPARE(other.scalar(count).toInt(), 5);

        // Committed by the last EnableControls.
        T->DisableControls();
        T->Delete();
        T->EnableControls();
        QCOMPARE(other.scalar(count).toInt(), 4);

        // Committed by an explicit flush.
        T->Delete();
        data::TTable::FlushAll();
        QCOMPARE(other.scalar(count).toInt(), 3);
    }

    void closingDropsPending() {
        t->Table1->Edit();
        t->Table1U_ras->setAsFloat(5);
        // Close discards the pending edit without storing it.
        t->Table1->Close();
        t->Table1->Open();
        // Going back to section A shows that U_ras at km 1 is still null as stored.
        t->Table2->First();
        QVERIFY(t->Table1U_ras->IsNull());
    }

    // However the tables go at the end of the program (the section table
    // first included), a pending support is dropped, not stored.
    void endOfProgramDropsPending_data() {
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<bool>("closeMasterFirst");
        QTest::newRow("edit, tables destroyed") << false << false;
        QTest::newRow("insert, tables destroyed") << true << false;
        QTest::newRow("edit, section table closed first") << false << true;
        QTest::newRow("insert, section table closed first") << true << true;
    }
    // Sets up a pending support, either a complete new one or an edit, then ends the tables in one
    // of two ways and checks from another connection that nothing was stored.
    void endOfProgramDropsPending() {
        QFETCH(bool, inserting);
        QFETCH(bool, closeMasterFirst);
        if (inserting) {
            t->Table1->Append();
            t->Table1Kilometr->setAsFloat(9);
            t->Table1Nomeropory->setAsInteger(90);
        } else {
            t->Table1->Edit();
            t->Table1U_ras->setAsFloat(5);
        }
        // Closing the section table first settles the support table to browse state.
        if (closeMasterFirst) {
            t->Table2->Close();
            QCOMPARE(t->Table1->State(), TDataSetState::dsBrowse);
        }
        // Destroying the tables with the record still pending must not store it.
        t.reset();
        data::TTable::FlushAll();
        fixtures::OtherProgram other(db->tablePath(QStringLiteral("base_zelt.db")));
        // The count of four and no U_ras value show that neither the new support nor the edit was
        // stored.
        QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM records")).toInt(), 4);
        QCOMPARE(
            other.scalar(QStringLiteral("SELECT count(*) FROM records WHERE U_ras IS NOT NULL"))
                .toInt(),
            0);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TstDataNavigation)
#include "tst_data_navigation.moc"
