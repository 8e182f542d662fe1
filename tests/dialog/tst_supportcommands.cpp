// The main window's support commands over the real tables: add and edit set
// the captions and the table state and show the dialog modally; empty
// section, no section, the third row current, a record already pending, the
// grid's Enter key; a save through the modal show.

#include "DialogFixture.h"
#include "register/SupportCommands.h"
#include "tests/fixtures/MessageBoxes.h"

#include <QTimer>

#include <functional>

using testing::DialogFixture;
using testing::Row;
using namespace widgets;

namespace {

const QList<Row> kFour = {{1.0, 1, 10.0, 100.0},
                          {2.0, 2, std::nullopt, 100.0},
                          {3.0, 3, std::nullopt, 100.0},
                          {4.0, 4, 40.0, 100.0}};

// Runs a command that shows the dialog modally; `during` runs while the
// dialog is up and active, and must close it. Returns whether it ran.
bool RunModal(TForm2& dialog, const std::function<void()>& command,
              const std::function<void()>& during) {
    bool ran = false;
    QTimer::singleShot(0, &dialog, [&] {
        if (!dialog.isVisible() || !QTest::qWaitForWindowActive(&dialog))
            return;
        ran = true;
        during();
    });
    // Should the dialog stay up by mistake, the test still ends.
    QTimer::singleShot(20000, &dialog, [&] {
        if (dialog.isVisible())
            dialog.done(-1);
    });
    command();
    QCoreApplication::processEvents(); // the timers, if the dialog never showed
    return ran;
}

// What the dialog saw while it was shown.
struct Seen {
    QString caption;
    QString button;
    data::TDataSetState state = data::TDataSetState::dsInactive;
    int currentRow = -1;
    int rows = -1;
    QString number;
    QVariant line;
    QString numberBelow; // number of the row below the current one
};

Seen Look(DialogFixture& f) {
    Seen s;
    s.caption = f.dialog->windowTitle();
    s.button = f.dialog->Button1->text();
    s.state = f.t->Table1->State();
    s.currentRow = f.t->Table1->CurrentViewRow();
    s.rows = f.t->Table1->ViewRowCount();
    s.number = f.dialog->DBEdit1->text();
    s.line = f.t->Table1Line->Value();
    if (s.currentRow + 1 < s.rows) {
        data::TDataSet::ActiveRowScope below(*f.t->Table1, s.currentRow + 1);
        s.numberBelow = f.t->Table1Nomeropory->Text();
    }
    return s;
}

} // namespace

class TestSupportCommands : public QObject {
    Q_OBJECT
private slots:
    void init() { rtl::InitFpu(); }
    void addAndEditWithThirdRowCurrent_data();
    void addAndEditWithThirdRowCurrent();
    void emptyViews_data();
    void emptyViews();
    void recordPendingAtStart();
    void addFailingToSettleShowsNoDialog();
    void gridEnterRunsEdit();
    void addedSupportTakesItsPlace();
};

void TestSupportCommands::addAndEditWithThirdRowCurrent_data() {
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("numberBelow");
    // The new empty row stands third, the former third support fourth.
    QTest::newRow("add") << true << "Добавление новой опоры"
                         << "добавить" << int(data::TDataSetState::dsInsert) << 5 << ""
                         << "3";
    QTest::newRow("edit") << false << "Редактирование данных по опоре"
                          << "Сохранить" << int(data::TDataSetState::dsEdit) << 4 << "3"
                          << "4";
}

void TestSupportCommands::addAndEditWithThirdRowCurrent() {
    QFETCH(bool, add);
    DialogFixture f(kFour);
    f.t->Table1->setRecNo(3);
    Seen seen;
    const auto command = [&] {
        if (add)
            reg::AddSupport(*f.dialog, *f.t->Table1);
        else
            reg::EditSupport(*f.dialog, *f.t->Table1);
    };
    QVERIFY(RunModal(*f.dialog, command, [&] {
        seen = Look(f);
        QTest::mouseClick(f.dialog->Button2, Qt::LeftButton);
    }));
    QTEST(seen.caption, "caption");
    QTEST(seen.button, "button");
    QTEST(int(seen.state), "state");
    QCOMPARE(seen.currentRow, 2);
    QTEST(seen.rows, "rows");
    QTEST(seen.number, "number");
    QTEST(seen.numberBelow, "numberBelow");
    QCOMPARE(seen.line.toInt(), f.line);

    // After the cancel: browse state, nothing added, the same support current.
    QCOMPARE(f.t->Table1->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(f.t->Table1->RecordCount(), 4);
    QCOMPARE(f.t->Table1->RecNo(), 3);
    QCOMPARE(f.storedCount(), 4);
    QCOMPARE(f.calculations, 0);
}

void TestSupportCommands::emptyViews_data() {
    QTest::addColumn<bool>("withSection");
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("caption");
    QTest::newRow("edit on an empty section") << true << false << "Редактирование данных по опоре";
    QTest::newRow("add with no section at all") << false << true << "Добавление новой опоры";
    QTest::newRow("edit with no section at all")
        << false << false << "Редактирование данных по опоре";
}

void TestSupportCommands::emptyViews() {
    QFETCH(bool, withSection);
    QFETCH(bool, add);
    DialogFixture f({}, withSection);
    Seen seen;
    const auto command = [&] {
        if (add)
            reg::AddSupport(*f.dialog, *f.t->Table1);
        else
            reg::EditSupport(*f.dialog, *f.t->Table1);
    };
    QVERIFY(RunModal(*f.dialog, command, [&] {
        seen = Look(f);
        QTest::mouseClick(f.dialog->Button2, Qt::LeftButton);
    }));
    // Always a new record; its section number is the section's, or null
    // when there is no section.
    QTEST(seen.caption, "caption");
    QCOMPARE(seen.state, data::TDataSetState::dsInsert);
    QCOMPARE(seen.rows, 1);
    if (withSection)
        QCOMPARE(seen.line.toInt(), f.line);
    else
        QVERIFY(!seen.line.isValid());
    QCOMPARE(f.t->Table1->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(f.t->Table1->ViewRowCount(), 0);
    QCOMPARE(f.storedCount(), 0);
}

void TestSupportCommands::recordPendingAtStart() {
    DialogFixture f(kFour);
    // A change left pending (as by a calculation that stopped half-way): the
    // edit command opens the dialog on it, and the cancel drops it.
    f.t->Table1->Edit();
    f.t->Table1R_opory->setAsFloat(300);
    Seen seen;
    QString resistance;
    QVERIFY(RunModal(
        *f.dialog, [&] { reg::EditSupport(*f.dialog, *f.t->Table1); },
        [&] {
            seen = Look(f);
            resistance = f.dialog->DBEdit6->text();
            QTest::mouseClick(f.dialog->Button2, Qt::LeftButton);
        }));
    QCOMPARE(seen.state, data::TDataSetState::dsEdit);
    QCOMPARE(seen.currentRow, 0);
    QCOMPARE(resistance, QString(" 300.0"));
    QCOMPARE(f.t->Table1->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(f.stored(1, "R_opory").toDouble(), 100.0);

    // The add command stores such a change before it inserts.
    f.t->Table1->Edit();
    f.t->Table1R_opory->setAsFloat(300);
    QVERIFY(RunModal(
        *f.dialog, [&] { reg::AddSupport(*f.dialog, *f.t->Table1); },
        [&] {
            seen = Look(f);
            QTest::mouseClick(f.dialog->Button2, Qt::LeftButton);
        }));
    QCOMPARE(seen.state, data::TDataSetState::dsInsert);
    QCOMPARE(seen.numberBelow, QString("1"));
    QCOMPARE(f.stored(1, "R_opory").toDouble(), 300.0);
    QCOMPARE(f.t->Table1->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(f.storedCount(), 4);
}

void TestSupportCommands::addFailingToSettleShowsNoDialog() {
    DialogFixture f(kFour);
    // A new support changed but without a number cannot be stored.
    f.t->Table1->Insert();
    f.t->Table1Kilometr->setAsFloat(5.0);
    QString error;
    const bool shown = RunModal(
        *f.dialog,
        [&] {
            try {
                reg::AddSupport(*f.dialog, *f.t->Table1);
            } catch (const rtl::Exception& e) {
                error = e.message();
            }
        },
        [&] { f.dialog->done(QDialog::Rejected); });
    QVERIFY(!shown);
    QCOMPARE(error, QString("Field 'Nomeropory' must have a value"));
    // The captions were set before the failing step and stay.
    QCOMPARE(f.dialog->windowTitle(), QString("Добавление новой опоры"));
    QCOMPARE(f.dialog->Button1->text(), QString("добавить"));
    QCOMPARE(f.t->Table1->State(), data::TDataSetState::dsInsert);
    QCOMPARE(f.storedCount(), 4);
}

void TestSupportCommands::gridEnterRunsEdit() {
    DialogFixture f(kFour);
    QAction n12(QStringLiteral("Редактировать опору"));
    int edits = 0;
    QObject::connect(&n12, &QAction::triggered, [&] {
        ++edits;
        reg::EditSupport(*f.dialog, *f.t->Table1);
    });

    // Any other key passes unchanged and runs nothing.
    for (QChar other : {QChar('a'), QChar(' '), QChar(27), QChar('\n')}) {
        QChar key = other;
        reg::SupportGridKeyPress(key, n12);
        QCOMPARE(key, other);
    }
    QCOMPARE(edits, 0);

    // Enter is swallowed and runs the edit command once.
    QChar key('\r');
    Seen seen;
    QVERIFY(RunModal(
        *f.dialog, [&] { reg::SupportGridKeyPress(key, n12); },
        [&] {
            seen = Look(f);
            QTest::mouseClick(f.dialog->Button2, Qt::LeftButton);
        }));
    QVERIFY(key.isNull());
    QCOMPARE(edits, 1);
    QCOMPARE(seen.caption, QString("Редактирование данных по опоре"));
    QCOMPARE(seen.state, data::TDataSetState::dsEdit);
}

void TestSupportCommands::addedSupportTakesItsPlace() {
    DialogFixture f({{1.0, 1, 10.0, 100.0}, {2.0, 2, 20.0, 100.0}, {3.0, 3, 30.0, 100.0}});
    f.t->Table1->Last();
    fixtures::MessageBoxRecorder boxes;
    QVERIFY(RunModal(
        *f.dialog, [&] { reg::AddSupport(*f.dialog, *f.t->Table1); },
        [&] {
            TForm2& d = *f.dialog;
            for (auto [edit, text] :
                 {std::pair{d.DBEdit1, QString("7")}, {d.DBEdit4, "1.5"}, {d.DBEdit6, "50"}}) {
                edit->setFocus(Qt::TabFocusReason);
                DialogFixture::type(text);
            }
            d.DBEdit6->setFocus(Qt::TabFocusReason);
            DialogFixture::key(Qt::Key_Return); // on to the confirm button
            DialogFixture::key(Qt::Key_Return); // saves
        }));
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(f.calculations, 1);
    QCOMPARE(f.t->Table1->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(f.storedCount(), 4);
    // Inserted in third place, stored in chainage order: second.
    QStringList numbers;
    for (int row = 0; row < f.t->Table1->ViewRowCount(); ++row) {
        data::TDataSet::ActiveRowScope scope(*f.t->Table1, row);
        numbers << f.t->Table1Nomeropory->Text();
    }
    QCOMPARE(numbers, (QStringList{"1", "7", "2", "3"}));
    QCOMPARE(f.stored(7, "U_ras").toDouble(), 15.0);
}

DIALOG_TEST_MAIN(TestSupportCommands)
#include "tst_supportcommands.moc"
