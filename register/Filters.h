#pragma once
// The support filters: the range filter built from the filter panel's six
// rows, the over-limit filter of the "Фильтр" menu, cancelling the filter,
// and the rules that decide which edits of a filter row can be typed into.

#include <QString>

#include <array>
#include <optional>
#include <span>
#include <string_view>

class QAction;
class QComboBox;
class QLineEdit;

namespace Ui {
class Form1Layout;
}

namespace data {
class TTable;
}

namespace reg {

// The names written into the filter text, indexed 1 to 6 by the selected
// entry of a row's field chooser (entry 0 "нет" keeps the row off): element
// entry - 1. The data layer matches field names regardless of case.
inline constexpr std::array<std::string_view, 6> FilterFieldNames{
    "nomeropory", "tipopory", "kilometr", "U_ras", "R_opory", "I_opory"};

// The over-limit filter's text: I_opory strictly above the leakage limit
// (tables/LeakageLimit.h), written as the number 40.
inline constexpr std::string_view OverLimitFilterText = "I_opory >40";

// ---- the filter rows --------------------------------------------------------

// The controls of one filter row.
struct FilterRowControls {
    QComboBox* chooser;
    QLineEdit* lower; // "от"
    QLineEdit* upper; // "до"
};

// Rows 1 to 6 of the main window's filter panel, top to bottom.
std::array<FilterRowControls, 6> FilterRows(const Ui::Form1Layout& form);

// Makes a field chooser's text free text: no completion, and an entry is
// selected only by picking it, never by typing its name.
void PrepareFieldChooser(QComboBox& chooser);

// An edit of the chooser's text leaves no entry selected; the text stays as
// edited.
void DropChooserSelection(QComboBox& chooser);

// The chooser rule: entry 0 disables and empties both edits; any other entry,
// or none, enables the lower-bound edit and disables the upper-bound edit,
// keeping both texts.
void ApplyChooserRule(const FilterRowControls& row);

// The lower-bound rule: the upper-bound edit is enabled exactly while the
// lower-bound text is not empty (blanks count). Its text is kept.
void ApplyLowerBoundRule(const FilterRowControls& row);

// ---- the range filter ------------------------------------------------------------

// What the range filter reads from one row.
struct FilterRowValues {
    int entry = 0; // selected entry of the field chooser; -1 when none is selected
    QString lower;
    QString upper;
};

FilterRowValues ReadFilterRow(const FilterRowControls& row);

// The filter text of the rows: for every row that is on, name>='lower' and,
// when the upper bound is not empty, " and " name<='upper'; rows joined by
// " AND ". Bounds are taken as they stand, quotes doubled. Every row must have
// an entry selected (0 to 6).
QString RangeFilterText(std::span<const FilterRowValues> rows);

// The 1-based number of the first row that is on without a field (no entry
// selected), if any.
std::optional<int> RowWithoutField(std::span<const FilterRowValues> rows);

// "Фильтровать": refuses rows without a field with an information box before
// anything changes; otherwise switches filtering off, sets the rows' filter
// text and switches filtering on. A text the data layer refuses throws and
// leaves filtering off.
void ApplyRangeFilter(data::TTable& table, std::span<const FilterRowValues> rows);

// ---- the over-limit filter and cancelling ----------------------------------------

// The check mark of the over-limit menu item. The item is checkable exactly
// while its mark is set, so Qt can never tick it on its own; it only clears
// the checked state of a marked item before its trigger reaches the handler,
// which is why the mark is read from the item's checkability.
bool OverLimitMark(const QAction& item);
void SetOverLimitMark(QAction& item, bool mark);

// "Опоры с I>40 мА": sets the over-limit text, switches filtering to the
// opposite of the item's mark and inverts the mark. A failure (a pending
// support that cannot be stored) leaves the mark as it was.
void ToggleOverLimitFilter(data::TTable& table, QAction& item);

// "Отменить фильтр" on the table: filtering off, then the empty text.
void CancelFilter(data::TTable& table);

} // namespace reg
