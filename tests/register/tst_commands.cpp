// The main window's commands through its real menu items and grid: the
// calculation, the support dialog's add and edit (with the dialog driven by
// keys and clicks), and the print command's preview.

#include "tests/fixtures/MessageBoxes.h"
#include "tests/register/ZeltFixture.h"

#include "dialog/Form2.h"
#include "platform/data/DataSource.h"
#include "platform/reporting/PreviewWindow.h"
#include "platform/reporting/QuickRep.h"
#include "platform/widgets/MessageDlg.h"
#include "platform/widgets/TDBEdit.h"
#include "platform/widgets/TDBGrid.h"
#include "register/Form1.h"
#include "report/QRListForm.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Runs `action` once the modal support dialog is shown (inside its own loop).
void whenDialogShown(const TForm2* dialog, std::function<void()> action) {
    // Polls every 10 ms because the dialog is modal: the command that shows it returns only after
    // the dialog closes, so the test must act from timer ticks that run inside the dialog's own
    // event loop. The timer has no parent and deletes itself after its one action.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, dialog = QPointer(dialog), action = std::move(action)] {
                         // Keeps polling until the dialog exists and is visible. The QPointer
                         // turns null if the dialog is destroyed.
                         if (!dialog || !dialog->isVisible())
                             return;
                         // Stops before acting, so the action cannot run twice while its clicks
                         // spin further event loops.
                         timer->stop();
                         timer->deleteLater();
                         action();
                     });
    timer->start();
}

// Finds preview windows by title, so a preview a test left open does not carry into the next test.
void closePreviews() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String("Print Preview"))
            w->close();
}

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void calculateFromMenu();
    void calculationErrorShownInErrorBox();
    void addSupportThroughDialog();
    void failedRecalculationKeepsDialogOpen();
    void doubleClickAndEnterOpenTheEditCommand_data();
    void doubleClickAndEnterOpenTheEditCommand();
    void printOpensOnePreview();

private:
    // An empty `u` means a support with no measured voltage. The resistance defaults to 200 ohm.
    void addSupport(int line, double km, int number, std::optional<double> u,
                    std::optional<double> r = 200.0) {
        fixtures::Support s(line, km, number);
        s.uIzmer = u;
        s.r = r;
        m_zelt->addSupport(s);
    }

    std::unique_ptr<ZeltFixture> m_zelt;
    std::unique_ptr<ZeltForms> m_forms;
    // Borrowed from m_forms and cleared in cleanup before the forms are released.
    TForm1* m_form = nullptr;
    // Holds the id of the section returned by addSection, which the supports are added to.
    int m_line = 0;
};

// Every test starts from one section with three supports at 0, 0.06 and 0.12 km. Only the two end
// supports have measured voltages, 5.0 V and 8.0 V.
void TestCommands::init() {
    m_zelt = std::make_unique<ZeltFixture>();
    QVERIFY(m_zelt->isValid());
    m_line = m_zelt->addSection(QStringLiteral("Ружино - Лазо"));
    addSupport(m_line, 0.000, 1, 5.0);
    addSupport(m_line, 0.060, 2, {});
    addSupport(m_line, 0.120, 3, 8.0);

    m_forms = std::make_unique<ZeltForms>();
    m_form = m_forms->Form1.get();
    // Grid clicks need the window to be really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

// Closes previews first, then releases the forms before the fixture they were opened on.
void TestCommands::cleanup() {
    closePreviews();
    m_form = nullptr;
    m_forms.reset();
    m_zelt.reset();
}

// The middle support at 0.06 km lies halfway between 5.0 V and 8.0 V, which gives 6.5 V. 6.5 V
// over 200 ohm gives 32.5, so the current is stored in milliamperes. The command must also keep
// record 2 current and leave no controls disabled.
void TestCommands::calculateFromMenu() {
    fixtures::MessageBoxRecorder boxes;
    m_form->Table1->setRecNo(2);
    m_form->N8->trigger();
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(m_form->Table1->RecNo(), 2);
    QCOMPARE(m_form->Table1U_ras->AsFloat(), 6.5);
    QCOMPARE(m_form->Table1I_opory->AsFloat(), 32.5);
    QCOMPARE(m_form->Table1->DisableCount(), 0);
}

// Support 4 shares chainage 0.120 with support 3, so the two measured points are zero kilometres
// apart. The test expects a division-by-zero message from that.
void TestCommands::calculationErrorShownInErrorBox() {
    // A second support at the last chainage, with another voltage.
    m_form->Table1->Append();
    m_form->Table1Nomeropory->setAsInteger(4);
    m_form->Table1Kilometr->setAsFloat(0.120);
    m_form->Table1U_izmer->setAsFloat(9.0);
    m_form->Table1R_opory->setAsFloat(200.0);
    m_form->Table1->Post();
    fixtures::MessageBoxRecorder boxes;
    m_form->N8->trigger();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QStringLiteral("Floating point division by zero."));
    QCOMPARE(boxes.last().icon, widgets::MessageIcon::Stop);
    // The failing path must still re-enable the controls.
    QCOMPARE(m_form->Table1->DisableCount(), 0);
    // The grid follows the table again.
    m_form->Table1->First();
    QCOMPARE(m_form->DBGrid1->currentIndex().row(), 0);
}

// Record 3 is current, so the new row is expected to be inserted at position 3 in insert state.
// The dialog gets number 9, chainage 0.09 and 100 ohm. After saving, chainage order puts it third:
// 0, 0.06, 0.09, 0.12. It is then interpolated as 5 + 3·0.09/0.12 = 7.25 V, and 7.2 V over 100 ohm
// gives 72.0.
void TestCommands::addSupportThroughDialog() {
    fixtures::MessageBoxRecorder boxes;
    m_form->Table1->setRecNo(3);
    bool sawNewRowThird = false;
    // Captured locals stay alive because trigger() returns only after the dialog's loop ends.
    whenDialogShown(m_form->Form2, [&] {
        QCOMPARE(m_form->Form2->windowTitle(), QStringLiteral("Добавление новой опоры"));
        QCOMPARE(m_form->Form2->Button1->text(), QStringLiteral("добавить"));
        sawNewRowThird = m_form->Table1->State() == data::TDataSetState::dsInsert &&
                         m_form->Table1->RecNo() == 3;
        QTest::keyClicks(m_form->Form2->DBEdit1, QStringLiteral("9"));
        // Uses the system decimal point so the edit parses the text as 0.09 in any locale.
        QTest::keyClicks(m_form->Form2->DBEdit4, QStringLiteral("0") +
                                                     QLocale::system().decimalPoint() +
                                                     QStringLiteral("09"));
        QTest::keyClicks(m_form->Form2->DBEdit6, QStringLiteral("100"));
        QTest::mouseClick(m_form->Form2->Button1, Qt::LeftButton);
    });
    m_form->N1->trigger();

    QVERIFY(sawNewRowThird);
    QVERIFY(!m_form->Form2->isVisible());
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(m_form->Table1->State(), data::TDataSetState::dsBrowse);
    QCOMPARE(m_form->Table1->RecordCount(), 4);
    // Stored in chainage order and recalculated: 0.09 km lies at 7.25 V, so 7.2 V (ties to even)
    // over 100 ohm.
    m_form->Table1->setRecNo(3);
    QCOMPARE(m_form->Table1Nomeropory->AsInteger(), 9);
    QCOMPARE(m_form->Table1U_ras->AsFloat(), 7.2);
    QCOMPARE(m_form->Table1I_opory->AsFloat(), 72.0);
}

// A resistance of 0 makes the recalculation divide by zero. The dialog must stay open after the
// failure, but the new record is already stored.
void TestCommands::failedRecalculationKeepsDialogOpen() {
    fixtures::MessageBoxRecorder boxes;
    bool openAfterSave = false;
    whenDialogShown(m_form->Form2, [&] {
        QTest::keyClicks(m_form->Form2->DBEdit1, QStringLiteral("5"));
        QTest::keyClicks(m_form->Form2->DBEdit4, QStringLiteral("0") +
                                                     QLocale::system().decimalPoint() +
                                                     QStringLiteral("03"));
        QTest::keyClicks(m_form->Form2->DBEdit6, QStringLiteral("0"));
        QTest::mouseClick(m_form->Form2->Button1, Qt::LeftButton);
        openAfterSave = m_form->Form2->isVisible();
        // Without this cancel, the modal loop never ends and trigger() would not return.
        QTest::mouseClick(m_form->Form2->Button2, Qt::LeftButton);
    });
    m_form->N1->trigger();

    QVERIFY(openAfterSave);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QStringLiteral("Floating point division by zero."));
    // The support was stored before the recalculation failed.
    QCOMPARE(m_form->Table1->RecordCount(), 4);
    QCOMPARE(m_form->Table1->State(), data::TDataSetState::dsBrowse);
}

void TestCommands::doubleClickAndEnterOpenTheEditCommand_data() {
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("double click") << false;
    QTest::newRow("Enter") << true;
}

// Both ways open the second grid row (index 1), which is record 2 because record numbers start at
// 1. The callback records caption, button text, record and state while the dialog is open, then
// cancels. After the cancel the table must be back in browse state.
void TestCommands::doubleClickAndEnterOpenTheEditCommand() {
    QFETCH(bool, byEnter);
    QString caption, button;
    int recNo = 0;
    data::TDataSetState state = data::TDataSetState::dsBrowse;
    whenDialogShown(m_form->Form2, [&] {
        caption = m_form->Form2->windowTitle();
        button = m_form->Form2->Button1->text();
        recNo = m_form->Table1->RecNo();
        state = m_form->Table1->State();
        QTest::mouseClick(m_form->Form2->Button2, Qt::LeftButton);
    });

    auto* grid = m_form->DBGrid1;
    const QRect second = grid->visualRect(grid->model()->index(1, 0));
    if (byEnter) {
        // The first click makes the second row current, so that Return acts on it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
        QTest::keyClick(grid, Qt::Key_Return);
    } else {
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    }

    QCOMPARE(caption, QStringLiteral("Редактирование данных по опоре"));
    QCOMPARE(button, QStringLiteral("Сохранить"));
    QCOMPARE(recNo, 2);
    QCOMPARE(state, data::TDataSetState::dsEdit);
    QCOMPARE(m_form->Table1->State(), data::TDataSetState::dsBrowse);
}

// N10 blocks while its preview is open, so the checks run from a stack timer inside that wait.
// After renaming the section, a second N10 must return at once rather than open another preview.
// The report title must then end with the new section name.
void TestCommands::printOpensOnePreview() {
    QVERIFY(!reporting::TQuickRep::PreviewOpen());
    // The command waits while the preview is open: act from inside its loop,
    // once the report has been built into it.
    bool secondReturnedAtOnce = false;
    QString titleAfterSecond;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        reporting::TQRPreview* preview = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<reporting::TQRPreview*>(w); p && p->isVisible())
                preview = p;
        // Waits until the report has been built into a visible preview.
        if (!preview || !preview->Complete())
            return;
        poll.stop();
        m_form->Table2->Edit();
        m_form->Table2Line->setAsString(QStringLiteral("Другой"));
        m_form->Table2->Post();
        m_form->N10->trigger();
        secondReturnedAtOnce = true;
        titleAfterSecond = m_form->QRListForm->QRLabel8->Caption();
        // Closing the preview ends the first command's wait, so the outer trigger() returns.
        preview->close();
    });
    poll.start();
    m_form->N10->trigger();

    QVERIFY(secondReturnedAtOnce);
    QVERIFY(titleAfterSecond.endsWith(QStringLiteral("по участку Другой")));
    QVERIFY(!reporting::TQuickRep::PreviewOpen());
    // The report run leaves the last support current.
    QCOMPARE(m_form->Table1->RecNo(), 3);
}

// Creates the application and runs each private slot, with init and cleanup around every one.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
