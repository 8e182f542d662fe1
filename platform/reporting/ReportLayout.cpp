#include "platform/reporting/ReportLayout.h"

#include <QCoreApplication>
#include <QDate>
#include <QFontMetricsF>

namespace reporting {

namespace {

constexpr double kMmPerPixel96 = 25.4 / 96.0;
// Texts are measured at this multiple of their size, so that rounded glyph
// advances do not add up to a visible error.
constexpr int kMeasureScale = 16;

} // namespace

const PlacedItem* PlacedBand::item(const QString& name) const {
    for (const PlacedItem& i : Items)
        if (i.name() == name)
            return &i;
    return nullptr;
}

std::vector<const PlacedBand*> LayoutPage::bands(TQRBandType type) const {
    std::vector<const PlacedBand*> result;
    for (const PlacedBand& b : Bands)
        if (b.Type == type)
            result.push_back(&b);
    return result;
}

QString PrintedLines(const QString& text) {
    QString lines = text;
    lines.remove(QLatin1Char('\n'));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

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

bool ReportLayoutRun::Execute(const TQuickRep::PageSink& sink, const TQuickRep::RowHook& afterRow) {
    m_sink = &sink;
    m_context = RunContext{};
    m_context.DateText = ShortDateText(QDate::currentDate());
    m_pageCount = 0;

    ReportDataSource* data = m_report.DataSet();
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

    startPage(false);
    if (title)
        placeAt(title);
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
    while (!data->Eof()) {
        if (detail) {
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
        QCoreApplication::processEvents();
        if (afterRow && !afterRow(rows))
            return false;
    }
    return finishPage(true);
}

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

void ReportLayoutRun::place(const TQRBand* band, double top) {
    PlacedBand placed;
    placed.Band = band;
    placed.Type = band->BandType();
    const double width = band->Width();
    placed.Rect = QRectF(m_report.Page().LeftMargin, top, width, band->Height());
    placed.Color = band->Color();
    for (const TQRPrintable* item : band->Items())
        placed.Items.push_back(placeItem(item, placed.Rect, width));
    m_page.Bands.push_back(std::move(placed));
}

PlacedItem ReportLayoutRun::placeItem(const TQRPrintable* item, const QRectF& bandRect,
                                      double bandWidth) {
    PlacedItem placed;
    placed.Item = item;
    QRectF rect = item->Bounds();

    if (const auto* shape = qobject_cast<const TQRShape*>(item)) {
        placed.kind = PlacedItem::Kind::Shape;
        placed.Shape = shape->Shape();
        placed.Pen = shape->Pen();
        placed.BrushColor = shape->BrushColor();
        placed.Rect = rect.translated(bandRect.topLeft());
        return placed;
    }

    // Items are owned by the report's bands; the run prints them and may let their
    // print event restyle them, as the report's owner allows.
    auto* label = const_cast<TQRCustomLabel*>(qobject_cast<const TQRCustomLabel*>(item));
    if (!label) {
        placed.Rect = rect.translated(bandRect.topLeft());
        return placed;
    }
    QString text = label->PrintText(m_context);
    if (!text.isEmpty() && label->OnPrint)
        label->OnPrint(label, text);
    placed.Text = PrintedLines(text);
    placed.Font = label->Font();
    placed.Alignment = label->Alignment();
    placed.WordWrap = label->WordWrap() && !label->AutoSize();
    placed.AutoSize = label->AutoSize();
    placed.Transparent = label->Transparent();
    placed.Color = label->Color();

    const Qt::Alignment h = placed.Alignment & Qt::AlignHorizontal_Mask;
    if (label->AutoSize()) {
        const double w = TextExtent(placed.Font, placed.Text).width();
        if (h & Qt::AlignRight)
            rect.setLeft(rect.right() - w);
        else if (h & Qt::AlignHCenter)
            rect = QRectF(rect.center().x() - w / 2, rect.top(), w, rect.height());
        else
            rect.setWidth(w);
    }
    if (label->AlignToBand()) {
        if (h & Qt::AlignRight)
            rect.moveLeft(bandWidth - rect.width());
        else if (h & Qt::AlignHCenter)
            rect.moveLeft((bandWidth - rect.width()) / 2);
        else
            rect.moveLeft(0);
    }
    placed.Rect = rect.translated(bandRect.topLeft());
    return placed;
}

} // namespace reporting
