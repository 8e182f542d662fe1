// Painting the support grid of the main window through a 10,000-support
// section, page by page as a user scrolls it, about half the supports over the
// leakage limit, with the program's forms created as at start (report form and
// hidden record dialog included): with the over-limit painting on, against
// the same grid with its painting handler off, in the same run. The baseline
// is the grid's own painting: what the over-limit painting adds is measured.
// Prints both times and their ratio (best of several rounds).

#include "bench/common/Baseline.h"
#include "platform/data/Table.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/TDBGrid.h"
#include "register/Form1.h"
#include "tests/fixtures/SectionFill.h"
#include "tests/fixtures/StartedForms.h"
#include "tests/fixtures/TempDatabase.h"

#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kSupports = 10000;
constexpr int kRounds = 5; // paintings of each page, each way

// About half the supports over the leakage limit, every 3rd with a suffix.
void fill(fixtures::TempDatabase& db, int section) {
    fixtures::FillSection(db, section, kSupports, [](fixtures::Support& s, int i) {
        const double current = (i * 37 % 80) + 0.125; // 0.125 to 79.125 mA, half above 40
        s.index = i % 3 == 0 ? QStringLiteral("а") : QString();
        s.iOpory = current;
        s.uRas = current * *s.r / 1000.0;
    });
}

double paintMs(widgets::TDBGrid& grid) {
    QElapsedTimer timer;
    timer.start();
    grid.viewport()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

// Scrolls the grid from the first page to the last. Each page is painted
// kRounds times with the painting handler and as often without it,
// alternately; the best time of each page counts, so that a moment's load
// of the machine weighs on neither side.
struct Totals {
    double on = 0, off = 0;
    int pages = 0;
};

Totals pageThrough(widgets::TDBGrid& grid) {
    const auto handler = grid.OnDrawColumnCell;
    QScrollBar* bar = grid.verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    Totals totals;
    for (int top = 0;; top += page) {
        bar->setValue(top);
        double on = 1e300, off = 1e300;
        for (int round = 0; round < kRounds; ++round) {
            grid.OnDrawColumnCell = handler;
            on = std::min(on, paintMs(grid));
            grid.OnDrawColumnCell = nullptr;
            off = std::min(off, paintMs(grid));
        }
        grid.OnDrawColumnCell = handler;
        totals.on += on;
        totals.off += off;
        ++totals.pages;
        if (top >= bar->maximum())
            break;
    }
    return totals;
}

} // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenPlatform();
    rtl::InitFpu();
    widgets::TApplication app(argc, argv);

    fixtures::TempDatabase db;
    fill(db, db.addSection(QStringLiteral("bench")));
    fixtures::StartedForms forms;
    TForm1& form = *forms.Form1;
    widgets::TDBGrid& grid = *form.DBGrid1;
    if (form.Table1->RecordCount() != kSupports) {
        std::fprintf(stderr, "the section holds %d supports, not %d\n", form.Table1->RecordCount(),
                     kSupports);
        return 1;
    }
    if (!grid.OnDrawColumnCell) {
        std::fprintf(stderr, "the support grid has no painting handler\n");
        return 1;
    }
    pageThrough(grid); // warm-up: the table's rows and the font caches
    const Totals t = pageThrough(grid);
    std::printf("painting every page of the support grid, %d supports (%d pages, best of %d each), "
                "the program's forms shown\n",
                kSupports, t.pages, kRounds);
    std::printf("  with the over-limit painting: %.1f ms\n    baseline (the grid's own "
                "painting, handler off): %.1f ms\n    ratio %.2f\n",
                t.on, t.off, t.on / t.off);
    return 0;
}
