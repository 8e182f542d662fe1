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

void paintShape(QPainter& painter, const BandLook::Item& item, const QRectF& rect) {
    painter.setPen(item.Pen);
    painter.setBrush(item.BrushColor);
    switch (item.Shape) {
    case TQRShapeType::qrsRectangle:
        painter.drawRect(toPixels(rect));
        break;
    }
}

void paintText(QPainter& painter, const TextLook& look, QStringView text, const QRectF& mm) {
    const QRectF rect = toPixels(mm);
    if (!look.Transparent)
        painter.fillRect(rect, look.Color);
    if (text.isEmpty())
        return;
    painter.setFont(look.PaintFont);
    painter.setPen(look.Font.Color);
    int flags = int(look.Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    if (look.WordWrap)
        flags |= Qt::TextWordWrap;
    // A sized-to-text item is never cut off by rounding of its measured width;
    // a fixed-size item is clipped to its rectangle.
    if (look.AutoSize)
        flags |= Qt::TextDontClip;
    painter.drawText(rect, flags, QString::fromRawData(text.data(), text.size()));
}

} // namespace

void PaintPage(QPainter& painter, const LayoutPage& page, double unitsPerMm) {
    painter.save();
    const double scale = unitsPerMm / kPixelsPerMm;
    painter.scale(scale, scale);
    for (const PlacedBand& band : page.Bands) {
        const QColor color = band.Color();
        if (color.isValid() && color != QColor(Qt::white) && color.alpha() > 0)
            painter.fillRect(toPixels(band.Rect), color);
        band.visit([&](const BandLook::Item& item,
                       const QRectF& rect) { paintShape(painter, item, rect); },
                   [&](const BandLook::Item&, const TextLook& look, QStringView text,
                       const QRectF& rect) { paintText(painter, look, text, rect); });
    }
    painter.restore();
}

} // namespace reporting
