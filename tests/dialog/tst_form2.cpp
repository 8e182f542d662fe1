// The support record dialog over the real support table, driven with key and
// mouse events: layout and tab order, the Enter road through the edits, the
// three refusals, save with recalculation (its information box and its
// failure), the cancel button and every other way of closing.

#include "DialogFixture.h"
#include "tests/fixtures/MessageBoxes.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

using testing::DialogFixture;
using testing::Row;
using namespace widgets;

namespace {

// Two measured supports: a new support between them gets an interpolated voltage.
const QList<Row> kTwoMeasured = {{1.0, 1, 10.0, 100.0}, {2.0, 2, 20.0, 100.0}};

// Collects the object names of the widgets that take Tab focus, in tab order. It walks the focus
// chain from first until the walk comes back round to first. Widgets without Tab focus, such as
// labels, are walked through but not listed.
QStringList tabChain(QWidget* first) {
    QStringList names;
    QWidget* w = first;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            names << w->objectName();
        // nextInFocusChain wraps round, so the loop ends back at its start; first must be in the
        // window's chain.
        w = w->nextInFocusChain();
    } while (w != first);
    return names;
}

// Replaces the edit's whole text by typing, as a user would: focus by a
// click, select all, then type (or delete).
void retype(QWidget* edit, const QString& text) {
    // The click gives the edit the focus, which is checked next, because type() sends its keys to
    // whichever widget has the focus.
    QTest::mouseClick(edit, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), edit);
    // Ctrl+A selects the whole text, so typing replaces it instead of inserting at the clicked
    // position.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // An empty replacement is a Delete on the selection, since typing nothing would leave the old
    // text in place.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        DialogFixture::type(text);
}

// Checks a recorded box against what MessageDlgRequest builds for an error with only an OK button:
// the same text, the literal title "Error" (which the builder must also give), the same icon and a
// single "OK" caption.
void compareErrorBox(const MessageBoxRequest& box, const QString& text) {
    const MessageBoxRequest expected = MessageDlgRequest(text, TMsgDlgType::mtError, mbOK);
    QCOMPARE(box.text, text);
    QCOMPARE(box.title, QString("Error"));
    QCOMPARE(box.title, expected.title);
    QCOMPARE(box.icon, expected.icon);
    QCOMPARE(box.captions(), QStringList{"OK"});
}

} // namespace

// Each test builds its own DialogFixture, so every test and every data row starts from a fresh
// temporary database.
class TestForm2 : public QObject {
    Q_OBJECT
private slots:
    // init runs before each test function and data row, so each starts from the floating-point
    // state that rtl::InitFpu sets, as the main does.
    void init() { rtl::InitFpu(); }
    void layout();
    void enterThroughEditsAndSave();
    void refusals_data();
    void refusals();
    void resistanceDisplayBlank_data();
    void resistanceDisplayBlank();
    void shownRoundedKeptExact();
    void saveWithFirstSupportUnmeasured();
    void failingCalculationKeepsDialogOpen();
    void buttonsByMouseEnterAndSpace_data();
    void buttonsByMouseEnterAndSpace();
    void escapeClosesNothing();
    void otherClosesCancel_data();
    void otherClosesCancel();
};

// Checks the dialog as built and as shown: frame, fixed size, each control's place and text, tab
// order and edit bindings. It then shows the dialog again over a stored support and checks the
// focus and texts.
void TestForm2::layout() {
    DialogFixture f(kTwoMeasured);
    TForm2& d = *f.dialog;
    QCOMPARE(d.objectName(), QString("Form2"));
    QCOMPARE(d.windowTitle(), QString("Добавление новой опоры"));

    // Title bar only: no system menu, close box, minimize or maximize button.
    const Qt::WindowFlags flags = d.windowFlags();
    QVERIFY(flags.testFlag(Qt::Dialog));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    for (Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                                Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
        QVERIFY(!flags.testFlag(hint));
    // Equal minimum and maximum sizes fix the dialog at 365 by 85.
    QCOMPARE(d.minimumSize(), QSize(365, 85));
    QCOMPARE(d.maximumSize(), QSize(365, 85));

    // A pending new record, as the dialog is opened to add a support.
    f.t->Table1->Insert();
    QVERIFY(f.showActive());
    QCOMPARE(d.size(), QSize(365, 85));
    QCOMPARE(d.Panel1->geometry(), QRect(0, 0, 365, 85));
    // Centred on the desktop, the focus on the support number.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // One pixel of slack allows for halving an odd difference between the screen and frame sizes.
    QVERIFY((d.frameGeometry().center() - screen.center()).manhattanLength() <= 1);
    QCOMPARE(QApplication::focusWidget(), d.DBEdit1);

    const struct {
        QWidget* widget;
        QRect geometry;
        QString text;
    } controls[] = {
        {d.Label1, {22, 8, 46, 13}, "№ опоры"},     {d.Label2, {94, 8, 54, 13}, "Тип опоры"},
        {d.Label3, {172, 9, 45, 13}, "Пикетаж"},    {d.Label5, {248, 8, 44, 13}, "Замер U"},
        {d.Label4, {310, 8, 43, 13}, "R опоры"},    {d.DBEdit1, {8, 22, 55, 21}, ""},
        {d.DBEdit2, {64, 22, 19, 21}, ""},          {d.DBEdit3, {88, 22, 67, 21}, ""},
        {d.DBEdit4, {160, 22, 69, 21}, ""},         {d.DBEdit5, {232, 22, 75, 21}, ""},
        {d.DBEdit6, {310, 22, 49, 21}, ""},         {d.Button1, {8, 52, 75, 25}, "Добавить"},
        {d.Button2, {286, 52, 75, 25}, "Отменить"},
    };
    // Each control sits directly on the panel. Edits match neither cast, so only their geometry is
    // checked here. Buttons must be neither default nor auto-default.
    for (const auto& c : controls) {
        QCOMPARE(c.widget->parentWidget(), d.Panel1);
        QCOMPARE(c.widget->geometry(), c.geometry);
        if (auto* label = qobject_cast<QLabel*>(c.widget))
            QCOMPARE(label->text(), c.text);
        if (auto* button = qobject_cast<QPushButton*>(c.widget)) {
            QCOMPARE(button->text(), c.text);
            QVERIFY(!button->autoDefault());
            QVERIFY(!button->isDefault());
        }
    }
    // "U" and "R" are Latin letters.
    QCOMPARE(d.Label5->text().back(), QChar('U'));
    // Comparing with Latin characters fails if a Cyrillic look-alike letter stands in the label.
    QCOMPARE(d.Label4->text().front(), QChar('R'));

    // The labels drop out of the walk, so the expected chain is the six edits, then the confirm
    // and cancel buttons.
    QCOMPARE(tabChain(d.DBEdit1), (QStringList{"DBEdit1", "DBEdit2", "DBEdit3", "DBEdit4",
                                               "DBEdit5", "DBEdit6", "Button1", "Button2"}));

    // Only the number edit has a length limit (3), and only DBEdit2 turns input to upper case.
    const struct {
        TDBEdit* edit;
        const char* field;
        int maxLength;
        TEditCharCase charCase;
    } edits[] = {
        {d.DBEdit1, "Nomeropory", 3, TEditCharCase::ecNormal},
        {d.DBEdit2, "Index", 0, TEditCharCase::ecUpperCase},
        {d.DBEdit3, "Tipopory", 0, TEditCharCase::ecNormal},
        {d.DBEdit4, "Kilometr", 0, TEditCharCase::ecNormal},
        {d.DBEdit5, "U_izmer", 0, TEditCharCase::ecNormal},
        {d.DBEdit6, "R_opory", 0, TEditCharCase::ecNormal},
    };
    for (const auto& e : edits) {
        QCOMPARE(e.edit->DataSource(), f.t->DataSource1);
        QCOMPARE(e.edit->DataField(), QString(e.field));
        QCOMPARE(e.edit->MaxLength(), e.maxLength);
        QCOMPARE(e.edit->CharCase(), e.charCase);
    }

    // Shown again over an existing support, after the main window had the
    // focus in between, the focus is back on the number.
    f.t->Table1->Cancel();
    d.hide();
    // Another window takes the activation, and DBEdit6 gets the focus while the dialog is hidden.
    // The focus on DBEdit1 afterwards therefore comes from showing the dialog.
    QWidget mainWindow;
    mainWindow.show();
    mainWindow.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    d.DBEdit6->setFocus();
    f.t->Table1->Edit();
    QVERIFY(f.showActive());
    QCOMPARE(QApplication::focusWidget(), d.DBEdit1);
    // The chainage shows three decimals; the voltage and the resistance show one decimal after a
    // leading blank.
    QCOMPARE(d.DBEdit1->text(), QString("1"));
    QCOMPARE(d.DBEdit4->text(), QString("1.000"));
    QCOMPARE(d.DBEdit5->text(), QString(" 10.0"));
    QCOMPARE(d.DBEdit6->text(), QString(" 100.0"));
}

// Types into each edit in turn and moves on with Enter. It then saves with Enter on the confirm
// button and reads the new support back from storage.
void TestForm2::enterThroughEditsAndSave() {
    DialogFixture f(kTwoMeasured);
    TForm2& d = *f.dialog;
    f.t->Table1->Insert();
    QVERIFY(f.showActive());

    // Each Enter moves on to the next edit, in tab order, and saves nothing.
    const struct {
        TDBEdit* edit;
        QString typed;
        QString shown;
    } road[] = {
        {d.DBEdit1, "1234", "123"},                      // at most three characters
        {d.DBEdit2, "ab", "A"},                          // one character, upper case
        {d.DBEdit3, "СОНх", "СОН"},                      // the field object's three characters
        {d.DBEdit4, "1.5", "1.5"},  {d.DBEdit5, "", ""}, // no measurement
        {d.DBEdit6, "150", "150"},
    };
    // Each step first checks that the focus reached the expected edit, so a skipped or repeated
    // move fails at that edit.
    for (const auto& step : road) {
        QCOMPARE(QApplication::focusWidget(), step.edit);
        DialogFixture::type(step.typed);
        QCOMPARE(step.edit->text(), step.shown);
        DialogFixture::key(Qt::Key_Return);
        QVERIFY(d.isVisible());
    }
    // After six Enters the focus is on the confirm button, and the record is still being inserted:
    // only the two fixture supports are stored and nothing has been recalculated.
    QCOMPARE(QApplication::focusWidget(), d.Button1);
    QCOMPARE(f.t->Table1->State(), data::TDataSetState::dsInsert);
    QCOMPARE(f.storedCount(), 2);
    QCOMPARE(f.calculations, 0);

    // A second Enter, on the confirm button, saves.
    fixtures::MessageBoxRecorder boxes;
    DialogFixture::key(Qt::Key_Return);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(f.calculations, 1);
    QCOMPARE(f.t->Table1->State(), data::TDataSetState::dsBrowse);
    // The two fixture supports plus the new one, stored under number 123, which is what the
    // three-character limit left of the typed 1234.
    QCOMPARE(f.storedCount(), 3);
    QCOMPARE(f.stored(123, "Index"), QVariant("A"));
    QCOMPARE(f.stored(123, "Tipopory"), QVariant("СОН"));
    QCOMPARE(f.stored(123, "Kilometr").toDouble(), 1.5);
    QVERIFY(f.stored(123, "U_izmer").isNull());
    QCOMPARE(f.stored(123, "R_opory").toDouble(), 150.0);
    QCOMPARE(f.stored(123, "Line").toInt(), f.line);
    // The recalculation interpolated its voltage between its neighbours.
    QCOMPARE(f.stored(123, "U_ras").toDouble(), 15.0);
    // The calculation also wrote the support's current; only its presence is checked.
    QVERIFY(!f.stored(123, "I_opory").isNull());
}

// Each row gives the texts for chainage, number and resistance, and the box expected. The rows fix
// the order of the checks: chainage, then number, then resistance. For example, "number and
// resistance only" still gets the chainage message.
void TestForm2::refusals_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("km");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("r");
    QTest::addColumn<QString>("message");
    const QString noKm = "Не указан пикетаж новой опоры!";
    const QString noNumber = "Не указан номер новой опоры!";
    const QString noR = "Не указано сопротивление новой опоры!";
    QTest::newRow("new, all empty") << false << ""
                                    << ""
                                    << "" << noKm;
    QTest::newRow("new, number and resistance only") << false << ""
                                                     << "5"
                                                     << "100" << noKm;
    QTest::newRow("new, chainage only") << false << "1.5"
                                        << ""
                                        << "" << noNumber;
    QTest::newRow("new, chainage and number") << false << "1.5"
                                              << "5"
                                              << "" << noR;
    // For support 1, "1" and " 100.0" are the edits' current texts, so only the cleared field gets
    // retyped.
    QTest::newRow("existing, chainage cleared") << true << ""
                                                << "1"
                                                << " 100.0" << noKm;
    QTest::newRow("existing, resistance cleared") << true << "1.000"
                                                  << "1"
                                                  << "" << noR;
}

void TestForm2::refusals() {
    QFETCH(bool, existing);
    QFETCH(QString, km);
    QFETCH(QString, number);
    QFETCH(QString, r);
    QFETCH(QString, message);

    DialogFixture f(kTwoMeasured);
    TForm2& d = *f.dialog;
    // Edit opens the current record, support 1; Insert opens a blank one.
    if (existing)
        f.t->Table1->Edit();
    else
        f.t->Table1->Insert();
    const data::TDataSetState state = f.t->Table1->State();
    QVERIFY(f.showActive());
    // Only edits whose text differs are retyped, so untouched fields keep their shown form.
    for (auto [edit, text] : {std::pair{d.DBEdit4, km}, {d.DBEdit1, number}, {d.DBEdit6, r}})
        if (edit->text() != text)
            retype(edit, text);

    fixtures::MessageBoxRecorder boxes;
    fixtures::BeepCounter beeps;
    QTest::mouseClick(d.Button1, Qt::LeftButton);

    // One beep and one box, the first failing check's; nothing stored.
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(boxes.count(), 1);
    compareErrorBox(boxes.last(), message);
    QVERIFY(d.isVisible());
    // The click gave the button the focus, and the refusal leaves it there.
    QCOMPARE(QApplication::focusWidget(), d.Button1);
    QCOMPARE(f.t->Table1->State(), state);
    QCOMPARE(f.calculations, 0);
    // Still only the two fixture supports, and support 1's stored values are unchanged even in the
    // rows that edit it.
    QCOMPARE(f.storedCount(), 2);
    QCOMPARE(f.stored(1, "Kilometr").toDouble(), 1.0);
    QCOMPARE(f.stored(1, "R_opory").toDouble(), 100.0);
    // What was typed is in the pending record.
    QCOMPARE(f.t->Table1Kilometr->Text(), d.DBEdit4->text());
    QCOMPARE(f.t->Table1Nomeropory->Text(), number);
    QCOMPARE(f.t->Table1R_opory->Text(), d.DBEdit6->text());
    // When a chainage is typed, the field holds its number, e.g. "1.5" as 1.5 and "1.000" as 1.0.
    if (!km.isEmpty())
        QCOMPARE(f.t->Table1Kilometr->AsFloat(), km.toDouble());
}

// Per row: the stored resistance, its shown text, the text after its last digit is changed, the
// box expected on leaving the edit (empty when accepted), and the resistance stored at the end.
void TestForm2::resistanceDisplayBlank_data() {
    QTest::addColumn<double>("storedR");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<double>("savedR");
    // The last digit replaced, the format's blank left where it stands.
    QTest::newRow("1000 or more: blank between digits")
        << 1234.5 << "1 234.5"
        << "1 234.6"
        << "'1 234.6' is not a valid floating point value for field 'R_opory'" << 1234.5;
    QTest::newRow("below 1000: leading blank") << 200.0 << " 200.0"
                                               << " 200.5"
                                               << "" << 200.5;
    // A negative value keeps the blank after its minus sign.
    QTest::newRow("negative: blank after the sign")
        << -12.3 << "- 12.3"
        << "- 12.4"
        << "'- 12.4' is not a valid floating point value for field 'R_opory'" << -12.3;
}

// Changes only the last digit of the shown resistance, then leaves the edit with Enter. In the
// rows, the text is refused where the format's blank sits between characters and accepted where
// the blank only leads.
void TestForm2::resistanceDisplayBlank() {
    QFETCH(double, storedR);
    QFETCH(QString, shown);
    QFETCH(QString, changed);
    QFETCH(QString, refusal);
    QFETCH(double, savedR);

    DialogFixture f({{1.0, 1, 10.0, storedR}, {2.0, 2, 20.0, 100.0}});
    TForm2& d = *f.dialog;
    f.t->Table1->Edit();
    QVERIFY(f.showActive());
    QCOMPARE(d.DBEdit6->text(), shown);

    QTest::mouseClick(d.DBEdit6, Qt::LeftButton);
    // End and Backspace remove the last character; type() then adds the last character of changed.
    // The blank and the other digits stay as shown.
    QTest::keyClick(d.DBEdit6, Qt::Key_End);
    QTest::keyClick(d.DBEdit6, Qt::Key_Backspace);
    DialogFixture::type(changed.right(1));
    QCOMPARE(d.DBEdit6->text(), changed);

    fixtures::MessageBoxRecorder boxes;
    // Enter leaves the edit, and that is when its text is put into the field.
    DialogFixture::key(Qt::Key_Return);
    if (!refusal.isEmpty()) {
        // Refused on leaving the edit: the general error box, the focus back.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, refusal);
        // This is the general error box, with the application's title and a stop icon, unlike the
        // "Error" box of the dialog's own checks.
        QCOMPARE(boxes.last().title, ApplicationTitle());
        QCOMPARE(boxes.last().icon, MessageIcon::Stop);
        QCOMPARE(QApplication::focusWidget(), d.DBEdit6);
        // The field keeps its stored value while the edit keeps the refused text.
        QCOMPARE(f.t->Table1R_opory->AsFloat(), storedR);
        QCOMPARE(d.DBEdit6->text(), changed);
        // Clicking the confirm button is refused the same way and saves nothing.
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        QCOMPARE(boxes.count(), 2);
        QVERIFY(d.isVisible());
        QCOMPARE(f.calculations, 0);
    } else {
        // Accepted: no box, the focus has moved on to the confirm button and the field holds the
        // new value. A second Enter there saves.
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(QApplication::focusWidget(), d.Button1);
        QCOMPARE(f.t->Table1R_opory->AsFloat(), savedR);
        DialogFixture::key(Qt::Key_Return);
        QVERIFY(!d.isVisible());
        QCOMPARE(f.calculations, 1);
    }
    // Storage ends with savedR either way: the old value after a refusal, the edited one after a
    // save.
    QCOMPARE(f.stored(1, "R_opory").toDouble(), savedR);
}

void TestForm2::shownRoundedKeptExact() {
    // 12.35's double lies just below it; the edit shows the decimal reading,
    // and saving without touching the edit keeps the stored value.
    DialogFixture f({{1.0, 1, 12.35, 100.0}, {2.0, 2, 20.0, 100.0}});
    TForm2& d = *f.dialog;
    f.t->Table1->Edit();
    QVERIFY(f.showActive());
    // 12.35 is shown with one decimal as " 12.4".
    QCOMPARE(d.DBEdit5->text(), QString(" 12.4"));
    // Through every edit with Enter, then save on the confirm button.
    for (int i = 0; i < 6 && QApplication::focusWidget() != d.Button1; ++i)
        DialogFixture::key(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), d.Button1);
    DialogFixture::key(Qt::Key_Return);
    QCOMPARE(f.calculations, 1);
    // Storage still holds 12.35, not the shown 12.4, because the untouched edit wrote nothing
    // back.
    QCOMPARE(f.stored(1, "U_izmer").toDouble(), 12.35);
}

// Support 1 has no measured voltage. The save still stores the new support and closes, and the
// only box is the calculation's own message.
void TestForm2::saveWithFirstSupportUnmeasured() {
    DialogFixture f({{1.0, 1, std::nullopt, 100.0}, {2.0, 2, 20.0, 100.0}});
    TForm2& d = *f.dialog;
    f.t->Table1->Insert();
    QVERIFY(f.showActive());
    for (auto [edit, text] :
         {std::pair{d.DBEdit4, QString("3")}, {d.DBEdit1, "3"}, {d.DBEdit6, "100"}})
        retype(edit, text);
    fixtures::MessageBoxRecorder boxes;
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    // Stored, the calculation's message, then closed.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QString("Нет замера на первой опоре!"));
    // The calculation ran once even though it reported the missing measurement.
    QCOMPARE(f.calculations, 1);
    QVERIFY(!d.isVisible());
    QCOMPARE(f.storedCount(), 3);
    QCOMPARE(f.stored(3, "Kilometr").toDouble(), 3.0);
    QCOMPARE(f.t->Table1->State(), data::TDataSetState::dsBrowse);
}

// Saves a new support at chainage 1.75 through the modal show and lets the recalculation fail. It
// checks that the dialog stayed open with the support stored, then closes it with the cancel
// button.
void TestForm2::failingCalculationKeepsDialogOpen() {
    // A zero resistance with a voltage: the calculation divides by zero.
    DialogFixture f({{1.0, 1, 10.0, 100.0}, {1.5, 2, std::nullopt, 0.0}, {2.0, 3, 20.0, 100.0}});
    TForm2& d = *f.dialog;
    fixtures::MessageBoxRecorder boxes;
    // Sentinels: if a timer callback never ran, the checks after ShowModal fail on these values.
    bool afterFailure = false;
    bool visibleAfterFailure = false;
    int storedAfterFailure = -1;
    int boxesAfterFailure = -1;

    // Drives the modal show: fills the edits, then posts Enter on the
    // confirm button so that the nested loop itself delivers it.
    QTimer::singleShot(0, &d, [&] {
        // If the dialog never becomes active, nothing is driven, and afterFailure staying false
        // fails the test.
        if (!QTest::qWaitForWindowActive(&d))
            return;
        for (auto [edit, text] :
             {std::pair{d.DBEdit4, QString("1.75")}, {d.DBEdit1, "4"}, {d.DBEdit6, "100"}})
            retype(edit, text);
        // The focus is set as the keyboard would set it, so the key lands on the button and not on
        // an edit, where Enter only moves on.
        d.Button1->setFocus(Qt::TabFocusReason);
        // The queue takes ownership of the posted event; its "\r" text is what a Return key
        // carries.
        QCoreApplication::postEvent(d.Button1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return,
                                                             Qt::NoModifier, QStringLiteral("\r")));
        // Armed after the key was posted, this callback reads the state the Enter left behind,
        // then cancels.
        QTimer::singleShot(0, &d, [&] {
            afterFailure = true;
            visibleAfterFailure = d.isVisible();
            storedAfterFailure = f.storedCount();
            boxesAfterFailure = boxes.count();
            // Then the cancel button ends the show.
            QTest::mouseClick(d.Button2, Qt::LeftButton);
        });
    });
    // Should the dialog stay up by mistake, the test still ends.
    QTimer::singleShot(20000, &d, [&] {
        // done(-1) ends ShowModal with -1, which then fails the Rejected comparison.
        if (d.isVisible())
            d.done(-1);
    });

    // The new record is opened before ShowModal, which returns only when the dialog closes.
    f.t->Table1->Insert();
    const int result = d.ShowModal();

    QVERIFY(afterFailure);
    QVERIFY(visibleAfterFailure);
    // By the time the callback ran there was exactly one box: the failure's, in the general error
    // box.
    QCOMPARE(boxesAfterFailure, 1);
    QCOMPARE(boxes.requests().front().text, QString("Floating point division by zero."));
    QCOMPARE(boxes.requests().front().title, ApplicationTitle());
    QCOMPARE(boxes.requests().front().icon, MessageIcon::Stop);
    QCOMPARE(f.calculations, 1);
    // The support was stored before the calculation failed, and stays.
    QCOMPARE(storedAfterFailure, 4);
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(f.storedCount(), 4);
    QCOMPARE(f.stored(4, "Kilometr").toDouble(), 1.75);
    QCOMPARE(f.t->Table1->State(), data::TDataSetState::dsBrowse);
    // Cancelling added no box of its own.
    QCOMPARE(boxes.count(), 1);
}

// Six rows, each button pressed by mouse, Enter or Space, named like "Button2 by Space".
void TestForm2::buttonsByMouseEnterAndSpace_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("way");
    for (const char* button : {"Button1", "Button2"})
        for (const char* way : {"mouse", "Enter", "Space"})
            QTest::addRow("%s by %s", button, way) << button << way;
}

void TestForm2::buttonsByMouseEnterAndSpace() {
    QFETCH(QString, button);
    QFETCH(QString, way);
    DialogFixture f(kTwoMeasured);
    TForm2& d = *f.dialog;
    // Counted before the insert, so a cancel can be shown to leave no extra record behind.
    const int before = f.t->Table1->RecordCount();
    f.t->Table1->Insert();
    QVERIFY(f.showActive());
    for (auto [edit, text] :
         {std::pair{d.DBEdit4, QString("1.5")}, {d.DBEdit1, "3"}, {d.DBEdit6, "100"}})
        retype(edit, text);

    // Looked up by object name, the value of the button column.
    QPushButton* pressed = d.findChild<QPushButton*>(button);
    fixtures::MessageBoxRecorder boxes;
    if (way == "mouse") {
        QTest::mouseClick(pressed, Qt::LeftButton);
    } else {
        // Focused from the keyboard; Enter in an edit would only move on.
        d.DBEdit6->setFocus(Qt::TabFocusReason);
        while (QApplication::focusWidget() != pressed)
            DialogFixture::key(Qt::Key_Tab);
        QVERIFY(d.isVisible());
        DialogFixture::key(way == "Enter" ? Qt::Key_Return : Qt::Key_Space);
    }
    // Button1 saves with one recalculation; Button2 drops the pending support. Either way the
    // dialog closes without a box and the dataset is back in browse.
    const bool saved = button == "Button1";
    QVERIFY(!d.isVisible());
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(f.t->Table1->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(f.calculations, saved ? 1 : 0);
    QCOMPARE(f.storedCount(), saved ? 3 : 2);
    QCOMPARE(f.t->Table1->RecordCount(), saved ? before + 1 : before);
}

void TestForm2::escapeClosesNothing() {
    DialogFixture f(kTwoMeasured);
    TForm2& d = *f.dialog;
    f.t->Table1->Edit();
    QVERIFY(f.showActive());
    // In an edit, Esc gives back the field's text and nothing else.
    retype(d.DBEdit1, "77");
    DialogFixture::key(Qt::Key_Escape);
    // Support 1's stored number replaces the typed 77.
    QCOMPARE(d.DBEdit1->text(), QString("1"));
    QVERIFY(d.isVisible());
    // On a button, Esc presses nothing.
    for (QPushButton* button : {d.Button2, d.Button1}) {
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Escape);
        QVERIFY(d.isVisible());
    }
    QVERIFY(d.isVisible());
    // Still editing: Esc did not cancel the record either.
    QCOMPARE(f.t->Table1->State(), data::TDataSetState::dsEdit);
    QCOMPARE(f.calculations, 0);
}

// Three ways of closing besides the cancel button: through the window handle as the window system
// would, QWidget::close(), and QDialog::reject().
void TestForm2::otherClosesCancel_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("system close request") << "system";
    QTest::newRow("close()") << "close";
    QTest::newRow("reject()") << "reject";
}

// Each way of closing acts like the cancel button. The record is cancelled, both the stored and
// the pending change are lost, and no box or recalculation follows.
void TestForm2::otherClosesCancel() {
    QFETCH(QString, how);
    DialogFixture f(kTwoMeasured);
    TForm2& d = *f.dialog;
    f.t->Table1->Edit();
    QVERIFY(f.showActive());
    // A change already in the record, and one still in its edit.
    retype(d.DBEdit1, "9");
    // Tab leaves the number edit, which puts 9 into the field; 555 then stays only in the
    // resistance edit.
    DialogFixture::key(Qt::Key_Tab);
    QCOMPARE(f.t->Table1Nomeropory->AsInteger(), 9);
    retype(d.DBEdit6, "555");

    fixtures::MessageBoxRecorder boxes;
    if (how == "system")
        QVERIFY(d.windowHandle()->close());
    else if (how == "close")
        QVERIFY(d.close());
    else
        d.reject();

    QVERIFY(!d.isVisible());
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(f.calculations, 0);
    QCOMPARE(f.t->Table1->State(), data::TDataSetState::dsBrowse);
    // Back on support 1 as stored: number 1 and resistance 100, with nothing stored under number
    // 9.
    QCOMPARE(f.t->Table1Nomeropory->AsInteger(), 1);
    QCOMPARE(f.t->Table1R_opory->AsFloat(), 100.0);
    QCOMPARE(f.stored(1, "R_opory").toDouble(), 100.0);
    QVERIFY(f.stored(9, "R_opory").isNull());
    QCOMPARE(f.storedCount(), 2);
}

// The program's application object lets an exception from a key handler reach the general error
// box, as failingCalculationKeepsDialogOpen expects.
DIALOG_TEST_MAIN(TestForm2)
#include "tst_form2.moc"
