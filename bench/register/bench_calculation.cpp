// The section calculation over 10,000 supports with a measurement at every
// 10th, through the data layer, against writing the same values with one
// prepared UPDATE in one transaction on SQLite's C API, in the same run. Prints both times and
// their ratio (best of several rounds).

#include "platform/data/Table.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/MessageDlg.h"
#include "register/Calculation.h"
#include "tests/fixtures/SupportTables.h"
#include "tests/fixtures/TempDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

namespace {

constexpr int kSupports = 10000;
constexpr int kRounds = 3;

// Runs `body` on a connection of its own to the support table.
template <class F> void withConnection(fixtures::TempDatabase& db, F body) {
    {
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        c.setDatabaseName(db.tablePath(QStringLiteral("base_zelt.db")));
        c.open();
        body(c);
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

int fill(fixtures::TempDatabase& db) {
    const int section = db.addSection(QStringLiteral("bench"));
    withConnection(db, [&](QSqlDatabase& c) {
        QSqlQuery q(c);
        q.exec(QStringLiteral("BEGIN"));
        q.prepare(
            QStringLiteral("INSERT INTO records (Kilometr, Nomeropory, R_opory, U_izmer, Line) "
                           "VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < kSupports; ++i) {
            q.bindValue(0, 100.0 + i * 0.065);
            q.bindValue(1, i % 30000);
            q.bindValue(2, 150.0 + i % 50);
            q.bindValue(3, i % 10 == 0 || i == kSupports - 1 ? QVariant(10.0 + i % 7) : QVariant());
            q.bindValue(4, section);
            q.exec();
        }
        q.exec(QStringLiteral("COMMIT"));
    });
    return section;
}

using Values = std::vector<std::tuple<qint64, double, double>>; // I, U_ras, I_opory

double calculationMs(Values& produced) {
    fixtures::TempDatabase db;
    fill(db);
    fixtures::SupportTables t;
    t.open();
    QElapsedTimer timer;
    timer.start();
    reg::CalculateSection(*t.Table1, {t.Table1I, t.Table1Kilometr, t.Table1U_izmer, t.Table1R_opory,
                                      t.Table1U_ras, t.Table1I_opory});
    data::TTable::FlushAll();
    const double ms = timer.nsecsElapsed() / 1e6;
    produced.clear();
    for (t.Table1->First(); !t.Table1->Eof(); t.Table1->Next())
        produced.emplace_back(t.Table1I->AsInteger(), t.Table1U_ras->AsFloat(),
                              t.Table1I_opory->AsFloat());
    return ms;
}

// The honest limit: the same values written with one prepared UPDATE in one
// transaction straight through SQLite's C API, on a connection that has already
// read the section (warm cache), with the engine's own pragmas.
double baselineMs(const Values& values) {
    fixtures::TempDatabase db;
    fill(db);
    const QByteArray path = db.tablePath(QStringLiteral("base_zelt.db")).toUtf8();
    sqlite3* c = nullptr;
    sqlite3_open_v2(path.constData(), &c, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(c, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(c, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(c, "SELECT * FROM records ORDER BY Line, Kilometr, rowid", -1, &read,
                       nullptr);
    while (sqlite3_step(read) == SQLITE_ROW) {
    }
    sqlite3_finalize(read);

    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(c, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(c, "UPDATE records SET U_ras = ?, I_opory = ? WHERE I = ?", -1, &q, nullptr);
    for (const auto& [id, u, i] : values) {
        sqlite3_bind_double(q, 1, u);
        sqlite3_bind_double(q, 2, i);
        sqlite3_bind_int64(q, 3, id);
        sqlite3_step(q);
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(c);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rtl::InitFpu();
    widgets::MessageBoxRecorder boxes; // the calculation must not stop at a message

    double best = 1e300, baseline = 1e300;
    Values values;
    for (int round = 0; round < kRounds; ++round) {
        best = std::min(best, calculationMs(values));
        baseline = std::min(baseline, baselineMs(values));
    }
    if (boxes.count() != 0 || values.size() != kSupports) {
        std::fprintf(stderr, "calculation did not run through (%d boxes, %zu supports)\n",
                     boxes.count(), values.size());
        return 1;
    }
    std::printf("calculation of %d supports: %.1f ms; baseline (C API, one prepared UPDATE, one "
                "transaction, warm, WAL, synchronous=NORMAL): %.1f ms; "
                "ratio %.2f\n",
                kSupports, best, baseline, best / baseline);
    return 0;
}
