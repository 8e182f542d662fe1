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

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void gridCellsExposeTheirTexts();
    void menuItemsExposeTheirCaptions();
};

namespace {

// The first descendant (depth first) whose name is `name`, or nullptr.
QAccessibleInterface* findByName(QAccessibleInterface* root, const QString& name, int depth = 0)
{
    if (!root || depth > 12)
        return nullptr;
    if (root->text(QAccessible::Name) == name)
        return root;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* found = findByName(root->child(i), name, depth + 1))
            return found;
    return nullptr;
}

} // namespace

void TestAccessibility::gridCellsExposeTheirTexts()
{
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
    const QString separator = form.Table1Kilometr->Text().mid(2, 1); // regional decimal separator
    QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("7"));
    QCOMPARE(table->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("12") + separator + QStringLiteral("500"));
    QCOMPARE(table->cellAt(0, 6)->text(QAccessible::Name), QStringLiteral("1 234") + separator + QStringLiteral("6"));
}

void TestAccessibility::menuItemsExposeTheirCaptions()
{
    ZeltFixture zelt;
    QVERIFY(zelt.isValid());
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
    for (const QString& caption : {QStringLiteral("Файл"), QStringLiteral("Таблица"), QStringLiteral("Фильтр")})
        QVERIFY2(findByName(window, caption), qPrintable(caption));

    QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(form.PopupMenu1);
    QVERIFY(popup);
    QStringList names;
    for (int i = 0; i < popup->childCount(); ++i)
        names << popup->child(i)->text(QAccessible::Name);
    QCOMPARE(names, (QStringList{QStringLiteral("Добавить опору"), QStringLiteral("Редактировать опору"),
                                 QStringLiteral("Удалить опору")}));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
