// Message boxes: the platform's titles, icons and buttons, the test hook, and
// the real box's keys (which button has the focus, what Esc gives).

#include "platform/widgets/Application.h"
#include "platform/widgets/MessageDlg.h"
#include "tests/fixtures/MessageBoxes.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace widgets;

// Registering these enum and flag types lets QTest columns and QFETCH carry them.
Q_DECLARE_METATYPE(widgets::TMsgDlgType)
Q_DECLARE_METATYPE(widgets::TMsgDlgButtons)
Q_DECLARE_METATYPE(widgets::MessageIcon)

class TestMessageDlg : public QObject {
    Q_OBJECT
private slots:
    void request_data();
    void request();
    void recorderAnswersInOrder();
    void realBoxKeys_data();
    void realBoxKeys();
    void realBoxShowsPlainTextOnLines();
    void beepIsHookable();
};

void TestMessageDlg::request_data() {
    QTest::addColumn<TMsgDlgType>("type");
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<QString>("title");
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("focused");
    QTest::addColumn<int>("escape");

    // For a No/OK warning, No is both the focused button and the Esc result, so a careless Enter
    // or Esc never confirms.
    QTest::newRow("warning No OK")
        << TMsgDlgType::mtWarning << TMsgDlgButtons(mbNo | mbOK) << "Warning"
        << MessageIcon::Warning << QStringList{"&No", "OK"} << int(mrNo) << int(mrNo);
    // The order on the box is the platform's, not the order of the flags.
    QTest::newRow("warning OK No")
        << TMsgDlgType::mtWarning << TMsgDlgButtons(mbOK | mbNo) << "Warning"
        << MessageIcon::Warning << QStringList{"&No", "OK"} << int(mrNo) << int(mrNo);
    // With OK as the only button, Enter and Esc both give mrOk.
    QTest::newRow("error OK") << TMsgDlgType::mtError << TMsgDlgButtons(mbOK) << "Error"
                              << MessageIcon::Stop << QStringList{"OK"} << int(mrOk) << int(mrOk);
    QTest::newRow("information OK")
        << TMsgDlgType::mtInformation << TMsgDlgButtons(mbOK) << "Information"
        << MessageIcon::Information << QStringList{"OK"} << int(mrOk) << int(mrOk);
    // Here OK takes the focus while Esc gives Cancel, unlike the warning rows.
    QTest::newRow("confirm OK Cancel")
        << TMsgDlgType::mtConfirmation << TMsgDlgButtons(mbOK | mbCancel) << "Confirm"
        << MessageIcon::Question << QStringList{"OK", "Cancel"} << int(mrOk) << int(mrCancel);
    QTest::newRow("confirm Yes No Cancel")
        << TMsgDlgType::mtConfirmation << TMsgDlgButtons(mbYes | mbNo | mbCancel) << "Confirm"
        << MessageIcon::Question << QStringList{"&Yes", "&No", "Cancel"} << int(mrYes)
        << int(mrCancel);
    // mtCustom shows no icon and takes the application title instead of a fixed word.
    QTest::newRow("custom") << TMsgDlgType::mtCustom << TMsgDlgButtons(mbOK) << ApplicationTitle()
                            << MessageIcon::None << QStringList{"OK"} << int(mrOk) << int(mrOk);
}

void TestMessageDlg::request() {
    QFETCH(TMsgDlgType, type);
    QFETCH(TMsgDlgButtons, buttons);
    // While the recorder lives it captures each MessageDlg request, so no real box appears and
    // count() grows by one per call.
    fixtures::MessageBoxRecorder recorder;
    // The text carries a \r line break; the recorder must see it unchanged, while the real box
    // shows it as \n.
    const int result = MessageDlg(QStringLiteral("Текст\rвторая строка"), type, buttons, 0);
    QCOMPARE(recorder.count(), 1);
    const MessageBoxRequest& r = recorder.last();
    QTEST(r.title, "title");
    QTEST(r.icon, "icon");
    QTEST(r.captions(), "captions");
    QTEST(r.defaultResult, "focused");
    QTEST(r.escapeResult, "escape");
    QCOMPARE(r.text, QStringLiteral("Текст\rвторая строка"));
    // Unanswered, the recorder presses the focused button.
    QCOMPARE(result, r.defaultResult);
}

// Queued answers are used in the order they were set; once they run out, the third call falls back
// to the focused button, mrNo for a No/OK warning.
void TestMessageDlg::recorderAnswersInOrder() {
    fixtures::MessageBoxRecorder recorder;
    recorder.setNextAnswer(mrOk);
    recorder.setNextAnswer(mrCancel);
    QCOMPARE(MessageDlg("a", TMsgDlgType::mtWarning, mbNo | mbOK), int(mrOk));
    QCOMPARE(MessageDlg("b", TMsgDlgType::mtConfirmation, mbOK | mbCancel), int(mrCancel));
    QCOMPARE(MessageDlg("c", TMsgDlgType::mtWarning, mbNo | mbOK), int(mrNo));
    QCOMPARE(recorder.count(), 3);
    QCOMPARE(recorder.requests()[1].text, QString("b"));
}

void TestMessageDlg::realBoxKeys_data() {
    QTest::addColumn<TMsgDlgType>("type");
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("focusedCaption");

    QTest::newRow("warning Esc") << TMsgDlgType::mtWarning << TMsgDlgButtons(mbNo | mbOK)
                                 << QList<int>{Qt::Key_Escape} << int(mrNo) << "&No";
    QTest::newRow("warning Enter") << TMsgDlgType::mtWarning << TMsgDlgButtons(mbNo | mbOK)
                                   << QList<int>{Qt::Key_Return} << int(mrNo) << "&No";
    // Tab moves the focus from No to OK before Enter, so the result is mrOk while the focused
    // caption column stays "&No".
    QTest::newRow("warning Tab Enter")
        << TMsgDlgType::mtWarning << TMsgDlgButtons(mbNo | mbOK)
        << QList<int>{Qt::Key_Tab, Qt::Key_Return} << int(mrOk) << "&No";
    QTest::newRow("confirm Enter") << TMsgDlgType::mtConfirmation << TMsgDlgButtons(mbOK | mbCancel)
                                   << QList<int>{Qt::Key_Return} << int(mrOk) << "OK";
    QTest::newRow("confirm Esc") << TMsgDlgType::mtConfirmation << TMsgDlgButtons(mbOK | mbCancel)
                                 << QList<int>{Qt::Key_Escape} << int(mrCancel) << "OK";
    // Esc on a box that has only OK still yields mrOk.
    QTest::newRow("error Esc") << TMsgDlgType::mtError << TMsgDlgButtons(mbOK)
                               << QList<int>{Qt::Key_Escape} << int(mrOk) << "OK";
}

void TestMessageDlg::realBoxKeys() {
    QFETCH(TMsgDlgType, type);
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(QList<int>, keys);
    QFETCH(QString, focusedCaption);
    // Any handler still installed would take the call, and this test needs the real QMessageBox to
    // be shown.
    QVERIFY(!MessageBoxHook::hasHandler());

    // The callback runs while the real box is up and sends every key in the row to it; its int
    // argument is ignored.
    fixtures::RealBoxDriver driver([&](QMessageBox& box, int) {
        for (int key : keys)
            fixtures::RealBoxDriver::Press(box, Qt::Key(key));
    });
    const int result = MessageDlg(QStringLiteral("Question?"), type, buttons);
    QTEST(result, "expected");
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].focused, focusedCaption);
    // A MessageDlgRequest built from the same type and buttons gives the caption order the real
    // box must match.
    QCOMPARE(driver.seen[0].captions, MessageDlgRequest("x", type, buttons).captions());
}

void TestMessageDlg::realBoxShowsPlainTextOnLines() {
    // Starting from AutoText, the check below can only pass if the box itself switched to
    // PlainText.
    Qt::TextFormat format = Qt::AutoText;
    fixtures::RealBoxDriver driver([&](QMessageBox& box, int) {
        format = box.textFormat();
        fixtures::RealBoxDriver::Press(box, Qt::Key_Escape);
    });
    // The bold tags must show literally rather than as markup, and the \r must reach the box as
    // \n.
    MessageDlg(QStringLiteral("Удалить все опоры на участке \r<b>name</b> ?"),
               TMsgDlgType::mtWarning, mbNo | mbOK);
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].text, QStringLiteral("Удалить все опоры на участке \n<b>name</b> ?"));
    QCOMPARE(format, Qt::PlainText);
}

void TestMessageDlg::beepIsHookable() {
    // While the counter lives, each Beep call adds one to it.
    fixtures::BeepCounter beeps;
    Beep();
    Beep();
    QCOMPARE(beeps.count(), 2);
}

QTEST_MAIN(TestMessageDlg)
#include "tst_messagedlg.moc"
