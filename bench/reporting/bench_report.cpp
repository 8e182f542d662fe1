// The assessment report of a 10,000-support section along the user's path:
// the program's forms created as at start (main window with its grids bound
// and shown, the report form over its support table, the hidden record
// dialog), the report printed to PDF as the preview's print does, and built
// into the preview through "Файл → Печать". The baseline is the honest limit
// of the same work: the section's rows read through SQLite's C API (warm
// cache, WAL, synchronous=NORMAL) plus the report engine rendering the same
// rows, read beforehand, from memory: into a PDF, and into the same preview
// window (its pages, progress and event handling). Both run here, in one
// process; printed are the times and their ratios (best of three).
//
// Then, in a fresh process of its own, the preview of a 100,000-support section:
// how much the resident memory grows over the program as it stood before.
//
// Usage: bench_report [rows [memoryRows]]   (runs without a display)
//        bench_report --memory rows         (the memory case alone)

#include "bench/common/Baseline.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Table.h"
#include "platform/reporting/PreviewWindow.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/Application.h"
#include "register/Form1.h"
#include "report/PrintCommand.h"
#include "report/QRListForm.h"
#include "tables/LeakageLimit.h"
#include "tests/fixtures/SectionFill.h"
#include "tests/fixtures/StartedForms.h"
#include "tests/fixtures/TempDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

using namespace reporting;

namespace {

const char* const kFields[] = {"Nomeropory", "Index", "Tipopory", "Kilometr",
                               "U_izmer",    "U_ras", "R_opory",  "I_opory"};

// A section of `n` supports, a measurement at every 10th, every 10th over
// the leakage limit.
int fillSection(fixtures::TempDatabase& db, int n) {
    const int line = db.addSection(QStringLiteral("Участок"));
    fixtures::FillSection(db, line, n);
    return line;
}

// The same rows as the support table prints them, held in memory.
class MemoryRows : public ReportDataSource {
public:
    struct Row {
        QString texts[8];
        double current = 0;
    };
    std::vector<Row> rows;

    void First() override { m_pos = 0, m_eof = rows.empty(); }
    void Next() override {
        if (m_pos + 1 < rows.size())
            ++m_pos;
        else
            m_eof = true;
    }
    bool Eof() const override { return m_eof; }
    QString FieldText(const QString& name) const override {
        for (int i = 0; i < 8; ++i)
            if (name == QLatin1String(kFields[i]))
                return rows[m_pos].texts[i];
        return {};
    }
    int RecordCount() const override { return int(rows.size()); }
    double Current() const { return rows[m_pos].current; }

private:
    size_t m_pos = 0;
    bool m_eof = true;
};

void readRows(data::TDataSet& table, MemoryRows& memory) {
    table.DisableControls();
    for (table.First(); !table.Eof(); table.Next()) {
        MemoryRows::Row row;
        for (int i = 0; i < 8; ++i)
            row.texts[i] = table.FieldByName(QLatin1String(kFields[i]))->DisplayText();
        row.current = table.FieldByName(QStringLiteral("I_opory"))->AsFloat();
        memory.rows.push_back(std::move(row));
    }
    table.First();
    table.EnableControls();
}

// The report form's own design, its data items reading the rows in memory.
void bindToMemory(TQRListForm& form, MemoryRows& memory) {
    form.QuickRep1->setDataSet(&memory);
    for (TQRDBText* item : form.findChildren<TQRDBText*>()) {
        item->setDataSet(&memory);
        item->OnPrint = [&memory](TQRCustomLabel* sender, QString&) {
            sender->setFontStyle(IsOverLeakageLimit(memory.Current()) ? TFontStyles(fsBold)
                                                                      : TFontStyles());
        };
    }
}

// The section's rows read through SQLite's C API on a warm connection, every
// column; returns the time.
double readRowsMs(bench::Connection& c, int line) {
    bench::Statement q(c, "SELECT rowid, Kilometr, Nomeropory, \"Index\", Tipopory, R_opory, "
                          "U_izmer, U_ras, I_opory, Line FROM records "
                          "WHERE Line = ? ORDER BY Line, Kilometr, rowid");
    sqlite3_bind_int(q.get(), 1, line);
    QElapsedTimer t;
    t.start();
    double sink = 0;
    while (sqlite3_step(q.get()) == SQLITE_ROW)
        for (int k = 0; k < 10; ++k)
            sink += sqlite3_column_type(q.get(), k) == SQLITE_TEXT
                        ? double(sqlite3_column_bytes(q.get(), k))
                        : sqlite3_column_double(q.get(), k);
    const double ms = bench::msSince(t);
    return sink >= 0 ? ms : -ms;
}

// "Файл → Печать" up to the moment the preview holds every page; then the
// preview is closed. Returns the time and the preview's page count.
double previewThroughMenu(TForm1& form, int& pages) {
    QElapsedTimer t;
    double ms = -1;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* preview = qobject_cast<TQRPreview*>(w);
            if (preview && preview->isVisible() && preview->Complete()) {
                ms = bench::msSince(t);
                pages = preview->PageCount();
                poll.stop();
                preview->close();
            }
        }
    });
    poll.start();
    t.start();
    form.N10->trigger();
    return ms;
}

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int timing(int rows) {
    fixtures::TempDatabase db;
    const int line = fillSection(db, rows);
    fixtures::StartedForms forms;
    TForm1& form1 = *forms.Form1;
    TQRListForm& report = *forms.QRListForm;
    report.QRLabel8->setCaption(QString::fromUtf8(kReportTitleText) + QStringLiteral("Участок"));

    MemoryRows memory;
    QElapsedTimer read;
    read.start();
    readRows(*form1.Table1, memory);
    const double readMs = bench::msSince(read);
    TQRListForm fromMemory(nullptr);
    fromMemory.QRLabel8->setCaption(report.QRLabel8->Caption());
    bindToMemory(fromMemory, memory);
    bench::Connection c(db.tablePath(QStringLiteral("base_zelt.db")));
    c.warm();

    QTemporaryDir dir;
    QPrinter& printer = report.QuickRep1->Printer();
    printer.setOutputFileName(dir.filePath(QStringLiteral("report.pdf")));
    QPrinter& memoryPrinter = fromMemory.QuickRep1->Printer();
    memoryPrinter.setOutputFileName(dir.filePath(QStringLiteral("memory.pdf")));

    bench::Best pdf, pdfBase, preview, previewBase, sqlRead;
    int pages = 0;
    for (int round = 0; round < 3; ++round) {
        sqlRead.take(readRowsMs(c, line));

        QElapsedTimer t;
        form1.Table1->First();
        QApplication::processEvents();
        t.start();
        report.QuickRep1->Print(&form1); // with its progress window, as from the preview
        pdf.take(t);

        t.restart();
        fromMemory.QuickRep1->PrintTo(memoryPrinter);
        pdfBase.take(t);

        form1.Table1->First();
        QApplication::processEvents();
        preview.take(previewThroughMenu(form1, pages));
        {
            // The engine's own preview over the rows in memory: the same window
            // taking the same pages, with its progress and its event handling.
            t.restart();
            TQRPreview window(*fromMemory.QuickRep1);
            window.showMaximized();
            window.Build();
            previewBase.take(t);
            if (window.PageCount() != pages) {
                std::fprintf(stderr, "the preview from memory has %d pages, the program's %d\n",
                             window.PageCount(), pages);
                return 1;
            }
        }
    }
    if (form1.Table1->RecNo() != rows || memory.rows.size() != size_t(rows) || pdf.ms <= 0 ||
        sqlRead.ms <= 0) {
        std::fprintf(stderr, "the run did not end on the last support\n");
        return 1;
    }
    std::printf("report of %d supports (%d pages), the program's forms shown (best of 3)\n", rows,
                pages);
    const char* base = "C API read of the rows, warm, WAL, synchronous=NORMAL, plus the report "
                       "engine from memory";
    bench::PrintRatio("  to PDF (the preview's print)", pdf.ms, base, sqlRead.ms + pdfBase.ms);
    bench::PrintRatio("  into the preview (\"Файл → Печать\")", preview.ms, base,
                      sqlRead.ms + previewBase.ms);
    std::printf("  (of the baselines, the C API read takes %.1f ms; the support table alone,\n"
                "   walked with its controls disabled and its printed texts read, %.1f ms)\n",
                sqlRead.ms, readMs);
    return 0;
}

int memoryGrowth(int rows) {
    fixtures::TempDatabase db;
    fillSection(db, rows);
    fixtures::StartedForms forms;
    TQRListForm& report = *forms.QRListForm;
    report.QRLabel8->setCaption(QString::fromUtf8(kReportTitleText) + QStringLiteral("Участок"));
    QApplication::processEvents();
    const long before = residentKb();
    TQRPreview window(*report.QuickRep1);
    window.showMaximized();
    QElapsedTimer t;
    t.start();
    window.Build();
    const double ms = t.nsecsElapsed() / 1e6;
    QApplication::processEvents();
    const long after = residentKb();
    std::printf("preview of %d supports (%d pages) in %.0f ms: resident memory %.1f MB before, "
                "grows by %.1f MB (%.1f KB a page)\n",
                rows, window.PageCount(), ms, before / 1024.0, (after - before) / 1024.0,
                double(after - before) / std::max(1, window.PageCount()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenPlatform();
    rtl::InitFpu();
    widgets::TApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--memory"))
        return memoryGrowth(args.value(2, QStringLiteral("100000")).toInt());

    const int rows = args.value(1, QStringLiteral("10000")).toInt();
    const int memoryRows = args.value(2, QStringLiteral("100000")).toInt();
    if (const int rc = timing(rows))
        return rc;
    std::fflush(stdout);
    // In a fresh process: the growth is measured over the program alone.
    return QProcess::execute(app.applicationFilePath(),
                             {QStringLiteral("--memory"), QString::number(memoryRows)});
}
