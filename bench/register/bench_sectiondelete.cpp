// Deleting a section with its 10,000 supports the way the user does it: the
// program's forms created as at start (main window with both grids bound and
// following every deletion, report form, hidden record dialog), "Удалить"
// answered with OK, until the deletion is stored for good. Against deleting
// the same rows through SQLite's C API with one prepared statement in one
// transaction per table (warm cache, WAL, synchronous=NORMAL), in the same
// run. Prints the best of several rounds of each and their ratio.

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

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSupports = 10000;
constexpr int kNextSupports = 200; // of the section that becomes current
constexpr int kRounds = 7;

struct Data {
    int section = 0;
    std::vector<qint64> supportIds; // in chainage order
};

// Two sections: the one to delete with kSupports supports, stored against
// chainage order as a section filled and refilled is, and the next one.
Data fill(fixtures::TempDatabase& db) {
    Data d;
    d.section = db.addSection(QStringLiteral("Удаляемый участок"));
    const int next = db.addSection(QStringLiteral("Следующий участок"));
    d.supportIds = fixtures::FillSection(db, d.section, kSupports, [](fixtures::Support& s, int i) {
        s.kilometr = (kSupports - 1 - i) * 0.065;
    });
    std::reverse(d.supportIds.begin(), d.supportIds.end());
    fixtures::FillSection(db, next, kNextSupports);
    return d;
}

double commandMs(int& left) {
    fixtures::TempDatabase db;
    fill(db);
    fixtures::MessageBoxRecorder boxes;
    boxes.setNextAnswer(widgets::mrOk);
    fixtures::StartedForms forms;
    fixtures::StartedForms::settle(200);

    QElapsedTimer timer;
    timer.start();
    forms.Form1->N15->trigger();
    QCoreApplication::processEvents(); // the grids repaint, the deletion is committed
    data::TTable::FlushAll();
    const double ms = bench::msSince(timer);
    left = boxes.count() == 1 && db.rowCount(QStringLiteral("base_zelt.db")) == kNextSupports
               ? forms.Form1->Table2->RecordCount()
               : -1;
    return ms;
}

double baselineMs() {
    fixtures::TempDatabase db;
    const Data d = fill(db);
    bench::Connection supports(db.tablePath(QStringLiteral("base_zelt.db")));
    bench::Connection sections(db.tablePath(QStringLiteral("line.db")));
    supports.warm();
    sections.warm();

    QElapsedTimer timer;
    timer.start();
    supports.exec("BEGIN IMMEDIATE");
    {
        bench::Statement st(supports, "DELETE FROM records WHERE rowid = ?");
        for (const qint64 id : d.supportIds) {
            sqlite3_bind_int64(st.get(), 1, id);
            st.run();
        }
    }
    supports.exec("COMMIT");
    sections.exec("BEGIN IMMEDIATE");
    {
        bench::Statement st(sections, "DELETE FROM records WHERE rowid = ?");
        sqlite3_bind_int64(st.get(), 1, d.section);
        st.run();
    }
    sections.exec("COMMIT");
    return bench::msSince(timer);
}

} // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenPlatform();
    rtl::InitFpu();
    widgets::TApplication app(argc, argv);

    bench::Best command, baseline;
    for (int round = 0; round < kRounds; ++round) {
        int left = -1;
        command.take(commandMs(left));
        if (left != 1) {
            std::fprintf(stderr, "the deletion did not run through (%d sections left)\n", left);
            return 1;
        }
        baseline.take(baselineMs());
    }
    std::printf("deletion of a section with %d supports through \"Удалить\", the program's forms "
                "shown (best of %d)\n",
                kSupports, kRounds);
    bench::PrintRatio("  main window", command.ms,
                      "C API, one prepared DELETE, one transaction per table, warm, WAL, "
                      "synchronous=NORMAL",
                      baseline.ms);
    return 0;
}
