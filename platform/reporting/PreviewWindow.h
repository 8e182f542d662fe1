#pragma once
// The report's preview window: shows the pages of one run, lets the user move
// between them and zoom, and prints by running the report again.

#include "platform/reporting/ReportLayout.h"

#include <QMainWindow>

#include <deque>

class QAction;
class QLabel;
class QProgressBar;
class QScrollArea;

namespace reporting {

class PreviewPageView;

class TQRPreview : public QMainWindow {
    Q_OBJECT
public:
    explicit TQRPreview(TQuickRep& report);
    ~TQRPreview() override;

    // Runs the report into the window, page by page. Returns false when the window
    // was closed before the report was complete.
    bool Build();
    bool Complete() const { return m_complete; }

    int PageCount() const { return int(m_pages.size()); }
    const std::deque<LayoutPage>& Pages() const { return m_pages; }
    int CurrentPage() const { return m_current + 1; } // 1-based; 0 without pages
    void setCurrentPage(int number);
    // 1.0 shows the page at its natural size on the screen.
    double Zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void ZoomToWidth();
    void ZoomToPage();

    QAction* PrintAction() const { return m_print; }
    QAction* PrinterSetupAction() const { return m_setup; }

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Fit { None, Width, Page };
    class Busy;
    void printReport();
    void setupPrinter();
    void updateState();
    void applyFit();

    TQuickRep& m_report;
    std::deque<LayoutPage> m_pages; // grows during the build; pages never move
    int m_current = -1;
    double m_zoom = 1.0;
    Fit m_fit = Fit::Width;
    bool m_complete = false;
    bool m_closed = false;
    bool m_printing = false;

    PreviewPageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_pageLabel = nullptr;
    QAction* m_first = nullptr;
    QAction* m_prior = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    QAction* m_zoomIn = nullptr;
    QAction* m_zoomOut = nullptr;
    QAction* m_print = nullptr;
    QAction* m_setup = nullptr;
};

} // namespace reporting
