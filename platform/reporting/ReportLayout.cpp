/*
 * Lays a report run out into pages without touching any device. Execute resets the run's state and
 * brackets the walk over the data with BeginRun and EndRun; layOut places the title, the column
 * header and one detail band per record, breaking the page when the next detail band would cross
 * the line above the footer. startPage and finishPage add the page header and footer and hand each
 * finished page to the sink. place builds a PlacedBand from a per-band BandLook cached in m_bands
 * for the run, plus the items' texts joined in one string whose TextRefs mark where each ends. A
 * placing that prints the same texts and refs as the band's previous one shares that placing's
 * storage.
 */
#include "platform/reporting/ReportLayout.h"

#include <QDate>
#include <QFontMetricsF>

#include <stdexcept>

namespace reporting {

namespace {

// One pixel at 96 dots per inch, about 0.2646 mm.
constexpr double kMmPerPixel96 = 25.4 / 96.0;
// Texts are measured at this multiple of their size, so that rounded glyph
// advances do not add up to a visible error.
constexpr int kMeasureScale = 16;

} // namespace

// PaintFont is left out because lookIndex derives it from Font.
bool TextLook::sameAs(const TextLook& other) const {
    return Font == other.Font && Alignment == other.Alignment && WordWrap == other.WordWrap &&
           AutoSize == other.AutoSize && Transparent == other.Transparent && Color == other.Color;
}

// Linear search. The first look of a band gets index 0 and each distinct later one the next index,
// so items that print alike share one entry.
quint32 BandLook::lookIndex(TextLook&& look) {
    for (size_t i = 0; i < Looks.size(); ++i)
        if (Looks[i].sameAs(look))
            return quint32(i);
    look.PaintFont = look.Font.toQFont();
    Looks.push_back(std::move(look));
    return quint32(Looks.size() - 1);
}

// An item's own rectangle in m_rects is already in page coordinates; otherwise the design
// rectangle is shifted by the band's top-left corner.
QRectF PlacedBand::itemRect(const BandLook::Item& item, const TextRef* text) const {
    if (text && text->Rect >= 0)
        return m_rects[size_t(text->Rect)];
    return item.Rect.translated(Rect.topLeft());
}

// Counts shapes and texts alike in painting order. An index out of range yields a default
// PlacedItem with a null Item.
PlacedItem PlacedBand::Item(int index) const {
    PlacedItem placed;
    int i = 0;
    visit(
        [&](const BandLook::Item& item, const QRectF& rect) {
            if (i++ != index)
                return;
            placed.Item = item.Printable;
            placed.kind = PlacedItem::Kind::Shape;
            placed.Rect = rect;
            placed.Shape = item.Shape;
            placed.Pen = item.Pen;
            placed.BrushColor = item.BrushColor;
        },
        [&](const BandLook::Item& item, const TextLook& look, QStringView text,
            const QRectF& rect) {
            if (i++ != index)
                return;
            placed.Item = item.Printable;
            placed.kind = PlacedItem::Kind::Text;
            placed.Rect = rect;
            placed.Text = text.toString();
            placed.Font = look.Font;
            placed.Alignment = look.Alignment;
            placed.WordWrap = look.WordWrap;
            placed.AutoSize = look.AutoSize;
            placed.Transparent = look.Transparent;
            placed.Color = look.Color;
        });
    return placed;
}

std::vector<PlacedItem> PlacedBand::Items() const {
    std::vector<PlacedItem> items;
    for (int i = 0; i < ItemCount(); ++i)
        items.push_back(Item(i));
    return items;
}

// Returns the first item whose design object has that name; items without a Printable never match.
std::optional<PlacedItem> PlacedBand::item(const QString& name) const {
    for (int i = 0; i < ItemCount(); ++i)
        if (const TQRPrintable* p = m_look->Items[size_t(i)].Printable;
            p && p->objectName() == name)
            return Item(i);
    return std::nullopt;
}

std::vector<const PlacedBand*> LayoutPage::bands(TQRBandType type) const {
    std::vector<const PlacedBand*> result;
    for (const PlacedBand& b : Bands)
        if (b.Type == type)
            result.push_back(&b);
    return result;
}

// For example "a\r\nb" becomes "a\nb": the line feed is dropped and the carriage return becomes
// the line separator.
QString PrintedLines(const QString& text) {
    QString lines = text;
    lines.remove(QLatin1Char('\n'));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

// A 13 px font is measured at 208 px and the result is scaled back by 25.4 / 96 / 16. An empty
// text still counts one line, so its height is one line spacing and its width is 0.
QSizeF TextExtent(const TQRFont& font, const QString& lines) {
    TQRFont big = font;
    big.Height = font.Height * kMeasureScale;
    const QFontMetricsF fm(big.toQFont());
    double width = 0;
    const QStringList parts = lines.split(QLatin1Char('\n'));
    for (const QString& line : parts)
        width = std::max(width, fm.horizontalAdvance(line));
    const double height = fm.lineSpacing() * parts.size();
    return QSizeF(width, height) * (kMmPerPixel96 / kMeasureScale);
}

// ---------------------------------------------------------------------------

ReportLayoutRun::ReportLayoutRun(TQuickRep& report) : m_report(report) {}

// m_bands is cleared so every run rebuilds its band looks. Without a data set the run lays out as
// if empty, and no BeginRun or EndRun is called.
bool ReportLayoutRun::Execute(const TQuickRep::PageSink& sink, const TQuickRep::RowHook& afterRow) {
    m_sink = &sink;
    m_context = RunContext{};
    m_context.DateText = ShortDateText(QDate::currentDate());
    m_pageCount = 0;
    m_bands.clear();

    ReportDataSource* data = m_report.DataSet();
    if (!data)
        return layOut(nullptr, afterRow);
    // The data hears of the run's end on every way out; a failure of its own
    // is reported only when the run did not fail first.
    data->BeginRun();
    // end() marks the scope as ended before calling EndRun, so an exception from EndRun leaves the
    // scope without a second call and reaches the caller. On an exception from layOut, the
    // destructor swallows any exception from EndRun so the run's own exception propagates.
    struct RunScope {
        ReportDataSource* data;
        bool ended = false;
        void end() {
            ended = true;
            data->EndRun();
        }
        ~RunScope() {
            if (!ended)
                try {
                    data->EndRun();
                } catch (...) { // the run's own failure is on its way
                }
        }
    } scope{data};
    const bool done = layOut(data, afterRow);
    scope.end();
    return done;
}

// An empty report without PrintIfEmpty returns true with no page sent. bottom is the line detail
// bands may not cross: A4 portrait with a 10 mm footer gives 297 - 12.7 - 10 = 274.3.
bool ReportLayoutRun::layOut(ReportDataSource* data, const TQuickRep::RowHook& afterRow) {
    bool empty = true;
    if (data) {
        data->First();
        empty = data->Eof();
    }
    if (empty && !m_report.PrintIfEmpty())
        return true;

    const TQRBand* title = m_report.Band(TQRBandType::rbTitle);
    const TQRBand* detail = m_report.Band(TQRBandType::rbDetail);
    const TQRBand* footer = m_report.Band(TQRBandType::rbPageFooter);
    const TQRPage& paper = m_report.Page();
    const double bottom = paper.Length() - paper.BottomMargin - (footer ? footer->Height() : 0.0);

    // The first page's column header is placed below the title instead of by startPage.
    startPage(false);
    if (title)
        placeAt(title);
    // NoData lets items know they print in the single detail band of an empty report.
    if (empty) {
        // An empty report still shows its frame: one detail band without data.
        m_context.NoData = true;
        if (detail)
            placeAt(detail);
        return finishPage(true);
    }
    if (const TQRBand* columnHeader = m_report.Band(TQRBandType::rbColumnHeader))
        placeAt(columnHeader);

    int rows = 0;
    bool rowsOnPage = false;
    // Without a detail band the records are still walked and the hook still called, but nothing is
    // placed for them.
    while (!data->Eof()) {
        if (detail) {
            // rowsOnPage guarantees at least one detail band per page, so a band taller than the
            // page cannot produce endless empty pages. With m_y at 270 and a 10 mm band, 280 >
            // 274.3 starts a new page.
            if (rowsOnPage && m_y + detail->Height() > bottom + kLayoutEpsilon) {
                if (!finishPage(false))
                    return false;
                startPage(true);
            }
            placeAt(detail);
            rowsOnPage = true;
        }
        data->Next();
        ++rows;
        if (afterRow && !afterRow(rows))
            return false;
    }
    return finishPage(true);
}

// The page header appears on page 1 only with FirstPageHeader. Continuation pages pass true to
// repeat the column header.
void ReportLayoutRun::startPage(bool columnHeader) {
    const TQRPage& paper = m_report.Page();
    m_page = LayoutPage{};
    m_page.Number = ++m_pageCount;
    m_page.PaperWidth = paper.Width();
    m_page.PaperHeight = paper.Length();
    m_context.PageNumber = m_page.Number;
    m_y = paper.TopMargin;
    const TQRBand* header = m_report.Band(TQRBandType::rbPageHeader);
    if (header && (m_page.Number > 1 || m_report.Options().testFlag(FirstPageHeader)))
        placeAt(header);
    if (columnHeader)
        if (const TQRBand* band = m_report.Band(TQRBandType::rbColumnHeader))
            placeAt(band);
}

// The footer sits at a fixed place above the bottom margin, whatever m_y is. On the last page it
// appears only with LastPageFooter. A false result from the sink stops the run.
bool ReportLayoutRun::finishPage(bool last) {
    const TQRPage& paper = m_report.Page();
    const TQRBand* footer = m_report.Band(TQRBandType::rbPageFooter);
    if (footer && (!last || m_report.Options().testFlag(LastPageFooter)))
        place(footer, paper.Length() - paper.BottomMargin - footer->Height());
    return (*m_sink)(std::move(m_page));
}

void ReportLayoutRun::placeAt(const TQRBand* band) {
    place(band, m_y);
    m_y += band->Height();
}

// Bounds and shape settings are read when a band is first placed in a run and reused for every
// later placing of that band.
ReportLayoutRun::BandState& ReportLayoutRun::stateOf(const TQRBand* band) {
    BandState& state = m_bands[band];
    if (state.Look)
        return state;
    auto look = std::make_shared<BandLook>();
    look->Band = band;
    look->Width = band->Width();
    look->Height = band->Height();
    look->Color = band->Color();
    for (const TQRPrintable* printable : band->Items()) {
        BandLook::Item item;
        item.Printable = printable;
        item.Rect = printable->Bounds();
        if (const auto* shape = qobject_cast<const TQRShape*>(printable)) {
            item.kind = PlacedItem::Kind::Shape;
            item.Shape = shape->Shape();
            item.Pen = shape->Pen();
            item.BrushColor = shape->BrushColor();
        }
        look->Items.push_back(std::move(item));
    }
    state.Look = std::move(look);
    return state;
}

// m_texts and m_refs are buffers reused by every placing.
void ReportLayoutRun::place(const TQRBand* band, double top) {
    BandState& state = stateOf(band);
    BandLook& look = *state.Look;
    PlacedBand placed;
    placed.m_look = state.Look;
    placed.Type = band->BandType();
    placed.Rect = QRectF(m_report.Page().LeftMargin, top, look.Width, look.Height);
    m_texts.clear();
    m_refs.clear();
    for (const BandLook::Item& item : look.Items)
        if (item.kind == PlacedItem::Kind::Text)
            placeText(placed, look, item);
    // The texts are kept without spare room, and shared with the band's last
    // placing when it printed the same.
    if (m_texts != state.Last.m_texts)
        state.Last.m_texts = QString(m_texts.constData(), m_texts.size());
    // When the texts equal the previous placing's, this assignment shares that string's data
    // instead of copying it.
    placed.m_texts = state.Last.m_texts;
    if (m_refs != state.Last.m_refs)
        state.Last.m_refs = QList<PlacedBand::TextRef>(m_refs.cbegin(), m_refs.cend());
    placed.m_refs = state.Last.m_refs;
    m_page.Bands.push_back(std::move(placed));
}

// A text item without a label still gets an empty ref with a default look, keeping one ref per
// text item as visit expects.
void ReportLayoutRun::placeText(PlacedBand& placed, BandLook& look, const BandLook::Item& item) {
    PlacedBand::TextRef ref;
    // Items are owned by the report's bands; the run prints them and may let their
    // print event restyle them, as the report's owner allows.
    auto* label = const_cast<TQRCustomLabel*>(qobject_cast<const TQRCustomLabel*>(item.Printable));
    if (!label) {
        ref.End = quint32(m_texts.size());
        ref.Look = quint16(look.lookIndex(TextLook{}));
        m_refs.push_back(ref);
        return;
    }
    // The print event runs before the font is read, so a font it sets applies to this print.
    QString text = label->PrintText(m_context);
    if (!text.isEmpty() && label->OnPrint)
        label->OnPrint(label, text);
    text = PrintedLines(text);

    TextLook style;
    style.Font = label->Font();
    style.Alignment = label->Alignment();
    // Word wrap is off for auto-sized items.
    style.WordWrap = label->WordWrap() && !label->AutoSize();
    style.AutoSize = label->AutoSize();
    style.Transparent = label->Transparent();
    style.Color = label->Color();

    QRectF rect = label->Bounds();
    const Qt::Alignment h = style.Alignment & Qt::AlignHorizontal_Mask;
    // A right-aligned item at left 10 and width 40 with a 25 mm text gets left 25 and keeps its
    // right edge at 50.
    if (label->AutoSize()) {
        const double w = TextExtent(style.Font, text).width();
        if (h & Qt::AlignRight)
            rect.setLeft(rect.right() - w);
        else if (h & Qt::AlignHCenter)
            rect = QRectF(rect.center().x() - w / 2, rect.top(), w, rect.height());
        else
            rect.setWidth(w);
    }
    // Centred on a 185 mm band, a 25 mm item moves to left 80.
    if (label->AlignToBand()) {
        if (h & Qt::AlignRight)
            rect.moveLeft(look.Width - rect.width());
        else if (h & Qt::AlignHCenter)
            rect.moveLeft((look.Width - rect.width()) / 2);
        else
            rect.moveLeft(0);
    }
    // Only rectangles that differ from the design are stored; the rest use the shared look.
    if (rect != item.Rect) {
        placed.m_rects.push_back(rect.translated(placed.Rect.topLeft()));
        ref.Rect = qint16(placed.m_rects.size() - 1);
    }
    const quint32 lookIndex = look.lookIndex(std::move(style));
    // TextRef keeps the look index in 16 bits.
    if (lookIndex > 0xFFFF)
        throw std::length_error("too many text looks on one band");
    ref.Look = quint16(lookIndex);
    m_texts += text;
    ref.End = quint32(m_texts.size());
    m_refs.push_back(ref);
}

} // namespace reporting
