#pragma once
// Painting of the support grid's over-limit rows. The grid draws every cell
// first; then, in a row whose support is over the leakage limit, the whole
// cell is painted over in red (in the selection colour on the selected row)
// and the cell gets a text of its own: floats by the fixed-point rule, with a
// point whatever the regional settings, instead of the fields' display
// formats. Rows at or below the limit keep the grid's drawing.

#include <QString>

#include <optional>

class QPainter;
class QRect;

namespace data {
class TDataSet;
class TField;
} // namespace data

namespace widgets {
class TColumn;
}

namespace reg {

// The text of a cell of an over-limit row: a float field by the fixed-point
// rule with minimum width 5 and three decimals when fieldName is exactly
// "Kilometr", one otherwise (empty when null); any other field its AsString.
QString OverLimitCellText(const data::TField& field, const QString& fieldName);

// The text PaintSupportCell writes over a cell of the row the support
// table's field objects read; nothing for a row at or below the limit, where
// the grid's own text stands.
std::optional<QString> SupportCellPaintedText(const widgets::TColumn& column,
                                              const data::TDataSet& table,
                                              const data::TField& current);

// Paints over one cell that the grid has just drawn, while the support table's
// field objects read the painted row. The painter comes as the grid left it:
// the column's font, the text colour as a pen (the selection's on the
// selected row). The column's field is looked up in `table` by name;
// `current` is the support's leakage current.
void PaintSupportCell(QPainter& canvas, const QRect& rect, const widgets::TColumn& column,
                      bool selected, const data::TDataSet& table, const data::TField& current);

} // namespace reg
