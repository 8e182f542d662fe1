// The filter panel and the support filters over the real main window: the
// rules of the filter rows driven by keys and the choosers' lists, the range
// filter's text and the supports it lets through, the over-limit filter with
// its check mark, cancelling, and the failures.

#include "tests/fixtures/MessageBoxes.h"
#include "tests/register/ZeltFixture.h"

#include "app/ProgramMain.h"
#include "platform/data/DataSource.h"
#include "platform/reporting/PreviewWindow.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageDlg.h"
#include "platform/widgets/TDBGrid.h"
#include "register/Filters.h"
#include "register/Form1.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// One filter row as the user sets it up: the entry picked, the bounds typed,
// and optionally another entry picked afterwards (-1: none).
struct RowSetup {
    // row() subtracts one from this value to index the result of reg::FilterRows, so the rows
    // counted here start at 1, not 0.
    int row = 1; // 1 to 6
    // This is the index in the chooser's drop-down list, picked through pick(). In these tests
    // entry 0 empties and disables both bounds, and entries 1 to 6 choose a field.
    int entry = 0;
    QString lower;
    QString upper;
    // This entry is picked after both bounds are typed. A later pick keeps the texts but disables
    // the upper bound, and rangeFilter expects the chooser to end on this entry.
    int thenEntry = -1;
};

using Setups = QList<RowSetup>;
using Numbers = QList<int>;

} // namespace

// The metatype declaration lets RowSetup, and the Setups list built from it, serve as QTest data
// columns that QFETCH can read back.
Q_DECLARE_METATYPE(RowSetup)

class TestFilters : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so each case starts on
    // freshly built data and a freshly opened main window.
    void init();
    void cleanup();

    void panelLayout_data();
    void panelLayout();
    void tabOrder();

    void rowRules_data();
    void rowRules();
    void chooserTextEditLeavesNoEntry();
    void rowWithoutFieldRefused();

    void rangeFilter_data();
    void rangeFilter();
    void refusedBound_data();
    void refusedBound();

    void filterSequences_data();
    void filterSequences();
    void overLimitMarkThroughMenu();
    void failedSettleChangesNothing_data();
    void failedSettleChangesNothing();
    void filterFollowsSection();
    void panelReopensAsLeft();
    void commandsKeepTheFilter_data();
    void commandsKeepTheFilter();

private:
    // This holds the section and support data the window reads. It is created before the forms and
    // reset after them in cleanup.
    std::unique_ptr<ZeltFixture> m_zelt;
    std::unique_ptr<ZeltForms> m_forms;
    // This is a borrowed pointer into m_forms. It is nulled in cleanup before the forms are
    // destroyed.
    TForm1* m_form = nullptr;
    // These are the section ids returned by addSection. Supports are attached to a section through
    // these ids.
    int m_line1 = 0;
    int m_line2 = 0;

    // This builds one support at the given section, chainage and number. An empty optional leaves
    // that value unset, as support 20 has no U_ras or I_opory.
    void addSupport(int line, double km, int number, const QString& type, double r,
                    std::optional<double> uRas, std::optional<double> iOpory,
                    std::optional<double> uIzmer = {}) {
        fixtures::Support s(line, km, number);
        s.uIzmer = uIzmer;
        s.tipopory = type;
        s.r = r;
        s.uRas = uRas;
        s.iOpory = iOpory;
        m_zelt->addSupport(s);
    }

    // This returns the controls of row k, with k counted from 1. It builds the list again on each
    // call.
    reg::FilterRowControls row(int k) const { return reg::FilterRows(*m_form)[size_t(k - 1)]; }

    // Types text into a widget, one key per character (letters outside
    // Latin-1 as keys that carry their text).
    static void type(QWidget* w, const QString& text) {
        // Characters below 128 go through keyClick as plain keys. Every other character, such as a
        // Cyrillic letter, is sent as a Key_unknown event carrying the character as its text.
        for (QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(w, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // Picks an entry from the chooser's drop-down list, as the user does.
    static void pick(QComboBox* chooser, int entry) {
        // Picking through the open list, instead of setting the chooser's index, runs the code
        // that reacts to a user's choice. rowRules needs this because picking the same entry again
        // must apply the rule again.
        chooser->showPopup();
        QAbstractItemView* list = chooser->view();
        // The test waits for the popup to show, so that the index and the Return key reach a
        // visible list.
        QTRY_VERIFY(list->isVisible());
        list->setCurrentIndex(list->model()->index(entry, 0));
        QTest::keyClick(list, Qt::Key_Return);
        // The test waits for the popup to close, so that the next key or pick goes to the form and
        // not to the list.
        QTRY_VERIFY(!list->isVisible());
    }

    // The lower bound is typed first because the upper bound only takes input once the lower bound
    // has text.
    void setUp(const RowSetup& s) {
        const reg::FilterRowControls r = row(s.row);
        pick(r.chooser, s.entry);
        type(r.lower, s.lower);
        type(r.upper, s.upper);
        // These checks catch keystrokes that did not land, for example an upper bound typed while
        // its edit was still disabled.
        QCOMPARE(r.lower->text(), s.lower);
        QCOMPARE(r.upper->text(), s.upper);
        if (s.thenEntry >= 0)
            pick(r.chooser, s.thenEntry);
    }

    // The support numbers the support grid shows, top to bottom (an empty
    // view shows one blank row).
    Numbers shown() const {
        Numbers numbers;
        // Without this early return, the grid's blank row would be read and turned into the number
        // 0.
        if (m_form->Table1->IsEmpty())
            return numbers;
        const QAbstractItemModel* model = m_form->DBGrid1->model();
        // Column 0 of the grid model is taken as the support number. Each cell's display data is
        // turned into an int.
        for (int r = 0; r < model->rowCount(); ++r)
            numbers << model->index(r, 0).data().toInt();
        return numbers;
    }

    void openPanel() {
        // N13 opens Panel2, and the menu item N13 stays hidden while the panel is shown, as
        // panelReopensAsLeft checks.
        m_form->N13->trigger();
        QVERIFY(m_form->Panel2->isVisible());
    }

    // A new support with a chainage but no number: storing it is refused.
    void startUnstorableSupport() {
        // The record keeps the dsInsert state. Any command that must store it first fails with
        // "Field 'Nomeropory' must have a value", which failedSettleChangesNothing relies on.
        m_form->Table1->Insert();
        m_form->Table1Kilometr->setAsFloat(11.0);
    }
};

// Section 1, in chainage order (number, type, R, U_ras, I_opory), measured at
// its first and last support:
//   5 "СО" 150 30 20;  10 "ЖБ" 200 45 40 (exactly the limit);  15 "О'К" 100 50 40.001;
//   20 "М" 300 -, -;  25 "СО" 120 60 120.
// Section 2: 1 with I 50, 2 with I 10.
void TestFilters::init() {
    m_zelt = std::make_unique<ZeltFixture>();
    QVERIFY(m_zelt->isValid());
    m_line1 = m_zelt->addSection(QStringLiteral("Ружино - Лазо"));
    m_line2 = m_zelt->addSection(QStringLiteral("Лазо - Сибирцево"));
    addSupport(m_line1, 10.0, 5, QStringLiteral("СО"), 150, 30, 20, 3.0);
    addSupport(m_line1, 12.0, 10, QStringLiteral("ЖБ"), 200, 45, 40);
    addSupport(m_line1, 12.5, 15, QStringLiteral("О'К"), 100, 50, 40.001);
    addSupport(m_line1, 13.0, 20, QStringLiteral("М"), 300, {}, {});
    addSupport(m_line1, 14.0, 25, QStringLiteral("СО"), 120, 60, 120, 12.0);
    addSupport(m_line2, 1.0, 1, QStringLiteral("СО"), 100, 10, 50);
    addSupport(m_line2, 2.0, 2, QStringLiteral("СО"), 100, 10, 10);

    // The forms are built after the data. The first view therefore shows all five supports of
    // section 1 in chainage order, with no filter in force.
    m_forms = std::make_unique<ZeltForms>();
    m_form = m_forms->Form1.get();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QCOMPARE(shown(), (Numbers{5, 10, 15, 20, 25}));
}

// The forms go before the data fixture they show. m_form is cleared first, so no pointer outlives
// the window.
void TestFilters::cleanup() {
    m_form = nullptr;
    m_forms.reset();
    m_zelt.reset();
}

// ---- the panel ---------------------------------------------------------------

void TestFilters::panelLayout_data() {
    // All tops are in pixels within GroupBox1. In every row the label top is the edit top plus 8,
    // for example 47 + 8 = 55 in row 2.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("chooserTop");
    QTest::addColumn<int>("editTop");
    QTest::addColumn<int>("labelTop");
    QTest::newRow("1") << 1 << 14 << 14 << 22;
    QTest::newRow("2") << 2 << 48 << 47 << 55;
    QTest::newRow("3") << 3 << 86 << 81 << 89;
    QTest::newRow("4") << 4 << 116 << 114 << 122;
    QTest::newRow("5") << 5 << 150 << 148 << 156;
    QTest::newRow("6") << 6 << 184 << 182 << 190;
}

void TestFilters::panelLayout() {
    QFETCH(int, row);
    QFETCH(int, chooserTop);
    QFETCH(int, editTop);
    QFETCH(int, labelTop);
    const reg::FilterRowControls r = this->row(row);
    QCOMPARE(r.chooser->parentWidget(), m_form->GroupBox1);
    QCOMPARE(r.chooser->geometry(), QRect(4, chooserTop, 121, 21));
    QCOMPARE(r.chooser->maxVisibleItems(), 7);
    QCOMPARE(r.lower->geometry(), QRect(153, editTop, 70, 21));
    QCOMPARE(r.upper->geometry(), QRect(255, editTop, 70, 21));
    // The "from" and "to" labels are found by name. Row 1 uses Label1 and Label17, and row 6 uses
    // Label6 and Label22.
    auto* from = m_form->GroupBox1->findChild<QLabel*>(QStringLiteral("Label%1").arg(row));
    auto* to = m_form->GroupBox1->findChild<QLabel*>(QStringLiteral("Label%1").arg(row + 16));
    QVERIFY(from && to);
    QCOMPARE(from->text(), QStringLiteral("от"));
    QCOMPARE(from->geometry(), QRect(138, labelTop, 11, 13));
    QCOMPARE(to->text(), QStringLiteral("до"));
    QCOMPARE(to->geometry(), QRect(240, labelTop, 12, 13));
    // The font and the empty tooltip are checked on the chooser, both edits and the "from" label,
    // but not the "to" label.
    for (QWidget* w : {static_cast<QWidget*>(r.chooser), static_cast<QWidget*>(r.lower),
                       static_cast<QWidget*>(r.upper), static_cast<QWidget*>(from)}) {
        QCOMPARE(w->font(), m_form->font());
        QVERIFY(w->toolTip().isEmpty());
    }

    // The panel along the bottom, the group box inside its one-pixel bevel.
    QCOMPARE(m_form->Panel2->frameShape(), QFrame::Panel);
    QCOMPARE(m_form->Panel2->frameShadow(), QFrame::Raised);
    QCOMPARE(m_form->Panel2->lineWidth(), 1);
    // The group box starts at (1, 1), just inside the panel's one-pixel frame.
    QCOMPARE(m_form->GroupBox1->geometry(), QRect(1, 1, 446, 211));
    QCOMPARE(m_form->Button6->geometry(), QRect(335, 46, 101, 25));
}

void TestFilters::tabOrder() {
    openPanel();
    // With every edit enabled: the twelve edits row by row, then the six
    // choosers, then the two buttons.
    for (int k = 1; k <= 6; ++k) {
        // Entry 1 and one lower-bound character enable both edits of every row. The chain below
        // can then reach all twelve edits, since Tab skips disabled ones.
        pick(row(k).chooser, 1);
        type(row(k).lower, QStringLiteral("1"));
    }
    QStringList chain;
    QWidget* w = m_form->Edit9;
    // The walk starts at Edit9, row 1's lower bound, and takes twenty Tab stops.
    for (int i = 0; i < 20; ++i, w = w->nextInFocusChain()) {
        // Widgets that take no Tab focus, or that hand focus to a proxy, are skipped. The list
        // then names only the widgets Tab itself stops on.
        while (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            w = w->nextInFocusChain();
        chain << w->objectName();
    }
    QCOMPARE(chain, (QStringList{"Edit9",     "Edit10",    "Edit11",    "Edit12",    "Edit13",
                                 "Edit14",    "Edit15",    "Edit16",    "Edit17",    "Edit18",
                                 "Edit19",    "Edit20",    "ComboBox3", "ComboBox4", "ComboBox5",
                                 "ComboBox6", "ComboBox7", "ComboBox8", "Button5",   "Button6"}));

    // Tab passes over disabled edits: row 2's upper bound emptied, row 3 off.
    row(2).lower->clear();
    pick(row(3).chooser, 0);
    // Keyboard focus and the Tab key need the window to be active, so the test waits until Edit11
    // really holds the focus.
    m_form->activateWindow();
    m_form->Edit11->setFocus();
    QTRY_VERIFY(m_form->Edit11->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_form->Edit15);
}

// ---- the row rules -------------------------------------------------------------

void TestFilters::rowRules_data() {
    QTest::addColumn<int>("k");
    for (int k = 1; k <= 6; ++k)
        QTest::addRow("row %d", k) << k;
}

void TestFilters::rowRules() {
    QFETCH(int, k);
    openPanel();
    // A filter in force that no row change may touch.
    m_form->N14->trigger();
    const reg::FilterRowControls r = row(k);
    const auto untouched = [&] {
        for (int other = 1; other <= 6; ++other) {
            if (other == k)
                continue;
            const reg::FilterRowControls o = row(other);
            // Every other row must stay on entry 0 ("нет"), with both edits disabled and empty.
            QCOMPARE(o.chooser->currentIndex(), 0);
            QCOMPARE(o.chooser->currentText(), QStringLiteral("нет"));
            QVERIFY(!o.lower->isEnabled() && !o.upper->isEnabled());
            QVERIFY(o.lower->text().isEmpty() && o.upper->text().isEmpty());
        }
        QCOMPARE(m_form->Table1->Filter(), QStringLiteral("I_opory >40"));
        QVERIFY(m_form->Table1->Filtered());
        QCOMPARE(shown(), (Numbers{15, 25}));
    };
    const auto state = [&](bool lowerEnabled, bool upperEnabled, const QString& lower,
                           const QString& upper) {
        QCOMPARE(r.lower->isEnabled(), lowerEnabled);
        QCOMPARE(r.upper->isEnabled(), upperEnabled);
        QCOMPARE(r.lower->text(), lower);
        QCOMPARE(r.upper->text(), upper);
    };

    // An entry picked: only the lower bound can be typed into.
    pick(r.chooser, 3);
    state(true, false, "", "");
    untouched();
    // One character typed enables the upper bound; deleted, it disables it
    // again and leaves its text.
    type(r.lower, QStringLiteral("7"));
    state(true, true, "7", "");
    type(r.upper, QStringLiteral("9"));
    // Backspace removes the "7", leaving the lower bound empty. The upper bound is disabled again
    // but keeps its "9".
    QTest::keyClick(r.lower, Qt::Key_Backspace);
    state(true, false, "", "9");
    // Blanks only count as a text.
    type(r.lower, QStringLiteral("  "));
    state(true, true, "  ", "9");
    // Another entry keeps both texts, the upper bound disabled.
    pick(r.chooser, 6);
    QCOMPARE(r.chooser->currentIndex(), 6);
    state(true, false, "  ", "9");
    // The same entry picked again applies the rule again.
    type(r.lower, QStringLiteral("1"));
    state(true, true, "  1", "9");
    pick(r.chooser, 6);
    state(true, false, "  1", "9");
    // "нет" empties and disables both.
    pick(r.chooser, 0);
    state(false, false, "", "");
    untouched();
    // Backspace in the chooser's text: no entry, the row is on.
    QTest::keyClick(r.chooser, Qt::Key_Backspace);
    QCOMPARE(r.chooser->currentIndex(), -1);
    QCOMPARE(r.chooser->currentText(), QStringLiteral("не"));
    state(true, false, "", "");
    // With the arrow keys: from no entry down to the first, then the next.
    QTest::keyClick(r.chooser, Qt::Key_Down);
    QCOMPARE(r.chooser->currentIndex(), 0);
    state(false, false, "", "");
    QTest::keyClick(r.chooser, Qt::Key_Down);
    QCOMPARE(r.chooser->currentIndex(), 1);
    state(true, false, "", "");
    untouched();
}

void TestFilters::chooserTextEditLeavesNoEntry() {
    openPanel();
    const reg::FilterRowControls r = row(2);
    pick(r.chooser, 1);
    type(r.lower, QStringLiteral("10"));
    type(r.upper, QStringLiteral("20"));
    // Typing over the chooser's text: however it ends, no entry is selected,
    // also once it reads an entry's name and the focus has left.
    m_form->activateWindow();
    r.chooser->setFocus();
    QTRY_VERIFY(r.chooser->hasFocus());
    // Selecting all of the chooser's text makes the typed letters replace it, not extend it.
    r.chooser->lineEdit()->selectAll();
    // The typed text is the name of entry 2, as rowWithoutFieldRefused shows with "по типуx". Even
    // so, the index stays -1.
    type(r.chooser, QStringLiteral("по типу"));
    QCOMPARE(r.chooser->currentText(), QStringLiteral("по типу"));
    QCOMPARE(r.chooser->currentIndex(), -1);
    // Return does not add the typed text as a new item; the count of seven entries is checked
    // below.
    QTest::keyClick(r.chooser, Qt::Key_Return);
    m_form->Edit11->setFocus();
    QTRY_VERIFY(m_form->Edit11->hasFocus());
    QCOMPARE(r.chooser->currentIndex(), -1);
    QCOMPARE(r.chooser->currentText(), QStringLiteral("по типу"));
    QCOMPARE(r.chooser->count(), 7);
    // The row's texts stay; the upper bound waits for the lower one to change.
    QVERIFY(r.lower->isEnabled());
    QVERIFY(!r.upper->isEnabled());
    QCOMPARE(r.upper->text(), QStringLiteral("20"));
}

void TestFilters::rowWithoutFieldRefused() {
    openPanel();
    // The over-limit filter and the last support are set first, so the refusal can be shown to
    // keep both: RecNo 2 is support 25 of the view {15, 25}.
    m_form->N14->trigger();
    m_form->Table1->Last();
    pick(row(1).chooser, 1);
    type(row(1).lower, QStringLiteral("10"));
    // Row 4 is switched off, then Backspace turns "нет" into "не". Row 5 gets entry 2 and then the
    // extra "x". Both rows end with no entry, and the single message names row 4.
    pick(row(4).chooser, 0);
    QTest::keyClick(row(4).chooser, Qt::Key_Backspace);
    pick(row(5).chooser, 2);
    type(row(5).chooser, QStringLiteral("x"));

    fixtures::MessageBoxRecorder boxes;
    QTest::mouseClick(m_form->Button5, Qt::LeftButton);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QStringLiteral("Выберите поле фильтра в строке 4."));
    QCOMPARE(boxes.last().icon, widgets::MessageIcon::Information);
    QCOMPARE(boxes.last().captions(), QStringList{QStringLiteral("OK")});
    // Nothing changed: the over-limit filter, the current support, the rows.
    QCOMPARE(m_form->Table1->Filter(), QStringLiteral("I_opory >40"));
    QVERIFY(m_form->Table1->Filtered());
    QCOMPARE(m_form->Table1->RecNo(), 2);
    QVERIFY(m_form->N14->isChecked());
    QCOMPARE(row(4).chooser->currentText(), QStringLiteral("не"));
    QCOMPARE(row(5).chooser->currentText(), QStringLiteral("по типуx"));

    // Once row 4 is off again and row 5 has a field, the rows apply.
    pick(row(4).chooser, 0);
    pick(row(5).chooser, 2);
    QTest::mouseClick(m_form->Button5, Qt::LeftButton);
    QCOMPARE(boxes.count(), 1);
    // Row 1 has only a lower bound, so it adds a single ">=" term. Row 5's empty lower bound on
    // the type field still adds "tipopory>=''". Terms from different rows are joined by " AND ",
    // while a row's own two bounds are joined by " and ".
    QCOMPARE(m_form->Table1->Filter(), QStringLiteral("nomeropory>='10' AND tipopory>=''"));
}

// ---- the range filter --------------------------------------------------------------

void TestFilters::rangeFilter_data() {
    QTest::addColumn<Setups>("rows");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Numbers>("numbers");

    // The worked examples.
    QTest::newRow("number from 10 to 20")
        << Setups{{1, 1, "10", "20"}} << "nomeropory>='10' and nomeropory<='20'"
        << Numbers{10, 15, 20};
    // Chainage from 12 leaves 10, 15, 20 and 25. A current from 40 to 100 then keeps 10 (40) and
    // 15 (40.001), drops 25 (120) and drops 20, which has no current.
    QTest::newRow("chainage from 12; current from 40 to 100")
        << Setups{{1, 3, "12", ""}, {4, 6, "40", "100"}}
        << "kilometr>='12' AND I_opory>='40' and I_opory<='100'" << Numbers{10, 15};
    // R from 150 keeps 5 (150), 10 (200) and 20 (300). An empty lower bound on the type lets every
    // type through.
    QTest::newRow("type from empty; R from 150")
        << Setups{{2, 2, "", ""}, {5, 5, "150", ""}} << "tipopory>='' AND R_opory>='150'"
        << Numbers{5, 10, 20};
    QTest::newRow("no row on") << Setups{} << "" << Numbers{5, 10, 15, 20, 25};

    // Rows at the edges of the rule.
    QTest::newRow("type from empty alone")
        << Setups{{6, 2, "", ""}} << "tipopory>=''" << Numbers{5, 10, 15, 20, 25};
    QTest::newRow("calculated U, row 3")
        << Setups{{3, 4, "45", "50"}} << "U_ras>='45' and U_ras<='50'" << Numbers{10, 15};
    // Rows 1 and 3 both filter the number. Their terms are simply joined, giving 10 to 15 from the
    // two ranges.
    QTest::newRow("same field twice")
        << Setups{{1, 1, "10", ""}, {3, 1, "0", "15"}}
        << "nomeropory>='10' AND nomeropory>='0' and nomeropory<='15'" << Numbers{10, 15};
    QTest::newRow("lower above upper")
        << Setups{{1, 1, "20", "10"}} << "nomeropory>='20' and nomeropory<='10'" << Numbers{};
    // The quote inside a bound is doubled in the filter text. Only support 15 has the type "О'К".
    QTest::newRow("bound with a quote")
        << Setups{{2, 2, "О'К", "О'К"}, {3, 1, "0", ""}}
        << "tipopory>='О''К' and tipopory<='О''К' AND nomeropory>='0'" << Numbers{15};
    // The bounds reach the filter text with their blanks. Supports 10 and 20 are the ones the
    // untrimmed strings let through.
    QTest::newRow("blanks are not trimmed")
        << Setups{{1, 2, " ", "О "}} << "tipopory>=' ' and tipopory<='О '" << Numbers{10, 20};
    // Entry 2 is picked first, then entry 1. The texts "5" and "15" apply to the number field
    // picked last, even though its upper edit is now disabled.
    QTest::newRow("disabled upper bound still counts")
        << Setups{{1, 2, "5", "15", 1}} << "nomeropory>='5' and nomeropory<='15'"
        << Numbers{5, 10, 15};
    // Unlike the over-limit filter's ">40", ">=" lets support 10 through with a current of exactly
    // 40.
    QTest::newRow("current from 40: the limit itself passes >=")
        << Setups{{6, 6, "40", ""}} << "I_opory>='40'" << Numbers{10, 15, 25};
    // Rows 1 and 3 are switched back to entry 0, which empties them. Only row 2's
    // "nomeropory>='15'" remains, giving 15, 20 and 25.
    QTest::newRow("rows off after being on leave no trace")
        << Setups{{1, 1, "10", "20", 0}, {2, 1, "15", ""}, {3, 3, "99", "", 0}}
        << "nomeropory>='15'" << Numbers{15, 20, 25};
}

void TestFilters::rangeFilter() {
    QFETCH(Setups, rows);
    QFETCH(QString, text);
    QFETCH(Numbers, numbers);
    openPanel();
    for (const RowSetup& s : rows)
        setUp(s);
    QCOMPARE(m_form->Table1->Filter(), QString()); // rows alone change nothing
    QCOMPARE(shown(), (Numbers{5, 10, 15, 20, 25}));
    // Moving to the last support first shows that applying the filter moves to the first support
    // of the new view. RecNo is 0 when the view is empty.
    m_form->Table1->Last();

    fixtures::MessageBoxRecorder boxes;
    QTest::mouseClick(m_form->Button5, Qt::LeftButton);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(m_form->Table1->Filter(), text);
    QVERIFY(m_form->Table1->Filtered());
    QCOMPARE(shown(), numbers);
    QCOMPARE(m_form->Table1->RecNo(), numbers.isEmpty() ? 0 : 1);
    // The panel stays as it was.
    QVERIFY(m_form->Panel2->isVisible());
    // N13 stays hidden because the panel is still open.
    QVERIFY(!m_form->N13->isVisible());
    for (const RowSetup& s : rows)
        QCOMPARE(row(s.row).chooser->currentIndex(), s.thenEntry >= 0 ? s.thenEntry : s.entry);
    // A range filter leaves the over-limit mark unset.
    QVERIFY(!m_form->N14->isChecked());
}

void TestFilters::refusedBound_data() {
    QTest::addColumn<RowSetup>("setup");
    QTest::addColumn<QString>("message");
    // An empty lower bound is refused for the number and the chainage, though it is accepted for
    // the type field.
    QTest::newRow("number, empty lower bound")
        << RowSetup{1, 1, "", ""} << "'' is not a valid integer value";
    QTest::newRow("chainage, empty lower bound")
        << RowSetup{2, 3, "", ""} << "'' is not a valid floating point value";
    QTest::newRow("R, not a number")
        << RowSetup{3, 5, "abc", ""} << "'abc' is not a valid floating point value";
    QTest::newRow("current, bad upper bound")
        << RowSetup{4, 6, "1", "1x"} << "'1x' is not a valid floating point value";
    QTest::newRow("number beyond a small integer")
        << RowSetup{5, 1, "1", "40000"} << "Constant out of range";
    QTest::newRow("number with decimals")
        << RowSetup{6, 1, "1.5", ""} << "'1.5' is not a valid integer value";
}

void TestFilters::refusedBound() {
    QFETCH(RowSetup, setup);
    QFETCH(QString, message);
    openPanel();
    // A range filter in force, then the over-limit one: the mark is set.
    setUp({1, 1, "20", ""});
    QTest::mouseClick(m_form->Button5, Qt::LeftButton);
    m_form->N14->trigger();
    QCOMPARE(shown(), (Numbers{15, 25}));
    // Row 1 is switched off, so the row under test is the only one on, unless setUp turns row 1 on
    // again itself.
    pick(row(1).chooser, 0);
    setUp(setup);

    fixtures::MessageBoxRecorder boxes;
    QTest::mouseClick(m_form->Button5, Qt::LeftButton);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, widgets::ErrorBoxText(message));
    QCOMPARE(boxes.last().icon, widgets::MessageIcon::Stop);
    // Filtering stays off: every support shows, no earlier filter comes back.
    QVERIFY(!m_form->Table1->Filtered());
    QCOMPARE(shown(), (Numbers{5, 10, 15, 20, 25}));
    QCOMPARE(m_form->Table1->RecNo(), 1);
    QVERIFY(m_form->N14->isChecked());
    QVERIFY(m_form->Panel2->isVisible());
}

// ---- the over-limit filter, sequences and cancelling ---------------------------------

void TestFilters::filterSequences_data() {
    QTest::addColumn<QStringList>("commands"); // over, range, cancel
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<Numbers>("numbers");

    const Numbers all{5, 10, 15, 20, 25};
    const Numbers over{15, 25}; // exactly 40 mA and no current do not pass
    const Numbers range{10, 15, 20};
    const QString overText = QStringLiteral("I_opory >40");
    const QString rangeText = QStringLiteral("nomeropory>='10' and nomeropory<='20'");

    // The over-limit command toggles. A second one turns filtering and the mark off but leaves its
    // text, and a third one turns them on again.
    QTest::newRow("over") << QStringList{"over"} << overText << true << true << over;
    QTest::newRow("over, over") << QStringList{"over", "over"} << overText << false << false << all;
    QTest::newRow("over, over, over")
        << QStringList{"over", "over", "over"} << overText << true << true << over;
    // A range filter after the over-limit filter replaces the text but keeps the mark set.
    QTest::newRow("over, range") << QStringList{"over", "range"} << rangeText << true << true
                                 << range;
    QTest::newRow("over, range, over")
        << QStringList{"over", "range", "over"} << overText << false << false << all;
    QTest::newRow("over, range, over, over")
        << QStringList{"over", "range", "over", "over"} << overText << true << true << over;
    QTest::newRow("range, over") << QStringList{"range", "over"} << overText << true << true
                                 << over;
    QTest::newRow("range, over, over")
        << QStringList{"range", "over", "over"} << overText << false << false << all;
    QTest::newRow("cancel without a filter")
        << QStringList{"cancel"} << "" << false << false << all;
    // Cancel empties the text and turns filtering off but leaves the mark set. The next over-limit
    // command in "over, cancel, over" therefore acts as the second toggle and turns it off.
    QTest::newRow("over, cancel") << QStringList{"over", "cancel"} << "" << false << true << all;
    QTest::newRow("over, cancel, over")
        << QStringList{"over", "cancel", "over"} << overText << false << false << all;
    QTest::newRow("range, cancel, range")
        << QStringList{"range", "cancel", "range"} << rangeText << true << false << range;
}

void TestFilters::filterSequences() {
    QFETCH(QStringList, commands);
    QFETCH(QString, text);
    QFETCH(bool, filtered);
    QFETCH(bool, mark);
    QFETCH(Numbers, numbers);
    openPanel();
    // The row is set up once. Each "range" command applies number 10 to 20 again from it.
    setUp({1, 1, "10", "20"});

    fixtures::MessageBoxRecorder boxes;
    for (const QString& command : commands) {
        // Cancel hides the panel, so the panel is reopened before the next command can click its
        // buttons.
        if (!m_form->Panel2->isVisible())
            openPanel();
        // Moving to the last support before each command lets the RecNo check below prove that the
        // command moved to the first support.
        m_form->Table1->Last();
        if (command == QLatin1String("over"))
            m_form->N14->trigger();
        else if (command == QLatin1String("range"))
            QTest::mouseClick(m_form->Button5, Qt::LeftButton);
        else
            QTest::mouseClick(m_form->Button6, Qt::LeftButton);
        // Every command ends on the first support of the resulting view.
        QCOMPARE(m_form->Table1->RecNo(), 1);
    }
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(m_form->Table1->Filter(), text);
    QCOMPARE(m_form->Table1->Filtered(), filtered);
    QCOMPARE(m_form->N14->isChecked(), mark);
    // In each of these cases the action can be checked exactly while its mark is set.
    QCOMPARE(m_form->N14->isCheckable(), mark);
    QCOMPARE(shown(), numbers);
    const bool cancelledLast = commands.last() == QLatin1String("cancel");
    QCOMPARE(m_form->Panel2->isVisible(), !cancelledLast);
    QCOMPARE(m_form->N13->isVisible(), cancelledLast);
}

void TestFilters::overLimitMarkThroughMenu() {
    // The user's way: the "Фильтр" menu opened from the menu bar, the item
    // clicked. Only the handler sets the mark.
    QSignalSpy toggled(m_form->N14, &QAction::toggled);
    const auto clickOverLimit = [&] {
        QMenuBar* bar = m_form->MainMenu1;
        // The click lands on the centre of the "Фильтр" title in the menu bar, which opens N9Menu.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(m_form->N9).center());
        QMenu* menu = m_form->N9Menu;
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(m_form->N14).center());
        QTRY_VERIFY(!menu->isVisible());
    };
    clickOverLimit();
    QVERIFY(m_form->N14->isChecked());
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(shown(), (Numbers{15, 25}));
    clickOverLimit();
    QVERIFY(!m_form->N14->isChecked());
    // Turning the over-limit filter off also makes the action uncheckable again.
    QVERIFY(!m_form->N14->isCheckable());
    QCOMPARE(toggled.last().at(0).toBool(), false);
    QCOMPARE(shown(), (Numbers{5, 10, 15, 20, 25}));
    QVERIFY(!m_form->Table1->Filtered());
}

void TestFilters::failedSettleChangesNothing_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("Опоры с I>40 мА") << "over";
    QTest::newRow("Фильтровать") << "range";
    QTest::newRow("Отменить фильтр") << "cancel";
}

void TestFilters::failedSettleChangesNothing() {
    QFETCH(QString, command);
    openPanel();
    setUp({1, 1, "10", "20"});
    // The over-limit filter is in force, so each failing command can be shown to leave it, its
    // mark and the panel as they were.
    m_form->N14->trigger();
    // A new support that cannot be stored is pending when the command runs.
    startUnstorableSupport();

    fixtures::MessageBoxRecorder boxes;
    // Each command first has to store the pending support. The one error box comes from that
    // failure.
    if (command == QLatin1String("over"))
        m_form->N14->trigger();
    else
        QTest::mouseClick(command == QLatin1String("range") ? m_form->Button5 : m_form->Button6,
                          Qt::LeftButton);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text,
             widgets::ErrorBoxText(QStringLiteral("Field 'Nomeropory' must have a value")));
    QCOMPARE(m_form->Table1->Filter(), QStringLiteral("I_opory >40"));
    QVERIFY(m_form->Table1->Filtered());
    QVERIFY(m_form->N14->isChecked());
    QVERIFY(m_form->Panel2->isVisible());
    QVERIFY(!m_form->N13->isVisible());
    QCOMPARE(m_form->Table1->State(), data::TDataSetState::dsInsert);
    // Cancelling the insert removes the unstored support, and the view goes back to the over-limit
    // result.
    m_form->Table1->Cancel();
    QCOMPARE(shown(), (Numbers{15, 25}));
}

void TestFilters::filterFollowsSection() {
    m_form->N14->trigger();
    QCOMPARE(shown(), (Numbers{15, 25}));
    // In the next section, under the over-limit filter, support 1 (current 50) passes and support
    // 2 (current 10) does not. The view therefore holds only support 1, which becomes current.
    m_form->Table2->Next();
    QCOMPARE(shown(), (Numbers{1}));
    QCOMPARE(m_form->Table1Nomeropory->AsInteger(), 1);

    openPanel();
    // Number >= 2 in section 2 leaves support 2. Back in section 1 the same text passes all five
    // supports, since their numbers are all at least 5.
    setUp({1, 1, "2", ""});
    QTest::mouseClick(m_form->Button5, Qt::LeftButton);
    QCOMPARE(shown(), (Numbers{2}));
    m_form->Table2->First();
    QCOMPARE(shown(), (Numbers{5, 10, 15, 20, 25}));
    QCOMPARE(m_form->Table1->Filter(), QStringLiteral("nomeropory>='2'"));
}

void TestFilters::panelReopensAsLeft() {
    const int gridHeight = m_form->DBGrid1->height();
    QVERIFY(m_form->N13->isVisible());
    openPanel();
    QVERIFY(!m_form->N13->isVisible());
    // Opening the panel takes 213 pixels from the grid. The panel then lies just below the grid,
    // across the full width of the form.
    QTRY_COMPARE(m_form->DBGrid1->height(), gridHeight - 213);
    QCOMPARE(m_form->Panel2->geometry(),
             QRect(0, m_form->DBGrid1->geometry().bottom() + 1, m_form->width(), 213));

    // Row 1 filters the chainage from 12 to 13. Row 2 types 5 and 100 for the number and then
    // switches to entry 2, which disables its upper bound. Row 3 is left with "не" and no entry.
    setUp({1, 3, "12", "13"});
    setUp({2, 1, "5", "100", 2});
    QTest::keyClick(row(3).chooser, Qt::Key_Backspace);
    // Cancel hides the panel and gives the grid its height back. The rows keep their entries and
    // texts for the next opening.
    QTest::mouseClick(m_form->Button6, Qt::LeftButton);
    QVERIFY(m_form->Panel2->isHidden());
    QVERIFY(m_form->N13->isVisible());
    QTRY_COMPARE(m_form->DBGrid1->height(), gridHeight);

    openPanel();
    QCOMPARE(row(1).chooser->currentIndex(), 3);
    QCOMPARE(row(1).lower->text(), QStringLiteral("12"));
    QCOMPARE(row(1).upper->text(), QStringLiteral("13"));
    QVERIFY(row(1).upper->isEnabled());
    QCOMPARE(row(2).chooser->currentIndex(), 2);
    QVERIFY(!row(2).upper->isEnabled());
    QCOMPARE(row(2).upper->text(), QStringLiteral("100"));
    QCOMPARE(row(3).chooser->currentIndex(), -1);
    QCOMPARE(row(3).chooser->currentText(), QStringLiteral("не"));
    // "Фильтровать" applies the rows again: row 3 has no field.
    fixtures::MessageBoxRecorder boxes;
    // The first click is refused because row 3 has no field. After row 3 is switched off, the rows
    // apply, and row 2's texts now filter the type field, disabled upper bound included.
    QTest::mouseClick(m_form->Button5, Qt::LeftButton);
    QCOMPARE(boxes.count(), 1);
    pick(row(3).chooser, 0);
    QTest::mouseClick(m_form->Button5, Qt::LeftButton);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(m_form->Table1->Filter(),
             QStringLiteral("kilometr>='12' and kilometr<='13' AND tipopory>='5' and "
                            "tipopory<='100'"));
}

void TestFilters::commandsKeepTheFilter_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<Numbers>("numbers");
    QTest::newRow("calculation") << "calculate" << Numbers{10, 15, 20};
    // The support added for the error passes the filter too.
    QTest::newRow("calculation ending on an error")
        << "calculate, refused" << Numbers{10, 15, 20, 12};
    QTest::newRow("report") << "print" << Numbers{10, 15, 20};
}

void TestFilters::commandsKeepTheFilter() {
    QFETCH(QString, command);
    QFETCH(Numbers, numbers);
    openPanel();
    setUp({1, 1, "10", "20"});
    QTest::mouseClick(m_form->Button5, Qt::LeftButton);
    // The filter text is kept so it can be compared after the command has run.
    const QString text = m_form->Table1->Filter();
    QCOMPARE(shown(), (Numbers{10, 15, 20}));

    fixtures::MessageBoxRecorder boxes;
    if (command == QLatin1String("print")) {
        // The command returns once its preview is closed.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<reporting::TQRPreview*>(w);
                    p && p->isVisible() && p->Complete()) {
                    poll.stop();
                    p->close();
                }
        });
        poll.start();
        m_form->N10->trigger();
        QCOMPARE(boxes.count(), 0);
    } else {
        if (command.endsWith(QLatin1String("refused"))) {
            // A second measurement at the last chainage: a division by zero.
            m_form->Table1->Append();
            m_form->Table1Nomeropory->setAsInteger(12);
            m_form->Table1Kilometr->setAsFloat(14.0);
            m_form->Table1U_izmer->setAsFloat(9.0);
            m_form->Table1->Post();
        }
        m_form->N8->trigger();
        QCOMPARE(boxes.count(), command.endsWith(QLatin1String("refused")) ? 1 : 0);
    }
    // Each command leaves the filter text and filtering as they were before it ran.
    QCOMPARE(m_form->Table1->Filter(), text);
    QVERIFY(m_form->Table1->Filtered());
    QCOMPARE(shown(), numbers);
}

// QTEST_MAIN supplies main, creates the application and runs every slot above. The moc include
// that follows is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestFilters)
#include "tst_filters.moc"
