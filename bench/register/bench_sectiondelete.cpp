// Deleting a section with its 10,000 supports the way the user does it: the
// main window shown, "Удалить" answered with OK, both grids bound and
// following every deletion, until the deletion is stored for good. Against
// deleting the same rows through SQLite's C API with one prepared statement
// in one transaction (WAL, synchronous=NORMAL, warm cache), in the same run.
// Prints the best of several rounds of each and their ratio.

#include "platform/data/Table.h"
#include "platform/widgets/MessageDlg.h"
#include "register/Form1.h"
#include "tests/fixtures/TempDatabase.h"

#include <QApplication>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSupports = 10000;
constexpr int kNextSupports = 200; // of the section that becomes current
constexpr int kRounds = 7;

struct Db {
    sqlite3* handle = nullptr;
    explicit Db(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
    }
    ~Db() { sqlite3_close_v2(handle); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    void exec(const char* sql) {
        if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(handle));
    }
};

struct Data {
    int section = 0;
    std::vector<sqlite3_int64> supportIds; // in chainage order
};

// Two sections: the one to delete with kSupports supports, and the next one.
Data fill(fixtures::TempDatabase& db) {
    Data d;
    d.section = db.addSection(QStringLiteral("Удаляемый участок"));
    const int next = db.addSection(QStringLiteral("Следующий участок"));
    Db c(db.tablePath(QStringLiteral("base_zelt.db")));
    c.exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c.handle,
                       "INSERT INTO records (Kilometr, Nomeropory, R_opory, U_ras, I_opory, Line) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    auto add = [&](int line, double km, int number) {
        sqlite3_bind_double(st, 1, km);
        sqlite3_bind_int(st, 2, number);
        sqlite3_bind_double(st, 3, 150.0 + number % 50);
        sqlite3_bind_double(st, 4, 10.0 + number % 7);
        sqlite3_bind_double(st, 5, 20.0 + number % 40);
        sqlite3_bind_int(st, 6, line);
        sqlite3_step(st);
        sqlite3_reset(st);
        return sqlite3_last_insert_rowid(c.handle);
    };
    // Stored against chainage order, as a section filled and refilled is.
    std::vector<std::pair<double, sqlite3_int64>> ids;
    for (int i = kSupports - 1; i >= 0; --i)
        ids.emplace_back(i * 0.065, add(d.section, i * 0.065, i % 30000));
    for (int i = 0; i < kNextSupports; ++i)
        add(next, i * 0.065, i);
    sqlite3_finalize(st);
    c.exec("COMMIT");
    std::sort(ids.begin(), ids.end());
    for (const auto& [km, id] : ids)
        d.supportIds.push_back(id);
    return d;
}

double commandMs(int& left) {
    fixtures::TempDatabase db;
    fill(db);
    widgets::MessageBoxRecorder boxes;
    boxes.setNextAnswer(widgets::mrOk);
    auto form = std::make_unique<TForm1>();
    form->show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    form->N15->trigger();
    QCoreApplication::processEvents(); // the grids repaint, the deletion is committed
    data::TTable::FlushAll();
    const double ms = timer.nsecsElapsed() / 1e6;
    left = boxes.count() == 1 && db.rowCount(QStringLiteral("base_zelt.db")) == kNextSupports
               ? form->Table2->RecordCount()
               : -1;
    return ms;
}

double baselineMs() {
    fixtures::TempDatabase db;
    const Data d = fill(db);
    Db supports(db.tablePath(QStringLiteral("base_zelt.db")));
    Db sections(db.tablePath(QStringLiteral("line.db")));
    // A warm cache, as the main window's has after reading the section.
    supports.exec("SELECT sum(Kilometr), count(*) FROM records");
    sections.exec("SELECT count(*) FROM records");

    QElapsedTimer timer;
    timer.start();
    supports.exec("BEGIN IMMEDIATE");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(supports.handle, "DELETE FROM records WHERE rowid = ?", -1, &st, nullptr);
    for (const sqlite3_int64 id : d.supportIds) {
        sqlite3_bind_int64(st, 1, id);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    supports.exec("COMMIT");
    sections.exec("BEGIN IMMEDIATE");
    sqlite3_prepare_v2(sections.handle, "DELETE FROM records WHERE rowid = ?", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, d.section);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sections.exec("COMMIT");
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    double best = 1e300, baseline = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        int left = -1;
        best = std::min(best, commandMs(left));
        if (left != 1) {
            std::fprintf(stderr, "the deletion did not run through (%d sections left)\n", left);
            return 1;
        }
        baseline = std::min(baseline, baselineMs());
    }
    std::printf("deletion of a section with %d supports through \"Удалить\": %.1f ms; baseline "
                "(one prepared DELETE, one transaction): %.1f ms; ratio %.2f\n",
                kSupports, best, baseline, best / baseline);
    return 0;
}
