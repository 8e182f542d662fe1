/*
 * Shows the pages of one report run in a window where the user can page, zoom and print.
 * TQuickRep::Preview keeps at most one preview open, tracked by a static guarded pointer. It
 * builds the pages, then waits in a local event loop until the window emits Closed. Build runs the
 * report and appends each page to m_pages while an EventPump handles events. Closing the window
 * sets m_closed, and the page sink and row hook then return false to stop the run. PreviewPageView
 * paints the current page at the window's zoom, and updateState keeps the actions' enabled state
 * in step with the pages, zoom and printing.
 */
#include "platform/reporting/PreviewWindow.h"

#include "platform/reporting/EventPump.h"
#include "platform/reporting/ReportPainter.h"
#include "platform/widgets/Application.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>

namespace reporting {

namespace {

// Bounds for setZoom, and updateState disables zoom in or out at them. From 1.0, nine steps of
// 1.25 reach about 7.45, and a tenth is clamped to 8.0.
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
constexpr int kPageGap = 12; // pixels of grey around the page

// The QPointer turns null by itself when the window it names is destroyed; Preview also clears it
// on every way out.
QPointer<TQRPreview>& openPreview() {
    static QPointer<TQRPreview> preview;
    return preview;
}

} // namespace

// Shows one page at the window's zoom.
class PreviewPageView : public QWidget {
public:
    explicit PreviewPageView(QWidget* parent) : QWidget(parent) {}

    // Without a page the view takes the size of an A4 sheet, 210 by 297 mm. At zoom 1 and 96
    // logical dpi, k is about 3.78 pixels per mm, so the view is 794 + 24 pixels wide. The scroll
    // area does not resize its widget, so this size alone sets the scroll range.
    void setPage(const LayoutPage* page, double zoom) {
        m_page = page;
        m_zoom = zoom;
        const QSizeF mm = page ? QSizeF(page->PaperWidth, page->PaperHeight) : QSizeF(210, 297);
        const double k = pixelsPerMm();
        resize(int(mm.width() * k) + 2 * kPageGap, int(mm.height() * k) + 2 * kPageGap);
        update();
    }

    double pixelsPerMm() const { return m_zoom * logicalDpiX() / 25.4; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        if (!m_page)
            return;
        const double k = pixelsPerMm();
        const QRectF paper(kPageGap, kPageGap, m_page->PaperWidth * k, m_page->PaperHeight * k);
        // The shadow is painted first and shifted 3 pixels, so the white paper covers all of it
        // but a strip along the right and bottom edges.
        painter.fillRect(paper.translated(3, 3), Qt::black);
        painter.fillRect(paper, Qt::white);
        // After the translation the paper's corner is the origin, and PaintPage scales millimetres
        // by k, as PrintTo does with the printer's units per millimetre.
        painter.translate(paper.topLeft());
        painter.setRenderHint(QPainter::TextAntialiasing);
        PaintPage(painter, *m_page, k);
    }

private:
    // Points into m_pages. A deque keeps its elements in place when pages are appended, so the
    // pointer stays valid during the build.
    const LayoutPage* m_page = nullptr;
    double m_zoom = 1.0;
};

TQRPreview::TQRPreview(TQuickRep& report) : m_report(report) {
    setObjectName(QStringLiteral("QRPreview"));
    setWindowTitle(report.ReportTitle().isEmpty() ? QStringLiteral("Print Preview")
                                                  : report.ReportTitle());
    // Closing the program's main window ends the program even while a preview is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_view = new PreviewPageView(m_scroll);
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(false);
    setCentralWidget(m_scroll);

    QToolBar* bar = addToolBar(QStringLiteral("Preview"));
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    bar->setMovable(false);
    const auto add = [&](const QString& text, const QString& name, auto slot) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("Whole page"), QStringLiteral("ZoomPage"), [this] { ZoomToPage(); });
    // A fixed zoom drops the fit mode, so later resizes of the window leave it alone.
    add(QStringLiteral("100 %"), QStringLiteral("Zoom100"), [this] {
        m_fit = Fit::None;
        setZoom(1.0);
    });
    add(QStringLiteral("Page width"), QStringLiteral("ZoomWidth"), [this] { ZoomToWidth(); });
    m_zoomIn = add(QStringLiteral("Zoom in"), QStringLiteral("ZoomIn"), [this] {
        m_fit = Fit::None;
        setZoom(m_zoom * 1.25);
    });
    m_zoomOut = add(QStringLiteral("Zoom out"), QStringLiteral("ZoomOut"), [this] {
        m_fit = Fit::None;
        setZoom(m_zoom / 1.25);
    });
    bar->addSeparator();
    m_first = add(QStringLiteral("First page"), QStringLiteral("FirstPage"),
                  [this] { setCurrentPage(1); });
    m_prior = add(QStringLiteral("Previous page"), QStringLiteral("PriorPage"),
                  [this] { setCurrentPage(CurrentPage() - 1); });
    m_next = add(QStringLiteral("Next page"), QStringLiteral("NextPage"),
                 [this] { setCurrentPage(CurrentPage() + 1); });
    m_last = add(QStringLiteral("Last page"), QStringLiteral("LastPage"),
                 [this] { setCurrentPage(PageCount()); });
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    // A failed printout is shown in the general error box; the preview stays open.
    m_print = add(QStringLiteral("Print"), QStringLiteral("Print"),
                  widgets::Guarded([this] { printReport(); }));
    m_setup = add(QStringLiteral("Printer setup"), QStringLiteral("PrinterSetup"),
                  widgets::Guarded([this] { setupPrinter(); }));
    bar->addSeparator();
    QAction* closeAction =
        add(QStringLiteral("Close"), QStringLiteral("Close"), [this] { close(); });

    closeAction->setShortcut(Qt::Key_Escape);
    m_first->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    m_prior->setShortcut(Qt::Key_PageUp);
    m_next->setShortcut(Qt::Key_PageDown);
    m_last->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    m_zoomIn->setShortcut(Qt::Key_Plus);
    m_zoomOut->setShortcut(Qt::Key_Minus);
    for (QAction* a : {closeAction, m_first, m_prior, m_next, m_last, m_zoomIn, m_zoomOut})
        a->setShortcutContext(Qt::WindowShortcut);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusText"));
    statusBar()->addWidget(m_status, 1);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setMaximumWidth(240);
    statusBar()->addPermanentWidget(m_progress);

    updateState();
}

TQRPreview::~TQRPreview() = default;

bool TQRPreview::Build() {
    // The view lets go of its page before the pages are cleared, so it never paints a freed page.
    m_view->setPage(nullptr, m_zoom);
    m_pages.clear();
    m_current = -1;
    m_complete = false;
    // Without a data set, or with no records, the range 0 to 0 makes the bar show activity instead
    // of a fraction.
    const int total = m_report.DataSet() ? m_report.DataSet()->RecordCount() : -1;
    m_progress->setRange(0, total > 0 ? total : 0);
    m_progress->setValue(0);
    m_progress->show();
    m_status->setText(QStringLiteral("Generating page 1"));
    updateState();

    // The window and the rest of the program answer while the report is built;
    // what follows the run (the progress, the controls bound to the report's
    // data) is shown as it stands whenever events are handled. The window
    // takes its place and size first.
    EventPump pump;
    pump.Now();
    const bool done = m_report.Run(
        [this](LayoutPage&& page) {
            // The first page is shown as soon as it exists. After that the status names the next
            // page, e.g. "Generating page 2" once one page is stored. Returning false once the
            // window is closed stops the run.
            m_pages.push_back(std::move(page));
            if (m_current < 0)
                setCurrentPage(1);
            m_status->setText(QStringLiteral("Generating page %1").arg(m_pages.size() + 1));
            updateState();
            return !m_closed;
        },
        [this, total, &pump](int rows) {
            // Events are handled and the progress moved only when the pump is due; the row count
            // is capped at the total. A close handled here is seen in the return value.
            if (pump.Due()) {
                if (total > 0)
                    m_progress->setValue(std::min(rows, total));
                pump.Now();
            }
            return !m_closed;
        });
    // A run that ended on its own after the window was closed does not count as complete.
    m_complete = done && !m_closed;
    m_progress->hide();
    m_status->clear();
    updateState();
    return m_complete;
}

void TQRPreview::setCurrentPage(int number) {
    if (m_pages.empty())
        return;
    // Does nothing before the first page exists; otherwise e.g. 0 becomes 1, and the chosen page
    // is shown from its top.
    number = std::clamp(number, 1, PageCount());
    m_current = number - 1;
    m_view->setPage(&m_pages[m_current], m_zoom);
    m_scroll->verticalScrollBar()->setValue(0);
    updateState();
}

void TQRPreview::setZoom(double zoom) {
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    m_view->setPage(m_current >= 0 ? &m_pages[m_current] : nullptr, m_zoom);
    updateState();
}

void TQRPreview::ZoomToWidth() {
    m_fit = Fit::Width;
    applyFit();
}

void TQRPreview::ZoomToPage() {
    m_fit = Fit::Page;
    applyFit();
}

void TQRPreview::applyFit() {
    // Before any page exists the report's page size is used, with width and length swapped for
    // landscape.
    const QSizeF mm = m_current >= 0
                          ? QSizeF(m_pages[m_current].PaperWidth, m_pages[m_current].PaperHeight)
                          : QSizeF(m_report.Page().Width(), m_report.Page().Length());
    const double natural = m_view->logicalDpiX() / 25.4;
    const QSize room = m_scroll->viewport()->size() - QSize(2 * kPageGap, 2 * kPageGap);
    // Leaves the zoom as it is while the viewport is no larger than the gaps, e.g. before the
    // window is laid out.
    if (room.width() <= 0 || room.height() <= 0)
        return;
    // With a viewport of 1000 by 700, room is 976 by 676. An A4 page at 96 dpi is about 794 by
    // 1123 pixels at zoom 1, so byWidth is about 1.23 and byHeight about 0.60, and Fit::Page takes
    // 0.60. Fit::None changes nothing.
    const double byWidth = room.width() / (mm.width() * natural);
    const double byHeight = room.height() / (mm.height() * natural);
    if (m_fit == Fit::Width)
        setZoom(byWidth);
    else if (m_fit == Fit::Page)
        setZoom(std::min(byWidth, byHeight));
}

void TQRPreview::updateState() {
    const int count = PageCount();
    // Printing and printer setup wait for a complete run and are blocked while either is busy.
    // Next and last need a later page; first and prior need an earlier one.
    const bool ready = m_complete && !m_printing;
    m_print->setEnabled(ready);
    m_setup->setEnabled(ready);
    m_first->setEnabled(m_current > 0);
    m_prior->setEnabled(m_current > 0);
    m_next->setEnabled(m_current >= 0 && m_current + 1 < count);
    m_last->setEnabled(m_current >= 0 && m_current + 1 < count);
    m_zoomIn->setEnabled(m_zoom < kMaxZoom);
    m_zoomOut->setEnabled(m_zoom > kMinZoom);
    m_pageLabel->setText(count ? QStringLiteral("Page %1 of %2").arg(CurrentPage()).arg(count)
                               : QString());
}

// Keeps the print buttons disabled while the printer is busy, on every way out.
class TQRPreview::Busy {
public:
    explicit Busy(TQRPreview& preview) : m_preview(preview) {
        m_preview.m_printing = true;
        m_preview.updateState();
    }
    ~Busy() {
        m_preview.m_printing = false;
        m_preview.updateState();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    TQRPreview& m_preview;
};

void TQRPreview::printReport() {
    // Also covers a call that arrives while the printer dialog or the print progress handles
    // events. Printing runs only when the printer dialog was accepted.
    if (!m_complete || m_printing)
        return;
    Busy busy(*this);
    if (m_report.PrinterSetup(this))
        m_report.Print(this);
}

void TQRPreview::setupPrinter() {
    if (!m_complete || m_printing)
        return;
    Busy busy(*this);
    m_report.PrinterSetup(this);
}

void TQRPreview::closeEvent(QCloseEvent* event) {
    // Only hides the window, which lives on Preview's stack. m_closed stops a running Build at its
    // next page or row, and Closed ends Preview's event loop.
    m_closed = true;
    event->accept();
    emit Closed();
}

void TQRPreview::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    applyFit();
}

// ---------------------------------------------------------------------------

bool TQuickRep::PreviewOpen() {
    return !openPreview().isNull();
}

void TQuickRep::Preview() {
    if (PreviewOpen())
        return;
    TQRPreview window(*this);
    openPreview() = &window;
    struct Forget {
        ~Forget() { openPreview() = nullptr; }
    } forget;

    QEventLoop loop;
    // Connected before Build, so a close during the run hides the window, and the loop is then not
    // entered at all.
    connect(&window, &TQRPreview::Closed, &loop, &QEventLoop::quit);
    window.showMaximized();
    window.Build();
    if (window.isVisible())
        loop.exec();
}

} // namespace reporting
