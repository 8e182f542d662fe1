// The over-limit filter on a 10,000-support section of which about 10% are
// over the limit: switched on and off through the main window's own menu item
// with the support grid bound and shown (the grid's repaint included), against
// reading the same rows with SQLite's C API and the equivalent WHERE clauses
// (over the limit, then the whole section) on a warm connection with the
// engine's pragmas, in the same run. Prints both times and their ratio (best of
// several rounds). Run with QT_QPA_PLATFORM=offscreen.

#include "platform/data/Table.h"
#include "platform/widgets/MessageDlg.h"
#include "register/Form1.h"
#include "tests/fixtures/TempDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kSupports = 10000;
constexpr int kRounds = 10;

// Every 10th support above 40 mA; the others up to exactly 40.
double current(int i) {
    return i % 10 == 0 ? 40.5 + i % 97 : double(i % 41);
}

int fill(fixtures::TempDatabase& db) {
    const int section = db.addSection(QStringLiteral("bench"));
    {
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        c.setDatabaseName(db.tablePath(QStringLiteral("base_zelt.db")));
        c.open();
        QSqlQuery q(c);
        q.exec(QStringLiteral("BEGIN"));
        q.prepare(QStringLiteral("INSERT INTO records (Kilometr, Nomeropory, Tipopory, R_opory, "
                                 "U_izmer, U_ras, I_opory, Line) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < kSupports; ++i) {
            q.bindValue(0, 100.0 + i * 0.065);
            q.bindValue(1, i % 30000);
            q.bindValue(2, QStringLiteral("СО"));
            q.bindValue(3, 150.0 + i % 50);
            q.bindValue(4, i % 10 == 0 ? QVariant(12.5) : QVariant());
            q.bindValue(5, 6.0 + i % 13);
            q.bindValue(6, current(i));
            q.bindValue(7, section);
            q.exec();
        }
        q.exec(QStringLiteral("COMMIT"));
        q.finish();
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return section;
}

struct Timer {
    QElapsedTimer t;
    Timer() { t.start(); }
    double ms() const { return double(t.nsecsElapsed()) / 1e6; }
};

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
    QApplication app(argc, argv);
    widgets::MessageBoxRecorder boxes; // any box would show up as an error below
    fixtures::TempDatabase db;
    const int section = fill(db);

    // The user's path: the main window with its grids bound and shown.
    TForm1 form;
    form.show();
    QApplication::processEvents();
    if (form.Table1->RecordCount() != kSupports) {
        std::fprintf(stderr, "unexpected support count %d\n", form.Table1->RecordCount());
        return 1;
    }

    // The baseline: SQLite's C API on a connection of its own, the engine's pragmas.
    const QByteArray path = db.tablePath(QStringLiteral("base_zelt.db")).toUtf8();
    sqlite3* c = nullptr;
    sqlite3_open_v2(path.constData(), &c, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(c, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(c, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    const char* columns = "SELECT rowid, Kilometr, Nomeropory, \"Index\", Tipopory, R_opory, "
                          "U_izmer, U_ras, I_opory, Line FROM records ";
    sqlite3_stmt* over = nullptr;
    sqlite3_stmt* all = nullptr;
    sqlite3_prepare_v2(
        c,
        (QByteArray(columns) + "WHERE Line = ? AND I_opory > 40 ORDER BY Line, Kilometr, rowid")
            .constData(),
        -1, &over, nullptr);
    sqlite3_prepare_v2(
        c, (QByteArray(columns) + "WHERE Line = ? ORDER BY Line, Kilometr, rowid").constData(), -1,
        &all, nullptr);
    sqlite3_bind_int(over, 1, section);
    sqlite3_bind_int(all, 1, section);
    const int overCount = readAll(over); // warm
    readAll(all);

    double bestFilter = 1e300, bestBase = 1e300;
    int shownOver = 0, shownAll = 0;
    for (int round = 0; round < kRounds; ++round) {
        {
            Timer t;
            form.N14->trigger(); // on
            QApplication::processEvents();
            shownOver = form.Table1->RecordCount();
            form.N14->trigger(); // off
            QApplication::processEvents();
            shownAll = form.Table1->RecordCount();
            bestFilter = std::min(bestFilter, t.ms());
        }
        {
            Timer t;
            const int a = readAll(over);
            const int b = readAll(all);
            bestBase = std::min(bestBase, t.ms());
            if (a != overCount || b != kSupports)
                std::fprintf(stderr, "baseline read %d and %d rows\n", a, b);
        }
    }
    sqlite3_finalize(over);
    sqlite3_finalize(all);
    sqlite3_close(c);

    if (shownOver != overCount || shownAll != kSupports || boxes.count() != 0) {
        std::fprintf(stderr, "filter showed %d / %d supports (expected %d / %d), %d boxes\n",
                     shownOver, shownAll, overCount, kSupports, boxes.count());
        return 1;
    }
    std::printf("over-limit filter on and off, %d supports, %d over the limit (best of %d)\n",
                kSupports, overCount, kRounds);
    std::printf("  main window menu item: %8.2f ms\n", bestFilter);
    std::printf("  SQLite C API baseline: %8.2f ms\n", bestBase);
    std::printf("  ratio:                 %8.2fx (target <= 3x)\n", bestFilter / bestBase);
    return 0;
}
