// Data-layer benchmark on a 10,000-support section.
//
// Each phase runs twice through the data layer (field objects, durable commit
// included): on a support table of its own with nothing bound to it, and on
// the main window's support table with the program's forms created as at
// start (grids bound and shown, report form, hidden record dialog), its bound
// controls suspended during each phase as the program's commands suspend
// them; there the first phase is the program's start itself. The baseline does
// the same reads or writes with one prepared statement in one transaction
// straight on SQLite's C API (WAL, synchronous=NORMAL, warm after its first
// phase), on an identical copy of the tables, in the same run. Printed: the
// times and their ratios to the baseline (best of several rounds).

#include "bench/common/Baseline.h"
#include "platform/data/Field.h"
#include "platform/data/Table.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/Application.h"
#include "register/Form1.h"
#include "tests/fixtures/SectionFill.h"
#include "tests/fixtures/StartedForms.h"
#include "tests/fixtures/SupportTables.h"
#include "tests/fixtures/TempDatabase.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kSupports = 10000;
constexpr int kRounds = 5;

void fill(fixtures::TempDatabase& db, int section) {
    fixtures::FillSection(db, section, kSupports);
}

struct Timer {
    QElapsedTimer t;
    Timer() { t.start(); }
    double ms() const { return t.nsecsElapsed() / 1e6; }
};

// ---- the data layer --------------------------------------------------------

using Phases = std::map<QString, double>;

// Phases 2 to 5 on the support table of `t`; with `suspend`, each phase runs
// with the table's bound controls suspended, as the program's commands run.
void runPhases(const tables::MainTables& t, bool suspend, fixtures::TempDatabase& db, Phases& out) {
    data::TTable* T = t.Table1;
    struct Suspended {
        data::TTable* table;
        bool on;
        Suspended(data::TTable* table_, bool on_) : table(table_), on(on_) {
            if (on)
                table->DisableControls();
        }
        ~Suspended() {
            if (on)
                table->EnableControls();
        }
    };
    {
        Timer timer;
        Suspended s(T, suspend);
        double sum = 0;
        for (T->First(); !T->Eof(); T->Next())
            sum += t.Table1Kilometr->AsFloat();
        out[QStringLiteral("2 walk with Next")] = timer.ms();
        if (sum <= 0)
            std::fprintf(stderr, "walk read nothing\n");
    }
    {
        Timer timer;
        {
            Suspended s(T, suspend);
            int i = 0;
            for (T->First(); !T->Eof(); T->Next()) {
                T->Edit();
                t.Table1U_ras->setAsFloat(i++ * 0.5);
                T->Post();
            }
        }
        data::TTable::FlushAll();
        out[QStringLiteral("3 Edit+Post")] = timer.ms();
    }
    {
        Timer timer;
        {
            Suspended s(T, suspend);
            for (int i = 0; i < kSupports; ++i) {
                T->Append();
                t.Table1Kilometr->setAsFloat(50.0 + i * 0.001);
                t.Table1Nomeropory->setAsInteger(i % 30000);
                t.Table1Tipopory->setAsString(QStringLiteral("СО"));
                T->Post();
            }
        }
        data::TTable::FlushAll();
        out[QStringLiteral("4 Append+Post")] = timer.ms();
    }
    {
        Timer timer;
        {
            Suspended s(T, suspend);
            T->First();
            while (!T->IsEmpty())
                T->Delete();
        }
        data::TTable::FlushAll();
        out[QStringLiteral("5 Delete to empty")] = timer.ms();
    }
    if (db.rowCount(QStringLiteral("base_zelt.db")) != 0)
        std::fprintf(stderr, "table not empty after the delete loop\n");
}

// A support table of its own, nothing bound to it.
Phases runLayer() {
    Phases out;
    fixtures::TempDatabase db;
    fill(db, db.addSection(QStringLiteral("bench")));
    {
        Timer t;
        fixtures::SupportTables tables;
        tables.open();
        const int count = tables.Table1->RecordCount();
        out[QStringLiteral("1 open + RecordCount")] = t.ms();
        if (count != kSupports)
            std::fprintf(stderr, "unexpected count %d\n", count);
    }
    fixtures::SupportTables tables;
    tables.open();
    runPhases(tables, false, db, out);
    return out;
}

// The main window's support table, the program's forms shown; the first phase
// is the program's start.
Phases runWindow() {
    Phases out;
    fixtures::TempDatabase db;
    fill(db, db.addSection(QStringLiteral("bench")));
    Timer t;
    fixtures::StartedForms forms;
    const int count = forms.Form1->Table1->RecordCount();
    out[QStringLiteral("1 open + RecordCount")] = t.ms();
    if (count != kSupports)
        std::fprintf(stderr, "unexpected count %d\n", count);
    runPhases(*forms.Form1, true, db, out);
    return out;
}

// ---- the baseline: one prepared statement in one transaction ---------------
// Straight on SQLite's C API: the cheapest way to do the same work.

struct Stmt {
    sqlite3_stmt* st = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
    ~Stmt() { sqlite3_finalize(st); }
    void step() {
        sqlite3_step(st);
        sqlite3_reset(st);
    }
};

std::map<QString, double> runBaseline() {
    std::map<QString, double> out;
    fixtures::TempDatabase db;
    const int section = db.addSection(QStringLiteral("bench"));
    fill(db, section);
    const QByteArray path = db.tablePath(QStringLiteral("base_zelt.db")).toUtf8();
    std::vector<qint64> ids;
    sqlite3* c = nullptr;
    {
        Timer t;
        sqlite3_open_v2(path.constData(), &c, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(c, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        Stmt q(c, "SELECT rowid, Kilometr, Nomeropory, \"Index\", Tipopory, R_opory, U_izmer, "
                  "U_ras, I_opory, Line "
                  "FROM records WHERE Line = ? ORDER BY Line, Kilometr, rowid");
        sqlite3_bind_int(q.st, 1, section);
        while (sqlite3_step(q.st) == SQLITE_ROW) {
            ids.push_back(sqlite3_column_int64(q.st, 0));
            for (int k = 1; k < 10; ++k)
                (void)sqlite3_column_double(q.st, k);
        }
        out[QStringLiteral("1 open + RecordCount")] = t.ms();
    }
    {
        Timer t;
        Stmt q(c, "SELECT Kilometr FROM records WHERE Line = ? ORDER BY Line, Kilometr, rowid");
        sqlite3_bind_int(q.st, 1, section);
        double sum = 0;
        while (sqlite3_step(q.st) == SQLITE_ROW)
            sum += sqlite3_column_double(q.st, 0);
        out[QStringLiteral("2 walk with Next")] = t.ms();
    }
    {
        Timer t;
        sqlite3_exec(c, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        Stmt q(c, "UPDATE records SET U_ras = ? WHERE rowid = ?");
        int i = 0;
        for (qint64 id : ids) {
            sqlite3_bind_double(q.st, 1, i++ * 0.5);
            sqlite3_bind_int64(q.st, 2, id);
            q.step();
        }
        sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
        out[QStringLiteral("3 Edit+Post")] = t.ms();
    }
    {
        Timer t;
        sqlite3_exec(c, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        Stmt q(c, "INSERT INTO records (Kilometr, Nomeropory, Tipopory, Line) VALUES (?, ?, ?, ?)");
        const QString type = QStringLiteral("СО");
        for (int i = 0; i < kSupports; ++i) {
            sqlite3_bind_double(q.st, 1, 50.0 + i * 0.001);
            sqlite3_bind_int(q.st, 2, i % 30000);
            sqlite3_bind_text16(q.st, 3, type.utf16(), int(type.size() * 2), SQLITE_TRANSIENT);
            sqlite3_bind_int(q.st, 4, section);
            q.step();
            ids.push_back(sqlite3_last_insert_rowid(c));
        }
        sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
        out[QStringLiteral("4 Append+Post")] = t.ms();
    }
    {
        Timer t;
        sqlite3_exec(c, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        Stmt q(c, "DELETE FROM records WHERE rowid = ?");
        for (qint64 id : ids) {
            sqlite3_bind_int64(q.st, 1, id);
            q.step();
        }
        sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
        out[QStringLiteral("5 Delete to empty")] = t.ms();
    }
    sqlite3_close(c);
    return out;
}

} // namespace

int main(int argc, char* argv[]) {
    bench::UseOffscreenPlatform();
    rtl::InitFpu();
    widgets::TApplication app(argc, argv);
    Phases layer, window, base;
    const auto keepBest = [](Phases& best, const Phases& round) {
        for (const auto& [k, v] : round)
            best[k] = best.count(k) ? std::min(best[k], v) : v;
    };
    for (int round = 0; round < kRounds; ++round) {
        keepBest(layer, runLayer());
        keepBest(window, runWindow());
        keepBest(base, runBaseline());
    }
    std::printf("data layer on a %d-support section against one prepared statement in one "
                "transaction on SQLite's C API (WAL, synchronous=NORMAL), best of %d\n",
                kSupports, kRounds);
    std::printf("  layer: a support table of its own; window: the main window's, the program's "
                "forms shown\n");
    std::printf("%-24s %10s %10s %12s %8s %8s\n", "phase", "layer ms", "window ms", "baseline ms",
                "layer x", "window x");
    for (const auto& [k, v] : layer)
        std::printf("%-24s %10.2f %10.2f %12.2f %8.2f %8.2f\n", qPrintable(k), v, window[k],
                    base[k], v / base[k], window[k] / base[k]);
    return 0;
}
