// Deleting supports through the main window: "Удалить опору" from the support
// grid's pop-up menu, the grid's own Ctrl+Del with its question, and the
// clear page that deletes every support of the current section, including
// a clear refused midway and one killed midway.

#include "tests/fixtures/MessageBoxes.h"
#include "tests/register/KilledChild.h"
#include "tests/register/ZeltFixture.h"

#include "platform/data/DataSource.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/MessageDlg.h"
#include "platform/widgets/TDBGrid.h"
#include "register/Form1.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

using Numbers = QList<int>;

namespace {

// True only when the page control is hidden and its first two tabs are hidden as well; the clear
// and cancel checks use it to see the window back to its plain state with no page showing.
bool pagesClosed(TForm1& form) {
    return form.PageControl1->isHidden() && !form.PageControl1->isTabVisible(0) &&
           !form.PageControl1->isTabVisible(1);
}

// Makes the section current through the section table.
void selectSection(TForm1& form, int line) {
    // Leaves the section cursor on the first row whose line number matches and returns; the checks
    // that follow read Table1 as that section's supports. When no row matches, QFAIL ends only
    // this helper, so the caller runs on and its own comparisons fail next.
    for (form.Table2->First(); !form.Table2->Eof(); form.Table2->Next())
        if (form.Table2N_line->AsInteger() == line)
            return;
    QFAIL("no such section");
}

} // namespace

// init builds a new fixture and window for each test function, so deletions in one never reach
// another.
class TestSupportDeletion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { rtl::InitFpu(); }
    void init();
    void cleanup();

    void deleteFromPopupMenu_data();
    void deleteFromPopupMenu();
    void deleteOnEmptyView();
    void deleteDropsPendingNewSupport();
    void ctrlDelAsks_data();
    void ctrlDelAsks();
    void ctrlDelOnEmptyView();

    void clear_data();
    void clear();
    void clearTakesTheSectionCurrentAtTheClick();
    void cancelOnlyClosesThePage();
    void clearRefusedMidway();

    void killedDuringClear_data();
    void killedDuringClear();

private:
    // Owns the table files; cleanup drops the form before it, so the window never outlives the
    // tables it is open on.
    std::unique_ptr<ZeltFixture> m_zelt;
    std::unique_ptr<TForm1> m_form;
    int m_line = 0;  // five supports; current at start
    int m_other = 0; // two supports
    int m_one = 0;   // one support
    int m_empty = 0; // none

    // Every support gets resistance 200; an empty current leaves I_opory unset, as for supports 3,
    // 12 and 21, and such a support is never over the limit.
    void addSupport(int line, double km, int number, std::optional<double> current = {}) {
        fixtures::Support s(line, km, number);
        s.r = 200.0;
        s.iOpory = current;
        m_zelt->addSupport(s);
    }
    // Waits for exposure because the right-click and menu clicks aim at cell and action geometry
    // that only holds once the window is shown.
    void openForm() {
        m_form = std::make_unique<TForm1>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    // A refusal of every deletion of the support numbered `number`, kept
    // in the table file by another program.
    void refuseDeletionOf(int number) {
        // The trigger stays in the file until dropped, so every later attempt on that support
        // fails with the trigger's message.
        fixtures::OtherProgram other(m_zelt->tablePath(QStringLiteral("base_zelt.db")));
        QCOMPARE(other.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON records WHEN "
                                           "old.Nomeropory = %1 BEGIN SELECT RAISE(ABORT, "
                                           "'the support is kept'); END")
                                .arg(number)),
                 0);
    }
};

// The four sections hold 5, 2, 1 and 0 supports, eight rows in all, the count the row checks
// expect whenever nothing was deleted.
void TestSupportDeletion::init() {
    m_zelt = std::make_unique<ZeltFixture>();
    QVERIFY(m_zelt->isValid());
    m_line = m_zelt->addSection(QStringLiteral("Ружино - Лазо"));
    m_other = m_zelt->addSection(QStringLiteral("Лазо - Сибирцево"));
    m_one = m_zelt->addSection(QStringLiteral("Одна опора"));
    m_empty = m_zelt->addSection(QStringLiteral("Пусто"));
    // Over the limit: supports 2 and 4.
    addSupport(m_line, 0.00, 1, 10.0);
    addSupport(m_line, 0.06, 2, 50.0);
    addSupport(m_line, 0.12, 3);
    addSupport(m_line, 0.18, 4, 45.0);
    addSupport(m_line, 0.24, 5, 40.0);
    addSupport(m_other, 1.0, 11, 60.0);
    addSupport(m_other, 1.1, 12);
    addSupport(m_one, 2.0, 21);
    // killedDuringClear shows the window only in its child process, so the parent opens none.
    if (QByteArray(QTest::currentTestFunction()) != "killedDuringClear")
        openForm();
}

void TestSupportDeletion::cleanup() {
    m_form.reset();
    m_zelt.reset();
}

// Rows are 0-based in chainage order: right-clicking row 2 deletes support 3 and the next, 4,
// becomes current; on row 4, support 5 goes and with nothing after it 4 becomes current.
void TestSupportDeletion::deleteFromPopupMenu_data() {
    QTest::addColumn<bool>("onlySupport"); // else the five-support section
    QTest::addColumn<int>("row");          // 0-based row right-clicked
    QTest::addColumn<Numbers>("left");
    QTest::addColumn<int>("current"); // number of the current support after; 0: empty view

    QTest::newRow("first") << false << 0 << Numbers{2, 3, 4, 5} << 2;
    QTest::newRow("middle") << false << 2 << Numbers{1, 2, 4, 5} << 4;
    QTest::newRow("last: the one before becomes current") << false << 4 << Numbers{1, 2, 3, 4} << 4;
    QTest::newRow("only support") << true << 0 << Numbers{} << 0;
}

void TestSupportDeletion::deleteFromPopupMenu() {
    QFETCH(bool, onlySupport);
    QFETCH(int, row);
    QFETCH(Numbers, left);
    QFETCH(int, current);
    const int line = onlySupport ? m_one : m_line;
    selectSection(*m_form, line);

    widgets::TDBGrid* grid = m_form->DBGrid1;
    const QPoint pos = grid->CellRect(row, 0).center();
    // The press and release move the grid's current row to the clicked one, so the deletion hits
    // that support and not the one current before.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, pos);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, pos);
    // QTest sends no context-menu event for a right-click, so the event the grid opens its pop-up
    // on is sent by hand.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, pos, grid->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(grid->viewport(), &menuEvent);
    QMenu* menu = m_form->PopupMenu1;
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().last(), m_form->N2);
    QCOMPARE(m_form->N2->text(), QStringLiteral("Удалить опору"));
    fixtures::MessageBoxRecorder recorder;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(m_form->N2).center());

    QCOMPARE(recorder.count(), 0);     // no question of its own
    QCoreApplication::processEvents(); // back in the event loop: stored for good
    // storedNumbers reads the file and RecordCount the form's view; both must match the expected
    // list.
    QCOMPARE(storedNumbers(*m_zelt, line), left);
    QCOMPARE(m_form->Table1->RecordCount(), left.size());
    if (current)
        QCOMPARE(m_form->Table1Nomeropory->AsInteger(), current);
    else
        QVERIFY(m_form->Table1->IsEmpty());
    QVERIFY(gridFollowsTable(*m_form));
    QCOMPARE(storedNumbers(*m_zelt, m_other), (Numbers{11, 12}));
}

// With no supports in view the command deletes nothing and shows the dataset's error with a Stop
// icon; all eight rows stay.
void TestSupportDeletion::deleteOnEmptyView() {
    selectSection(*m_form, m_empty);
    fixtures::MessageBoxRecorder recorder;
    m_form->N2->trigger();
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.last().text,
             QStringLiteral("Table1: Cannot perform this operation on an empty dataset."));
    QCOMPARE(recorder.last().icon, widgets::MessageIcon::Stop);
    QCOMPARE(m_zelt->rowCount(QStringLiteral("base_zelt.db")), 8);
}

// RecNo 3 is support 3; Append then starts an unsaved support 9. The delete command cancels that
// pending record instead of a stored one, without asking, so all five stay and the table returns
// to browse.
void TestSupportDeletion::deleteDropsPendingNewSupport() {
    m_form->Table1->setRecNo(3);
    m_form->Table1->Append();
    m_form->Table1Nomeropory->setAsInteger(9);
    m_form->Table1Kilometr->setAsFloat(0.5);
    fixtures::MessageBoxRecorder recorder;
    m_form->N2->trigger();
    QCOMPARE(recorder.count(), 0);
    QCOMPARE(m_form->Table1->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(storedNumbers(*m_zelt, m_line), (Numbers{1, 2, 3, 4, 5}));
    QCOMPARE(m_form->Table1->RecordCount(), 5);
    QVERIFY(gridFollowsTable(*m_form));
}

// Only OK, clicked or by Enter on the focused button, deletes; Esc, Cancel and closing the box
// keep the support.
void TestSupportDeletion::ctrlDelAsks_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("Enter on the focused OK") << "Enter" << true;
    QTest::newRow("OK clicked") << "OK" << true;
    QTest::newRow("Esc") << "Esc" << false;
    QTest::newRow("Cancel clicked") << "Cancel" << false;
    QTest::newRow("box closed") << "close" << false;
}

void TestSupportDeletion::ctrlDelAsks() {
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    // With no hook installed, the grid's real question box is shown and the driver answers it as a
    // user would.
    QVERIFY(!widgets::MessageBoxHook::hasHandler());
    // Support 2 is current; after a deletion the cursor lands on 3, the next in chainage order,
    // and when kept it stays on 2.
    m_form->Table1->setRecNo(2);

    fixtures::RealBoxDriver driver(fixtures::RealBoxDriver::FirstAnsweredBy(answer));
    m_form->DBGrid1->setFocus();
    QTest::keyClick(m_form->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);

    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].title, QStringLiteral("Confirm"));
    QCOMPARE(driver.seen[0].text, QStringLiteral("Delete record?"));
    QCOMPARE(driver.seen[0].captions, (QStringList{"OK", "Cancel"}));
    QCOMPARE(driver.seen[0].focused, QStringLiteral("OK"));
    QCoreApplication::processEvents(); // back in the event loop: stored for good
    QCOMPARE(storedNumbers(*m_zelt, m_line),
             deleted ? (Numbers{1, 3, 4, 5}) : (Numbers{1, 2, 3, 4, 5}));
    QCOMPARE(m_form->Table1Nomeropory->AsInteger(), deleted ? 3 : 2);
    QVERIFY(gridFollowsTable(*m_form));
}

// Unlike the menu command on an empty view, Ctrl+Del here neither asks nor shows an error.
void TestSupportDeletion::ctrlDelOnEmptyView() {
    selectSection(*m_form, m_empty);
    fixtures::MessageBoxRecorder recorder;
    m_form->DBGrid1->setFocus();
    QTest::keyClick(m_form->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(recorder.count(), 0);
    QCOMPARE(m_zelt->rowCount(QStringLiteral("base_zelt.db")), 8);
}

void TestSupportDeletion::clear_data() {
    QTest::addColumn<bool>("emptySection"); // else the five-support section
    QTest::addColumn<bool>("overLimitFilter");
    QTest::addColumn<bool>("fromFillPage"); // "Очистить..." while the fill page is open

    QTest::newRow("section with supports") << false << false << false;
    QTest::newRow("under the over-limit filter: hidden supports too") << false << true << false;
    QTest::newRow("after the fill page") << false << false << true;
    QTest::newRow("section without supports") << true << false << false;
}

void TestSupportDeletion::clear() {
    QFETCH(bool, emptySection);
    QFETCH(bool, overLimitFilter);
    QFETCH(bool, fromFillPage);
    TForm1& f = *m_form;
    const int line = emptySection ? m_empty : m_line;
    selectSection(f, line);
    // The filter keeps currents above 40: of 10, 50, none, 45 and 40 only supports 2 and 4, so two
    // are visible, yet all five must go.
    if (overLimitFilter) {
        f.N14->trigger(); // "Опоры с I>40 мА"
        QCOMPARE(f.Table1->RecordCount(), 2);
    }
    // Opening the fill page first checks that the clear command switches the open page control to
    // its own page.
    if (fromFillPage)
        f.N6->trigger();
    f.N7->trigger();
    QTRY_VERIFY(f.TabSheet4->isVisible());
    QCOMPARE(f.PageControl1->currentWidget(), f.TabSheet4);
    QVERIFY(!f.PageControl1->isTabVisible(0));

    fixtures::MessageBoxRecorder recorder;
    // The clear asks nothing: every support of the section goes, in view or filtered out.
    QTest::mouseClick(f.Button4, Qt::LeftButton);

    QCOMPARE(recorder.count(), 0);
    QCOMPARE(storedNumbers(*m_zelt, line), Numbers{});
    QCOMPARE(storedNumbers(*m_zelt, m_other), (Numbers{11, 12}));
    QCOMPARE(f.Table1->RecordCount(), 0);
    // The filter itself is dropped after the clear, while the menu's check mark keeps its state.
    QVERIFY(f.Table1->Filter().isEmpty());
    QVERIFY(!f.Table1->Filtered());
    QCOMPARE(f.N14->isChecked(), overLimitFilter); // the mark stays
    QVERIFY(pagesClosed(f));
    // Polled, since the grid's width only settles after the pages close.
    QTRY_COMPARE(f.DBGrid2->width(), 543);
    QVERIFY(gridFollowsTable(f));
    // The section itself stays.
    QCOMPARE(f.Table2N_line->AsInteger(), line);
    QCOMPARE(m_zelt->rowCount(QStringLiteral("line.db")), 4);
}

void TestSupportDeletion::clearTakesTheSectionCurrentAtTheClick() {
    m_form->N7->trigger();
    // The section moves while the clear page is open, so the click must clear m_other and leave
    // m_line whole.
    selectSection(*m_form, m_other); // the page is not modal
    QTest::mouseClick(m_form->Button4, Qt::LeftButton);
    QCOMPARE(storedNumbers(*m_zelt, m_other), Numbers{});
    QCOMPARE(storedNumbers(*m_zelt, m_line), (Numbers{1, 2, 3, 4, 5}));
}

// Button3 closes the page and deletes nothing: eight rows stored, five supports still shown.
void TestSupportDeletion::cancelOnlyClosesThePage() {
    m_form->N7->trigger();
    QTRY_VERIFY(m_form->PageControl1->isVisible());
    QTest::mouseClick(m_form->Button3, Qt::LeftButton);
    QVERIFY(pagesClosed(*m_form));
    QCOMPARE(m_zelt->rowCount(QStringLiteral("base_zelt.db")), 8);
    QCOMPARE(m_form->Table1->RecordCount(), 5);
}

void TestSupportDeletion::clearRefusedMidway() {
    m_form.reset();
    refuseDeletionOf(3);
    openForm();
    // Only supports 2 and 4 are in view, yet the clear stops at hidden support 3 after deleting 1
    // and 2, which shows it walks the whole section past the filter.
    m_form->N14->trigger(); // "Опоры с I>40 мА"
    QCOMPARE(m_form->Table1->RecordCount(), 2);
    m_form->N7->trigger();
    fixtures::MessageBoxRecorder recorder;
    QTest::mouseClick(m_form->Button4, Qt::LeftButton);

    // The first two in chainage order are gone for good; the rest remain.
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.last().icon, widgets::MessageIcon::Stop);
    // The error names the table file and carries the trigger's own message.
    QCOMPARE(recorder.last().text, QStringLiteral("Cannot write to table %1: the support is kept.")
                                       .arg(m_zelt->tablePath(QStringLiteral("base_zelt.db"))));
    QCOMPARE(storedNumbers(*m_zelt, m_line), (Numbers{3, 4, 5}));
    QVERIFY(gridFollowsTable(*m_form));
    // The filter is dropped even on failure, so the grid shows all three left; the page stays open
    // to try again.
    QCOMPARE(m_form->DBGrid1->model()->rowCount(), 3);
    QVERIFY(m_form->Table1->Filter().isEmpty());
    QVERIFY(!m_form->Table1->Filtered());
    QVERIFY(m_form->PageControl1->isVisible());
    QVERIFY(m_form->TabSheet4->isVisible());

    // Once the table lets go, "Удалить" again finishes the clear.
    fixtures::OtherProgram(m_zelt->tablePath(QStringLiteral("base_zelt.db")))
        .exec(QStringLiteral("DROP TRIGGER keep"));
    // No new error box this time: the count stays at the earlier one, the section empties and the
    // page closes.
    QTest::mouseClick(m_form->Button4, Qt::LeftButton);
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(storedNumbers(*m_zelt, m_line), Numbers{});
    QVERIFY(pagesClosed(*m_form));
}

// ---- killed in the middle of a clear ------------------------------------------

namespace {

// The child: the main window on the parent's tables, the clear of the first
// section, killed at the given scroll of the support table or, with 0, as
// soon as the click has returned.
int clearChild(const QString&) {
    // Runs in its own process, so it sets up the FPU and shows its own window on the parent's
    // tables.
    rtl::InitFpu();
    fixtures::MessageBoxRecorder boxes; // the error box must not run an event loop
    TForm1 form;
    form.show();
    form.N7->trigger();
    // The scroll to stop at comes from the parent through killed::killAt.
    killed::killAtScroll(*form.Table1, killed::killAt());
    form.Button4->click();
    // With 0 the process dies right after the clear's click returns, whatever it left stored.
    if (killed::killAt() == 0)
        killed::killNow();
    return 3;
}

} // namespace

// A clear killed at any scroll, first, 150th or 300th, leaves all 300 stored; one killed after its
// click returned leaves none; with support 101 kept, supports 1 to 100 are deleted first, leaving
// 300 − 100 = 200.
void TestSupportDeletion::killedDuringClear_data() {
    QTest::addColumn<int>("killAt");  // scroll of the support table; 0: after the click
    QTest::addColumn<int>("refused"); // number of a support the table keeps; 0: none
    QTest::addColumn<int>("left");

    QTest::newRow("at the start") << 1 << 0 << 300;
    QTest::newRow("midway") << 150 << 0 << 300;
    QTest::newRow("near the end") << 300 << 0 << 300;
    QTest::newRow("once the click returned") << 0 << 0 << 0;
    QTest::newRow("once a refused clear returned") << 0 << 101 << 200;
}

void TestSupportDeletion::killedDuringClear() {
    QFETCH(int, killAt);
    QFETCH(int, refused);
    QFETCH(int, left);
    {
        // 295 more supports, numbered 6 to 300 along the section.
        fixtures::OtherProgram other(m_zelt->tablePath(QStringLiteral("base_zelt.db")));
        // x runs from 6 to 300, 295 rows at x × 0.06 km, so support 6 lies at 0.36 km, past
        // support 5 at 0.24, keeping chainage in number order.
        QCOMPARE(other.exec(QStringLiteral(
                                "WITH RECURSIVE n(x) AS (SELECT 6 UNION ALL SELECT x + 1 FROM n "
                                "WHERE x < 300) INSERT INTO records (Kilometr, Nomeropory, "
                                "R_opory, Line) SELECT x * 0.06, x, 200.0, ? FROM n"),
                            {m_line}),
                 295);
    }
    if (refused)
        refuseDeletionOf(refused);
    // After the child is killed, the file must still pass SQLite's integrity check.
    QVERIFY(killed::runKilled(QStringLiteral("clear"), killAt));
    fixtures::OtherProgram other(m_zelt->tablePath(QStringLiteral("base_zelt.db")));
    QCOMPARE(other.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
    QCOMPARE(storedNumbers(*m_zelt, m_line).size(), left);
    if (refused)
        QCOMPARE(storedNumbers(*m_zelt, m_line).first(), refused);
    QCOMPARE(storedNumbers(*m_zelt, m_other), (Numbers{11, 12}));
}

VARNEL_TEST_MAIN_WITH_CHILD(TestSupportDeletion, clearChild)
#include "tst_supportdeletion.moc"
