// Time to render a 10,000-row framed listing to PDF with the report engine,
// as a ratio against drawing the same texts and rectangles with QPainter alone
// into a PDF writer, both measured in this run.
//
// Usage: bench_report [rows]   (runs without a display: QT_QPA_PLATFORM=offscreen)

#include "platform/reporting/ReportLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace reporting;

namespace {

constexpr int kColumns = 7;
const double kCellLeft[kColumns] = {0, 27.52, 53.71, 79.90, 106.10, 132.29, 158.49};
const double kCellWidth[kColumns] = {27.52, 26.19, 26.19, 26.19, 26.19, 26.19, 26.19};

class Rows : public ReportDataSource {
public:
    explicit Rows(int n) : m_n(n) {}
    void First() override { m_pos = 0, m_eof = m_n == 0; }
    void Next() override {
        if (m_pos + 1 < m_n)
            ++m_pos;
        else
            m_eof = true;
    }
    bool Eof() const override { return m_eof; }
    QString FieldText(const QString& name) const override {
        const int c = name.at(1).digitValue();
        return c == 1 ? QString::number(m_pos + 1)
                      : QStringLiteral("%1,%2").arg(m_pos * 7 + c).arg(c);
    }
    int RecordCount() const override { return m_n; }

private:
    int m_n, m_pos = 0;
    bool m_eof = true;
};

void buildReport(TQuickRep& report, ReportDataSource* data) {
    report.setDataSet(data);
    report.setOptions(FirstPageHeader | LastPageFooter);
    report.setPrintIfEmpty(true);
    const auto band = [&](TQRBandType type, double h) {
        auto* b = new TQRBand(&report, type);
        b->setHeight(h);
        b->setWidth(184.68);
        return b;
    };
    auto* header = band(TQRBandType::rbPageHeader, 8.73);
    auto* title = band(TQRBandType::rbTitle, 25.66);
    auto* columns = band(TQRBandType::rbColumnHeader, 6.35);
    auto* detail = band(TQRBandType::rbDetail, 5.29);
    auto* footer = band(TQRBandType::rbPageFooter, 5.29);

    auto* date = new TQRSysData(header);
    date->setText(QStringLiteral("Printed "));
    date->setAlignment(Qt::AlignRight);
    date->setAutoSize(true);
    date->setBounds(150, 2.12, 33.36, 4.5);
    auto* caption = new TQRLabel(title);
    caption->setFont({"Times New Roman", 16, fsBold | fsUnderline});
    caption->setAlignment(Qt::AlignHCenter);
    caption->setAlignToBand(true);
    caption->setAutoSize(true);
    caption->setBounds(0, 3.175, 100, 18.26);
    caption->setCaption(QStringLiteral("Benchmark listing\rof ten thousand rows"));
    for (int c = 0; c < kColumns; ++c) {
        auto* cell = new TQRShape(columns);
        cell->setBounds(kCellLeft[c], 0, kCellWidth[c], 6.61);
        auto* heading = new TQRLabel(columns);
        heading->setCaption(QStringLiteral("Column %1").arg(c + 1));
        heading->setFont({"Times New Roman", 16});
        heading->setAlignment(Qt::AlignHCenter);
        heading->setWordWrap(true);
        heading->setBounds(kCellLeft[c] + 0.53, 0.53, kCellWidth[c] - 1.06, 5.29);
    }
    for (int c = 0; c < kColumns; ++c) {
        auto* cell = new TQRShape(detail);
        cell->setBounds(kCellLeft[c], 0, kCellWidth[c], 5.29);
    }
    for (int c = 0; c < kColumns; ++c) {
        auto* f = new TQRDBText(detail);
        f->setDataSet(data);
        f->setDataField(QStringLiteral("F%1").arg(c + 1));
        f->setAlignment(Qt::AlignRight);
        f->setWordWrap(true);
        f->setBounds(kCellLeft[c] + 0.53, 0.53, kCellWidth[c] - 1.06, 4.5);
        f->OnPrint = [](TQRCustomLabel* sender, QString& value) {
            sender->setFontStyle(value.endsWith(QLatin1Char('7')) ? TFontStyles(fsBold)
                                                                  : TFontStyles());
        };
    }
    auto* pageNo = new TQRSysData(footer);
    pageNo->setData(TQRSysDataType::qrsPageNumber);
    pageNo->setAutoSize(true);
    pageNo->setBounds(86.78, 0.26, 10, 4.5);
}

void setUpPdf(QPdfWriter& pdf) {
    pdf.setResolution(1200);
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    layout.setMode(QPageLayout::FullPageMode);
    pdf.setPageLayout(layout);
}

// The baseline: every rectangle and text of the pages drawn with plain QPainter
// calls, no report engine in between.
void drawBaseline(const std::vector<LayoutPage>& pages, const QString& file) {
    QPdfWriter pdf(file);
    setUpPdf(pdf);
    QPainter painter(&pdf);
    const double k = pdf.resolution() / 25.4;
    const double px = 96.0 / 25.4;
    painter.scale(k / px, k / px);
    bool first = true;
    for (const LayoutPage& page : pages) {
        if (!first)
            pdf.newPage();
        first = false;
        for (const PlacedBand& band : page.Bands)
            for (const PlacedItem& item : band.Items) {
                const QRectF r(item.Rect.topLeft() * px, item.Rect.size() * px);
                if (item.kind == PlacedItem::Kind::Shape) {
                    painter.setPen(item.Pen);
                    painter.setBrush(Qt::white);
                    painter.drawRect(r);
                } else {
                    painter.fillRect(r, Qt::white);
                    painter.setFont(item.Font.toQFont());
                    painter.drawText(r,
                                     int(item.Alignment) | Qt::AlignTop |
                                         (item.WordWrap ? Qt::TextWordWrap : 0),
                                     item.Text);
                }
            }
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;

    Rows data(rows);
    TQuickRep report;
    buildReport(report, &data);
    const std::vector<LayoutPage> pages = report.Prepare(); // the baseline's input, untimed

    qint64 bestEngine = -1, bestBaseline = -1;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        drawBaseline(pages, dir.filePath("baseline.pdf"));
        const qint64 baseline = t.nsecsElapsed();

        t.restart();
        {
            QPdfWriter pdf(dir.filePath("report.pdf"));
            pdf.setResolution(1200);
            report.PrintTo(pdf);
        }
        const qint64 engine = t.nsecsElapsed();
        if (bestEngine < 0 || engine < bestEngine)
            bestEngine = engine;
        if (bestBaseline < 0 || baseline < bestBaseline)
            bestBaseline = baseline;
    }
    std::printf("rows: %d, pages: %zu\n", rows, pages.size());
    std::printf("report engine to PDF:    %8.1f ms\n", bestEngine / 1e6);
    std::printf("QPainter alone to PDF:   %8.1f ms\n", bestBaseline / 1e6);
    std::printf("ratio engine/baseline:   %8.2f\n", double(bestEngine) / double(bestBaseline));
    return 0;
}
