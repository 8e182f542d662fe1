#pragma once
// The section list's commands: adding a section, storing it with Enter, and
// deleting a section together with all of its supports.

#include <QString>

#include <functional>

class QChar;
class QWidget;

namespace data {
class TDataSet;
class TStringField;
} // namespace data

namespace reg {

// "Добавить": a new empty section before the current one, in insert state.
// A pending section is settled first (stored when changed, dropped when it
// is an untouched new row).
void AddSection(data::TDataSet& table2);

// The section grid's key handler: Enter is swallowed (key becomes null) and
// stores a pending section, a new one first, then a changed one; in browse
// state it does nothing. Every other key passes unchanged.
void SectionGridKeyPress(QChar& key, data::TDataSet& table2);

// The warning that "Удалить" shows for a section of that name.
QString DeleteSectionQuestion(const QString& sectionName);

// "Удалить": asks first (anything but OK ends in a silent abort); then the
// support filter is cleared, every support of the current section is deleted
// in chainage order with the bound controls following, and then the section
// itself. A refusal ends the command with the error; what was deleted before
// it stays deleted. The whole deletion becomes durable at once, when control
// returns to the event loop.
void DeleteSection(data::TDataSet& table2, const data::TStringField& table2Line,
                   data::TDataSet& table1);

// Makes Ctrl+Del in `grid` run `command` instead of the grid's own deletion
// of the current record alone. The command runs guarded: an error is shown in
// the general error box.
void RouteDeleteKey(QWidget& grid, std::function<void()> command);

} // namespace reg
