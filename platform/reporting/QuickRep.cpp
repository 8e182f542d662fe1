/*
 * Holds the report's object tree and runs it. Bands are QObject children of the report and
 * printables are children of a band; both are found again by qobject_cast in child order. A part
 * keeps its parent's font until it is given its own. Run lays out pages through a ReportLayoutRun
 * and hands each to a sink. Prepare gathers the pages, and PrintTo paints them on a paged device
 * in millimetres. Print drives PrintTo on the printer made by Printer() and set up by
 * PrinterSetup, with a progress dialog that can cancel.
 */
#include "platform/reporting/QuickRep.h"

#include "platform/reporting/EventPump.h"
#include "platform/reporting/ReportLayout.h"
#include "platform/reporting/ReportPainter.h"
#include "platform/rtl/Regional.h"

#include <QDate>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace reporting {

QString ShortDateText(const QDate& date) {
    return date.toString(rtl::FormatSettings::current().ShortDateFormat);
}

// ---------------------------------------------------------------------------

QFont TQRFont::toQFont() const {
    QFont f(Name);
    // The font's Height is taken as a size in pixels.
    f.setPixelSize(Height);
    f.setBold(Style.testFlag(fsBold));
    f.setItalic(Style.testFlag(fsItalic));
    f.setUnderline(Style.testFlag(fsUnderline));
    f.setStrikeOut(Style.testFlag(fsStrikeOut));
    // Positions are computed in millimetres and painted at any resolution: no hinting,
    // so that widths scale linearly.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// ---------------------------------------------------------------------------

TQRPrintable::TQRPrintable(TQRBand* band) : QObject(band) {}

TQRBand* TQRPrintable::Band() const {
    // Relies on the constructor making the band the parent; the cast checks nothing.
    return static_cast<TQRBand*>(parent());
}

void TQRPrintable::setBounds(double left, double top, double width, double height) {
    m_rect = QRectF(left, top, width, height);
}

TQRCustomLabel::TQRCustomLabel(TQRBand* band) : TQRPrintable(band) {}

TQRFont TQRCustomLabel::Font() const {
    if (m_parentFont && Band())
        return Band()->Font();
    return m_font;
}

void TQRCustomLabel::setFont(const TQRFont& font) {
    m_font = font;
    m_parentFont = false;
}

void TQRCustomLabel::setFontStyle(TFontStyles style) {
    // Starts from the font in effect, possibly the band's, and stores it as the label's own, so
    // later changes to the band's font no longer reach this label.
    TQRFont f = Font();
    f.Style = style;
    setFont(f);
}

QString TQRDBText::PrintText(const RunContext& context) const {
    // Empty without data, without a data set or without a field name.
    if (context.NoData || !m_dataSet || m_dataField.isEmpty())
        return {};
    return m_dataSet->FieldText(m_dataField);
}

QString TQRSysData::PrintText(const RunContext& context) const {
    switch (m_data) {
    case TQRSysDataType::qrsDate:
        // The fixed text is a prefix: "Page " and page 3 give "Page 3". Any other kind prints the
        // text alone.
        return m_text + context.DateText;
    case TQRSysDataType::qrsPageNumber:
        return m_text + QString::number(context.PageNumber);
    }
    return m_text;
}

TQRShape::TQRShape(TQRBand* band) : TQRPrintable(band), m_pen(Qt::black, 1) {
    m_pen.setJoinStyle(Qt::MiterJoin);
}

// ---------------------------------------------------------------------------

TQRBand::TQRBand(TQuickRep* report, TQRBandType type) : QObject(report), m_type(type) {}

TQuickRep* TQRBand::Report() const {
    return static_cast<TQuickRep*>(parent());
}

double TQRBand::Width() const {
    // With no width of its own, the band takes the page's printable width: an A4 portrait page of
    // 210 mm with 10 mm margins on each side gives 190.
    if (m_width > 0 || !Report())
        return m_width;
    const TQRPage& p = Report()->Page();
    return p.Width() - p.LeftMargin - p.RightMargin;
}

TQRFont TQRBand::Font() const {
    if (m_parentFont && Report())
        return Report()->Font();
    return m_font;
}

std::vector<TQRPrintable*> TQRBand::Items() const {
    std::vector<TQRPrintable*> items;
    for (QObject* child : children())
        if (auto* p = qobject_cast<TQRPrintable*>(child))
            items.push_back(p);
    return items;
}

double TQRPage::Width() const {
    // Landscape swaps the sides: paper of 210 by 297 gives Width 297 and Length 210.
    return Orientation == QPageLayout::Landscape ? PaperHeight : PaperWidth;
}

double TQRPage::Length() const {
    return Orientation == QPageLayout::Landscape ? PaperWidth : PaperHeight;
}

// ---------------------------------------------------------------------------

TQuickRep::TQuickRep(QObject* parent) : QObject(parent) {}

TQuickRep::~TQuickRep() = default;

TQRBand* TQuickRep::Band(TQRBandType type) const {
    for (TQRBand* b : Bands())
        if (b->BandType() == type)
            return b;
    return nullptr;
}

std::vector<TQRBand*> TQuickRep::Bands() const {
    std::vector<TQRBand*> bands;
    for (QObject* child : children())
        if (auto* b = qobject_cast<TQRBand*>(child))
            bands.push_back(b);
    return bands;
}

bool TQuickRep::Run(const PageSink& sink, const RowHook& afterRow) {
    ReportLayoutRun run(*this);
    return run.Execute(sink, afterRow);
}

std::vector<LayoutPage> TQuickRep::Prepare() {
    // The sink never stops the run, and Run's result is not looked at.
    std::vector<LayoutPage> pages;
    Run([&](LayoutPage&& page) {
        pages.push_back(std::move(page));
        return true;
    });
    return pages;
}

bool TQuickRep::PrintTo(QPagedPaintDevice& device, const RowHook& afterRow) {
    auto* printer = dynamic_cast<QPrinter*>(&device);
    const QPageSize size(QSizeF(m_page.PaperWidth, m_page.PaperHeight), QPageSize::Millimeter,
                         QString(), QPageSize::FuzzyOrientationMatch);
    // Zero margins in full-page mode put the painter's origin at the paper's corner, where the
    // layout's millimetre positions start.
    QPageLayout layout(size, m_page.Orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    if (printer)
        printer->setFullPage(true);
    device.setPageLayout(layout);

    int fromPage = 0, toPage = 0; // 0: no bound
    int copies = 1;
    if (printer) {
        // A page range from the printer dialog limits which pages are painted, but every page is
        // still laid out.
        if (printer->printRange() == QPrinter::PageRange) {
            fromPage = printer->fromPage();
            toPage = printer->toPage();
        }
        // A printer that makes its own copies is left to do so; otherwise all pages are painted
        // again for each further copy.
        if (!printer->supportsMultipleCopies())
            copies = std::max(1, printer->copyCount());
    }

    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Device units per millimetre: the painter's origin is the paper's corner.
    const double unitsPerMm = device.logicalDpiX() / 25.4;

    std::vector<LayoutPage> kept; // for copies the device cannot make itself
    bool anyPage = false;
    const auto paint = [&](const LayoutPage& page) {
        // A new page is started before every page but the first, since the device begins with one.
        if (anyPage)
            device.newPage();
        PaintPage(painter, page, unitsPerMm);
        anyPage = true;
    };
    // A stopped or failed printout is withdrawn; to a file it leaves no partial
    // document behind.
    const auto discard = [&] {
        if (printer)
            printer->abort();
        painter.end();
        if (printer && printer->outputFormat() == QPrinter::PdfFormat &&
            !printer->outputFileName().isEmpty())
            QFile::remove(printer->outputFileName());
    };
    bool completed = false;
    try {
        completed = Run(
            [&](LayoutPage&& page) {
                // Pages outside the range are skipped, but the sink still returns true, so the run
                // goes on to the end. With a range of 3 to 4, pages 1, 2 and 5 onwards are left
                // out.
                if ((fromPage > 0 && page.Number < fromPage) ||
                    (toPage > 0 && page.Number > toPage))
                    return true;
                paint(page);
                if (copies > 1)
                    kept.push_back(std::move(page));
                return true;
            },
            afterRow);
    } catch (...) {
        discard();
        throw;
    }
    // A sink or row hook returned false, e.g. after the progress dialog was cancelled.
    if (!completed) {
        discard();
        return false;
    }
    // Copy 1 was painted during the run; each further copy repeats the whole document in order.
    for (int copy = 1; copy < copies; ++copy)
        for (const LayoutPage& page : kept)
            paint(page);
    painter.end();
    return true;
}

QPrinter& TQuickRep::Printer() {
    if (!m_printer) {
        // Made on first use and kept, so the settings chosen in the dialog last for later prints.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        m_printer->setPageOrientation(m_page.Orientation);
        m_printer->setCopyCount(1);
        m_printer->setDuplex(QPrinter::DuplexNone);
        m_printer->setPrintRange(QPrinter::AllPages);
    }
    return *m_printer;
}

bool TQuickRep::PrinterSetup(QWidget* parent) {
    QPrinter& printer = Printer();
    // The dialog starts from the report's orientation. An accepted dialog hands its orientation
    // back to the page, so the next run lays out pages in it.
    printer.setPageOrientation(m_page.Orientation);
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, 9999);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    if (confirmed)
        m_page.Orientation = printer.pageLayout().orientation();
    return confirmed;
}

void TQuickRep::Print(QWidget* progressParent) {
    QPrinter& printer = Printer();
    // An invalid printer prints nothing and shows no progress.
    if (!printer.isValid())
        return;
    QProgressDialog progress(progressParent);
    progress.setWindowTitle(QStringLiteral("Printing progress"));
    progress.setLabelText(QStringLiteral("Printing..."));
    progress.setCancelButtonText(QStringLiteral("Cancel"));
    progress.setWindowModality(Qt::WindowModal);
    // Shown at once; with no known total the bar shows activity only.
    progress.setMinimumDuration(0);
    const int total = m_dataSet ? m_dataSet->RecordCount() : -1;
    progress.setRange(0, total > 0 ? total : 0);
    progress.show();
    // The progress window handles the waiting events as its value is set: only
    // when a handling is due, so that the run is not held up by repainting.
    EventPump pump;
    PrintTo(printer, [&](int rows) {
        if (pump.Due()) {
            if (total > 0)
                progress.setValue(std::min(rows, total));
            pump.Now();
        }
        // Returning false on Cancel stops the run, and PrintTo withdraws the printout; its result
        // is not looked at here.
        return !progress.wasCanceled();
    });
}

} // namespace reporting
