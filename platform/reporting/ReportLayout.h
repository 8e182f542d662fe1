#pragma once
// The layout of a report run: which band lands on which page where, and what
// each item prints there. Pure data; painting it is ReportPainter's job.
// All rectangles are in millimetres from the paper's top-left corner.

#include "platform/reporting/QuickRep.h"

#include <QColor>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace reporting {

struct PlacedItem {
    enum class Kind { Text, Shape };

    const TQRPrintable* Item = nullptr;
    Kind kind = Kind::Text;
    QRectF Rect;

    // Text items: the text with its lines separated by '\n', as printed.
    QString Text;
    TQRFont Font;
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool WordWrap = false;
    bool AutoSize = false;
    bool Transparent = false;
    QColor Color = Qt::white;

    // Shapes.
    TQRShapeType Shape = TQRShapeType::qrsRectangle;
    QPen Pen;
    QColor BrushColor = Qt::white;

    QString name() const { return Item ? Item->objectName() : QString(); }
};

struct PlacedBand {
    const TQRBand* Band = nullptr;
    TQRBandType Type = TQRBandType::rbDetail;
    QRectF Rect;
    QColor Color = Qt::white;
    std::vector<PlacedItem> Items;

    // The item placed from the design item of that name, or nullptr.
    const PlacedItem* item(const QString& name) const;
};

struct LayoutPage {
    int Number = 1;
    double PaperWidth = 210;
    double PaperHeight = 297;
    std::vector<PlacedBand> Bands;

    // The bands of one kind, in order from the top.
    std::vector<const PlacedBand*> bands(TQRBandType type) const;
};

// Caption text as printed: lines split at carriage returns, line feeds dropped.
QString PrintedLines(const QString& text);
// Extent of an unwrapped text in millimetres (widest line, all lines).
QSizeF TextExtent(const TQRFont& font, const QString& lines);

// Tolerance of geometric comparisons, in millimetres.
inline constexpr double kLayoutEpsilon = 1e-6;

// Lays out one run of a report over its data set. The data set's cursor is moved
// from its first record to its last; OnPrint events fire as items are placed.
class ReportLayoutRun {
public:
    explicit ReportLayoutRun(TQuickRep& report);
    bool Execute(const TQuickRep::PageSink& sink, const TQuickRep::RowHook& afterRow);

private:
    void startPage(bool columnHeader);
    bool finishPage(bool last);
    void place(const TQRBand* band, double top);
    void placeAt(const TQRBand* band);
    PlacedItem placeItem(const TQRPrintable* item, const QRectF& bandRect, double bandWidth);

    TQuickRep& m_report;
    const TQuickRep::PageSink* m_sink = nullptr;
    RunContext m_context;
    LayoutPage m_page;
    double m_y = 0;
    int m_pageCount = 0;
};

} // namespace reporting
