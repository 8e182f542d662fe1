#include "register/GridPainting.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/FormatFloat.h"
#include "platform/widgets/TDBGrid.h"
#include "tables/LeakageLimit.h"

#include <QFontMetrics>
#include <QPainter>

namespace reg {

namespace {

const QColor clRed(255, 0, 0);

} // namespace

QString OverLimitCellText(const data::TField& field, const QString& fieldName) {
    if (field.DataType() != data::TFieldType::ftFloat)
        return field.AsString();
    if (field.IsNull())
        return {};
    const int decimals = fieldName == QLatin1String("Kilometr") ? 3 : 1;
    return rtl::FloatToFixed(field.AsFloat(), 5, decimals);
}

std::optional<QString> SupportCellPaintedText(const widgets::TColumn& column,
                                              const data::TDataSet& table,
                                              const data::TField& current) {
    const data::TField* field = table.FieldByName(column.FieldName());
    // A null current reads as 0.
    if (!IsOverLeakageLimit(current.AsFloat()))
        return std::nullopt;
    return OverLimitCellText(*field, column.FieldName());
}

void PaintSupportCell(QPainter& canvas, const QRect& rect, const widgets::TColumn& column,
                      bool selected, const data::TDataSet& table, const data::TField& current) {
    const std::optional<QString> painted = SupportCellPaintedText(column, table, current);
    if (!painted)
        return;
    const QString& text = *painted;

    const QColor brush =
        selected ? column.Grid()->palette().color(QPalette::Active, QPalette::Highlight) : clRed;
    canvas.setBrush(brush);
    canvas.setBackground(brush);
    canvas.fillRect(rect, brush);
    if (text.isEmpty())
        return;

    // The text ends 4 pixels left of the cell's right edge, its top at the
    // cell's top, on the brush colour; a text wider than the cell runs over
    // the cell to its left.
    const QFontMetrics metrics = canvas.fontMetrics();
    const int width = metrics.horizontalAdvance(text);
    const int x = rect.left() + rect.width() - width - 4;
    if (x < rect.left()) // the cell itself is filled already
        canvas.fillRect(QRect(x, rect.top(), rect.left() - x, metrics.height()), brush);
    canvas.drawText(QPoint(x, rect.top() + metrics.ascent()), text);
}

} // namespace reg
