// Data-layer benchmark on a 10,000-support section.
//
// Each phase runs through the data layer (TTable, field objects, durable
// commit included) and as a baseline doing the same reads or writes with one
// prepared statement in one SQLite transaction, on an identical copy of the
// tables, in the same run; the baseline goes straight to SQLite's C API. Printed: both times and
// their ratio (best of several rounds).

#include "platform/data/Table.h"
#include "tests/fixtures/SupportTables.h"
#include "tests/fixtures/TempDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kSupports = 10000;
constexpr int kRounds = 5;

void fill(fixtures::TempDatabase& db, int section) {
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    c.setDatabaseName(db.tablePath(QStringLiteral("base_zelt.db")));
    c.open();
    {
        QSqlQuery q(c);
        q.exec(QStringLiteral("BEGIN"));
        q.prepare(QStringLiteral(
            "INSERT INTO records (Kilometr, Nomeropory, Tipopory, R_opory, U_izmer, Line) "
            "VALUES (?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < kSupports; ++i) {
            q.bindValue(0, 100.0 + i * 0.065);
            q.bindValue(1, i % 30000);
            q.bindValue(2, QStringLiteral("СО"));
            q.bindValue(3, 150.0 + i % 50);
            q.bindValue(4, i % 10 == 0 ? QVariant(12.5) : QVariant());
            q.bindValue(5, section);
            q.exec();
        }
        q.exec(QStringLiteral("COMMIT"));
    }
    c.close();
    c = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

struct Timer {
    QElapsedTimer t;
    Timer() { t.start(); }
    double ms() const { return t.nsecsElapsed() / 1e6; }
};

// ---- the data layer --------------------------------------------------------

std::map<QString, double> runLayer() {
    std::map<QString, double> out;
    fixtures::TempDatabase db;
    const int section = db.addSection(QStringLiteral("bench"));
    fill(db, section);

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
    data::TTable* T = tables.Table1;
    {
        Timer t;
        double sum = 0;
        for (T->First(); !T->Eof(); T->Next())
            sum += tables.Table1Kilometr->AsFloat();
        out[QStringLiteral("2 walk with Next")] = t.ms();
        if (sum <= 0)
            std::fprintf(stderr, "walk read nothing\n");
    }
    {
        Timer t;
        int i = 0;
        for (T->First(); !T->Eof(); T->Next()) {
            T->Edit();
            tables.Table1U_ras->setAsFloat(i++ * 0.5);
            T->Post();
        }
        data::TTable::FlushAll();
        out[QStringLiteral("3 Edit+Post")] = t.ms();
    }
    {
        Timer t;
        for (int i = 0; i < kSupports; ++i) {
            T->Append();
            tables.Table1Kilometr->setAsFloat(50.0 + i * 0.001);
            tables.Table1Nomeropory->setAsInteger(i % 30000);
            tables.Table1Tipopory->setAsString(QStringLiteral("СО"));
            T->Post();
        }
        data::TTable::FlushAll();
        out[QStringLiteral("4 Append+Post")] = t.ms();
    }
    {
        Timer t;
        T->First();
        while (!T->IsEmpty())
            T->Delete();
        data::TTable::FlushAll();
        out[QStringLiteral("5 Delete to empty")] = t.ms();
    }
    if (db.rowCount(QStringLiteral("base_zelt.db")) != 0)
        std::fprintf(stderr, "table not empty after the delete loop\n");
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
    QCoreApplication app(argc, argv);
    std::map<QString, double> layer, base;
    for (int round = 0; round < kRounds; ++round) {
        for (const auto& [k, v] : runLayer())
            layer[k] = round == 0 ? v : std::min(layer[k], v);
        for (const auto& [k, v] : runBaseline())
            base[k] = round == 0 ? v : std::min(base[k], v);
    }
    std::printf(
        "data layer vs one prepared statement in one transaction, %d supports, best of %d\n",
        kSupports, kRounds);
    std::printf("%-24s %12s %12s %8s\n", "phase", "layer ms", "baseline ms", "ratio");
    for (const auto& [k, v] : layer)
        std::printf("%-24s %12.2f %12.2f %8.2f\n", qPrintable(k), v, base[k], v / base[k]);
    return 0;
}
