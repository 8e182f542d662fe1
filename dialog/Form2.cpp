#include "dialog/Form2.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/MessageDlg.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {

// Refuses the save when the edit's text is empty: beep, error box, silent end.
void RequireText(const widgets::TDBEdit* edit, const QString& message) {
    if (!edit->text().isEmpty())
        return;
    widgets::Beep();
    widgets::MessageDlg(message, widgets::TMsgDlgType::mtError, widgets::mbOK, 0);
    rtl::Abort();
}

} // namespace

TForm2::TForm2(data::TDataSource* dataSource1, std::function<void()> n8Click, QWidget* parent)
    : QDialog(parent), m_n8Click(std::move(n8Click)) {
    setupUi(this);
    // Dialog frame with a title bar only: no system menu, no close box, no
    // minimize or maximize button; the size is fixed.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(widgets::VclFont(QStringLiteral("MS Sans Serif"), 11));
    setFixedSize(365, 85);

    // Neither button is pressed by Enter unless it has the focus.
    for (QPushButton* button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    for (widgets::TDBEdit* edit : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6})
        edit->OnKeyPress = [this](QChar& key) { DBEdit1KeyPress(key); };
    // An error leaving a button's handler is shown right here, in the general
    // error box (nothing for the silent abort), rather than unwinding through
    // the button's and the application's event code, which keeps no cleanups
    // for exceptions. The click ends there and the dialog stays open.
    connect(Button1, &QPushButton::clicked, this,
            widgets::GuardedHandler(this, &TForm2::Button1Click));
    connect(Button2, &QPushButton::clicked, this,
            widgets::GuardedHandler(this, &TForm2::Button2Click));

    setDataSource1(dataSource1);
}

TForm2::~TForm2() = default;

void TForm2::setDataSource1(data::TDataSource* dataSource1) {
    m_dataSource1 = dataSource1;
    for (widgets::TDBEdit* edit : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6})
        edit->setDataSource(dataSource1);
}

data::TDataSet* TForm2::table1() const {
    return m_dataSource1 ? m_dataSource1->DataSet() : nullptr;
}

int TForm2::ShowModal() {
    return exec();
}

void TForm2::FormShow() {
    DBEdit1->setFocus(Qt::OtherFocusReason);
}

void TForm2::DBEdit1KeyPress(QChar& key) {
    if (key != QLatin1Char('\r'))
        return;
    key = QChar();
    focusNextChild();
}

void TForm2::Button1Click() {
    RequireText(DBEdit4, QStringLiteral("Не указан пикетаж новой опоры!"));
    RequireText(DBEdit1, QStringLiteral("Не указан номер новой опоры!"));
    RequireText(DBEdit6, QStringLiteral("Не указано сопротивление новой опоры!"));

    // Without a support table there is nothing to store: the data layer's
    // refusal for a dataset that is not being edited.
    data::TDataSet* table = table1();
    if (!table)
        throw rtl::EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    table->Post();
    // The recalculation; its failure leaves the dialog open over the stored
    // support.
    if (m_n8Click)
        m_n8Click();
    accept();
}

void TForm2::Button2Click() {
    if (data::TDataSet* table = table1(); table && table->Active())
        table->Cancel();
    QDialog::done(QDialog::Rejected);
}

void TForm2::reject() {
    // Reached by a close request from outside (the system's close key): the
    // same as the cancel button. If the cancel fails, the dialog stays open.
    try {
        Button2Click();
    } catch (...) {
        widgets::HandleException();
    }
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    widgets::CentreOnScreen(*this, widgets::ScreenArea::WholeScreen);
    FormShow();
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // Esc closes nothing; in an edit it has already restored the text.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // There is no default button: Enter presses the button that has the
        // focus, and nothing else.
        event->accept();
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button && button->window() == this && button->isEnabled() && !event->isAutoRepeat())
            button->click();
        return;
    }
    default:
        QDialog::keyPressEvent(event);
    }
}
