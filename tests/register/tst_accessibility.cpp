// What screen readers and UI automation see of the main window: menu items by
// their captions and the support grid's cells by their texts.

#include "tests/register/ZeltFixture.h"

#include "platform/widgets/TDBGrid.h"
#include "register/Form1.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMenu>
#include <QtTest>

#include <memory>

// Each private slot runs as one test, and a slot ending in _data supplies the rows for the slot of
// the same name. Every test builds its own temporary alias and main window, so nothing carries
// over from one test to the next.
class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void gridCellsExposeTheirTexts();
    void overLimitCellsReadWhatIsPainted_data();
    void overLimitCellsReadWhatIsPainted();
    void editsSayWhatTheyHold_data();
    void editsSayWhatTheyHold();
    void menuItemsExposeTheirCaptions();
};

namespace {

// The first descendant (depth first) whose name is `name`, or nullptr.
QAccessibleInterface* findByName(QAccessibleInterface* root, const QString& name, int depth = 0) {
    // The depth limit of 12 bounds the search on a deep accessibility tree. A null child, which
    // child() can return, ends only that branch.
    if (!root || depth > 12)
        return nullptr;
    // The element itself is checked before its children, so a parent whose name matches is
    // returned ahead of any descendant with the same name.
    if (root->text(QAccessible::Name) == name)
        return root;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* found = findByName(root->child(i), name, depth + 1))
            return found;
    return nullptr;
}

} // namespace

// The grid holds one support, number 7, at chainage 12.5 with resistance 1234.56. The number
// should read plainly, the chainage with three decimals, and the resistance with a space between
// thousands and one decimal.
void TestAccessibility::gridCellsExposeTheirTexts() {
    ZeltFixture zelt;
    QVERIFY(zelt.isValid());
    const int line = zelt.addSection(QStringLiteral("Участок"));
    fixtures::Support s(line, 12.5, 7);
    s.r = 1234.56;
    zelt.addSupport(s);

    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(form.DBGrid1);
    QVERIFY(grid);
    QAccessibleTableInterface* table = grid->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 1);
    // The chainage text for 12.5 reads "12", the separator, then "500", so the character at index
    // 2 is the regional separator and the expected texts hold under any locale.
    const QString separator = form.Table1Kilometr->Text().mid(2, 1); // regional decimal separator
    QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("7"));
    QCOMPARE(table->cellAt(0, 3)->text(QAccessible::Name),
             QStringLiteral("12") + separator + QStringLiteral("500"));
    QCOMPARE(table->cellAt(0, 6)->text(QAccessible::Name),
             QStringLiteral("1 234") + separator + QStringLiteral("6"));
}

// On a row over the limit the grid paints texts of its own (fixed decimals,
// always a point); a screen reader reads those, not the display texts it
// paints over. Other rows read their display texts.
void TestAccessibility::overLimitCellsReadWhatIsPainted_data() {
    // Only 40.05 is over the limit, so every column of that row reads in the painted form with a
    // point. Exactly 40.0 and 30.05 are not over it, so their cells keep the regional separator.
    QTest::addColumn<double>("current");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown"); // '|' stands for the regional decimal separator
    QTest::newRow("over the limit, current") << 40.05 << 7 << " 40.0";
    QTest::newRow("over the limit, chainage") << 40.05 << 3 << "12.500";
    QTest::newRow("over the limit, resistance") << 40.05 << 6 << "1234.6";
    QTest::newRow("over the limit, number") << 40.05 << 0 << "7";
    QTest::newRow("at the limit, current") << 40.0 << 7 << " 40|0";
    QTest::newRow("below the limit, current") << 30.05 << 7 << " 30|1";
    QTest::newRow("below the limit, chainage") << 30.05 << 3 << "12|500";
}

void TestAccessibility::overLimitCellsReadWhatIsPainted() {
    QFETCH(double, current);
    QFETCH(int, column);
    QFETCH(QString, shown);
    ZeltFixture zelt;
    QVERIFY(zelt.isValid());
    const int line = zelt.addSection(QStringLiteral("Участок"));
    fixtures::Support s(line, 12.5, 7);
    s.r = 1234.56;
    s.iOpory = current;
    zelt.addSupport(s);

    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString separator = form.Table1Kilometr->Text().mid(2, 1);
    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(form.DBGrid1)->tableInterface();
    QVERIFY(table);
    // The '|' in the expected text is replaced by the separator read from the form at the start of
    // this test.
    QCOMPARE(table->cellAt(0, column)->text(QAccessible::Name),
             QString(shown).replace(QLatin1Char('|'), separator));
}

// Each edit of the fill page and of the filter panel says what it holds.
void TestAccessibility::editsSayWhatTheyHold_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("name");
    QTest::newRow("Edit1") << "Edit1"
                           << "Начальный километр";
    QTest::newRow("Edit3") << "Edit3"
                           << "Расстояние между опорами, м";
    QTest::newRow("Edit2") << "Edit2"
                           << "Количество опор";
    QTest::newRow("Edit4") << "Edit4"
                           << "Начинать с номера";
    // The filter panel has six rows of bound edits. Row k (0-based) uses Edit(9+2k) for "от" and
    // Edit(10+2k) for "до"; for example, k = 5 gives Edit19 and Edit20 under "строка 6".
    for (int k = 0; k < 6; ++k) {
        const QString row = QStringLiteral("строка %1: ").arg(k + 1);
        const QString lower = QStringLiteral("Edit%1").arg(9 + 2 * k);
        const QString upper = QStringLiteral("Edit%1").arg(10 + 2 * k);
        QTest::newRow(qPrintable(lower)) << lower << row + QStringLiteral("от");
        QTest::newRow(qPrintable(upper)) << upper << row + QStringLiteral("до");
    }
}

void TestAccessibility::editsSayWhatTheyHold() {
    QFETCH(QString, edit);
    QFETCH(QString, name);
    ZeltFixture zelt;
    QVERIFY(zelt.isValid());
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Both actions are triggered before the lookup, so the panel and the page are opened as a user
    // would open them.
    form.N13->trigger(); // the filter panel
    form.N6->trigger();  // the fill page
    // findChild looks through all descendants by object name, so the edit is found wherever it
    // sits in the form.
    auto* widget = form.findChild<QWidget*>(edit);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void TestAccessibility::menuItemsExposeTheirCaptions() {
    ZeltFixture zelt;
    QVERIFY(zelt.isValid());
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
    // The failure message names the caption that was not found anywhere under the window.
    for (const QString& caption :
         {QStringLiteral("Файл"), QStringLiteral("Таблица"), QStringLiteral("Фильтр")})
        QVERIFY2(findByName(window, caption), qPrintable(caption));

    QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(form.PopupMenu1);
    QVERIFY(popup);
    QStringList names;
    // The popup's children are collected in order and compared as a whole list, so an extra,
    // missing or reordered item fails the test.
    for (int i = 0; i < popup->childCount(); ++i)
        names << popup->child(i)->text(QAccessible::Name);
    QCOMPARE(names,
             (QStringList{QStringLiteral("Добавить опору"), QStringLiteral("Редактировать опору"),
                          QStringLiteral("Удалить опору")}));
}

// QTEST_MAIN gives this test its main(), which runs the private slots in the order they are
// declared.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
