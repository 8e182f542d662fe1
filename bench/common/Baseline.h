#pragma once
// What the benchmarks share: the honest baseline's connection (SQLite's C API
// on a table file, set up as the engine sets up its own), a best-of-rounds
// timer, and the line each figure is printed on.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace bench {

// A connection to one table file straight through SQLite's C API: WAL,
// synchronous=NORMAL and a busy timeout, as the engine's. Failures are
// reported on stderr (a baseline that fails shows up in its figures).
class Connection {
public:
    explicit Connection(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            std::fprintf(stderr, "baseline: cannot open %s\n", qPrintable(path));
        sqlite3_busy_timeout(m_db, 2000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
    }
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_db; }

    void exec(const char* sql) {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "baseline: %s: %s\n", sql, sqlite3_errmsg(m_db));
    }

    // Reads every row of the table once, as the program has when its window
    // shows them: the cache is warm.
    void warm() { exec("SELECT * FROM records ORDER BY rowid"); }

private:
    sqlite3* m_db = nullptr;
};

// One prepared statement, finalized on destruction.
class Statement {
public:
    Statement(const Connection& c, const char* sql) {
        if (sqlite3_prepare_v2(c.handle(), sql, -1, &m_st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "baseline: %s: %s\n", sql, sqlite3_errmsg(c.handle()));
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_st; }
    // Runs a statement that gives no rows, then makes it ready for the next binding.
    void run() {
        if (sqlite3_step(m_st) != SQLITE_DONE)
            std::fprintf(stderr, "baseline statement failed: %s\n",
                         sqlite3_errmsg(sqlite3_db_handle(m_st)));
        sqlite3_reset(m_st);
    }

private:
    sqlite3_stmt* m_st = nullptr;
};

// Runs without a display, the platform's notes on what it cannot do left out.
// To be called before the application object is made.
inline void UseOffscreenPlatform() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
}

inline double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The best (smallest) of several rounds.
struct Best {
    double ms = std::numeric_limits<double>::infinity();
    void take(double roundMs) { ms = std::min(ms, roundMs); }
    void take(const QElapsedTimer& t) { take(msSince(t)); }
};

// One figure: what is measured, its time, the baseline's and their ratio.
inline void PrintRatio(const char* what, double ms, const char* baseline, double baselineMs) {
    std::printf("%s: %.1f ms\n    baseline (%s): %.1f ms\n    ratio %.2f\n", what, ms, baseline,
                baselineMs, ms / baselineMs);
}

} // namespace bench
