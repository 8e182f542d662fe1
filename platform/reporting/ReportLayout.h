#pragma once
// The layout of a report run: which band lands on which page where, and what
// each item prints there. Pure data; painting it is ReportPainter's job.
// All rectangles are in millimetres from the paper's top-left corner.

#include "platform/reporting/QuickRep.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace reporting {

// One item as placed on a page: where it prints and with what. A page does not
// hold these; PlacedBand makes them on request from what it keeps.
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

// How a text item prints, apart from its text and place. Every item and page of
// a run that prints alike shares one.
struct TextLook {
    TQRFont Font;
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool WordWrap = false;
    bool AutoSize = false;
    bool Transparent = false;
    QColor Color = Qt::white;
    QFont PaintFont; // Font as painted, made once

    bool sameAs(const TextLook& other) const;
};

// What does not change from one placing of a band to the next within a run:
// its size, its shapes and the places of its items. Shared by every placing.
struct BandLook {
    struct Item {
        const TQRPrintable* Printable = nullptr;
        PlacedItem::Kind kind = PlacedItem::Kind::Text;
        QRectF Rect; // from the band's top-left corner
        TQRShapeType Shape = TQRShapeType::qrsRectangle;
        QPen Pen;
        QColor BrushColor = Qt::white;
    };

    const TQRBand* Band = nullptr;
    double Width = 0;
    double Height = 0;
    QColor Color = Qt::white;
    std::vector<Item> Items;
    std::vector<TextLook> Looks; // the text looks its items printed with so far

    // Index of that look among Looks, added when new.
    quint32 lookIndex(TextLook&& look);
};

class PlacedBand {
public:
    TQRBandType Type = TQRBandType::rbDetail;
    QRectF Rect; // on the page

    const TQRBand* Band() const { return m_look->Band; }
    QColor Color() const { return m_look->Color; }
    int ItemCount() const { return int(m_look->Items.size()); }
    PlacedItem Item(int index) const;
    std::vector<PlacedItem> Items() const;
    // The item placed from the design item of that name, if any.
    std::optional<PlacedItem> item(const QString& name) const;

    // Calls shape(look item, rect) or text(look item, text look, text, rect) for
    // every item in painting order, without copying anything.
    template <class ShapeFn, class TextFn> void visit(ShapeFn&& shape, TextFn&& text) const;

private:
    friend class ReportLayoutRun;
    // A text item's print: its text ends at End in m_texts (and begins where
    // the one before ends), its look, and its rectangle when it is not the
    // design's (an index into m_rects, or -1).
    struct TextRef {
        quint32 End = 0;
        quint16 Look = 0;
        qint16 Rect = -1;
        bool operator==(const TextRef&) const = default;
    };

    QRectF itemRect(const BandLook::Item& item, const TextRef* text) const;

    std::shared_ptr<const BandLook> m_look;
    QList<TextRef> m_refs;       // one per text item, in item order
    QString m_texts;             // the items' texts one after another
    std::vector<QRectF> m_rects; // rectangles of sized or band-aligned items
};

struct LayoutPage {
    int Number = 1;
    double PaperWidth = 210;
    double PaperHeight = 297;
    std::vector<PlacedBand> Bands;

    // The bands of one kind, in order from the top.
    std::vector<const PlacedBand*> bands(TQRBandType type) const;
};

template <class ShapeFn, class TextFn>
void PlacedBand::visit(ShapeFn&& shape, TextFn&& text) const {
    int t = 0;
    quint32 begin = 0;
    for (const BandLook::Item& item : m_look->Items) {
        if (item.kind == PlacedItem::Kind::Shape) {
            shape(item, itemRect(item, nullptr));
            continue;
        }
        const TextRef& ref = m_refs[t++];
        text(item, m_look->Looks[ref.Look], QStringView(m_texts).mid(begin, ref.End - begin),
             itemRect(item, &ref));
        begin = ref.End;
    }
}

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
    bool layOut(ReportDataSource* data, const TQuickRep::RowHook& afterRow);
    void startPage(bool columnHeader);
    bool finishPage(bool last);
    void place(const TQRBand* band, double top);
    void placeAt(const TQRBand* band);
    // A band's look for this run and its last placing, whose texts a new
    // placing shares when it prints the same.
    struct BandState {
        std::shared_ptr<BandLook> Look;
        PlacedBand Last;
    };
    BandState& stateOf(const TQRBand* band);
    void placeText(PlacedBand& placed, BandLook& look, const BandLook::Item& item);

    TQuickRep& m_report;
    const TQuickRep::PageSink* m_sink = nullptr;
    RunContext m_context;
    LayoutPage m_page;
    double m_y = 0;
    int m_pageCount = 0;
    std::unordered_map<const TQRBand*, BandState> m_bands;
    // The placing in progress: its texts and their references.
    QString m_texts;
    QList<PlacedBand::TextRef> m_refs;
};

} // namespace reporting
