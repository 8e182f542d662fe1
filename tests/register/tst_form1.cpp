// The main window: its declared layout, the heading that follows the section
// table, and ending the program from it.

#include "tests/register/ZeltFixture.h"

#include "platform/data/DataSource.h"
#include "platform/widgets/MessageDlg.h"
#include "register/Form1.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

// Each slot runs between init and cleanup, so every test opens its window over a fresh fixture.
// The fixture holds three sections and four supports, except in headingOnEmptySectionTable, which
// keeps both tables empty.
class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAndPanels();
    void headerBand_data();
    void headerBand();
    void menus_data();
    void menus();
    void hiddenPagesAndFilterPanel();
    void fieldObjects();
    void screenshot();

    void rightClickSelectsRow_data();
    void rightClickSelectsRow();

    void headingFollowsSections();
    void headingOnEmptySectionTable();

    void endingDropsPendingChanges_data();
    void endingDropsPendingChanges();

private:
    // Created in init and destroyed in cleanup. Supports are added through it, and the stored rows
    // are read back through it after the window is gone.
    std::unique_ptr<ZeltFixture> m_zelt;
    // Section ids returned by addSection, in the order added. headingOnEmptySectionTable returns
    // from init before these are assigned, so there they keep whatever the previous test left.
    int m_line1 = 0;
    int m_line2 = 0;
    int m_line3 = 0;

    // Adds a support on section `line` with the given chainage and number. An empty `u` stores a
    // null measured voltage, and R is always 200 ohms.
    void addSupport(int line, double km, int number, std::optional<double> u) {
        fixtures::Support s(line, km, number);
        s.uIzmer = u;
        s.r = 200.0;
        m_zelt->addSupport(s);
    }

    // Shows the window and waits until it is exposed, so the geometry, painting and event checks
    // see a laid-out window. Failure only warns, and the test goes on. The caller owns the window,
    // and it is destroyed when the returned pointer goes out of scope.
    std::unique_ptr<TForm1> openForm() {
        auto form = std::make_unique<TForm1>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("main window not exposed");
        return form;
    }
};

void TestForm1::init() {
    m_zelt = std::make_unique<ZeltFixture>();
    QVERIFY(m_zelt->isValid());
    // The data set depends on the running slot's name: the empty-section test needs no sections at
    // all.
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (function == QLatin1String("headingOnEmptySectionTable"))
        return;
    // The support view follows the current section, so section 1 ends up with three supports,
    // section 2 with one, and section 3 with none.
    m_line1 = m_zelt->addSection(QStringLiteral("Ружино - Лазо"));
    m_line2 = m_zelt->addSection(QStringLiteral("Перегон 12345678 АБВ")); // 20 characters
    // The unnamed section makes the heading show only its prefix.
    m_line3 = m_zelt->addSection(QString());                              // no name
    addSupport(m_line1, 0.5, 2, 12.0);
    // The support numbered 4 has a null measured voltage. endingDropsPendingChanges edits this
    // one.
    addSupport(m_line1, 0.56, 4, {});
    addSupport(m_line1, 0.62, 6, 15.5);
    addSupport(m_line2, 3.0, 1, 8.0);
}

void TestForm1::cleanup() {
    m_zelt.reset();
}

void TestForm1::windowAndPanels() {
    auto form = openForm();
    QCOMPARE(form->windowTitle(), QStringLiteral("Программа расчета тока утечки опор"));
    QCOMPARE(form->objectName(), QStringLiteral("Form1"));
    // Client area under the menu bar.
    QCOMPARE(form->centralWidget()->size(), QSize(543, 556));
    // Maximizing is disabled while minimizing stays available.
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);

    // Top to bottom: Panel1, the header band, the support grid; the filter panel hidden.
    QCOMPARE(form->Panel1->geometry(), QRect(0, 0, 543, 157));
    QCOMPARE(form->Panel3->geometry(), QRect(0, 157, 543, 57));
    // The grid starts at y 214, which is 157 + 57, and its height is 342, which is 556 - 214, so
    // it fills the rest of the client area.
    QCOMPARE(form->DBGrid1->geometry(), QRect(0, 214, 543, 342));
    QVERIFY(form->Panel2->isHidden());
    QVERIFY(form->PageControl1->isHidden());
    // With the page control hidden, the section grid takes Panel1's full width.
    QCOMPARE(form->DBGrid2->geometry(), QRect(0, 0, 543, 157));

    // The page control takes 271 pixels at the right of the section grid.
    form->PageControl1->show();
    // QTRY_COMPARE waits for the relayout after show. The width 272 is 543 - 271.
    QTRY_COMPARE(form->DBGrid2->width(), 272);
    QCOMPARE(form->PageControl1->geometry(), QRect(272, 0, 271, 157));
    form->PageControl1->hide();
    QTRY_COMPARE(form->DBGrid2->width(), 543);

    // The filter panel takes 213 pixels under the support grid.
    form->Panel2->show();
    QTRY_COMPARE(form->DBGrid1->height(), 342 - 213);
    // The panel starts at y 343, which is 214 + 129, and runs to the bottom edge at 556.
    QCOMPARE(form->Panel2->geometry(), QRect(0, 343, 543, 213));
    form->Panel2->hide();
    QTRY_COMPARE(form->DBGrid1->height(), 342);

    // The heading's rule follows the band's width.
    form->resize(700, form->height());
    QTRY_COMPARE(form->Bevel9->geometry(), QRect(0, 0, 700, 25));
}

void TestForm1::headerBand_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QRect>("boxGeometry");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QRect>("labelGeometry");
    QTest::addColumn<QString>("caption");

    // Each box starts where the previous one ends, for example 0 + 70 = 70 and 70 + 47 = 117. Each
    // label sits 2 px in from its box's left and top. The "\r" in a caption starts its second
    // line.
    QTest::newRow("number") << "Bevel6" << QRect(0, 25, 70, 32) << "Label11" << QRect(2, 27, 67, 26)
                            << "Номер\rопоры";
    QTest::newRow("type") << "Bevel5" << QRect(70, 25, 47, 32) << "Label12" << QRect(72, 27, 44, 26)
                          << "Тип\rопоры";
    QTest::newRow("chainage") << "Bevel4" << QRect(117, 25, 64, 32) << "Label13"
                              << QRect(119, 27, 60, 26) << "Пикетаж,\rкм";
    QTest::newRow("measured U") << "Bevel3" << QRect(181, 25, 63, 32) << "Label14"
                                << QRect(183, 27, 59, 26) << "Замер U,\rB";
    QTest::newRow("calculated U") << "Bevel2" << QRect(244, 25, 73, 32) << "Label15"
                                  << QRect(246, 27, 69, 26) << "Расчетное\rU, B";
    QTest::newRow("R") << "Bevel1" << QRect(317, 25, 68, 32) << "Label23" << QRect(319, 27, 64, 26)
                       << "R опоры,\rОм";
    QTest::newRow("I") << "Bevel8" << QRect(385, 25, 64, 32) << "Label24" << QRect(387, 27, 60, 26)
                       << "Ток утечки,\rмА";
}

void TestForm1::headerBand() {
    QFETCH(QString, box);
    QFETCH(QRect, boxGeometry);
    QFETCH(QString, label);
    QFETCH(QRect, labelGeometry);
    QFETCH(QString, caption);

    auto form = openForm();
    // The search is by object name and is limited to the band's descendants.
    auto* bevel = form->Panel3->findChild<widgets::TBevel*>(box);
    QVERIFY(bevel);
    QCOMPARE(bevel->geometry(), boxGeometry);
    QCOMPARE(bevel->shape(), widgets::TBevel::Frame);
    QCOMPARE(bevel->bevelStyle(), widgets::TBevel::Raised);
    auto* l = form->Panel3->findChild<widgets::TLabel*>(label);
    QVERIFY(l);
    QCOMPARE(l->geometry(), labelGeometry);
    QCOMPARE(l->text(), caption);
    QCOMPARE(l->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    // Both lines fit the label's 26 pixels.
    QVERIFY2(l->sizeHint().height() <= 26, qPrintable(QString::number(l->sizeHint().height())));
    // A size hint taller than one font line shows that the "\r" really produced two lines.
    QVERIFY(l->sizeHint().height() > l->fontMetrics().height());

    // Label25 is the heading whose text headingFollowsSections tracks.
    QCOMPARE(form->Label25->geometry(), QRect(1, 1, 461, 21));
    QVERIFY(form->Label25->font().bold());
    QVERIFY(form->Label25->font().underline());
    QCOMPARE(form->Label25->font().pixelSize(), 13);
    QCOMPARE(form->Panel3->palette().color(QPalette::Window), QColor(255, 255, 225));
}

void TestForm1::menus_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items"); // "name=caption", "name=-" for a separator

    // Each row names a menu widget and its actions in order, as "object name=caption".
    QTest::newRow("menu bar") << "MainMenu1" << QStringList{"N3=Файл", "N5=Таблица", "N9=Фильтр"};
    QTest::newRow("Файл") << "N3Menu" << QStringList{"N10=Печать", "N16=-", "N4=Выход"};
    QTest::newRow("Таблица") << "N5Menu"
                             << QStringList{"N6=Заполнить...", "N7=Очистить...", "N17=-",
                                            "N8=Расчитать"};
    QTest::newRow("Фильтр") << "N9Menu" << QStringList{"N14=Опоры с I>40 мА", "N13=Фильтровать..."};
    QTest::newRow("support grid") << "PopupMenu1"
                                  << QStringList{"N1=Добавить опору", "N12=Редактировать опору",
                                                 "N2=Удалить опору"};
    QTest::newRow("section grid") << "PopupMenu2" << QStringList{"N11=Добавить", "N15=Удалить"};
}

void TestForm1::menus() {
    QFETCH(QString, menu);
    QFETCH(QStringList, items);

    auto form = openForm();
    // The window's menu bar is the declared MainMenu1 itself.
    QCOMPARE(form->menuBar(), form->MainMenu1);
    // Submenus are found by object name anywhere under the window, for example N3Menu for "Файл".
    auto* widget = form->findChild<QWidget*>(menu);
    QVERIFY(widget);
    const QList<QAction*> actions = widget->actions();
    // Equal sizes mean no action exists beyond the listed ones.
    QCOMPARE(actions.size(), items.size());
    for (int i = 0; i < items.size(); ++i) {
        // For example, "N14=Опоры с I>40 мА" splits at the first '=' into the name "N14" and the
        // caption "Опоры с I>40 мА". Field 1 onward keeps any later '=' in the caption.
        const QString name = items[i].section(QLatin1Char('='), 0, 0);
        const QString caption = items[i].section(QLatin1Char('='), 1);
        QAction* a = actions[i];
        QCOMPARE(a->objectName(), name);
        if (caption == QLatin1String("-")) {
            QVERIFY(a->isSeparator());
        } else {
            QCOMPARE(a->text(), caption);
            QVERIFY(!a->isSeparator());
        }
        // No item has a keyboard shortcut, and every item starts enabled, visible, and neither
        // checkable nor checked.
        QVERIFY(a->shortcut().isEmpty());
        QVERIFY(a->isEnabled());
        // "Фильтровать..." is offered from the start: it hides only while the
        // filter panel is shown.
        QVERIFY(a->isVisible());
        // "Опоры с I>40 мА" becomes checkable only with the mark its handler sets.
        QVERIFY(!a->isCheckable());
        QVERIFY(!a->isChecked());
    }
    // The pop-up menus belong to the window, not to the menu bar.
    QCOMPARE(form->PopupMenu1->parent(), form.get());
    QCOMPARE(form->PopupMenu2->parent(), form.get());
    // The N8 member is the same action as the one named "N8" ("Расчитать"), the one triggered
    // elsewhere to recalculate.
    QCOMPARE(form->N8, form->findChild<QAction*>(QStringLiteral("N8")));
}

void TestForm1::hiddenPagesAndFilterPanel() {
    auto form = openForm();

    // The page control and its two pages.
    QCOMPARE(form->PageControl1->count(), 2);
    QCOMPARE(form->PageControl1->widget(0), form->TabSheet1);
    QCOMPARE(form->PageControl1->tabText(0), QStringLiteral("Заполнить..."));
    QCOMPARE(form->PageControl1->widget(1), form->TabSheet4);
    QCOMPARE(form->PageControl1->tabText(1), QStringLiteral("Удаление..."));
    // The fill page is current when the control first appears.
    QCOMPARE(form->PageControl1->currentIndex(), 0);

    // The fill page as laid out.
    QCOMPARE(form->Edit1->text(), QStringLiteral("0"));
    QCOMPARE(form->Edit3->text(), QStringLiteral("60"));
    QCOMPARE(form->Edit2->text(), QStringLiteral("0"));
    QCOMPARE(form->Edit4->text(), QStringLiteral("1"));
    QCOMPARE(form->Edit1->geometry(), QRect(97, 10, 50, 21));
    QCOMPARE(form->Edit4->geometry(), QRect(97, 103, 50, 21));
    QCOMPARE(form->Label7->text(), QStringLiteral("Начальный\rкилометр"));
    QCOMPARE(form->Label9->text(), QStringLiteral("Расстояние меж-\rду опорами, м"));
    QCOMPARE(form->Label8->text(), QStringLiteral("Количество\rопор"));
    QCOMPARE(form->Label10->text(), QStringLiteral("Начинать с\rномера - "));
    QCOMPARE(form->Label10->pos(), QPoint(2, 100));
    QCOMPARE(form->RadioGroup1->title(), QStringLiteral("Нумерация опор"));
    // The numbering group starts on its first item.
    QCOMPARE(form->RadioGroup1ItemIndex(), 0);
    QCOMPARE(form->RadioGroup1Item2->text(), QStringLiteral("Сплошная"));
    // The fill button starts disabled.
    QVERIFY(!form->Button1->isEnabled());
    QCOMPARE(form->Button1->text(), QStringLiteral("заполнить таблицу"));
    QCOMPARE(form->Button2->text(), QStringLiteral("Отменить"));
    QCOMPARE(form->Bevel11->geometry(), QRect(2, 97, 145, 3));

    // The clear page.
    QCOMPARE(form->Label16->text(), QStringLiteral("Все записи по выбранному участку"));
    QCOMPARE(form->Label26->text(), QStringLiteral("будут удалены!!!"));
    QCOMPARE(form->Button4->geometry(), QRect(20, 72, 103, 33));
    QCOMPARE(form->Button3->geometry(), QRect(158, 72, 85, 33));

    // The filter panel: six rows, all off.
    QCOMPARE(form->GroupBox1->geometry(), QRect(1, 1, 446, 211));
    // Index 0, "нет", is what every chooser starts on, checked below against all seven entries.
    const QStringList entries{"нет",         "по номеру",       "по типу",
                              "по пикетажу", "по U расчетному", "по R опоры",
                              "по I опоры"};
    const QList<QComboBox*> choosers{form->ComboBox3, form->ComboBox4, form->ComboBox5,
                                     form->ComboBox6, form->ComboBox7, form->ComboBox8};
    // Twelve value edits serve six choosers. ComboBox5's row shows the layout: Edit13 and Edit14
    // sit at y 81 on either side of Label19.
    const QList<QLineEdit*> edits{form->Edit9,  form->Edit10, form->Edit11, form->Edit12,
                                  form->Edit13, form->Edit14, form->Edit15, form->Edit16,
                                  form->Edit17, form->Edit18, form->Edit19, form->Edit20};
    for (QComboBox* c : choosers) {
        QVERIFY(c->isEditable());
        QCOMPARE(c->count(), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(c->itemText(i), entries[i]);
        QCOMPARE(c->currentIndex(), 0);
        QCOMPARE(c->currentText(), QStringLiteral("нет"));
        QCOMPARE(c->x(), 4);
        QCOMPARE(c->width(), 121);
    }
    for (QLineEdit* e : edits) {
        QVERIFY(e->text().isEmpty());
        // Every value edit starts empty and disabled while the choosers read "нет".
        QVERIFY(!e->isEnabled());
    }
    QCOMPARE(form->ComboBox5->y(), 86);
    QCOMPARE(form->Edit13->geometry(), QRect(153, 81, 70, 21));
    QCOMPARE(form->Edit14->geometry(), QRect(255, 81, 70, 21));
    QCOMPARE(form->Label19->pos(), QPoint(240, 89));
    QCOMPARE(form->Button5->geometry(), QRect(335, 14, 101, 25));
    QCOMPARE(form->Button5->toolTip(), QStringLiteral("Фильтровать по выбранным параметрам"));
    QCOMPARE(form->Button6->text(), QStringLiteral("Отменить фильтр"));
    QVERIFY(form->Button6->toolTip().isEmpty());
}

void TestForm1::fieldObjects() {
    auto form = openForm();
    // The support table's field objects, in the table's order.
    QStringList names;
    // Field objects are listed in the table's own order, not the grid's column order.
    for (data::TField* f : form->Table1->Fields())
        names << f->FieldName();
    QCOMPARE(names, (QStringList{"I", "Kilometr", "Nomeropory", "Index", "Tipopory", "R_opory",
                                 "U_izmer", "U_ras", "I_opory", "Line"}));
    QCOMPARE(form->Table1Kilometr->DisplayFormat(), QStringLiteral("0.000"));
    QCOMPARE(form->Table1I_opory->DisplayFormat(), QStringLiteral("# ##0.0"));
    QVERIFY(form->Table1Nomeropory->Required());
    QVERIFY(form->Table1I->ReadOnly());
    QCOMPARE(form->Table1Tipopory->Size(), 3);
    QCOMPARE(form->Table1Index->Size(), 1);
    QCOMPARE(form->Table2Line->Size(), 20);
    QCOMPARE(form->Table1->IndexName(), QStringLiteral("i_line"));
    // The support table is a detail of the section table through DataSource2 and index "i_line",
    // so it holds only the current section's supports.
    QCOMPARE(form->Table1->MasterSource(), form->DataSource2);
    // Filtering is switched on, but with an empty filter nothing is excluded at start.
    QVERIFY(form->Table1->Filtered());
    QVERIFY(form->Table1->Filter().isEmpty());
    QCOMPARE(form->DataSource1->DataSet(), form->Table1);
    QCOMPARE(form->DataSource2->DataSet(), form->Table2);

    // The support view is the current section's supports in chainage order.
    QCOMPARE(form->Table1->RecordCount(), 3);
    QCOMPARE(form->Table1Nomeropory->AsInteger(), 2);
    // Moving to section 2 leaves its single support, km 3.0, in the view.
    form->Table2->Next();
    QCOMPARE(form->Table1->RecordCount(), 1);
    QCOMPARE(form->Table1Line->AsInteger(), m_line2);
}

// Saves two images next to the test executable, one as opened and one with both hidden panels
// shown. Nothing about their pixels is compared.
void TestForm1::screenshot() {
    auto form = openForm();
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("form1-screenshot.png"));
    QVERIFY(form->grab().save(path));
    form->Panel2->show();
    form->PageControl1->show();
    // The short wait lets the newly shown panels lay out before the second grab.
    QTest::qWait(50);
    QVERIFY(form->grab().save(QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral("form1-screenshot-panels.png"))));
}

void TestForm1::rightClickSelectsRow_data() {
    QTest::addColumn<bool>("sectionGrid");
    // Support grid row 2 is section 1's third support (km 0.62, number 6). Section grid row 1 is
    // the second section.
    QTest::addColumn<int>("row"); // 0-based view row clicked
    QTest::newRow("support grid") << false << 2;
    QTest::newRow("section grid") << true << 1;
}

void TestForm1::rightClickSelectsRow() {
    QFETCH(bool, sectionGrid);
    QFETCH(int, row);
    auto form = openForm();
    widgets::TDBGrid* grid = sectionGrid ? form->DBGrid2 : form->DBGrid1;
    data::TTable* table = sectionGrid ? form->Table2 : form->Table1;
    QMenu* menu = sectionGrid ? form->PopupMenu2 : form->PopupMenu1;
    QCOMPARE(grid->PopupMenu(), menu);
    // Both tables start on their first record.
    QCOMPARE(table->RecNo(), 1);

    // The click lands in the middle of the row's first cell.
    const QPoint pos = grid->CellRect(row, 0).center();
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, pos);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, pos);
    // After the press and release, the context-menu event is sent explicitly to the grid's
    // viewport. This is the event the menu is expected to open from.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, pos, grid->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(grid->viewport(), &menuEvent);

    // The clicked row is current before the menu opens, so its items act on it.
    QCOMPARE(table->RecNo(), row + 1);
    QTRY_VERIFY(menu->isVisible());
    if (sectionGrid)
        QCOMPARE(form->Label25->text(),
                 QStringLiteral("Таблица опор участка Перегон 12345678 АБВ"));
    else
        QCOMPARE(form->Table1Nomeropory->AsInteger(), 6);
    // Closes the pop-up before the window is destroyed.
    menu->close();
}

void TestForm1::headingFollowsSections() {
    const QString prefix = QStringLiteral("Таблица опор участка ");
    auto form = openForm();
    // The heading is always the prefix followed by the current section's name.
    QLabel* heading = form->Label25;
    // Opened holding a record: the first section's name.
    QCOMPARE(heading->text(), prefix + QStringLiteral("Ружино - Лазо"));

    // Every move.
    form->Table2->Next();
    QCOMPARE(heading->text(), prefix + QStringLiteral("Перегон 12345678 АБВ"));
    form->Table2->Next();
    // The third section has no name, so only the prefix shows.
    QCOMPARE(heading->text(), prefix); // a section without a name
    form->Table2->First();
    QCOMPARE(heading->text(), prefix + QStringLiteral("Ружино - Лазо"));
    form->Table2->Last();
    QCOMPARE(heading->text(), prefix);
    // Record numbers start at 1, so 2 is the second section.
    form->Table2->setRecNo(2);
    QCOMPARE(heading->text(), prefix + QStringLiteral("Перегон 12345678 АБВ"));

    // A new section: the prefix alone; dropped again: the section then current.
    form->Table2->Insert();
    // The blank record being inserted has no name yet.
    QCOMPARE(heading->text(), prefix);
    form->Table2->Cancel();
    // Cancelling returns to the section that was current before the insert.
    QCOMPARE(heading->text(), prefix + QStringLiteral("Перегон 12345678 АБВ"));

    // A stored name reaches the heading only at the next move.
    form->Table2->First();
    form->Table2->Edit();
    form->Table2Line->setAsString(QStringLiteral("Новое имя"));
    form->Table2->Post();
    // Posting the rename alone does not redraw the heading.
    QCOMPARE(heading->text(), prefix + QStringLiteral("Ружино - Лазо"));
    form->Table2->Next();
    form->Table2->Prior();
    // Moving away and back shows the stored name.
    QCOMPARE(heading->text(), prefix + QStringLiteral("Новое имя"));

    // A stored new section keeps the prefix until the next move.
    form->Table2->Append();
    form->Table2Line->setAsString(QStringLiteral("Ещё один"));
    form->Table2->Post();
    QCOMPARE(heading->text(), prefix);

    // A deleted section: the one that takes its place.
    form->Table2->First();
    // This deletes the first section, now named "Новое имя", and its successor "Перегон 12345678
    // АБВ" becomes current.
    form->Table2->Delete();
    QCOMPARE(heading->text(), prefix + QStringLiteral("Перегон 12345678 АБВ"));
}

void TestForm1::headingOnEmptySectionTable() {
    const QString prefix = QStringLiteral("Таблица опор участка ");
    auto form = openForm();
    // With no section at all, the heading is only the prefix, and the support view is empty.
    QCOMPARE(form->Label25->text(), prefix);
    QCOMPARE(form->Table1->RecordCount(), 0);
    // A new section typed in and stored: still the prefix alone.
    form->Table2->Insert();
    form->Table2Line->setAsString(QStringLiteral("Первый"));
    form->Table2->Post();
    QCOMPARE(form->Label25->text(), prefix);
    form->Table2->First();
    // The stored name shows only after a move to the record.
    QCOMPARE(form->Label25->text(), prefix + QStringLiteral("Первый"));
}

void TestForm1::endingDropsPendingChanges_data() {
    QTest::addColumn<bool>("viaMenu");
    // The four rows combine each way of ending (the "Выход" action or closing the window) with
    // each kind of pending change.
    QTest::addColumn<bool>("newSection"); // else a changed support
    QTest::newRow("Выход, changed support") << true << false;
    QTest::newRow("Выход, new section") << true << true;
    QTest::newRow("closing the window, changed support") << false << false;
    QTest::newRow("closing the window, new section") << false << true;
}

void TestForm1::endingDropsPendingChanges() {
    QFETCH(bool, viaMenu);
    QFETCH(bool, newSection);
    {
        auto form = openForm();
        if (newSection) {
            form->Table2->Append();
            form->Table2Line->setAsString(QStringLiteral("Не сохранять"));
        } else {
            // This moves to the second support in chainage order, km 0.56, number 4, whose stored
            // U_ras is null, and leaves the edit unposted.
            form->Table1->Next();
            form->Table1->Edit();
            form->Table1U_ras->setAsFloat(123.4);
        }
        if (viaMenu)
            form->N4->trigger();
        else
            form->close();
        QVERIFY(!form->isVisible());
    }
    // The stored U_ras of support number 4 is still null, so the edit was not written.
    QCOMPARE(m_zelt->storedValue(QStringLiteral("base_zelt.db"), QStringLiteral("Nomeropory"), 4,
                                 QStringLiteral("U_ras")),
             QVariant());
    // A separate table over line.db in database "zelt" reads what was stored, independently of the
    // destroyed window.
    data::TTable sections;
    sections.setName(QStringLiteral("Sections"));
    sections.setDatabaseName(QStringLiteral("zelt"));
    sections.setTableName(QStringLiteral("line.db"));
    sections.Open();
    // Three sections, both through the table and in the raw row count, mean the appended "Не
    // сохранять" record was never stored.
    QCOMPARE(sections.RecordCount(), 3);
    QCOMPARE(m_zelt->rowCount(QStringLiteral("line.db")), 3);
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
