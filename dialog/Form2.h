#pragma once
// The support record dialog: six data-aware edits over the current support of
// the main window's support table, a confirm button that checks, stores and
// recalculates the section, and a cancel button.
//
// The dialog keeps no data of its own. It gets what it uses of the main
// window from its creator: the support data source (the edits' source, whose
// dataset is the support table that the dialog stores or cancels) and the
// recalculation menu action, which the save triggers after storing. The
// caller sets the captions and puts the support table into insert or edit
// state before ShowModal().

#include "ui_Form2.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QAction;
class QChar;

namespace data {
class TDataSet;
class TDataSource;
} // namespace data

class TForm2 : public QDialog, public Ui::Form2Layout {
    Q_OBJECT

public:
    // n8Click runs the click of the main window's "Расчитать" item. It is
    // called directly, not through the item's signal, so that its errors reach
    // the save (and leave the dialog open) without crossing Qt's code.
    explicit TForm2(data::TDataSource* dataSource1 = nullptr, std::function<void()> n8Click = {},
                    QWidget* parent = nullptr);
    ~TForm2() override;

    // The main window's support data source; the six edits are bound to it.
    data::TDataSource* DataSource1() const { return m_dataSource1; }
    void setDataSource1(data::TDataSource* dataSource1);
    // The click of the main window's recalculation item, run by the save.
    void setN8Click(std::function<void()> n8Click) { m_n8Click = std::move(n8Click); }

    // Shows the dialog modally; returns when it has closed.
    int ShowModal();

    // Handlers. Button1Click and Button2Click throw what fails (the silent
    // abort after a refused check); as the buttons' click handlers their
    // errors are shown in the general error box and the dialog stays open.
    void FormShow();
    // OnKeyPress of the six edits: Enter moves on to the next tab stop.
    void DBEdit1KeyPress(QChar& key);
    // The save: three checks, Post, the recalculation, close.
    void Button1Click();
    // The cancel: Cancel, close.
    void Button2Click();

    // A close that does not come from the two buttons (the system's close
    // key, reject()) is the cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The support table: the data source's dataset.
    data::TDataSet* table1() const;

    QPointer<data::TDataSource> m_dataSource1;
    std::function<void()> m_n8Click;
};
