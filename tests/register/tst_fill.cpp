// The section fill through the main window's fill page: the page itself, the
// count box that enables the button, the supports a fill makes, the inputs it
// refuses, the failures it stops at, and what the tables hold when the
// program is killed in the middle of a fill.

#include "tests/fixtures/MessageBoxes.h"
#include "tests/register/KilledChild.h"
#include "tests/register/ZeltFixture.h"

#include "platform/data/DataSource.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/MessageDlg.h"
#include "platform/widgets/TBevel.h"
#include "platform/widgets/TDBGrid.h"
#include "register/Form1.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include <algorithm>
#include <bit>
#include <memory>
#include <tuple>

using Numbers = QList<int>;
using Kms = QList<double>;

namespace {

// The text of the Information box the fill shows when there is no stored section to fill.
// noStoredSection compares the box text to it exactly, so any change to the form's wording must be
// made here too.
const QString kNoSection = QStringLiteral("Сначала выберите или сохраните участок.");

// Texts for the four edits of the fill page and the index of its radio group. Brace-initialising
// only the leading members keeps the defaults for the rest, so {"3"} changes only the count.
struct Inputs {
    // A count of N makes N + 1 supports: the default 10 gives eleven chainages, from 0 to 0.6 km.
    QString count = QStringLiteral("10");
    QString start = QStringLiteral("0");
    // In metres, while chainages are in kilometres, so 60 adds 0.06 km per support.
    QString spacing = QStringLiteral("60");
    // Outside the continuous mode, the first number used is the first one of the chosen parity
    // that is not below this value. Even from 1 starts at 2, even from -3 at -2, and odd from -4
    // at -3.
    QString first = QStringLiteral("1");
    // Judging by fill_data, index 0 numbers the supports by even numbers, 1 by odd numbers and 2
    // continuously.
    int mode = 0;
};

// Sets the texts directly with setText instead of typing them. Setting Edit2 also sets the fill
// button's enabled state, as countBoxSetsTheButton shows, so the count must be a positive whole
// number for a later click to do anything.
void setInputs(TForm1& form, const Inputs& in) {
    form.Edit2->setText(in.count);
    form.Edit1->setText(in.start);
    form.Edit3->setText(in.spacing);
    form.Edit4->setText(in.first);
    form.setRadioGroup1ItemIndex(in.mode);
}

// "Заполнить..." and a click on the fill button.
void fillThroughPage(TForm1& form) {
    // The menu command shows the fill page first, as a user would, so the button is on a visible
    // page when it is clicked.
    form.N6->trigger();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
}

// Chainages of the support view, in its order.
Kms viewKms(TForm1& form) {
    // Reads through Table1, so the result follows the view's filter and order and not the stored
    // rows. A filter that hides supports leaves them out here, though storedNumbers still finds
    // them.
    Kms out;
    for (int row = 0; row < form.Table1->RecordCount(); ++row) {
        // The scope makes the given row current while the field is read, so the field accessor
        // yields that row's value.
        data::TDataSet::ActiveRowScope scope(*form.Table1, row);
        out << form.Table1Kilometr->AsFloat();
    }
    return out;
}

} // namespace

// Before each test, init builds fresh tables with two sections and, for most tests, a main window
// on them. cleanup destroys both, so no state passes from one test to the next.
class TestFill : public QObject {
    Q_OBJECT

private slots:
    // Every chainage check depends on how the FPU computes. chainageRoundedOnceFromExtended
    // expects extended-precision intermediates, and fillChild makes the same call in its own
    // process.
    void initTestCase() { rtl::InitFpu(); }
    void init();
    void cleanup();

    void fillPageLayout_data();
    void fillPageLayout();
    void tabOrderAndHotTrack();
    void pagesShowAloneAndClose();

    void countBoxSetsTheButton_data();
    void countBoxSetsTheButton();

    void fill_data();
    void fill();
    void newSupportsHoldOnlyTheirValues();
    void chainageRoundedOnceFromExtended();
    void fillUnderOverLimitFilter();
    void sectionNumberRange_data();
    void sectionNumberRange();
    void refusedInputs_data();
    void refusedInputs();
    void noStoredSection_data();
    void noStoredSection();
    void numberOutOfRange_data();
    void numberOutOfRange();
    void failedFillThenSuccessfulOne();

    void killedDuringFill_data();
    void killedDuringFill();

private:
    // Declared before the form, so if the members were destroyed by default the form would still
    // go first. cleanup makes that order explicit.
    std::unique_ptr<ZeltFixture> m_zelt;
    std::unique_ptr<TForm1> m_form;
    int m_line = 0;  // the current section, without supports
    int m_other = 0; // a second section with one support

    // The form loads the tables when it is built. Tests that change rows from outside therefore
    // reset the form first and call this afterwards, so the new rows are seen.
    void openForm() {
        m_form = std::make_unique<TForm1>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
};

// m_other's single support, number 1 at 5.0, is the control sample. Every fill test checks that it
// still reads {1}, which shows that a fill writes only to the section the form has current. That
// section is m_line, as the fill checks show.
void TestFill::init() {
    m_zelt = std::make_unique<ZeltFixture>();
    QVERIFY(m_zelt->isValid());
    m_line = m_zelt->addSection(QStringLiteral("Ружино - Лазо"));
    m_other = m_zelt->addSection(QStringLiteral("Лазо - Сибирцево"));
    fixtures::Support s(m_other, 5.0, 1);
    s.r = 150.0;
    m_zelt->addSupport(s);
    // killedDuringFill runs the window in a child process on these same tables, so the parent
    // opens no form of its own.
    if (QByteArray(QTest::currentTestFunction()) != "killedDuringFill")
        openForm();
}

// The form goes before the fixture whose tables it uses.
void TestFill::cleanup() {
    m_form.reset();
    m_zelt.reset();
}

void TestFill::fillPageLayout_data() {
    QTest::addColumn<QString>("name");
    // Positions are in the coordinates of the fill page. The labels carry a zero size because only
    // their top-left corner is fixed.
    QTest::addColumn<QRect>("geometry"); // width or height 0: not checked (sized to the text)

    QTest::newRow("Label7") << "Label7" << QRect(2, 6, 0, 0);
    QTest::newRow("Edit1") << "Edit1" << QRect(97, 10, 50, 21);
    QTest::newRow("Label9") << "Label9" << QRect(2, 38, 0, 0);
    QTest::newRow("Edit3") << "Edit3" << QRect(97, 42, 50, 21);
    QTest::newRow("Label8") << "Label8" << QRect(2, 69, 0, 0);
    QTest::newRow("Edit2") << "Edit2" << QRect(97, 73, 50, 21);
    QTest::newRow("Label10") << "Label10" << QRect(2, 100, 0, 0);
    QTest::newRow("Edit4") << "Edit4" << QRect(97, 103, 50, 21);
    QTest::newRow("RadioGroup1") << "RadioGroup1" << QRect(152, 0, 106, 65);
    QTest::newRow("Button1") << "Button1" << QRect(152, 68, 108, 29);
    QTest::newRow("Button2") << "Button2" << QRect(152, 104, 109, 25);
    QTest::newRow("Bevel12") << "Bevel12" << QRect(2, 5, 145, 2);
    QTest::newRow("Bevel13") << "Bevel13" << QRect(2, 36, 145, 2);
    QTest::newRow("Bevel10") << "Bevel10" << QRect(2, 66, 145, 3);
    QTest::newRow("Bevel11") << "Bevel11" << QRect(2, 97, 145, 3);
    QTest::newRow("Bevel7") << "Bevel7" << QRect(2, 127, 145, 2);
}

void TestFill::fillPageLayout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    // The widget is looked up by object name among the descendants of the fill page, so a renamed
    // widget fails here, not in the geometry checks.
    auto* w = m_form->TabSheet1->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->pos(), geometry.topLeft());
    // Labels are skipped here because their size follows their text.
    if (geometry.width() > 0)
        QCOMPARE(w->size(), geometry.size());
    // Every bevel on the page must be drawn as a bottom line, whatever its height.
    if (auto* bevel = qobject_cast<widgets::TBevel*>(w))
        QCOMPARE(bevel->shape(), widgets::TBevel::BottomLine);
    // Plain text boxes: no length limit, no character filter.
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QVERIFY(!edit->validator());
        QVERIFY(edit->inputMask().isEmpty());
        // 32767 is QLineEdit's default maxLength, so this confirms that no limit was set.
        QCOMPARE(edit->maxLength(), 32767);
    }
}

void TestFill::tabOrderAndHotTrack() {
    // The hover attribute is what lets the tab bar highlight the tab under the mouse.
    QVERIFY(m_form->PageControl1->tabBar()->testAttribute(Qt::WA_Hover));
    // A disabled button would drop out of the tab chain, so the count is set to a positive number
    // first.
    m_form->Edit2->setText(QStringLiteral("3")); // the fill button takes the focus when enabled
    m_form->activateWindow();
    // Focus moves only once the window is active, so the lambda waits for it. If focus never
    // arrives it returns an empty list, and the comparison fails instead of recording the wrong
    // chain.
    const auto tabsFrom = [](QWidget* first, int count) {
        first->setFocus();
        QStringList order;
        if (!QTest::qWaitFor([first] { return QApplication::focusWidget() == first; }))
            return order;
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        return order;
    };
    // The page must be shown before its chain is walked, because hidden widgets take no focus.
    m_form->N6->trigger();
    // The radio group is one stop, on its selected item.
    QCOMPARE(tabsFrom(m_form->Edit1, 6),
             (QStringList{"Edit3", "Edit2", "Edit4", "RadioGroup1Item0", "Button1", "Button2"}));
    // N7 brings up the clear page (TabSheet4). Its chain is checked just for the one step from
    // Button4 to Button3.
    m_form->N7->trigger();
    QCOMPARE(tabsFrom(m_form->Button4, 1), QStringList{"Button3"});
}

void TestFill::pagesShowAloneAndClose() {
    TForm1& f = *m_form;
    QTabWidget& pages = *f.PageControl1;
    // Only the requested page is shown: its own tab is visible and the other tab is hidden, with 1
    // - index naming the other of the tabs at indexes 0 and 1. DBGrid2 is narrowed to 272 px while
    // a page is open and is 543 px with the control hidden.
    const auto shows = [&](QWidget* page) {
        return pages.isVisible() && pages.currentWidget() == page && page->isVisible() &&
               pages.isTabVisible(pages.indexOf(page)) &&
               !pages.isTabVisible(1 - pages.indexOf(page)) && f.DBGrid2->width() == 272;
    };
    QVERIFY(pages.isHidden());

    f.N6->trigger();
    QTRY_VERIFY(shows(f.TabSheet1));
    f.N7->trigger(); // the clear page replaces the fill page
    QTRY_VERIFY(shows(f.TabSheet4));
    f.N6->trigger();
    QTRY_VERIFY(shows(f.TabSheet1));

    // "Отменить" hides both tabs and the control; nothing is reset.
    f.Edit1->setText(QStringLiteral("1.5"));
    f.setRadioGroup1ItemIndex(2);
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    QVERIFY(pages.isHidden());
    QVERIFY(!pages.isTabVisible(0) && !pages.isTabVisible(1));
    // Polled, because the width may settle only after the hide has been processed.
    QTRY_COMPARE(f.DBGrid2->width(), 543);
    f.N6->trigger();
    QTRY_VERIFY(shows(f.TabSheet1));
    QCOMPARE(f.Edit1->text(), QStringLiteral("1.5"));
    QCOMPARE(f.RadioGroup1ItemIndex(), 2);

    // A fill that ends normally hides the control and leaves the tabs as they were.
    f.Edit2->setText(QStringLiteral("1"));
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    QVERIFY(pages.isHidden());
    QVERIFY(pages.isTabVisible(0) && !pages.isTabVisible(1));
    QVERIFY(f.Button1->isEnabled());
    f.N6->trigger();
    QTRY_VERIFY(shows(f.TabSheet1));
}

void TestFill::countBoxSetsTheButton_data() {
    QTest::addColumn<QString>("before"); // set first (and the button with it)
    QTest::addColumn<bool>("replace");   // typing replaces the whole text
    QTest::addColumn<QString>("typed");  // key by key; "\b" is Backspace
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("boxes");

    const QString notInt = QStringLiteral("'%1' is not a valid integer value.");
    // Emptying a valid count disables the button without a box. A count of 0 or below also
    // disables it silently.
    QTest::newRow("emptied") << "5" << false << "\b" << false << QStringList{};
    QTest::newRow("0") << "" << false << "0" << false << QStringList{};
    // The selected "5" is replaced by "-". The box appears, but the button keeps the state "5"
    // gave it: text that is not an integer never changes the button.
    QTest::newRow("lone minus over a count keeps the state")
        << "5" << true << "-" << true << QStringList{notInt.arg("-")};
    // "-" alone shows the box and keeps the button disabled. "-5" is then read as a valid integer
    // but not a positive one, so it disables without a second box.
    QTest::newRow("-5") << "" << false << "-5" << false << QStringList{notInt.arg("-")};
    QTest::newRow("12") << "" << false << "12" << true << QStringList{};
    // "1" and "12" enable the button. Only the final "12a" is refused, and that refusal leaves the
    // enabled state alone.
    QTest::newRow("12a") << "" << false << "12a" << true << QStringList{notInt.arg("12a")};
    // "$" alone is refused, while "$A" is read as hexadecimal 10, which enables the button.
    QTest::newRow("hexadecimal") << "" << false << "$A" << true << QStringList{notInt.arg("$")};
    QTest::newRow("trailing blank") << "" << false << "3 " << true << QStringList{notInt.arg("3 ")};
}

void TestFill::countBoxSetsTheButton() {
    QFETCH(QString, before);
    QFETCH(bool, replace);
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    QFETCH(QStringList, boxes);
    m_form->N6->trigger();
    m_form->Edit2->setText(before);
    // end(false) puts the cursor after the text without selecting it, so typed keys append to
    // "before" instead of replacing it.
    m_form->Edit2->setFocus();
    if (replace)
        m_form->Edit2->selectAll();
    else
        m_form->Edit2->end(false);
    // The recorder is made after setText, so only boxes raised by the typed keys are compared.
    fixtures::MessageBoxRecorder recorder;
    // One keyClicks call per character makes the box read each intermediate text, which is what
    // the "-5" and "12a" rows depend on.
    for (QChar c : typed) {
        if (c == QLatin1Char('\b'))
            QTest::keyClick(m_form->Edit2, Qt::Key_Backspace);
        else
            QTest::keyClicks(m_form->Edit2, QString(c));
    }
    QCOMPARE(m_form->Button1->isEnabled(), enabled);
    QStringList shown;
    for (const widgets::MessageBoxRequest& r : recorder.requests()) {
        shown << r.text;
        QCOMPARE(r.icon, widgets::MessageIcon::Stop);
    }
    QCOMPARE(shown, boxes);
}

void TestFill::fill_data() {
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("spacing");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("mode");
    // The number of times the same inputs are filled in a row.
    QTest::addColumn<int>("runs");
    QTest::addColumn<Numbers>("numbers"); // in chainage order
    QTest::addColumn<Kms>("kms");

    // Count 10 gives eleven supports 60 m apart. Even mode from 1 starts at 2 and steps by 2, up
    // to 22.
    QTest::newRow("defaults, count 10")
        << "10"
        << "0"
        << "60"
        << "1" << 0 << 1 << Numbers{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}
        << Kms{0.0, 0.06, 0.12, 0.18, 0.24, 0.3, 0.36, 0.42, 0.48, 0.54, 0.6};
    QTest::newRow("odd from 1") << "2"
                                << "0"
                                << "60"
                                << "1" << 1 << 1 << Numbers{1, 3, 5} << Kms{0.0, 0.06, 0.12};
    QTest::newRow("odd from 2") << "2"
                                << "0"
                                << "60"
                                << "2" << 1 << 1 << Numbers{3, 5, 7} << Kms{0.0, 0.06, 0.12};
    QTest::newRow("even from 0") << "2"
                                 << "0"
                                 << "60"
                                 << "0" << 0 << 1 << Numbers{0, 2, 4} << Kms{0.0, 0.06, 0.12};
    QTest::newRow("even from -3") << "2"
                                  << "0"
                                  << "60"
                                  << "-3" << 0 << 1 << Numbers{-2, 0, 2} << Kms{0.0, 0.06, 0.12};
    // A negative odd number is odd too: -3 % 2 is -1, not 1.
    QTest::newRow("odd from -3") << "2"
                                 << "0"
                                 << "60"
                                 << "-3" << 1 << 1 << Numbers{-3, -1, 1} << Kms{0.0, 0.06, 0.12};
    QTest::newRow("odd from -4") << "2"
                                 << "0"
                                 << "60"
                                 << "-4" << 1 << 1 << Numbers{-3, -1, 1} << Kms{0.0, 0.06, 0.12};
    // The continuous mode takes the first number as given and steps by 1, here 7, 8, 9.
    QTest::newRow("continuous from 7") << "2"
                                       << "0"
                                       << "60"
                                       << "7" << 2 << 1 << Numbers{7, 8, 9} << Kms{0.0, 0.06, 0.12};
    // 65 m is 0.065 km, so the two chainages are 12.5 and 12.565.
    QTest::newRow("count 1") << "1"
                             << "12.5"
                             << "65"
                             << "1" << 2 << 1 << Numbers{1, 2} << Kms{12.5, 12.565};
    // A spacing of 0 is accepted and stacks all the supports on the start chainage.
    QTest::newRow("spacing 0") << "2"
                               << "3"
                               << "0"
                               << "1" << 2 << 1 << Numbers{1, 2, 3} << Kms{3.0, 3.0, 3.0};
    // Falling chainages: the view lists the last-made first.
    QTest::newRow("negative spacing") << "2"
                                      << "1"
                                      << "-100"
                                      << "1" << 2 << 1 << Numbers{3, 2, 1} << Kms{0.8, 0.9, 1.0};
    // Held in single precision: 0.100000001490116119384765625.
    QTest::newRow("start 0.1") << "1"
                               << "0.1"
                               << "0"
                               << "1" << 2 << 1 << Numbers{1, 2}
                               << Kms{0.10000000149011612, 0.10000000149011612};
    // The start text is read with its leading blanks, a sign and an exponent: "  +2.5E1" is 25 km,
    // and 500 m adds 0.5 km.
    QTest::newRow("start with blanks, sign and exponent")
        << "1"
        << "  +2.5E1"
        << "500"
        << "1" << 2 << 1 << Numbers{1, 2} << Kms{25.0, 25.5};
    // All three integer boxes take hexadecimal: "$2" is a count of 2, "0x3C" a spacing of 60 and
    // "X1" a first number of 1.
    QTest::newRow("hexadecimal inputs")
        << "$2"
        << "0"
        << "0x3C"
        << "X1" << 2 << 1 << Numbers{1, 2, 3} << Kms{0.0, 0.06, 0.12};
    // 3 * 2,000,000,000 m does not fit in 32 bits.
    QTest::newRow("offsets beyond 32 bits")
        << "3"
        << "0"
        << "2000000000"
        << "1" << 2 << 1 << Numbers{1, 2, 3, 4} << Kms{0.0, 2.0e6, 4.0e6, 6.0e6};
    // Nothing stops a second identical fill: the two runs store 0 and 0.06 km twice, as numbers 2,
    // 2, 4, 4 in chainage order.
    QTest::newRow("the same fill twice")
        << "1"
        << "0"
        << "60"
        << "1" << 0 << 2 << Numbers{2, 2, 4, 4} << Kms{0.0, 0.0, 0.06, 0.06};
}

void TestFill::fill() {
    QFETCH(QString, count);
    QFETCH(QString, start);
    QFETCH(QString, spacing);
    QFETCH(QString, first);
    QFETCH(int, mode);
    QFETCH(int, runs);
    QFETCH(Numbers, numbers);
    QFETCH(Kms, kms);

    setInputs(*m_form, {count, start, spacing, first, mode});
    fixtures::MessageBoxRecorder recorder;
    for (int run = 0; run < runs; ++run)
        fillThroughPage(*m_form);
    // A successful fill shows no message box at all.
    QCOMPARE(recorder.count(), 0);
    // Stored for good when the click returns, in the current section only.
    QCOMPARE(storedNumbers(*m_zelt, m_line), numbers);
    QCOMPARE(storedNumbers(*m_zelt, m_other), Numbers{1});
    QCOMPARE(viewKms(*m_form), kms);
    QCOMPARE(m_form->Table1->State(), data::TDataSetState::dsBrowse);
    QVERIFY(gridFollowsTable(*m_form));
    // The grid lists exactly the supports just made, since m_line starts empty.
    QCOMPARE(m_form->DBGrid1->model()->rowCount(), numbers.size());
    QVERIFY(m_form->PageControl1->isHidden());
    // The page keeps the texts as typed.
    QCOMPARE(m_form->Edit4->text(), first);
}

void TestFill::newSupportsHoldOnlyTheirValues() {
    // Spacing 60, first number 1 and the even mode stay at their defaults, so the fill makes two
    // supports at 0.1 and 0.16 km.
    setInputs(*m_form, {QStringLiteral("1"), QStringLiteral("0.1")});
    fillThroughPage(*m_form);
    data::TTable& t = *m_form->Table1;
    QCOMPARE(t.RecordCount(), 2);
    t.First();
    // The field shows three decimals, while the stored value is the single-precision one checked
    // at the end.
    QCOMPARE(m_form->Table1Kilometr->DisplayText(), QStringLiteral("0.100"));
    for (; !t.Eof(); t.Next()) {
        QCOMPARE(m_form->Table1Line->AsInteger(), m_line);
        // Each new support gets 200 in R_opory. The support that init adds to m_other, with 150,
        // shows the fill is not copying it.
        QCOMPARE(m_form->Table1R_opory->Value(), QVariant(200.0));
        QVERIFY(!m_form->Table1I->IsNull());
        for (data::TField* f : {static_cast<data::TField*>(m_form->Table1Index),
                                static_cast<data::TField*>(m_form->Table1Tipopory),
                                static_cast<data::TField*>(m_form->Table1U_izmer),
                                static_cast<data::TField*>(m_form->Table1U_ras),
                                static_cast<data::TField*>(m_form->Table1I_opory)})
            QVERIFY2(f->IsNull(), qPrintable(f->FieldName()));
    }
    t.First();
    QCOMPARE(m_zelt->storedValue(QStringLiteral("base_zelt.db"), QStringLiteral("I"),
                                 m_form->Table1I->Value(), QStringLiteral("Kilometr")),
             QVariant(0.10000000149011612));
}

// start + i * spacing / 1000 is formed in extended precision and rounded to
// double once: 0.1f + 8 m lands one unit in the last place away from the sum
// taken in double.
void TestFill::chainageRoundedOnceFromExtended() {
    // The expected bit pattern of the ninth support's chainage. The check below confirms that the
    // plain double sum gives a different pattern, so the test can tell the two ways of forming it
    // apart.
    constexpr quint64 kExtendedBits = 0x3fbba5e35a5e353f;
    QVERIFY(std::bit_cast<quint64>(double(0.1f) + 8.0 / 1000.0) != kExtendedBits);

    // Eight steps of 1 m from 0.1 km in the continuous mode give nine supports, numbered 1 to 9.
    // The last one lies at 0.1 + 8 / 1000.
    setInputs(*m_form, {QStringLiteral("8"), QStringLiteral("0.1"), QStringLiteral("1"),
                        QStringLiteral("1"), 2});
    fixtures::MessageBoxRecorder recorder;
    fillThroughPage(*m_form);
    QCOMPARE(recorder.count(), 0);
    QCOMPARE(storedNumbers(*m_zelt, m_line), (Numbers{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // The stored value is read through a second connection, so it comes from the file and not from
    // the form's record buffer.
    fixtures::OtherProgram other(m_zelt->tablePath(QStringLiteral("base_zelt.db")));
    const QVariant last = other.scalar(
        QStringLiteral("SELECT Kilometr FROM records WHERE Line = ? AND Nomeropory = 9"), {m_line});
    QCOMPARE(std::bit_cast<quint64>(last.toDouble()), kExtendedBits);
    m_form->Table1->Last();
    // The view must hold the same bits as the stored row.
    QCOMPARE(std::bit_cast<quint64>(m_form->Table1Kilometr->AsFloat()), kExtendedBits);
}

// A fill while the over-limit filter is on: every new support is stored, the
// filter stays in force with its mark, and the view keeps to what it lets
// through (new supports carry no current, so none of them).
void TestFill::fillUnderOverLimitFilter() {
    // The form is closed before the supports are added, so the reopened form loads them.
    m_form.reset();
    for (const auto& [km, number, current] :
         {std::tuple{0.5, 1, 55.0}, std::tuple{0.56, 2, 10.0}, std::tuple{0.62, 3, 41.0}}) {
        fixtures::Support s(m_line, km, number);
        s.r = 200.0;
        s.iOpory = current;
        m_zelt->addSupport(s);
    }
    openForm();
    m_form->N14->trigger();
    QVERIFY(m_form->N14->isChecked());
    QCOMPARE(viewKms(*m_form), (Kms{0.5, 0.62}));

    // Continuous numbering from 4 with three supports at 1.0, 1.06 and 1.12 km follows on from the
    // existing 1 to 3.
    setInputs(*m_form, {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("60"),
                        QStringLiteral("4"), 2});
    fixtures::MessageBoxRecorder recorder;
    fillThroughPage(*m_form);

    QCOMPARE(recorder.count(), 0);
    QCOMPARE(storedNumbers(*m_zelt, m_line), (Numbers{1, 2, 3, 4, 5, 6}));
    QCOMPARE(storedNumbers(*m_zelt, m_other), Numbers{1});
    QVERIFY(m_form->Table1->Filtered());
    QCOMPARE(m_form->Table1->Filter(), QStringLiteral("I_opory >40"));
    QVERIFY(m_form->N14->isChecked());
    QCOMPARE(viewKms(*m_form), (Kms{0.5, 0.62}));
    QCOMPARE(m_form->Table1->State(), data::TDataSetState::dsBrowse);
    QVERIFY(gridFollowsTable(*m_form));
    // Only the two pre-existing supports pass the filter, because the new ones have an empty
    // I_opory.
    QCOMPARE(m_form->DBGrid1->model()->rowCount(), 2);
    QVERIFY(m_form->PageControl1->isHidden());

    // Taking the filter off shows the new supports too.
    m_form->N14->trigger();
    QCOMPARE(viewKms(*m_form), (Kms{0.5, 0.56, 0.62, 1.0, 1.06, 1.12}));
    QVERIFY(gridFollowsTable(*m_form));
}

// A section whose number the supports' Line field (a small integer) cannot
// hold: the fill is refused with the field's range message as the first
// support is begun, and nothing is stored or left pending.
void TestFill::sectionNumberRange_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<Numbers>("stored");
    QTest::addColumn<QString>("message"); // empty: no box
    // 32767 still fits, so two 60 m steps store three supports. Both other rows fail as the first
    // support is begun.
    QTest::newRow("32767") << 32767 << Numbers{1, 2, 3} << QString();
    QTest::newRow("32768") << 32768 << Numbers{}
                           << "32768 is not a valid value for field 'Line'. The allowed range is "
                              "-32768 to 32767.";
    QTest::newRow("40000") << 40000 << Numbers{}
                           << "40000 is not a valid value for field 'Line'. The allowed range is "
                              "-32768 to 32767.";
}

void TestFill::sectionNumberRange() {
    QFETCH(int, line);
    QFETCH(Numbers, stored);
    QFETCH(QString, message);
    m_form.reset();
    // Adds a section to line.db with N_line set to the tested value. Going by the Table2 check
    // that follows, this row is the last one when the form opens, and the fill lands in it.
    fixtures::OtherProgram(m_zelt->tablePath(QStringLiteral("line.db")))
        .exec(QStringLiteral("INSERT INTO records (N_line, Line) VALUES (?, ?)"),
              {line, QStringLiteral("Сибирцево - Мучная")});
    openForm();
    m_form->Table2->Last();
    QCOMPARE(m_form->Table2N_line->AsInteger(), line);

    setInputs(*m_form, {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("60"),
                        QStringLiteral("1"), 2});
    fixtures::MessageBoxRecorder recorder;
    fillThroughPage(*m_form);

    QStringList shown;
    for (const widgets::MessageBoxRequest& r : recorder.requests()) {
        shown << r.text;
        QCOMPARE(r.icon, widgets::MessageIcon::Stop);
    }
    // An empty message column means that no box may appear.
    QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(storedNumbers(*m_zelt, line), stored);
    // The one extra row is m_other's support from init.
    QCOMPARE(m_zelt->rowCount(QStringLiteral("base_zelt.db")), 1 + stored.size());
    // Unlike a number out of range, this refusal leaves no pending record.
    QCOMPARE(m_form->Table1->State(), data::TDataSetState::dsBrowse);
    QVERIFY(gridFollowsTable(*m_form));
    // A refused fill leaves the page open, while a successful one hides it.
    QCOMPARE(m_form->PageControl1->isVisible(), !message.isEmpty());
}

void TestFill::refusedInputs_data() {
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("spacing");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("message");

    // Start is parsed as a floating point value, while count, spacing and first number must be
    // whole numbers.
    const QString notFloat = QStringLiteral("'%1' is not a valid floating point value.");
    const QString notInt = QStringLiteral("'%1' is not a valid integer value.");
    QTest::newRow("count with a letter") << "12a"
                                         << "0"
                                         << "60"
                                         << "1" << notInt.arg("12a");
    // Spacing is read as an integer, so a fractional metre value is refused.
    QTest::newRow("spacing not whole") << "5"
                                       << "0"
                                       << "60.5"
                                       << "1" << notInt.arg("60.5");
    QTest::newRow("first number empty") << "5"
                                        << "0"
                                        << "60"
                                        << "" << notInt.arg("");
    QTest::newRow("start with a comma") << "5"
                                        << "12,5"
                                        << "60"
                                        << "1" << notFloat.arg("12,5");
    QTest::newRow("start with a trailing blank") << "5"
                                                 << "1.5 "
                                                 << "60"
                                                 << "1" << notFloat.arg("1.5 ");
    QTest::newRow("start with a letter") << "5"
                                         << "1a"
                                         << "60"
                                         << "1" << notFloat.arg("1a");
    QTest::newRow("start exponent without digits") << "5"
                                                   << "1e"
                                                   << "60"
                                                   << "1" << notFloat.arg("1e");
    // 3.5e38 is above the largest single-precision value, so storing it as a single fails.
    QTest::newRow("start beyond single range") << "5"
                                               << "3.5e38"
                                               << "60"
                                               << "1"
                                               << "Floating point overflow.";
    // 1e5000 is beyond even extended range, and it gives the same overflow message.
    QTest::newRow("start infinite in extended") << "5"
                                                << "1e5000"
                                                << "60"
                                                << "1"
                                                << "Floating point overflow.";
    // Read in the order count, start, spacing, first number.
    QTest::newRow("count before start") << "x"
                                        << "y"
                                        << "z"
                                        << "w" << notInt.arg("x");
    QTest::newRow("start before spacing") << "5"
                                          << "y"
                                          << "z"
                                          << "w" << notFloat.arg("y");
    QTest::newRow("spacing before first") << "5"
                                          << "0"
                                          << "z"
                                          << "w" << notInt.arg("z");
}

void TestFill::refusedInputs() {
    QFETCH(QString, count);
    QFETCH(QString, start);
    QFETCH(QString, spacing);
    QFETCH(QString, first);
    QFETCH(QString, message);

    // The page is set up with a valid count of 5 so that the button is enabled. The tested count
    // is typed in afterwards.
    setInputs(*m_form, {QStringLiteral("5"), start, spacing, first});
    m_form->N6->trigger();
    fixtures::MessageBoxRecorder recorder;
    // Setting an invalid count may itself raise a box, and it leaves the button enabled. Clearing
    // the recorder keeps only the box raised by the click.
    m_form->Edit2->setText(count);
    recorder.clear();
    QVERIFY(m_form->Button1->isEnabled());
    QTest::mouseClick(m_form->Button1, Qt::LeftButton);

    // Exactly one box: reading stops at the first bad input.
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.last().text, message);
    QCOMPARE(recorder.last().icon, widgets::MessageIcon::Stop);
    // Only m_other's support is in the table, so the refused fill stored nothing.
    QCOMPARE(m_zelt->rowCount(QStringLiteral("base_zelt.db")), 1);
    QCOMPARE(m_form->Table1->State(), data::TDataSetState::dsBrowse);
    QVERIFY(gridFollowsTable(*m_form));
    // The page stays open with the inputs as typed.
    QVERIFY(m_form->PageControl1->isVisible());
    QCOMPARE(m_form->Edit1->text(), start);
}

void TestFill::noStoredSection_data() {
    // Either a section appended but not yet posted, or a section table with no rows at all.
    QTest::addColumn<bool>("newSection"); // else: an empty section table
    QTest::newRow("new section being typed") << true;
    QTest::newRow("no section at all") << false;
}

void TestFill::noStoredSection() {
    QFETCH(bool, newSection);
    if (newSection) {
        // Leaves Table2 in insert mode with a typed name, so the current section has no stored
        // record.
        m_form->Table2->Append();
        m_form->Table2Line->setAsString(QStringLiteral("Новый"));
    } else {
        m_form.reset();
        fixtures::OtherProgram(m_zelt->tablePath(QStringLiteral("line.db")))
            .exec(QStringLiteral("DELETE FROM records"));
        openForm();
        QCOMPARE(m_form->Table2->RecordCount(), 0);
    }
    // Only the count is set, to 3. The other fields keep their defaults, and the box must come
    // before any of them matters.
    setInputs(*m_form, {QStringLiteral("3")});
    fixtures::MessageBoxRecorder recorder;
    fillThroughPage(*m_form);

    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.last().text, kNoSection);
    QCOMPARE(recorder.last().icon, widgets::MessageIcon::Information);
    // The Information box offers OK as its only button.
    QCOMPARE(recorder.last().captions(), QStringList{"OK"});
    QCOMPARE(m_zelt->rowCount(QStringLiteral("base_zelt.db")), 1);
    QCOMPARE(m_form->Table1->State(), data::TDataSetState::dsBrowse);
    QVERIFY(gridFollowsTable(*m_form));
    QVERIFY(m_form->PageControl1->isVisible());
    if (newSection)
        QCOMPARE(m_form->Table2->State(), data::TDataSetState::dsInsert);
}

void TestFill::numberOutOfRange_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Numbers>("stored");
    QTest::addColumn<QString>("number"); // as the message gives it

    // A count of 1 makes two supports. Continuous from 32767 stores 32767, then fails on 32768.
    QTest::newRow("continuous from 32767") << "32767" << 2 << Numbers{32767} << "32768";
    // In even mode the first number becomes 32768, so even the first support fails.
    QTest::newRow("even from 32767") << "32767" << 0 << Numbers{} << "32768";
    // -32769 is below the field's range at the first support.
    QTest::newRow("continuous from -32769") << "-32769" << 2 << Numbers{} << "-32769";
    // Formed in 64 bits: no wrap-around to a negative number.
    QTest::newRow("even from the largest whole number")
        << "2147483647" << 0 << Numbers{} << "2147483648";
}

void TestFill::numberOutOfRange() {
    QFETCH(QString, first);
    QFETCH(int, mode);
    QFETCH(Numbers, stored);
    QFETCH(QString, number);

    setInputs(*m_form,
              {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("60"), first, mode});
    fixtures::MessageBoxRecorder recorder;
    fillThroughPage(*m_form);

    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.last().text,
             QStringLiteral("%1 is not a valid value for field 'Nomeropory'. The allowed range is "
                            "-32768 to 32767.")
                 .arg(number));
    QCOMPARE(storedNumbers(*m_zelt, m_line), stored);
    // The record just appended stays pending, untouched; the grid follows the table.
    QCOMPARE(m_form->Table1->State(), data::TDataSetState::dsInsert);
    QVERIFY(!m_form->Table1->Modified());
    QVERIFY(gridFollowsTable(*m_form));
    // The grid lists the stored supports plus the pending one.
    QCOMPARE(m_form->DBGrid1->model()->rowCount(), stored.size() + 1);
    QVERIFY(m_form->PageControl1->isVisible());
}

void TestFill::failedFillThenSuccessfulOne() {
    // Continuous from 32767 with a count of 1 stores 32767, then fails on 32768, leaving a pending
    // record as in numberOutOfRange.
    setInputs(*m_form, {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("60"),
                        QStringLiteral("32767"), 2});
    fixtures::MessageBoxRecorder recorder;
    fillThroughPage(*m_form);
    QCOMPARE(recorder.count(), 1);
    QVERIFY(gridFollowsTable(*m_form));

    // The pending record of the failed fill is dropped by the next append.
    m_form->Edit4->setText(QStringLiteral("1"));
    QTest::mouseClick(m_form->Button1, Qt::LeftButton);
    // The count is still 1: the second fill raises no box.
    QCOMPARE(recorder.count(), 1);
    // In chainage order: 32767 and 1 both lie at 0 km, and 2 at 0.06 km. The pending record of the
    // failed fill is not among them.
    QCOMPARE(storedNumbers(*m_zelt, m_line), (Numbers{32767, 1, 2}));
    QCOMPARE(m_form->Table1->State(), data::TDataSetState::dsBrowse);
    QVERIFY(gridFollowsTable(*m_form));
    QCOMPARE(m_form->DBGrid1->model()->rowCount(), 3);
    QVERIFY(m_form->PageControl1->isHidden());
}

// ---- killed in the middle of a fill -------------------------------------------

namespace {

// The child: the main window on the parent's tables, a fill of 200 supports
// (or one that fails after its first), killed at the given append or, with
// 0, as soon as the click has returned.
int fillChild(const QString& scenario) {
    // The child is a separate process, so it sets up the FPU and builds its own window on the
    // parent's tables.
    rtl::InitFpu();
    fixtures::MessageBoxRecorder boxes; // the error box must not run an event loop
    TForm1 form;
    form.show();
    Inputs in;
    // 199 in the continuous mode makes 200 supports, the count the kill points in
    // killedDuringFill_data are chosen against.
    in.count = QStringLiteral("199");
    in.mode = 2;
    if (scenario == QLatin1String("fill fails")) {
        // One step from 32767 stores 32767, then fails on 32768.
        in.count = QStringLiteral("1");
        in.first = QStringLiteral("32767");
    }
    setInputs(form, in);
    form.N6->trigger();
    // Arms the kill at the numbered append into Table1. With 0 it does nothing here, and the kill
    // waits for the click to return.
    killed::killAtScroll(*form.Table1, killed::killAt());
    form.Button1->click();
    if (killed::killAt() == 0)
        killed::killNow();
    // Reached only when neither kill fires.
    return 3;
}

} // namespace

void TestFill::killedDuringFill_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("killAt"); // the append at which it is killed; 0: after the click
    QTest::addColumn<int>("stored");

    // A kill at any append, from the first through the two-hundredth, leaves none of the fill's
    // supports in the table.
    QTest::newRow("at the first support") << "fill" << 1 << 0;
    QTest::newRow("midway") << "fill" << 120 << 0;
    QTest::newRow("at the last support") << "fill" << 200 << 0;
    // Once the click has returned, all 200 supports survive the kill.
    QTest::newRow("once the click returned") << "fill" << 0 << 200;
    // The support stored before the failing one survives, even though the fill ended with an
    // error.
    QTest::newRow("once a failed fill returned") << "fill fails" << 0 << 1;
}

void TestFill::killedDuringFill() {
    QFETCH(QString, scenario);
    QFETCH(int, killAt);
    QFETCH(int, stored);
    // Runs fillChild for the scenario in a child process and kills it at the given point. The
    // checks below then read what the child left in the shared tables.
    QVERIFY(killed::runKilled(scenario, killAt));
    fixtures::OtherProgram other(m_zelt->tablePath(QStringLiteral("base_zelt.db")));
    // SQLite's integrity check must report "ok" after the kill.
    QCOMPARE(other.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
    QCOMPARE(storedNumbers(*m_zelt, m_line).size(), stored);
    // The kill must not touch the other section's support either.
    QCOMPARE(storedNumbers(*m_zelt, m_other), Numbers{1});
}

// Pairs the test class with fillChild as the entry point of the child processes that
// killedDuringFill starts.
VARNEL_TEST_MAIN_WITH_CHILD(TestFill, fillChild)
#include "tst_fill.moc"
