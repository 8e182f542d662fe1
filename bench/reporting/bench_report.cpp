// The assessment report of a 10,000-support section along the user's path: the
// report form over the main window's support table, the support grid bound and
// shown, printed to PDF and built into the preview. The baseline is the report
// engine rendering the same rows, read beforehand, from memory: into a PDF, and
// into the same preview window (its pages, progress and event handling). Both run here,
// in one process; printed are the times and their ratios (best of three).
//
// Then, in a fresh process of its own, the preview of a 100,000-support section:
// how much the resident memory grows over the program as it stood before.
//
// Usage: bench_report [rows [memoryRows]]   (runs without a display)
//        bench_report --memory rows         (the memory case alone)

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Table.h"
#include "platform/reporting/PreviewWindow.h"
#include "platform/rtl/FloatMath.h"
#include "register/Form1.h"
#include "report/PrintCommand.h"
#include "report/QRListForm.h"
#include "tables/LeakageLimit.h"
#include "tests/fixtures/TempDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

using namespace reporting;

namespace {

const char* const kFields[] = {"Nomeropory", "Index", "Tipopory", "Kilometr",
                               "U_izmer",    "U_ras", "R_opory",  "I_opory"};

// A section of `n` supports, written in one transaction, a measurement at every
// 10th and every 7th over the leakage limit.
void fillSection(fixtures::TempDatabase& db, int n) {
    const int line = db.addSection(QStringLiteral("Участок"));
    const QByteArray path = db.tablePath(QStringLiteral("base_zelt.db")).toUtf8();
    sqlite3* c = nullptr;
    sqlite3_open_v2(path.constData(), &c, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(c, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(c,
                       "INSERT INTO records (Kilometr, Nomeropory, \"Index\", Tipopory, R_opory, "
                       "U_izmer, U_ras, I_opory, Line) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &q, nullptr);
    const QString type = QStringLiteral("ЖБК"), suffix = QStringLiteral("а");
    for (int i = 0; i < n; ++i) {
        sqlite3_bind_double(q, 1, 100.0 + i * 0.065);
        sqlite3_bind_int(q, 2, i % 30000 + 1);
        if (i % 5 == 0)
            sqlite3_bind_text16(q, 3, suffix.utf16(), 2, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(q, 3);
        sqlite3_bind_text16(q, 4, type.utf16(), int(type.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_double(q, 5, 150.0 + i % 50);
        if (i % 10 == 0)
            sqlite3_bind_double(q, 6, 10.0 + i % 7);
        else
            sqlite3_bind_null(q, 6);
        sqlite3_bind_double(q, 7, 10.0 + i % 13 * 0.37);
        sqlite3_bind_double(q, 8, i % 7 == 0 ? 45.5 : 10.0 + i % 29);
        sqlite3_bind_int(q, 9, line);
        sqlite3_step(q);
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(c);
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

struct Best {
    double ms = 1e300;
    void take(const QElapsedTimer& t) { ms = std::min(ms, t.nsecsElapsed() / 1e6); }
};

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

std::unique_ptr<TForm1> openMainWindow() {
    auto form = std::make_unique<TForm1>();
    form->show();
    QApplication::processEvents();
    return form;
}

int timing(int rows) {
    fixtures::TempDatabase db;
    fillSection(db, rows);
    const auto form1 = openMainWindow();
    TQRListForm report(form1->Table1);
    report.QRLabel8->setCaption(QString::fromUtf8(kReportTitleText) + QStringLiteral("Участок"));

    MemoryRows memory;
    QElapsedTimer read;
    read.start();
    readRows(*form1->Table1, memory);
    const double readMs = read.nsecsElapsed() / 1e6;
    TQRListForm fromMemory(nullptr);
    fromMemory.QRLabel8->setCaption(report.QRLabel8->Caption());
    bindToMemory(fromMemory, memory);

    QTemporaryDir dir;
    QPrinter& printer = report.QuickRep1->Printer();
    printer.setOutputFileName(dir.filePath(QStringLiteral("report.pdf")));
    QPrinter& memoryPrinter = fromMemory.QuickRep1->Printer();
    memoryPrinter.setOutputFileName(dir.filePath(QStringLiteral("memory.pdf")));

    Best pdf, pdfBase, preview, previewBase;
    size_t pages = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        form1->Table1->First();
        QApplication::processEvents();
        t.start();
        report.QuickRep1->Print(form1.get()); // with its progress window, as from the preview
        pdf.take(t);

        t.restart();
        fromMemory.QuickRep1->PrintTo(memoryPrinter);
        pdfBase.take(t);

        form1->Table1->First();
        QApplication::processEvents();
        {
            TQRPreview window(*report.QuickRep1);
            window.showMaximized();
            t.restart();
            window.Build();
            preview.take(t);
            pages = window.PageCount();
        }
        {
            // The engine's own preview over the rows in memory: the same window
            // taking the same pages, with its progress and its event handling.
            TQRPreview window(*fromMemory.QuickRep1);
            window.showMaximized();
            t.restart();
            window.Build();
            previewBase.take(t);
            if (size_t(window.PageCount()) != pages) {
                std::fprintf(stderr, "the preview from memory has other pages\n");
                return 1;
            }
        }
    }
    if (form1->Table1->RecNo() != rows || memory.rows.size() != size_t(rows)) {
        std::fprintf(stderr, "the run did not end on the last support\n");
        return 1;
    }
    std::printf("report of %d supports (%zu pages) through the main window, grid shown\n", rows,
                pages);
    std::printf("  to PDF:       %8.1f ms; engine from memory %8.1f ms; ratio %.2f\n", pdf.ms,
                pdfBase.ms, pdf.ms / pdfBase.ms);
    std::printf("  into preview: %8.1f ms; engine from memory %8.1f ms; ratio %.2f\n", preview.ms,
                previewBase.ms, preview.ms / previewBase.ms);
    std::printf("  (of which the support table alone, walked with its controls disabled and its\n"
                "   printed texts read, takes %.1f ms)\n",
                readMs);
    return 0;
}

int memoryGrowth(int rows) {
    fixtures::TempDatabase db;
    fillSection(db, rows);
    const auto form1 = openMainWindow();
    TQRListForm report(form1->Table1);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    rtl::InitFpu();
    QApplication app(argc, argv);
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
