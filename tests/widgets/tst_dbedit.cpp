// The data-aware edit over the real support table: texts of the field,
// following the record, refused characters with a beep, length limits and
// upper case, writing on focus loss and on Post, refused texts keeping the
// focus, Esc; hidden edits that follow the record without reloading their
// text at every move.

#include "GridFixture.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Regional.h"
#include "platform/widgets/MessageDlg.h"
#include "platform/widgets/TDBEdit.h"
#include "tests/fixtures/MessageBoxes.h"

#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace widgets;
using testing::Row;
using testing::Tables;

namespace {

// The six edits of the support record dialog and its confirm button.
class EditDialog : public QDialog {
public:
    explicit EditDialog(data::TDataSource* source) {
        auto* layout = new QHBoxLayout(this);
        const struct {
            const char* field;
            int maxLength;
            bool upper;
        } edits[] = {{"Nomeropory", 3, false}, {"Index", 0, true},    {"Tipopory", 0, false},
                     {"Kilometr", 0, false},   {"U_izmer", 0, false}, {"R_opory", 0, false}};
        for (const auto& e : edits) {
            auto* edit = new TDBEdit(this);
            edit->setObjectName(QLatin1String(e.field));
            edit->setMaxLength(e.maxLength);
            if (e.upper)
                edit->setCharCase(TEditCharCase::ecUpperCase);
            edit->setDataField(QLatin1String(e.field));
            edit->setDataSource(source);
            layout->addWidget(edit);
            this->edits.push_back(edit);
        }
        button = new QPushButton("Сохранить", this);
        button->setAutoDefault(false);
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        resize(700, 60);
    }
    TDBEdit* edit(const char* field) const { return findChild<TDBEdit*>(QLatin1String(field)); }
    bool showActive() {
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }

    std::vector<TDBEdit*> edits;
    QPushButton* button;
    int clicks = 0;
};

const std::vector<Row> kTwo = {{1.0, 1, 10.0, 200.0}, {1.25, 2, 20.0, 1234.5}};

// The texts the edits hold as a QLineEdit (what is painted and what
// accessibility reads), not through TDBEdit::text().
QStringList ShownTexts(const std::vector<TDBEdit*>& edits) {
    QStringList texts;
    for (const QLineEdit* e : edits)
        texts << e->text();
    return texts;
}

// Records the edits' texts when their window gets its show event, which
// comes after the edits' own: what the user sees as the window appears.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(EditDialog& dialog) : m_dialog(dialog) { dialog.installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_dialog && event->type() == QEvent::Show)
            texts = ShownTexts(m_dialog.edits);
        return false;
    }

private:
    EditDialog& m_dialog;
};

} // namespace

class TestDBEdit : public QObject {
    Q_OBJECT
private slots:
    void showsAndFollowsTheRecord();
    void refusesCharactersWithBeep_data();
    void refusesCharactersWithBeep();
    void regionalDecimalSeparator();
    void deleteKeyWithItsText();
    void limitsAndUpperCase();
    void writesOnFocusLossOnly();
    void refusedTextKeepsFocus_data();
    void refusedTextKeepsFocus();
    void refusedTextKeepsFocusRealBox();
    void postTakesFocusedText();
    void escapeRestoresText();
    void keyPressHook();
    void hiddenEditsDoNoWorkPerMove_data();
    void hiddenEditsDoNoWorkPerMove();
    void hiddenEditsKeepTypedTextOnly();
};

void TestDBEdit::showsAndFollowsTheRecord() {
    Tables tables(kTwo);
    EditDialog dialog(tables.t->DataSource1);
    QCOMPARE(dialog.edit("Nomeropory")->text(), QString("1"));
    QCOMPARE(dialog.edit("Kilometr")->text(), QString("1.000"));
    QCOMPARE(dialog.edit("R_opory")->text(), QString(" 200.0"));
    QCOMPARE(dialog.edit("U_izmer")->text(), QString()); // null: no measurement
    tables.t->Table1->Next();
    QCOMPARE(dialog.edit("Nomeropory")->text(), QString("2"));
    QCOMPARE(dialog.edit("R_opory")->text(), QString("1 234.5"));
    // A change written by code shows at once.
    tables.t->Table1->Edit();
    tables.t->Table1U_izmer->setAsFloat(0);
    QCOMPARE(dialog.edit("U_izmer")->text(), QString(" 0.0"));
    tables.t->Table1->Cancel();
    QCOMPARE(dialog.edit("U_izmer")->text(), QString());
    // A new record is empty.
    tables.t->Table1->Insert();
    for (TDBEdit* e : dialog.edits)
        QCOMPARE(e->text(), QString());
    tables.t->Table1->Cancel();
    // A six-character type already stored shows whole in the three-character edit.
    Tables six({{1.0, 1, 1.0}});
    {
        fixtures::OtherProgram other(six.db.tablePath("base_zelt.db"));
        QCOMPARE(other.exec("UPDATE records SET Tipopory = ?", {QString("ABCDEF")}), 1);
    }
    six.t->Table1->Close();
    six.t->Table1->Open();
    EditDialog sixDialog(six.t->DataSource1);
    QCOMPARE(sixDialog.edit("Tipopory")->text(), QString("ABCDEF"));
}

void TestDBEdit::refusesCharactersWithBeep_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");
    QTest::newRow("number: digits, plus, minus") << "Nomeropory"
                                                 << "+1x."
                                                 << "+1" << 2;
    QTest::newRow("chainage: separator, exponent") << "Kilometr"
                                                   << "1.5E3e,a"
                                                   << "1.5E3e" << 2;
    QTest::newRow("resistance: blank refused") << "R_opory"
                                               << "12 3"
                                               << "123" << 1;
    // Only the digits 0 to 9 belong to a number; other scripts' digits and
    // the full-width ones would be taken here and refused only on leaving.
    QTest::newRow("number: other digits refused") << "Nomeropory"
                                                  << "1٣２"
                                                  << "1" << 2;
    QTest::newRow("resistance: other digits refused") << "R_opory"
                                                      << "٥২2"
                                                      << "2" << 2;
    QTest::newRow("type takes anything") << "Tipopory"
                                         << "a-!"
                                         << "a-!" << 0;
    QTest::newRow("suffix takes anything") << "Index"
                                           << "#"
                                           << "#" << 0;
}

void TestDBEdit::refusesCharactersWithBeep() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    Tables tables({});
    EditDialog dialog(tables.t->DataSource1);
    QVERIFY(dialog.showActive());
    tables.t->Table1->Insert();
    TDBEdit* edit = dialog.edit(field.toLatin1().constData());
    edit->setFocus();
    fixtures::BeepCounter beeps;
    testing::TypeIntoFocus(typed);
    QTEST(edit->text(), "shown");
    QTEST(beeps.count(), "beeps");
    tables.t->Table1->Cancel();
}

void TestDBEdit::regionalDecimalSeparator() {
    rtl::FormatSettings comma = rtl::FormatSettings::current();
    comma.DecimalSeparator = QLatin1Char(',');
    rtl::ScopedFormatSettings scoped(comma);
    Tables tables(kTwo);
    data::TTable* t1 = tables.t->Table1;
    t1->Next();
    EditDialog dialog(tables.t->DataSource1);
    QCOMPARE(dialog.edit("Kilometr")->text(), QString("1,250"));
    QCOMPARE(dialog.edit("R_opory")->text(), QString("1 234,5"));
    QVERIFY(dialog.showActive());
    // The comma is the separator now; the point is refused.
    TDBEdit* km = dialog.edit("Kilometr");
    km->setFocus();
    km->selectAll();
    fixtures::BeepCounter beeps;
    testing::TypeIntoFocus("2.75");
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(km->text(), QString("275"));
    km->selectAll();
    testing::TypeIntoFocus("2,75");
    QTest::keyClick(km, Qt::Key_Tab);
    QCOMPARE(tables.t->Table1Kilometr->AsFloat(), 2.75);
    QCOMPARE(km->text(), QString("2,750"));
    t1->Cancel();
}

void TestDBEdit::deleteKeyWithItsText() {
    // The X11 and Wayland keyboards give the Delete key the text DEL (127):
    // it is an editing key, never a character the field refuses.
    Tables tables(kTwo);
    EditDialog dialog(tables.t->DataSource1);
    QVERIFY(dialog.showActive());
    fixtures::BeepCounter beeps;
    for (const char* field : {"Nomeropory", "Kilometr", "Tipopory"}) {
        TDBEdit* edit = dialog.edit(field);
        edit->setFocus();
        edit->setCursorPosition(0);
        const QString before = edit->text();
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Delete, QString(QChar(0x7f)),
                            Qt::NoModifier);
        QCOMPARE(edit->text(), before.mid(1));
    }
    QCOMPARE(beeps.count(), 0);
    tables.t->Table1->Cancel();
}

void TestDBEdit::limitsAndUpperCase() {
    Tables tables({});
    EditDialog dialog(tables.t->DataSource1);
    QVERIFY(dialog.showActive());
    tables.t->Table1->Insert();
    dialog.edit("Nomeropory")->setFocus();
    testing::TypeIntoFocus("12345");
    QCOMPARE(dialog.edit("Nomeropory")->text(), QString("123"));
    dialog.edit("Index")->setFocus();
    testing::TypeIntoFocus("ab");
    QCOMPARE(dialog.edit("Index")->text(), QString("A"));
    dialog.edit("Tipopory")->setFocus();
    testing::TypeIntoFocus("abcdef");
    QCOMPARE(dialog.edit("Tipopory")->text(), QString("abc"));
    // Pasting keeps only what fits.
    TDBEdit* type = dialog.edit("Tipopory");
    type->setCursorPosition(1);
    QApplication::clipboard()->setText("wxyz");
    QTest::keyClick(type, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(type->text(), QString("abc"));
    type->selectAll();
    QTest::keyClick(type, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(type->text(), QString("wxy"));
    dialog.edit("Kilometr")->setFocus();
    testing::TypeIntoFocus("2");
    QCOMPARE(tables.t->Table1Nomeropory->AsInteger(), 123);
    QCOMPARE(tables.t->Table1Tipopory->AsString(), QString("wxy"));
    tables.t->Table1->Post();
    QCOMPARE(tables.t->Table1Kilometr->AsFloat(), 2.0);
    QCOMPARE(tables.t->Table1Index->AsString(), QString("A"));
}

void TestDBEdit::writesOnFocusLossOnly() {
    Tables tables(kTwo);
    data::TTable* t1 = tables.t->Table1;
    EditDialog dialog(tables.t->DataSource1);
    QVERIFY(dialog.showActive());
    TDBEdit* km = dialog.edit("Kilometr");

    // Visiting an edit without typing changes nothing.
    km->setFocus();
    QTest::keyClick(km, Qt::Key_Tab);
    QCOMPARE(t1->State(), data::TDataSetState::dsBrowse);

    // Typing starts edit state; the field changes when the edit is left.
    km->setFocus();
    km->selectAll();
    testing::TypeIntoFocus("1.5");
    QCOMPARE(t1->State(), data::TDataSetState::dsEdit);
    QCOMPARE(tables.t->Table1Kilometr->AsFloat(), 1.0);
    QVERIFY(km->Modified());
    // A switch to another window is not leaving the edit.
    {
        QLineEdit elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        QCOMPARE(tables.t->Table1Kilometr->AsFloat(), 1.0);
    }
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), km);
    QTest::keyClick(km, Qt::Key_Tab);
    QCOMPARE(tables.t->Table1Kilometr->AsFloat(), 1.5);
    QCOMPARE(km->text(), QString("1.500")); // the field's text again
    QVERIFY(!km->Modified());
    t1->Post();
    QCOMPARE(t1->State(), data::TDataSetState::dsBrowse);

    // Emptying a float edit makes the field null.
    TDBEdit* u = dialog.edit("U_izmer");
    t1->Edit();
    tables.t->Table1U_izmer->setAsFloat(5);
    u->setFocus();
    u->selectAll();
    QTest::keyClick(u, Qt::Key_Backspace);
    QCOMPARE(u->text(), QString());
    QVERIFY(u->Modified());
    dialog.button->setFocus();
    QVERIFY(tables.t->Table1U_izmer->IsNull());
    t1->Cancel();
}

void TestDBEdit::refusedTextKeepsFocus_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("click on the button") << "click";
    QTest::newRow("Tab") << "tab";
}

void TestDBEdit::refusedTextKeepsFocus() {
    QFETCH(QString, how);
    Tables tables(kTwo);
    data::TTable* t1 = tables.t->Table1;
    t1->Next(); // R_opory 1234.5 shows as "1 234.5"
    EditDialog dialog(tables.t->DataSource1);
    QVERIFY(dialog.showActive());
    TDBEdit* r = dialog.edit("R_opory");
    QCOMPARE(r->text(), QString("1 234.5"));
    r->setFocus();
    r->setCursorPosition(r->text().size());
    QTest::keyClick(r, Qt::Key_Backspace);
    testing::TypeIntoFocus("6"); // "1 234.6": the format's blank left in place
    fixtures::MessageBoxRecorder boxes;
    if (how == "click")
        QTest::mouseClick(dialog.button, Qt::LeftButton);
    else
        QTest::keyClick(r, Qt::Key_Tab);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text,
             QString("'1 234.6' is not a valid floating point value for field 'R_opory'"));
    QCOMPARE(boxes.last().icon, MessageIcon::Stop);
    QCOMPARE(QApplication::focusWidget(), r);
    QCOMPARE(dialog.clicks, 0);
    QCOMPARE(r->text(), QString("1 234.6"));
    QCOMPARE(tables.t->Table1R_opory->AsFloat(), 1234.5);
    QCOMPARE(t1->State(), data::TDataSetState::dsEdit);

    // Post refuses the same text and leaves the record pending.
    QVERIFY_THROWS_EXCEPTION(rtl::Exception, t1->Post());
    QCOMPARE(t1->State(), data::TDataSetState::dsEdit);
    QCOMPARE(QApplication::focusWidget(), r);
    // Corrected, it is taken; the button works again.
    r->selectAll();
    testing::TypeIntoFocus("1234.6");
    QTest::mouseClick(dialog.button, Qt::LeftButton);
    QCOMPARE(dialog.clicks, 1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(tables.t->Table1R_opory->AsFloat(), 1234.6);
    t1->Cancel();
    QCOMPARE(r->text(), QString("1 234.5"));
}

void TestDBEdit::refusedTextKeepsFocusRealBox() {
    // With the real error box up, its own event loop runs while the click
    // that moved the focus is still on its way to the button: that click
    // must still not reach it.
    Tables tables(kTwo);
    data::TTable* t1 = tables.t->Table1;
    t1->Next();
    EditDialog dialog(tables.t->DataSource1);
    QVERIFY(dialog.showActive());
    TDBEdit* r = dialog.edit("R_opory");
    r->setFocus();
    r->setCursorPosition(r->text().size());
    QTest::keyClick(r, Qt::Key_Backspace);
    testing::TypeIntoFocus("6");
    QVERIFY(!MessageBoxHook::hasHandler());
    // The box is answered with a click on its button, in its own event loop.
    fixtures::RealBoxDriver boxes(
        [](QMessageBox& box, int) { QTest::mouseClick(box.buttons().front(), Qt::LeftButton); });
    QTest::mouseClick(dialog.button, Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1); // the click into the box is its answer
    QCOMPARE(boxes.seen[0].text,
             QStringLiteral("'1 234.6' is not a valid floating point value for field 'R_opory'"));
    // The edit keeps the window's focus (the offscreen platform does not
    // give the window back its activation when the box closes).
    QCOMPARE(dialog.focusWidget(), r);
    QVERIFY(!dialog.button->isDown());
    QCOMPARE(dialog.clicks, 0);
    QCOMPARE(tables.t->Table1R_opory->AsFloat(), 1234.5);
    // Corrected, the next click goes through.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    r->selectAll();
    testing::TypeIntoFocus("1234.6");
    QTest::mouseClick(dialog.button, Qt::LeftButton);
    QCOMPARE(dialog.clicks, 1);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(tables.t->Table1R_opory->AsFloat(), 1234.6);
    t1->Cancel();
}

void TestDBEdit::postTakesFocusedText() {
    Tables tables({});
    data::TTable* t1 = tables.t->Table1;
    EditDialog dialog(tables.t->DataSource1);
    QVERIFY(dialog.showActive());
    t1->Insert();
    dialog.edit("Nomeropory")->setFocus();
    testing::TypeIntoFocus("7");
    dialog.edit("Kilometr")->setFocus();
    testing::TypeIntoFocus("3.25");
    // The focused edit's text is written by Post itself.
    t1->Post();
    QCOMPARE(t1->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(tables.t->Table1Kilometr->AsFloat(), 3.25);
    QCOMPARE(tables.t->Table1Nomeropory->AsInteger(), 7);
    QVERIFY(tables.t->Table1U_izmer->IsNull());
    QCOMPARE(dialog.edit("Kilometr")->text(), QString("3.250"));
}

void TestDBEdit::escapeRestoresText() {
    Tables tables(kTwo);
    data::TTable* t1 = tables.t->Table1;
    EditDialog dialog(tables.t->DataSource1);
    QVERIFY(dialog.showActive());
    TDBEdit* number = dialog.edit("Nomeropory");
    number->setFocus();
    number->selectAll();
    testing::TypeIntoFocus("55");
    QCOMPARE(t1->State(), data::TDataSetState::dsEdit);
    QTest::keyClick(number, Qt::Key_Escape);
    QCOMPARE(number->text(), QString("1"));
    QVERIFY(!number->Modified());
    QVERIFY(dialog.isVisible()); // Esc closes nothing
    QCOMPARE(t1->State(), data::TDataSetState::dsEdit);
    dialog.button->setFocus();
    QCOMPARE(tables.t->Table1Nomeropory->AsInteger(), 1);
    t1->Cancel();
}

void TestDBEdit::keyPressHook() {
    Tables tables(kTwo);
    EditDialog dialog(tables.t->DataSource1);
    QVERIFY(dialog.showActive());
    // As the dialog's handler: Enter moves to the next control.
    for (TDBEdit* e : dialog.edits) {
        e->OnKeyPress = [&dialog](QChar& key) {
            if (key == QLatin1Char('\r')) {
                key = QChar();
                dialog.focusWidget()->nextInFocusChain()->setFocus(Qt::TabFocusReason);
            }
        };
    }
    dialog.edits.front()->setFocus();
    fixtures::BeepCounter beeps;
    for (int i = 0; i < 6; ++i)
        testing::KeyIntoFocus(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dialog.button);
    QCOMPARE(beeps.count(), 0);
    QCOMPARE(dialog.clicks, 0);
    QVERIFY(dialog.isVisible());
}

void TestDBEdit::hiddenEditsDoNoWorkPerMove_data() {
    QTest::addColumn<QString>("how"); // how the hidden edits come to be needed
    QTest::addColumn<bool>("insert"); // a new record started after the walk
    QTest::newRow("window shown") << "window" << false;
    QTest::newRow("window shown over a new record") << "window" << true;
    QTest::newRow("window shown again") << "window again" << false;
    QTest::newRow("window shown again over a new record") << "window again" << true;
    QTest::newRow("edits shown in a shown window") << "edits" << false;
    QTest::newRow("Reset") << "reset" << false;
    QTest::newRow("window painted while hidden") << "grab" << false;
}

void TestDBEdit::hiddenEditsDoNoWorkPerMove() {
    QFETCH(QString, how);
    QFETCH(bool, insert);
    std::vector<Row> rows;
    for (int i = 1; i <= 20; ++i)
        rows.push_back({double(i), i, std::nullopt, 100.0 + i});
    Tables tables(rows);
    data::TTable* t1 = tables.t->Table1;
    // The reference: shown edits follow every move, as they always did.
    EditDialog shown(tables.t->DataSource1);
    shown.show();
    EditDialog dialog(tables.t->DataSource1);
    if (how == "window again") {
        dialog.show();
        QCOMPARE(ShownTexts(dialog.edits), ShownTexts(shown.edits));
        dialog.hide();
    } else if (how == "edits") {
        dialog.show();
        for (TDBEdit* e : dialog.edits)
            e->hide();
    }
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (TDBEdit* e : dialog.edits)
        spies.push_back(std::make_unique<QSignalSpy>(e, &QLineEdit::textChanged));

    for (int i = 0; i < 19; ++i)
        t1->Next();
    t1->Prior();
    t1->Edit();
    tables.t->Table1Tipopory->setAsString("СОН");
    if (insert) {
        t1->Cancel();
        t1->Insert();
    }
    for (const auto& spy : spies)
        QCOMPARE(spy->count(), 0);
    // Asked through the edit itself, the text is the record's already.
    QCOMPARE(dialog.edit("Nomeropory")->text(), insert ? QString() : QString("19"));
    QCOMPARE(dialog.edit("Tipopory")->text(), insert ? QString() : QString("СОН"));

    ShowWatcher watcher(dialog);
    if (how.startsWith("window")) {
        dialog.show();
        QCOMPARE(watcher.texts, ShownTexts(shown.edits));
    } else if (how == "edits") {
        for (TDBEdit* e : dialog.edits)
            e->show();
    } else if (how == "reset") {
        for (TDBEdit* e : dialog.edits)
            e->Reset();
    } else if (how == "grab") {
        dialog.grab();
    }
    QCOMPARE(ShownTexts(dialog.edits), ShownTexts(shown.edits));
    QCOMPARE(ShownTexts(dialog.edits).front(), insert ? QString() : QString("19"));
    for (const auto& spy : spies)
        QVERIFY(spy->count() <= 1);
    for (TDBEdit* e : dialog.edits)
        QVERIFY(!e->Modified());
    t1->Cancel();
}

void TestDBEdit::hiddenEditsKeepTypedTextOnly() {
    Tables tables(kTwo);
    data::TTable* t1 = tables.t->Table1;
    EditDialog dialog(tables.t->DataSource1);
    QVERIFY(dialog.showActive());
    TDBEdit* number = dialog.edit("Nomeropory");
    TDBEdit* type = dialog.edit("Tipopory");

    // A typed text survives the window's hiding and showing, and a post
    // while it is hidden writes it.
    number->setFocus();
    number->selectAll();
    testing::TypeIntoFocus("55");
    dialog.hide();
    QVERIFY(dialog.showActive());
    QCOMPARE(static_cast<QLineEdit*>(number)->text(), QString("55"));
    QVERIFY(number->Modified());
    dialog.hide();
    t1->Post();
    QCOMPARE(tables.t->Table1Nomeropory->AsInteger(), 55);
    QCOMPARE(number->text(), QString("55"));

    // A text typed over one record and given up by a cancel while the
    // window is hidden is not written into the next record by its post.
    QVERIFY(dialog.showActive());
    type->setFocus();
    testing::TypeIntoFocus("xyz");
    dialog.hide();
    t1->Cancel();
    QVERIFY(!type->Modified());
    t1->Next();
    t1->Edit();
    tables.t->Table1R_opory->setAsFloat(300);
    t1->Post();
    QCOMPARE(tables.t->Table1Nomeropory->AsInteger(), 2);
    QCOMPARE(tables.t->Table1Tipopory->AsString(), QString());
    QCOMPARE(tables.t->Table1R_opory->AsFloat(), 300.0);
    t1->First();
    QCOMPARE(tables.t->Table1Tipopory->AsString(), QString());
    QCOMPARE(tables.t->Table1Nomeropory->AsInteger(), 55);
    // Shown, the edits have the record the cursor is on.
    QVERIFY(dialog.showActive());
    QCOMPARE(static_cast<QLineEdit*>(number)->text(), QString("55"));
    QCOMPARE(static_cast<QLineEdit*>(type)->text(), QString());
}

QTEST_MAIN(TestDBEdit)
#include "tst_dbedit.moc"
