#include "platform/reporting/ReportPainter.h"

#include <QPainter>

namespace reporting {

namespace {

// Painting is done in pixels at 96 dots per inch, the unit of font heights and pen
// widths; the painter's scale takes them to the device.
constexpr double kPixelsPerMm = 96.0 / 25.4;

QRectF toPixels(const QRectF& mm) {
    return QRectF(mm.topLeft() * kPixelsPerMm, mm.size() * kPixelsPerMm);
}

void paintShape(QPainter& painter, const PlacedItem& item) {
    painter.setPen(item.Pen);
    painter.setBrush(item.BrushColor);
    switch (item.Shape) {
    case TQRShapeType::qrsRectangle:
        painter.drawRect(toPixels(item.Rect));
        break;
    }
}

void paintText(QPainter& painter, const PlacedItem& item) {
    const QRectF rect = toPixels(item.Rect);
    if (!item.Transparent)
        painter.fillRect(rect, item.Color);
    if (item.Text.isEmpty())
        return;
    painter.setFont(item.Font.toQFont());
    painter.setPen(item.Font.Color);
    int flags = int(item.Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    if (item.WordWrap)
        flags |= Qt::TextWordWrap;
    // A sized-to-text item is never cut off by rounding of its measured width;
    // a fixed-size item is clipped to its rectangle.
    if (item.AutoSize)
        flags |= Qt::TextDontClip;
    painter.drawText(rect, flags, item.Text);
}

} // namespace

void PaintPage(QPainter& painter, const LayoutPage& page, double unitsPerMm) {
    painter.save();
    const double scale = unitsPerMm / kPixelsPerMm;
    painter.scale(scale, scale);
    for (const PlacedBand& band : page.Bands) {
        if (band.Color.isValid() && band.Color != QColor(Qt::white) && band.Color.alpha() > 0)
            painter.fillRect(toPixels(band.Rect), band.Color);
        for (const PlacedItem& item : band.Items) {
            if (item.kind == PlacedItem::Kind::Shape)
                paintShape(painter, item);
            else
                paintText(painter, item);
        }
    }
    painter.restore();
}

} // namespace reporting
