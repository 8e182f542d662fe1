// Painting the support grid of the real main window through a 10,000-support
// section, page by page as a user scrolls it, about half the supports over the
// leakage limit: with the over-limit painting on, against the same grid with
// its painting handler off, in the same run. Prints both times and their ratio
// (best of several rounds). Run with QT_QPA_PLATFORM=offscreen.

#include "platform/data/Table.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/TDBGrid.h"
#include "register/Form1.h"
#include "tests/fixtures/TempDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kSupports = 10000;
constexpr int kRounds = 5; // paintings of each page, each way

void fill(fixtures::TempDatabase& db, int section) {
    {
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        c.setDatabaseName(db.tablePath(QStringLiteral("base_zelt.db")));
        c.open();
        QSqlQuery q(c);
        q.exec(QStringLiteral("BEGIN"));
        q.prepare(QStringLiteral(
            "INSERT INTO records (Kilometr, Nomeropory, \"Index\", Tipopory, R_opory, U_izmer, "
            "U_ras, I_opory, Line) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < kSupports; ++i) {
            const double current = (i * 37 % 80) + 0.125; // 0.125 to 79.125 mA, half above 40
            q.bindValue(0, 100.0 + i * 0.065);
            q.bindValue(1, i % 30000);
            q.bindValue(2, i % 3 == 0 ? QVariant(QStringLiteral("а")) : QVariant());
            q.bindValue(3, QStringLiteral("СО"));
            q.bindValue(4, 150.0 + i % 50);
            q.bindValue(5, i % 10 == 0 ? QVariant(12.5) : QVariant());
            q.bindValue(6, current * (150.0 + i % 50) / 1000.0);
            q.bindValue(7, current);
            q.bindValue(8, section);
            q.exec();
        }
        q.exec(QStringLiteral("COMMIT"));
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rtl::InitFpu();

    fixtures::TempDatabase db;
    fill(db, db.addSection(QStringLiteral("bench")));
    TForm1 form;
    form.show();
    QElapsedTimer waiting;
    waiting.start();
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && waiting.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    widgets::TDBGrid& grid = *form.DBGrid1;
    if (form.Table1->RecordCount() != kSupports) {
        std::fprintf(stderr, "the section holds %d supports, not %d\n",
                     form.Table1->RecordCount(), kSupports);
        return 1;
    }
    if (!grid.OnDrawColumnCell) {
        std::fprintf(stderr, "the support grid has no painting handler\n");
        return 1;
    }
    pageThrough(grid); // warm-up: the table's rows and the font caches
    const Totals t = pageThrough(grid);
    std::printf("painting every page of %d supports (%d pages, best of %d each): %.1f ms with "
                "the over-limit painting, %.1f ms without it; ratio %.2f\n",
                kSupports, t.pages, kRounds, t.on, t.off, t.on / t.off);
    return 0;
}
