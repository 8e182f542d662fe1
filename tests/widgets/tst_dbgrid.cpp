// The data-aware grid over real tables: display texts, the single empty row,
// the current row following the cursor both ways, right click, the painting
// hook reading the painted row, Ctrl+Del, dgCancelOnExit, in-place editing
// of the section grid.

#include "GridFixture.h"

#include "platform/rtl/Exceptions.h"
#include "platform/widgets/MessageDlg.h"
#include "tests/fixtures/MessageBoxes.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QMenu>
#include <QPainter>

using namespace widgets;
using testing::Row;
using testing::Tables;
using testing::Window;

namespace {

struct Painted {
    int row;
    int dataCol;
    QString fieldName;
    QRect rect;
    bool selected;
    QString nomeropory; // read inside the hook
    double current;     // read inside the hook
    QFont font;
    QColor brush;
    QColor pen;
};

const std::vector<Row> kThree = {{1.0, 1, 12.34}, {1.05, 2, 40.25}, {1.1, 3, std::nullopt}};

QColor pixel(const QImage& image, QPoint p) {
    return image.pixelColor(p);
}

} // namespace

class TestDBGrid : public QObject {
    Q_OBJECT
private slots:
    void cellsShowDisplayTexts();
    void cellsRoundOnDecimalDigits();
    void emptyViewShowsOneSelectedRow();
    void currentRowFollowsCursorBothWays();
    void rightClickMakesRowCurrentBeforePopup();
    void drawHookReadsPaintedRow();
    void defaultDrawing();
    void defaultWidthWithoutStoredWidth();
    void cancelOnExit();
    void ctrlDeleteAsksFirst_data();
    void ctrlDeleteAsksFirst();
    void enterAndDoubleClickRunHooks();
    void quietWhileControlsDisabled();
    void rowsCatchUpAfterDeletionsInOneGo_data();
    void rowsCatchUpAfterDeletionsInOneGo();
    void sectionGridTypingAndEnter();
    void sectionGridEscapeTwice();
    void sectionGridNameLimit();
    void sectionGridNewRows();
};

void TestDBGrid::cellsShowDisplayTexts() {
    Tables tables(kThree);
    TDBGrid grid;
    testing::SetUpSupportGrid(&grid, tables.t->DataSource1);
    QAbstractItemModel* model = grid.model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), 8);
    QCOMPARE(model->index(0, 0).data().toString(), QString("1"));
    QCOMPARE(model->index(0, 3).data().toString(), QString("1.000"));
    QCOMPARE(model->index(1, 7).data().toString(), QString(" 40.3"));
    QCOMPARE(model->index(2, 7).data().toString(), QString());
    QCOMPARE(model->index(1, 6).data().toString(), QString(" 200.0"));
    // Reading other rows does not move the cursor.
    QCOMPARE(tables.t->Table1->RecNo(), 1);

    // Screen readers get the same texts.
    Window w(&grid);
    w.show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
    QVERIFY(iface && iface->tableInterface());
    QAccessibleInterface* cell = iface->tableInterface()->cellAt(1, 3);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), QString("1.050"));
}

void TestDBGrid::cellsRoundOnDecimalDigits() {
    // Measured voltages stored as 12.35 (a double just below it), 12.4 and
    // 12.3, below a first row that holds the selection.
    Tables tables({{1.0, 1, 1.0}, {1.1, 2, 1.0}, {1.2, 3, 1.0}, {1.3, 4, 1.0}});
    data::TTable& t1 = *tables.t->Table1;
    const double voltages[] = {12.35, 12.4, 12.3};
    for (int row = 0; row < 3; ++row) {
        t1.setRecNo(row + 2);
        t1.Edit();
        tables.t->Table1U_izmer->setAsFloat(voltages[row]);
        t1.Post();
    }
    t1.First();
    TDBGrid grid;
    testing::SetUpSupportGrid(&grid, tables.t->DataSource1);
    QCOMPARE(grid.model()->index(1, 4).data().toString(), QString(" 12.4"));

    // The painted cell of 12.35 is the painted cell of 12.4, not of 12.3.
    Window w(&grid);
    QVERIFY(w.showActive());
    const QImage image = grid.viewport()->grab().toImage();
    const auto cell = [&](int row) {
        const QRect r = grid.CellRect(row, 4);
        return image.copy(
            QRect(r.topLeft() * image.devicePixelRatio(), r.size() * image.devicePixelRatio()));
    };
    QCOMPARE(cell(1), cell(2));
    QVERIFY(cell(1) != cell(3));
}

void TestDBGrid::emptyViewShowsOneSelectedRow() {
    Tables tables({});
    TDBGrid grid;
    testing::SetUpSupportGrid(&grid, tables.t->DataSource1);
    QCOMPARE(tables.t->Table1->RecordCount(), 0);
    QCOMPARE(grid.model()->rowCount(), 1);

    std::vector<Painted> painted;
    grid.OnDrawColumnCell = [&](QPainter& p, const QRect& rect, int col, const TColumn& column,
                                bool selected) {
        painted.push_back({grid.rowAt(rect.center().y()), col, column.FieldName(), rect, selected,
                           tables.t->Table1Nomeropory->AsString(),
                           tables.t->Table1I_opory->AsFloat(), p.font(), p.brush().color(),
                           p.pen().color()});
    };
    Window w(&grid);
    QVERIFY(w.showActive());
    painted.clear();
    grid.grab();
    QCOMPARE(int(painted.size()), 8);
    for (const Painted& p : painted) {
        QCOMPARE(p.row, 0);
        QVERIFY(p.selected);
        QCOMPARE(p.nomeropory, QString());
        QCOMPARE(p.current, 0.0);
        QCOMPARE(p.brush, grid.palette().color(QPalette::Active, QPalette::Highlight));
    }

    // A support appears: the grid follows.
    tables.t->Table1->Insert();
    QCOMPARE(grid.model()->rowCount(), 1);
    tables.t->Table1Nomeropory->setAsInteger(5);
    tables.t->Table1Kilometr->setAsFloat(2.0);
    tables.t->Table1->Post();
    QCOMPARE(grid.model()->rowCount(), 1);
    QCOMPARE(grid.model()->index(0, 0).data().toString(), QString("5"));
    tables.t->Table1->Append();
    QCOMPARE(grid.model()->rowCount(), 2);
    QCOMPARE(grid.currentIndex().row(), 1);
    tables.t->Table1->Cancel();
    QCOMPARE(grid.model()->rowCount(), 1);
    QCOMPARE(grid.currentIndex().row(), 0);
}

void TestDBGrid::currentRowFollowsCursorBothWays() {
    std::vector<Row> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({1.0 + i * 0.05, i + 1, 10.0});
    Tables tables(rows);
    data::TTable* t1 = tables.t->Table1;
    TDBGrid grid;
    testing::SetUpSupportGrid(&grid, tables.t->DataSource1);
    Window w(&grid);
    QVERIFY(w.showActive());
    grid.setFocus();
    QCOMPARE(grid.currentIndex().row(), 0);

    // Cursor moves move the selection, and keep it in sight.
    t1->Next();
    QCOMPARE(grid.currentIndex().row(), 1);
    t1->Last();
    QCOMPARE(grid.currentIndex().row(), 39);
    QVERIFY(grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex())));
    t1->First();
    QCOMPARE(grid.currentIndex().row(), 0);

    // Clicks and keys move the cursor.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(2, 3).center());
    QCOMPARE(t1->RecNo(), 3);
    QCOMPARE(tables.t->Table1Nomeropory->AsInteger(), 3);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(t1->RecNo(), 4);
    QTest::keyClick(&grid, Qt::Key_Up);
    QTest::keyClick(&grid, Qt::Key_Up);
    QCOMPARE(t1->RecNo(), 2);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(t1->RecNo(), 40);
    // Down on the last row of a grid without editing does nothing.
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(t1->RecNo(), 40);
    QCOMPARE(t1->State(), data::TDataSetState::dsBrowse);
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(t1->RecNo(), 1);

    // A changed pending record is stored before the move, and the clicked
    // support becomes current even though the stored one moved in the order.
    grid.scrollToTop();
    t1->Edit();
    tables.t->Table1Kilometr->setAsFloat(9.0); // moves to the end once stored
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(4, 0).center());
    QCOMPARE(t1->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(tables.t->Table1Nomeropory->AsInteger(), 5); // the number shown on that row
    QCOMPARE(grid.currentIndex().row(), t1->RecNo() - 1);
}

void TestDBGrid::rightClickMakesRowCurrentBeforePopup() {
    Tables tables(kThree);
    TDBGrid grid;
    testing::SetUpSupportGrid(&grid, tables.t->DataSource1);
    QMenu menu;
    int currentWhenShown = -1;
    menu.addAction("Редактировать опору");
    connect(&menu, &QMenu::aboutToShow, &menu,
            [&] { currentWhenShown = tables.t->Table1Nomeropory->AsInteger(); });
    grid.setPopupMenu(&menu);
    Window w(&grid);
    QVERIFY(w.showActive());

    const QPoint at = grid.CellRect(2, 1).center();
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.viewport(), &event);
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(currentWhenShown, 3);
    QCOMPARE(tables.t->Table1->RecNo(), 3);
    menu.close();

    // A click below the last row leaves the current support as it was.
    const QPoint below(20, grid.viewport()->height() - 2);
    QVERIFY(!grid.indexAt(below).isValid());
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, below);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(tables.t->Table1->RecNo(), 3);
}

void TestDBGrid::drawHookReadsPaintedRow() {
    Tables tables(kThree);
    TDBGrid grid;
    testing::SetUpSupportGrid(&grid, tables.t->DataSource1);
    std::vector<Painted> painted;
    grid.OnDrawColumnCell = [&](QPainter& p, const QRect& rect, int col, const TColumn& column,
                                bool selected) {
        painted.push_back({grid.rowAt(rect.center().y()), col, column.FieldName(), rect, selected,
                           tables.t->Table1Nomeropory->AsString(),
                           tables.t->Table1I_opory->AsFloat(), p.font(), p.brush().color(),
                           p.pen().color()});
    };
    Window w(&grid);
    QVERIFY(w.showActive());
    w.other->setFocus(); // selection shows without the focus (dgAlwaysShowSelection)
    tables.t->Table1->setRecNo(2);
    painted.clear();
    grid.grab();

    QCOMPARE(int(painted.size()), 3 * 8);
    const QColor highlight = grid.palette().color(QPalette::Active, QPalette::Highlight);
    const QColor highlightText = grid.palette().color(QPalette::Active, QPalette::HighlightedText);
    for (const Painted& p : painted) {
        QCOMPARE(p.nomeropory, QString::number(p.row + 1));
        QCOMPARE(p.current, p.row == 0 ? 12.34 : p.row == 1 ? 40.25 : 0.0);
        QCOMPARE(p.selected, p.row == 1);
        QCOMPARE(p.rect, grid.CellRect(p.row, p.dataCol));
        const TColumn* column = grid.VisibleColumn(p.dataCol);
        QCOMPARE(p.fieldName, column->FieldName());
        QCOMPARE(p.rect.width(), column->Width());
        QCOMPARE(p.font, column->Font());
        QCOMPARE(p.brush, p.selected ? highlight : QColor(0, 255, 255));
        QCOMPARE(p.pen, p.selected ? highlightText : column->FontColor());
    }
    QCOMPARE(painted[1].font.family(), QString("Times New Roman"));
    // Painting leaves the cursor where it was.
    QCOMPARE(tables.t->Table1->RecNo(), 2);
    QCOMPARE(tables.t->Table1Nomeropory->AsInteger(), 2);
}

void TestDBGrid::defaultDrawing() {
    Tables tables({{1.0, 7, 1.0}, {1.1, 8, 1.0}});
    TDBGrid grid;
    testing::SetUpSupportGrid(&grid, tables.t->DataSource1);
    Window w(&grid);
    QVERIFY(w.showActive());
    const QImage image = grid.viewport()->grab().toImage();
    const QRect cell = grid.CellRect(1, 0); // "8", not selected, right-aligned
    const QColor aqua(0, 255, 255);
    QCOMPARE(pixel(image, cell.topLeft()), aqua);
    // Grid lines: silver, right of and below the cell.
    QCOMPARE(pixel(image, QPoint(cell.right() + 1, cell.center().y())), QColor(192, 192, 192));
    QCOMPARE(pixel(image, QPoint(cell.center().x(), cell.bottom() + 1)), QColor(192, 192, 192));
    // The text ends 3 pixels left of the cell's right edge.
    int rightmost = -1;
    for (int x = cell.left(); x <= cell.right(); ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            if (pixel(image, QPoint(x, y)) != aqua)
                rightmost = std::max(rightmost, x);
    QVERIFY2(rightmost <= cell.right() - 3 && rightmost >= cell.right() - 5,
             qPrintable(QString("%1 vs %2").arg(rightmost).arg(cell.right())));
    // The selected row is in the selection colour; below the rows the grid's colour.
    QCOMPARE(pixel(image, grid.CellRect(0, 0).topLeft()),
             grid.palette().color(QPalette::Active, QPalette::Highlight));
    QCOMPARE(pixel(image, QPoint(5, grid.viewport()->height() - 2)), QColor(255, 255, 225));
}

void TestDBGrid::defaultWidthWithoutStoredWidth() {
    Tables tables(kThree);
    TDBGrid grid;
    testing::SetUpSupportGrid(&grid, tables.t->DataSource1);
    const TColumn* current = grid.Column(7);
    QVERIFY(!current->WidthStored());
    const int zero = QFontMetrics(grid.font()).horizontalAdvance(QLatin1Char('0'));
    QCOMPARE(current->Width(), 10 * zero + 4);
    QCOMPARE(grid.columnWidth(7), 10 * zero + 4 + 1);
    QCOMPARE(grid.columnWidth(0), 44 + 1);
}

void TestDBGrid::cancelOnExit() {
    Tables tables(kThree);
    data::TTable* t1 = tables.t->Table1;
    TDBGrid grid;
    testing::SetUpSupportGrid(&grid, tables.t->DataSource1);
    Window w(&grid);
    QVERIFY(w.showActive());
    grid.setFocus();
    QVERIFY(grid.hasFocus());

    // A dialog opening over the window is not leaving the grid.
    t1->Insert();
    QCOMPARE(grid.model()->rowCount(), 4);
    {
        QLineEdit dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.setFocus();
        QCOMPARE(t1->State(), data::TDataSetState::dsInsert);
    }
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    grid.setFocus();

    // Leaving for another control drops the untouched new record.
    QTest::keyClick(&grid, Qt::Key_Tab);
    QVERIFY(w.other->hasFocus());
    QCOMPARE(t1->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(grid.model()->rowCount(), 3);

    // A touched one stays pending.
    grid.setFocus();
    t1->Insert();
    tables.t->Table1Nomeropory->setAsInteger(9);
    w.other->setFocus();
    QCOMPARE(t1->State(), data::TDataSetState::dsInsert);
    t1->Cancel();
}

void TestDBGrid::ctrlDeleteAsksFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("OK deletes") << int(mrOk) << 2;
    QTest::newRow("Cancel keeps") << int(mrCancel) << 3;
}

void TestDBGrid::ctrlDeleteAsksFirst() {
    QFETCH(int, answer);
    Tables tables(kThree);
    TDBGrid grid;
    testing::SetUpSupportGrid(&grid, tables.t->DataSource1);
    Window w(&grid);
    QVERIFY(w.showActive());
    grid.setFocus();
    tables.t->Table1->setRecNo(2);
    fixtures::MessageBoxRecorder boxes;
    boxes.setNextAnswer(answer);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, QString("Confirm"));
    QCOMPARE(boxes.last().text, QString("Delete record?"));
    QCOMPARE(boxes.last().captions(), (QStringList{"OK", "Cancel"}));
    QTEST(tables.t->Table1->RecordCount(), "left");
    QTEST(grid.model()->rowCount(), "left");
    QCOMPARE(tables.t->Table1Nomeropory->AsInteger(), answer == mrOk ? 3 : 2);

    // On an empty view the key does nothing.
    Tables empty({});
    TDBGrid emptyGrid;
    testing::SetUpSupportGrid(&emptyGrid, empty.t->DataSource1);
    QTest::keyClick(&emptyGrid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(boxes.count(), 1);
}

void TestDBGrid::enterAndDoubleClickRunHooks() {
    Tables tables(kThree);
    TDBGrid grid;
    testing::SetUpSupportGrid(&grid, tables.t->DataSource1);
    QStringList keys;
    int doubleClicks = 0;
    int numberOnDoubleClick = 0;
    grid.OnKeyPress = [&](QChar& key) {
        keys << QString(key);
        if (key == QLatin1Char('\r'))
            key = QChar();
    };
    grid.OnDblClick = [&] {
        ++doubleClicks;
        numberOnDoubleClick = tables.t->Table1Nomeropory->AsInteger();
    };
    Window w(&grid);
    QVERIFY(w.showActive());
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Return);
    QTest::keyClick(&grid, Qt::Key_A);
    QTest::keyClick(&grid, Qt::Key_3); // no search for a row starting with "3"
    QCOMPARE(keys, (QStringList{"\r", "a", "3"}));
    QCOMPARE(tables.t->Table1->RecNo(), 1);

    const QPoint at = grid.CellRect(2, 2).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(doubleClicks, 1);
    QCOMPARE(numberOnDoubleClick, 3);

    // An error in a handler is shown, and the grid goes on.
    fixtures::MessageBoxRecorder boxes;
    grid.OnDblClick = [] {
        throw rtl::EDatabaseError("Table1: Cannot modify a read-only dataset");
    };
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QString("Table1: Cannot modify a read-only dataset."));
}

void TestDBGrid::quietWhileControlsDisabled() {
    Tables tables(kThree);
    data::TTable* t1 = tables.t->Table1;
    TDBGrid grid;
    testing::SetUpSupportGrid(&grid, tables.t->DataSource1);
    int paints = 0;
    grid.OnDrawColumnCell = [&](QPainter&, const QRect&, int, const TColumn&, bool) { ++paints; };
    Window w(&grid);
    QVERIFY(w.showActive());

    t1->DisableControls();
    t1->Last();
    t1->Delete();
    t1->Delete();
    QCOMPARE(grid.model()->rowCount(), 3); // unchanged until the controls are enabled
    QCOMPARE(grid.currentIndex().row(), 0);
    grid.grab(); // painting meanwhile reads no row the view lacks
    t1->EnableControls();
    QCOMPARE(grid.model()->rowCount(), 1);
    QCOMPARE(grid.currentIndex().row(), 0);
    paints = 0;
    grid.grab();
    QCOMPARE(paints, 8);
}

// A run of deletions in one go (a command deleting record after record) is
// followed by the grid; the rows that left the view are gone before anything
// is painted or typed, and at the latest when control returns to the loop.
// The run is reported in a few signals, not one per deletion (each goes on to
// a screen reader), and what the grid tells accessibility clients follows.
void TestDBGrid::rowsCatchUpAfterDeletionsInOneGo_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("painted") << "paint";
    QTest::newRow("key typed") << "key";
    QTest::newRow("back in the event loop") << "loop";
}

void TestDBGrid::rowsCatchUpAfterDeletionsInOneGo() {
    QFETCH(QString, then);
    std::vector<Row> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({0.01 * i, i + 1, 10.0});
    Tables tables(rows);
    data::TTable* t1 = tables.t->Table1;
    TDBGrid grid;
    testing::SetUpSupportGrid(&grid, tables.t->DataSource1);
    Window w(&grid);
    QVERIFY(w.showActive());
    grid.setFocus();

    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(&grid)->tableInterface();
    QCOMPARE(table->cellAt(2, 0)->text(QAccessible::Name), QString("3"));
    QSignalSpy changed(grid.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy removed(grid.model(), &QAbstractItemModel::rowsRemoved);

    t1->setRecNo(3);
    for (int i = 0; i < 295; ++i)
        t1->Delete();
    QCOMPARE(t1->RecordCount(), 5);
    // The grid's current row follows every deletion.
    QCOMPARE(grid.currentIndex().row(), 2);
    if (then == QLatin1String("paint")) {
        const QImage image = grid.viewport()->grab().toImage();
        QCOMPARE(grid.model()->rowCount(), 5);
        QVERIFY(!image.isNull());
    } else if (then == QLatin1String("key")) {
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid.model()->rowCount(), 5);
        QCOMPARE(t1->RecNo(), 5);
    } else {
        QTRY_COMPARE(grid.model()->rowCount(), 5);
    }
    QCOMPARE(grid.currentIndex().row(), t1->RecNo() - 1);
    QCOMPARE(grid.model()->index(2, 0).data().toString(), QString("298"));
    QCOMPARE(grid.model()->index(4, 0).data().toString(), QString("300"));
    // A few signals, not one per deletion.
    QVERIFY2(removed.count() < 30, qPrintable(QString::number(removed.count())));
    QVERIFY2(changed.count() < 30, qPrintable(QString::number(changed.count())));
    QCOMPARE(table->rowCount(), 5);
    QCOMPARE(table->cellAt(2, 0)->text(QAccessible::Name), QString("298"));
    QCOMPARE(table->cellAt(4, 0)->text(QAccessible::Name), QString("300"));
}

// ---- the section grid --------------------------------------------------------------

void TestDBGrid::sectionGridTypingAndEnter() {
    Tables tables({});
    data::TTable* t2 = tables.t->Table2;
    TDBGrid grid;
    testing::SetUpSectionGrid(&grid, tables.t->DataSource2);
    QString lineOnEnter;
    // As the main window's handler: Enter stores a pending section.
    grid.OnKeyPress = [&](QChar& key) {
        if (key != QLatin1Char('\r'))
            return;
        key = QChar();
        lineOnEnter = tables.t->Table2Line->AsString();
        if (t2->State() != data::TDataSetState::dsBrowse)
            t2->Post();
    };
    Window w(&grid);
    QVERIFY(w.showActive());
    grid.setFocus();
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QString("Название участка"));

    // Typing into the cell replaces its text.
    testing::TypeIntoFocus("Перегон");
    QCOMPARE(t2->State(), data::TDataSetState::dsEdit);
    QCOMPARE(tables.t->Table2Line->AsString(), QString("Участок 1")); // not yet taken
    testing::KeyIntoFocus(Qt::Key_Return);
    QCOMPARE(lineOnEnter, QString("Перегон"));
    QCOMPARE(t2->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(tables.t->Table2Line->AsString(), QString("Перегон"));
    data::TTable::FlushAll();
    fixtures::OtherProgram other(tables.db.tablePath("line.db"));
    QCOMPARE(other.scalar("SELECT count(*) FROM records").toInt(), 1);
}

void TestDBGrid::sectionGridEscapeTwice() {
    Tables tables({});
    data::TTable* t2 = tables.t->Table2;
    TDBGrid grid;
    testing::SetUpSectionGrid(&grid, tables.t->DataSource2);
    Window w(&grid);
    QVERIFY(w.showActive());
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("Участок 1"));
    testing::KeyIntoFocus(Qt::Key_End);
    testing::TypeIntoFocus("X");
    QCOMPARE(t2->State(), data::TDataSetState::dsEdit);
    // The first Esc takes back the typed text, the second drops the edit.
    testing::KeyIntoFocus(Qt::Key_Escape);
    QVERIFY(grid.hasFocus());
    QCOMPARE(t2->State(), data::TDataSetState::dsEdit);
    QCOMPARE(tables.t->Table2Line->AsString(), QString("Участок 1"));
    testing::KeyIntoFocus(Qt::Key_Escape);
    QCOMPARE(t2->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(grid.model()->index(0, 0).data().toString(), QString("Участок 1"));

    // A click on the cell that is already current opens the editor again.
    QVERIFY(grid.hasFocus());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(0, 0).center());
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QCOMPARE(t2->State(), data::TDataSetState::dsBrowse);
}

void TestDBGrid::sectionGridNameLimit() {
    Tables tables({}, "");
    TDBGrid grid;
    testing::SetUpSectionGrid(&grid, tables.t->DataSource2);
    Window w(&grid);
    QVERIFY(w.showActive());
    grid.setFocus();
    testing::TypeIntoFocus("abcdefghijklmnopqrstuvwxyz");
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("abcdefghijklmnopqrst"));
    // Leaving the grid takes the text into the record, which stays pending.
    w.other->setFocus();
    QCOMPARE(tables.t->Table2->State(), data::TDataSetState::dsEdit);
    QCOMPARE(tables.t->Table2Line->AsString(), QString("abcdefghijklmnopqrst"));
    tables.t->Table2->Post();
    QCOMPARE(grid.model()->index(0, 0).data().toString(), QString("abcdefghijklmnopqrst"));
}

void TestDBGrid::sectionGridNewRows() {
    Tables tables({});
    data::TTable* t2 = tables.t->Table2;
    TDBGrid grid;
    testing::SetUpSectionGrid(&grid, tables.t->DataSource2);
    Window w(&grid);
    QVERIFY(w.showActive());
    grid.setFocus();

    // Ins opens a new row before the current one; moving off it untouched drops it.
    QTest::keyClick(&grid, Qt::Key_Insert);
    QCOMPARE(t2->State(), data::TDataSetState::dsInsert);
    QCOMPARE(grid.model()->rowCount(), 2);
    QCOMPARE(grid.currentIndex().row(), 0);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(t2->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(grid.model()->rowCount(), 1);
    QCOMPARE(tables.t->Table2Line->AsString(), QString("Участок 1"));

    // Down on the last row appends; Down again on the untouched new row stays.
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(t2->State(), data::TDataSetState::dsInsert);
    QCOMPARE(grid.model()->rowCount(), 2);
    QCOMPARE(grid.currentIndex().row(), 1);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.model()->rowCount(), 2);
    // Typed into and left with Up: stored.
    testing::TypeIntoFocus("Second");
    testing::KeyIntoFocus(Qt::Key_Up);
    QCOMPARE(t2->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(t2->RecordCount(), 2);
    QCOMPARE(tables.t->Table2Line->AsString(), QString("Участок 1"));
    QCOMPARE(grid.model()->index(1, 0).data().toString(), QString("Second"));
    data::TTable::FlushAll();
    QCOMPARE(tables.db.rowCount("line.db"), 2);
}

QTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"
