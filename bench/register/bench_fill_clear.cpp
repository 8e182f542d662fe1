// The section fill of 10,000 supports and the clear of a 10,000-support
// section, each through the main window's own page (its tables, grids bound
// and shown, the repaint after the click included), against the same inserts
// or deletes with one prepared statement in one SQLite transaction through
// SQLite's C API with the engine's pragmas, on an identical copy of the
// tables, in the same run. Prints both times and their ratio (best of several
// rounds). Run with QT_QPA_PLATFORM=offscreen.

#include "platform/rtl/FloatMath.h"
#include "platform/widgets/MessageDlg.h"
#include "register/Form1.h"
#include "tests/fixtures/TempDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSupports = 10000;
constexpr int kRounds = 9;

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// A connection as the engine keeps one: WAL, synchronous=NORMAL, warm.
struct Connection {
    sqlite3* db = nullptr;
    explicit Connection(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "SELECT count(*) FROM records", nullptr, nullptr, nullptr);
    }
    ~Connection() { sqlite3_close(db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

// Writes the section's supports with one statement in one transaction.
template <class Bind> void runStatement(sqlite3* db, const char* sql, int rows, Bind bind) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        bind(st, i);
        if (sqlite3_step(st) != SQLITE_DONE)
            std::fprintf(stderr, "baseline statement failed: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void prefill(const fixtures::TempDatabase& db, int section) {
    Connection c(db.tablePath(QStringLiteral("base_zelt.db")));
    runStatement(c.db,
                 "INSERT INTO records (Kilometr, Nomeropory, R_opory, Line) VALUES (?, ?, ?, ?)",
                 kSupports, [section](sqlite3_stmt* st, int i) {
                     sqlite3_bind_double(st, 1, i * 0.06);
                     sqlite3_bind_int(st, 2, i + 1);
                     sqlite3_bind_double(st, 3, 200.0);
                     sqlite3_bind_int(st, 4, section);
                 });
}

int storedCount(const fixtures::TempDatabase& db, int section) {
    fixtures::OtherProgram other(db.tablePath(QStringLiteral("base_zelt.db")));
    return other.scalar(QStringLiteral("SELECT count(*) FROM records WHERE Line = ?"), {section})
        .toInt();
}

// The main window on its tables, shown, with the grids drawn once.
std::unique_ptr<TForm1> shownWindow() {
    auto form = std::make_unique<TForm1>();
    form->show();
    QApplication::processEvents();
    return form;
}

// Runs the click and lets the window repaint what it changed.
double timedClick(QPushButton* button) {
    QElapsedTimer t;
    t.start();
    button->click();
    QApplication::processEvents();
    return msSince(t);
}

double fillMs() {
    fixtures::TempDatabase db;
    const int section = db.addSection(QStringLiteral("bench"));
    auto form = shownWindow();
    form->Edit2->setText(QString::number(kSupports - 1)); // count n makes n + 1 supports
    form->setRadioGroup1ItemIndex(2);
    form->N6->trigger();
    QApplication::processEvents();
    const double ms = timedClick(form->Button1);
    if (storedCount(db, section) != kSupports || form->DBGrid1->model()->rowCount() != kSupports)
        std::fprintf(stderr, "the fill did not store %d supports\n", kSupports);
    return ms;
}

double fillBaselineMs() {
    fixtures::TempDatabase db;
    const int section = db.addSection(QStringLiteral("bench"));
    Connection c(db.tablePath(QStringLiteral("base_zelt.db")));
    QElapsedTimer t;
    t.start();
    runStatement(c.db,
                 "INSERT INTO records (Kilometr, Nomeropory, R_opory, Line) VALUES (?, ?, ?, ?)",
                 kSupports, [section](sqlite3_stmt* st, int i) {
                     sqlite3_bind_double(st, 1, i * 0.06);
                     sqlite3_bind_int(st, 2, i + 1);
                     sqlite3_bind_double(st, 3, 200.0);
                     sqlite3_bind_int(st, 4, section);
                 });
    return msSince(t);
}

double clearMs() {
    fixtures::TempDatabase db;
    const int section = db.addSection(QStringLiteral("bench"));
    prefill(db, section);
    auto form = shownWindow();
    form->N7->trigger();
    QApplication::processEvents();
    const double ms = timedClick(form->Button4);
    if (storedCount(db, section) != 0 || form->DBGrid1->model()->rowCount() != 1)
        std::fprintf(stderr, "the clear left supports\n");
    return ms;
}

double clearBaselineMs() {
    fixtures::TempDatabase db;
    const int section = db.addSection(QStringLiteral("bench"));
    prefill(db, section);
    Connection c(db.tablePath(QStringLiteral("base_zelt.db")));
    std::vector<sqlite3_int64> ids;
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(c.db, "SELECT rowid FROM records WHERE Line = ? ORDER BY Kilometr, rowid",
                       -1, &q, nullptr);
    sqlite3_bind_int(q, 1, section);
    while (sqlite3_step(q) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(q, 0));
    sqlite3_finalize(q);
    QElapsedTimer t;
    t.start();
    runStatement(c.db, "DELETE FROM records WHERE rowid = ?", int(ids.size()),
                 [&ids](sqlite3_stmt* st, int i) { sqlite3_bind_int64(st, 1, ids[size_t(i)]); });
    return msSince(t);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rtl::InitFpu();
    widgets::MessageBoxRecorder boxes; // neither command may stop at a message

    double fill = 1e300, fillBase = 1e300, clear = 1e300, clearBase = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        fill = std::min(fill, fillMs());
        fillBase = std::min(fillBase, fillBaselineMs());
        clear = std::min(clear, clearMs());
        clearBase = std::min(clearBase, clearBaselineMs());
    }
    if (boxes.count() != 0) {
        std::fprintf(stderr, "a command showed a message: %s\n", qPrintable(boxes.last().text));
        return 1;
    }
    std::printf("fill of %d supports: %.1f ms; baseline (one prepared INSERT, one transaction): "
                "%.1f ms; ratio %.2f\n",
                kSupports, fill, fillBase, fill / fillBase);
    std::printf("clear of a %d-support section: %.1f ms; baseline (one prepared DELETE, one "
                "transaction): %.1f ms; ratio %.2f\n",
                kSupports, clear, clearBase, clear / clearBase);
    return 0;
}
