// The section fill of 10,000 supports and the clear of a 10,000-support
// section, each through the main window's own page, the way the user runs
// them: the program's forms created as at start (main window with its grids
// bound and shown, report form, hidden record dialog), the repaint after the
// click included. Against the same inserts or deletes with one prepared
// statement in one transaction on SQLite's C API (warm cache, WAL,
// synchronous=NORMAL), on an identical copy of the tables, in the same run.
// Prints both times and their ratio (best of several rounds).

#include "bench/common/Baseline.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageDlg.h"
#include "register/Form1.h"
#include "tests/fixtures/MessageBoxes.h"
#include "tests/fixtures/SectionFill.h"
#include "tests/fixtures/StartedForms.h"
#include "tests/fixtures/TempDatabase.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>
#include <vector>

namespace {

constexpr int kSupports = 10000;
constexpr int kRounds = 9;

int storedCount(const fixtures::TempDatabase& db, int section) {
    fixtures::OtherProgram other(db.tablePath(QStringLiteral("base_zelt.db")));
    return other.scalar(QStringLiteral("SELECT count(*) FROM records WHERE Line = ?"), {section})
        .toInt();
}

// Runs the click and lets the window repaint what it changed.
double timedClick(QPushButton* button) {
    QElapsedTimer t;
    t.start();
    button->click();
    QCoreApplication::processEvents();
    return bench::msSince(t);
}

double fillMs() {
    fixtures::TempDatabase db;
    const int section = db.addSection(QStringLiteral("bench"));
    fixtures::StartedForms forms;
    TForm1& form = *forms.Form1;
    form.Edit1->setText(QStringLiteral("100"));
    form.Edit3->setText(QStringLiteral("65"));
    form.Edit2->setText(QString::number(kSupports - 1)); // count n makes n + 1 supports
    form.setRadioGroup1ItemIndex(2);
    form.N6->trigger();
    QCoreApplication::processEvents();
    const double ms = timedClick(form.Button1);
    if (storedCount(db, section) != kSupports || form.DBGrid1->model()->rowCount() != kSupports)
        std::fprintf(stderr, "the fill did not store %d supports\n", kSupports);
    return ms;
}

// The inserts the fill makes: number, chainage, section, resistance.
double fillBaselineMs() {
    fixtures::TempDatabase db;
    const int section = db.addSection(QStringLiteral("bench"));
    bench::Connection c(db.tablePath(QStringLiteral("base_zelt.db")));
    c.warm();
    QElapsedTimer t;
    t.start();
    c.exec("BEGIN IMMEDIATE");
    {
        bench::Statement st(
            c, "INSERT INTO records (Kilometr, Nomeropory, R_opory, Line) VALUES (?, ?, ?, ?)");
        for (int i = 0; i < kSupports; ++i) {
            sqlite3_bind_double(st.get(), 1, 100.0 + i * 0.065);
            sqlite3_bind_int(st.get(), 2, i + 1);
            sqlite3_bind_double(st.get(), 3, 200.0);
            sqlite3_bind_int(st.get(), 4, section);
            st.run();
        }
    }
    c.exec("COMMIT");
    return bench::msSince(t);
}

double clearMs() {
    fixtures::TempDatabase db;
    const int section = db.addSection(QStringLiteral("bench"));
    fixtures::FillSection(db, section, kSupports);
    fixtures::StartedForms forms;
    TForm1& form = *forms.Form1;
    form.N7->trigger();
    QCoreApplication::processEvents();
    const double ms = timedClick(form.Button4);
    if (storedCount(db, section) != 0 || form.DBGrid1->model()->rowCount() != 1)
        std::fprintf(stderr, "the clear left supports\n");
    return ms;
}

double clearBaselineMs() {
    fixtures::TempDatabase db;
    const int section = db.addSection(QStringLiteral("bench"));
    const std::vector<qint64> ids = fixtures::FillSection(db, section, kSupports);
    bench::Connection c(db.tablePath(QStringLiteral("base_zelt.db")));
    c.warm();
    QElapsedTimer t;
    t.start();
    c.exec("BEGIN IMMEDIATE");
    {
        bench::Statement st(c, "DELETE FROM records WHERE rowid = ?");
        for (const qint64 id : ids) {
            sqlite3_bind_int64(st.get(), 1, id);
            st.run();
        }
    }
    c.exec("COMMIT");
    return bench::msSince(t);
}

} // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenPlatform();
    rtl::InitFpu();
    widgets::TApplication app(argc, argv);
    fixtures::MessageBoxRecorder boxes; // neither command may stop at a message

    bench::Best fill, fillBase, clear, clearBase;
    for (int round = 0; round < kRounds; ++round) {
        fill.take(fillMs());
        fillBase.take(fillBaselineMs());
        clear.take(clearMs());
        clearBase.take(clearBaselineMs());
    }
    if (boxes.count() != 0) {
        std::fprintf(stderr, "a command showed a message: %s\n", qPrintable(boxes.last().text));
        return 1;
    }
    std::printf("fill and clear of a %d-support section through the main window's page, the "
                "program's forms shown (best of %d)\n",
                kSupports, kRounds);
    bench::PrintRatio("  fill", fill.ms,
                      "C API, one prepared INSERT, one transaction, warm, WAL, synchronous=NORMAL",
                      fillBase.ms);
    bench::PrintRatio("  clear", clear.ms,
                      "C API, one prepared DELETE, one transaction, warm, WAL, synchronous=NORMAL",
                      clearBase.ms);
    return 0;
}
