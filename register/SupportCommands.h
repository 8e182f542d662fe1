#pragma once
// The main window's commands on one support: add a support to the current
// section, edit the current support, and the support grid's Enter key that
// leads to the edit. Each command sets the dialog's captions, puts the support
// table into insert or edit state and shows the dialog modally; the dialog
// stores or drops the record itself.

class QAction;
class QChar;
class TForm2;

namespace data {
class TDataSet;
}

namespace reg {

// "Добавить опору": a new record before the current support, Line taken from
// the current section. If the insert fails (a pending record that cannot be
// stored), the error propagates and the dialog is not shown.
void AddSupport(TForm2& dialog, data::TDataSet& table1);

// "Редактировать опору": the current support in edit state (a pending record
// stays as it is; an empty view gets a new record instead), then the dialog.
void EditSupport(TForm2& dialog, data::TDataSet& table1);

// The support grid's key handler: Enter is swallowed (key becomes null) and
// clicks the edit menu item; every other key passes unchanged.
void SupportGridKeyPress(QChar& key, QAction& editItem);

} // namespace reg
