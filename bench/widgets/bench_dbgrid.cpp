// Data-aware grid benchmark on a 10,000-support section.
//
// Each phase runs with the grid over the support table and, as a baseline in
// the same run, with a plain QTableView over a QStandardItemModel that holds
// the same display texts ready made (the cheapest way Qt shows such a table).
// The bulk-update phase compares the same loop with and without a grid bound
// to the table. Printed: both times and their ratio (best of several rounds).
// Run with QT_QPA_PLATFORM=offscreen.

#include "platform/data/Table.h"
#include "platform/widgets/TDBGrid.h"
#include "tests/fixtures/SectionFill.h"
#include "tests/fixtures/SupportTables.h"
#include "tests/fixtures/TempDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace {

constexpr int kSupports = 10000;
constexpr int kRounds = 3;
const char* const kFields[] = {"Nomeropory", "Index", "Tipopory", "Kilometr",
                               "U_izmer",    "U_ras", "R_opory",  "I_opory"};

// A measured voltage at every 10th support, currents from 0 to 79 mA.
void fill(fixtures::TempDatabase& db, int section) {
    fixtures::FillSection(db, section, kSupports, [](fixtures::Support& s, int i) {
        s.uIzmer = i % 10 == 0 ? std::optional<double>(12.5) : std::nullopt;
        s.iOpory = double(i % 80);
    });
}

double timeMs(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// Pages through the whole view, painting each page.
void pageThrough(QTableView& view, int rows) {
    const int page = std::max(1, view.viewport()->height() / view.rowHeight(0));
    for (int r = 0; r < rows; r += page) {
        view.scrollTo(view.model()->index(r, 0), QAbstractItemView::PositionAtTop);
        view.viewport()->grab();
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    fixtures::TempDatabase db;
    const int section = db.addSection(QStringLiteral("bench"));
    fill(db, section);
    fixtures::SupportTables tables;
    tables.open();
    data::TTable* T = tables.Table1;

    // The baseline's texts, made once, outside the timings.
    QStandardItemModel plainModel(kSupports, 8);
    {
        int row = 0;
        for (T->First(); !T->Eof(); T->Next(), ++row)
            for (int c = 0; c < 8; ++c)
                plainModel.setItem(row, c,
                                   new QStandardItem(T->FieldByName(kFields[c])->DisplayText()));
        T->First();
    }

    std::map<QString, std::pair<double, double>> best;
    auto record = [&](const QString& name, double grid, double base) {
        auto it = best.find(name);
        if (it == best.end() || grid / base < it->second.first / it->second.second)
            best[name] = {grid, base};
    };

    for (int round = 0; round < kRounds; ++round) {
        widgets::TDBGrid grid;
        QTableView plain;
        for (QTableView* v : {static_cast<QTableView*>(&grid), &plain})
            v->resize(560, 400);
        grid.setOptions(widgets::dgColLines | widgets::dgRowLines | widgets::dgRowSelect |
                        widgets::dgAlwaysShowSelection);
        for (const char* f : kFields)
            grid.AddColumn(QLatin1String(f))->setWidth(64);
        plain.verticalHeader()->hide();
        plain.horizontalHeader()->hide();
        plain.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        plain.setSelectionBehavior(QAbstractItemView::SelectRows);

        T->First();
        const double bindGrid = timeMs([&] {
            grid.setDataSource(tables.DataSource1);
            grid.show();
            grid.viewport()->grab();
        });
        const double bindPlain = timeMs([&] {
            plain.setModel(&plainModel);
            plain.show();
            plain.viewport()->grab();
        });
        record("1 bind and first paint", bindGrid, bindPlain);

        const double walkGrid = timeMs([&] {
            for (T->First(); !T->Eof(); T->Next()) {
            }
        });
        const double walkPlain = timeMs([&] {
            for (int r = 0; r < kSupports; ++r)
                plain.setCurrentIndex(plainModel.index(r, 0));
        });
        record("2 cursor walk, selection following", walkGrid, walkPlain);

        const double pageGrid = timeMs([&] { pageThrough(grid, kSupports); });
        const double pagePlain = timeMs([&] { pageThrough(plain, kSupports); });
        record("3 page through, painting each page", pageGrid, pagePlain);

        // A bulk update with the controls disabled, with and without the grid.
        static int next = 0; // new values each time: every Post writes
        auto bulk = [&] {
            T->DisableControls();
            int i = ++next;
            for (T->First(); !T->Eof(); T->Next()) {
                T->Edit();
                tables.Table1U_ras->setAsFloat(i++ * 0.5);
                T->Post();
            }
            T->EnableControls();
            data::TTable::FlushAll();
        };
        bulk(); // warm-up
        const double bulkGrid = timeMs(bulk);
        grid.setDataSource(nullptr);
        const double bulkAlone = timeMs(bulk);
        record("4 bulk Edit+Post under DisableControls", bulkGrid, bulkAlone);
    }

    std::printf("%-42s %12s %12s %8s\n", "phase (10,000 rows)", "grid ms", "baseline ms", "ratio");
    for (const auto& [name, t] : best)
        std::printf("%-42s %12.1f %12.1f %8.2f\n", qPrintable(name), t.first, t.second,
                    t.first / t.second);
    return 0;
}
