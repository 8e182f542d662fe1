/*
 * Gets the shared support dialog ready for adding or editing. It sets the dialog's captions, puts
 * the support table into insert or edit state, and then runs the dialog modally.
 */
#include "register/SupportCommands.h"

#include "dialog/Form2.h"
#include "platform/data/DataSet.h"

#include <QAction>
#include <QChar>

namespace reg {

namespace {

// Adding and editing share one dialog, so each command sets both captions again.
void SetCaptions(TForm2& dialog, const QString& caption, const QString& button) {
    dialog.setWindowTitle(caption);
    dialog.Button1->setText(button);
}

} // namespace

void AddSupport(TForm2& dialog, data::TDataSet& table1) {
    SetCaptions(dialog, QStringLiteral("Добавление новой опоры"), QStringLiteral("добавить"));
    table1.Insert();
    dialog.ShowModal();
}

void EditSupport(TForm2& dialog, data::TDataSet& table1) {
    SetCaptions(dialog, QStringLiteral("Редактирование данных по опоре"),
                QStringLiteral("Сохранить"));
    table1.Edit();
    dialog.ShowModal();
}

void SupportGridKeyPress(QChar& key, QAction& editItem) {
    if (key != QLatin1Char('\r'))
        return;
    // Clearing the key keeps the grid from handling Enter itself. Triggering the action runs
    // whatever handler is bound to the edit item.
    key = QChar();
    editItem.trigger();
}

} // namespace reg
