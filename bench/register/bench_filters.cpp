// The over-limit filter on a 10,000-support section of which every 10th is
// over the limit: switched on and off through the main window's own menu item,
// the way the user does it: the program's forms created as at start (main
// window with its grids bound and shown, report form, hidden record dialog),
// the grid's repaint included. Against reading the same rows with SQLite's C
// API and the equivalent WHERE clauses (over the limit, then the whole
// section) on a warm connection with the engine's pragmas, in the same run.
// Prints both times and their ratio (best of several rounds).

#include "bench/common/Baseline.h"
#include "platform/data/Table.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageDlg.h"
#include "register/Form1.h"
#include "tests/fixtures/MessageBoxes.h"
#include "tests/fixtures/SectionFill.h"
#include "tests/fixtures/StartedForms.h"
#include "tests/fixtures/TempDatabase.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr int kSupports = 10000;
constexpr int kRounds = 10;

// Reads every column of every row the statement gives; returns the row count.
int readAll(sqlite3_stmt* st) {
    int rows = 0;
    double sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        (void)sqlite3_column_int64(st, 0);
        for (int k = 1; k < 10; ++k) {
            if (sqlite3_column_type(st, k) == SQLITE_TEXT)
                sink +=
                    double(sqlite3_column_bytes16(st, k)) + (sqlite3_column_text16(st, k) ? 1 : 0);
            else
                sink += sqlite3_column_double(st, k);
        }
    }
    sqlite3_reset(st);
    return sink >= 0 ? rows : -rows;
}

} // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenPlatform();
    rtl::InitFpu();
    widgets::TApplication app(argc, argv);
    fixtures::MessageBoxRecorder boxes; // any box would show up as an error below
    fixtures::TempDatabase db;
    const int section = db.addSection(QStringLiteral("bench"));
    fixtures::FillSection(db, section, kSupports);

    fixtures::StartedForms forms;
    TForm1& form = *forms.Form1;
    if (form.Table1->RecordCount() != kSupports) {
        std::fprintf(stderr, "unexpected support count %d\n", form.Table1->RecordCount());
        return 1;
    }

    bench::Connection c(db.tablePath(QStringLiteral("base_zelt.db")));
    const char* columns = "SELECT rowid, Kilometr, Nomeropory, \"Index\", Tipopory, R_opory, "
                          "U_izmer, U_ras, I_opory, Line FROM records ";
    bench::Statement over(
        c, (QByteArray(columns) + "WHERE Line = ? AND I_opory > 40 ORDER BY Line, Kilometr, rowid")
               .constData());
    bench::Statement all(
        c, (QByteArray(columns) + "WHERE Line = ? ORDER BY Line, Kilometr, rowid").constData());
    sqlite3_bind_int(over.get(), 1, section);
    sqlite3_bind_int(all.get(), 1, section);
    const int overCount = readAll(over.get()); // warm
    readAll(all.get());

    bench::Best filter, baseline;
    int shownOver = 0, shownAll = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        form.N14->trigger(); // on
        QCoreApplication::processEvents();
        shownOver = form.Table1->RecordCount();
        form.N14->trigger(); // off
        QCoreApplication::processEvents();
        shownAll = form.Table1->RecordCount();
        filter.take(t);

        t.restart();
        const int a = readAll(over.get());
        const int b = readAll(all.get());
        baseline.take(t);
        if (a != overCount || b != kSupports)
            std::fprintf(stderr, "baseline read %d and %d rows\n", a, b);
    }

    if (shownOver != overCount || shownAll != kSupports || boxes.count() != 0) {
        std::fprintf(stderr, "filter showed %d / %d supports (expected %d / %d), %d boxes\n",
                     shownOver, shownAll, overCount, kSupports, boxes.count());
        return 1;
    }
    std::printf("over-limit filter on and off through \"Опоры с I>40 мА\", %d supports, %d over "
                "the limit, the program's forms shown (best of %d)\n",
                kSupports, overCount, kRounds);
    bench::PrintRatio("  main window", filter.ms,
                      "C API, the two SELECTs with their WHERE clauses, warm, WAL, "
                      "synchronous=NORMAL",
                      baseline.ms);
    return 0;
}
