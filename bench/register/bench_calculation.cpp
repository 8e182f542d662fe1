// The section calculation ("Таблица → Расчитать") over 10,000 supports with a
// measurement at every 10th and the last, the way the user runs it: the
// program's forms created as at start (main window with its grids bound and
// shown, report form, hidden record dialog), until the results are stored for
// good. Against writing the same values with one prepared UPDATE in one
// transaction on SQLite's C API (warm cache, WAL, synchronous=NORMAL), in the
// same run. Prints both times and their ratio (best of several rounds).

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
#include <tuple>
#include <vector>

namespace {

constexpr int kSupports = 10000;
constexpr int kRounds = 5;

using Values = std::vector<std::tuple<qint64, double, double>>; // I, U_ras, I_opory

// A section whose supports carry no results yet.
void fill(fixtures::TempDatabase& db) {
    fixtures::FillSection(db, db.addSection(QStringLiteral("bench")), kSupports,
                          [](fixtures::Support& s, int) { s.uRas = s.iOpory = std::nullopt; });
}

// The stored results, in record number order.
Values storedResults(const fixtures::TempDatabase& db) {
    bench::Connection c(db.tablePath(QStringLiteral("base_zelt.db")));
    bench::Statement q(c, "SELECT I, U_ras, I_opory FROM records ORDER BY I");
    Values out;
    while (sqlite3_step(q.get()) == SQLITE_ROW)
        out.emplace_back(sqlite3_column_int64(q.get(), 0), sqlite3_column_double(q.get(), 1),
                         sqlite3_column_double(q.get(), 2));
    return out;
}

double commandMs(Values& produced) {
    fixtures::TempDatabase db;
    fill(db);
    fixtures::StartedForms forms;
    QElapsedTimer timer;
    timer.start();
    forms.Form1->N8->trigger();
    QCoreApplication::processEvents(); // the grid repaints what changed
    data::TTable::FlushAll();
    const double ms = bench::msSince(timer);
    produced = storedResults(db);
    return ms;
}

// The same values written on a connection that has read the section.
double baselineMs(const Values& values) {
    fixtures::TempDatabase db;
    fill(db);
    bench::Connection c(db.tablePath(QStringLiteral("base_zelt.db")));
    c.warm();
    QElapsedTimer timer;
    timer.start();
    c.exec("BEGIN IMMEDIATE");
    {
        bench::Statement q(c, "UPDATE records SET U_ras = ?, I_opory = ? WHERE I = ?");
        for (const auto& [id, u, i] : values) {
            sqlite3_bind_double(q.get(), 1, u);
            sqlite3_bind_double(q.get(), 2, i);
            sqlite3_bind_int64(q.get(), 3, id);
            q.run();
        }
    }
    c.exec("COMMIT");
    return bench::msSince(timer);
}

} // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenPlatform();
    rtl::InitFpu();
    widgets::TApplication app(argc, argv);
    fixtures::MessageBoxRecorder boxes; // the calculation must not stop at a message

    bench::Best command, baseline;
    Values values;
    for (int round = 0; round < kRounds; ++round) {
        command.take(commandMs(values));
        baseline.take(baselineMs(values));
    }
    const bool written = values.size() == size_t(kSupports) && std::get<1>(values.back()) != 0.0 &&
                         std::get<2>(values.back()) != 0.0;
    if (boxes.count() != 0 || !written) {
        std::fprintf(stderr, "the calculation did not run through (%d boxes, %zu supports)\n",
                     boxes.count(), values.size());
        return 1;
    }
    std::printf("calculation of a %d-support section through \"Расчитать\", the program's forms "
                "shown (best of %d)\n",
                kSupports, kRounds);
    bench::PrintRatio("  main window", command.ms,
                      "C API, one prepared UPDATE, one transaction, warm, WAL, "
                      "synchronous=NORMAL",
                      baseline.ms);
    return 0;
}
