// Painting report runs: the text of every PDF page, and pixels of an image.

#include "PdfText.h"
#include "ReportFixture.h"

#include "platform/reporting/ReportLayout.h"
#include "platform/reporting/ReportPainter.h"
#include "platform/rtl/Regional.h"

#include <QDate>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace reporting;
using fixture::ListingReport;
using fixture::ListSource;

namespace {

// renderPage paints one laid-out page onto a white image. k converts millimetres to pixels, so a
// 210 mm wide page at 300 dpi gives int(210 × 11.811) = 2480 pixels.
QImage renderPage(const LayoutPage& page, double dpi) {
    const double k = dpi / 25.4;
    QImage image(int(page.PaperWidth * k), int(page.PaperHeight * k), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled white first; the dark-pixel counts rely
    // on that background.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, k);
    return image;
}

// darkPixels counts the pixels with a grey level below 128 inside a rectangle given in
// millimetres. QRect's right() and bottom() are inclusive, so the loops cover exactly width ×
// height pixels. Callers pass rectangles that lie inside the page.
int darkPixels(const QImage& image, const QRectF& mm, double dpi) {
    const double k = dpi / 25.4;
    const QRect r(int(mm.left() * k), int(mm.top() * k), int(mm.width() * k), int(mm.height() * k));
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

// isDark tests the 3 × 3 block of pixels around the point, so a one-pixel line that the
// millimetre-to-pixel truncation moves by one pixel still counts.
bool isDark(const QImage& image, double xMm, double yMm, double dpi) {
    const double k = dpi / 25.4;
    // A line may fall on either neighbouring pixel.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (qGray(image.pixel(int(xMm * k) + dx, int(yMm * k) + dy)) < 128)
                return true;
    return false;
}

} // namespace

// The tests print reports to PDF and check the extracted text of each page, or lay out a page and
// check pixels of its rendering.
class TestReportRender : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void pdfTextPerPage();
    void emptyReportPdf();
    void imageFramesAndBoldText();
    void printerPageRangeAndCopies_data();
    void printerPageRangeAndCopies();

private:
    QTemporaryDir m_dir;
};

// The short date format is fixed here so that the "Printed" line can be predicted as dd.MM.yyyy.
void TestReportRender::pdfTextPerPage() {
    rtl::FormatSettings settings;
    settings.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    rtl::ScopedFormatSettings scoped(settings);
    // 43 rows fill page 1 with rows 1 to 42 and leave a single row for page 2.
    ListSource data = ListSource::numbered(43);
    // The long name may not fit in its column, so the check below accepts either the row line
    // holding only the first three words or those words anywhere on the page.
    data.rows[5]["Name"] = QStringLiteral("опора с длинным именем");
    ListingReport r(&data);
    const QString file = m_dir.filePath("listing.pdf");
    QPdfWriter pdf(file);
    pdf.setResolution(600);
    QVERIFY(r.report.PrintTo(pdf));

    const QStringList pages = fixture::pdfPages(file);
    QCOMPARE(pages.size(), 2);
    const QString date = "Printed " + QDate::currentDate().toString("dd.MM.yyyy");
    const QStringList p1 = fixture::simplifiedLines(pages[0]);
    // Page 1 opens with the date, the two title lines and the column header, in that order.
    QCOMPARE(p1.mid(0, 4), (QStringList{date, "Listing", "of rows", "Number Name Value"}));
    QCOMPARE(p1.at(4), QStringLiteral("1 row 1 10"));
    QVERIFY2(p1.contains(QStringLiteral("6 опора с длинным 60")) ||
                 p1.join(' ').contains(QStringLiteral("опора с длинным")),
             qPrintable(pages[0]));
    // The second-to-last line is the last row of page 1, and the last line is the page number.
    QCOMPARE(p1.at(p1.size() - 2), QStringLiteral("42 row 42 420"));
    QCOMPARE(p1.last(), QStringLiteral("1"));
    // The title is printed on page 1 only; page 2 repeats just the date and the column header.
    QCOMPARE(fixture::simplifiedLines(pages[1]),
             (QStringList{date, "Number Name Value", "43 row 43 430", "2"}));
}

// A report with no rows still produces one page, with the date, the title and the page number but
// no column header.
void TestReportRender::emptyReportPdf() {
    ListSource data;
    ListingReport r(&data);
    const QString file = m_dir.filePath("empty.pdf");
    QPdfWriter pdf(file);
    QVERIFY(r.report.PrintTo(pdf));
    const QStringList pages = fixture::pdfPages(file);
    QCOMPARE(pages.size(), 1);
    const QStringList lines = fixture::simplifiedLines(pages[0]);
    QCOMPARE(lines.size(), 4); // date, two title lines, page number
    QCOMPARE(lines.mid(1), (QStringList{"Listing", "of rows", "1"}));
}

void TestReportRender::imageFramesAndBoldText() {
    ListSource data = ListSource::numbered(2);
    // Every row gets the same value text, so the ink counts of the two rows differ only by font
    // style.
    for (auto& row : data.rows)
        row["Value"] = QStringLiteral("8888");
    ListingReport r(&data);
    // data.pos 1 is the second detail row, the one compared as bold below as rows[1].
    r.fields[2]->OnPrint = [&](TQRCustomLabel* sender, QString&) {
        sender->setFontStyle(data.pos == 1 ? TFontStyles(fsBold) : TFontStyles());
    };
    // Prepare lays the pages out without painting them, which gives the band and item rectangles
    // in millimetres used below.
    const auto pages = r.report.Prepare();
    const double dpi = 300;
    const QImage image = renderPage(pages[0], dpi);
    const auto rows = pages[0].bands(TQRBandType::rbDetail);

    // Cell frames: the shared line between cells 1 and 2 and the row's top edge
    // are drawn; the inside of a cell away from its text is white.
    const QRectF row1 = rows[0]->Rect;
    // These offsets in millimetres from the row's left edge hit the shared cell border at 30 mm
    // and the row's top and bottom edges at 45 mm; 15 mm lies inside the first cell, away from its
    // text.
    QVERIFY(isDark(image, row1.left() + 30, row1.center().y(), dpi));
    QVERIFY(isDark(image, row1.left() + 45, row1.top(), dpi));
    QVERIFY(isDark(image, row1.left() + 45, row1.bottom(), dpi));
    QVERIFY(!isDark(image, row1.left() + 15, row1.center().y(), dpi));

    // The same text is heavier in bold.
    const int regular = darkPixels(image, rows[0]->item("Field3")->Rect, dpi);
    const int bold = darkPixels(image, rows[1]->item("Field3")->Rect, dpi);
    QVERIFY2(regular > 50, qPrintable(QString::number(regular)));
    // Bold must leave at least 20% more ink: a regular count of 200 needs more than 240.
    QVERIFY2(bold > regular * 1.2, qPrintable(QStringLiteral("%1 vs %2").arg(bold).arg(regular)));
    // A right-aligned text hugs the right edge of its box.
    const QRectF box = rows[0]->item("Field3")->Rect;
    // Text aligned to the right puts ink into the last 3 mm of its box and none into the first 10
    // mm.
    QVERIFY(darkPixels(image, QRectF(box.right() - 3, box.top(), 3, box.height()), dpi) > 0);
    QCOMPARE(darkPixels(image, QRectF(box.left(), box.top(), 10, box.height()), dpi), 0);
}

// A from of 0 means no page range is set, so all pages print. pageNumbers holds the number printed
// at the foot of each PDF page, in file order.
void TestReportRender::printerPageRangeAndCopies_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QStringList>("pageNumbers");
    QTest::newRow("all") << 0 << 0 << 1 << QStringList{"1", "2", "3"};
    QTest::newRow("range") << 2 << 3 << 1 << QStringList{"2", "3"};
    QTest::newRow("two copies") << 2 << 2 << 2 << QStringList{"2", "2"};
}

void TestReportRender::printerPageRangeAndCopies() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(QStringList, pageNumbers);
    ListSource data = ListSource::numbered(100);
    ListingReport r(&data);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString file =
        m_dir.filePath(QStringLiteral("printed-%1.pdf").arg(QTest::currentDataTag()));
    printer.setOutputFileName(file);
    // The page range is set only when a range is given; otherwise the printer keeps printing every
    // page.
    if (from) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
    }
    printer.setCopyCount(copies);
    QVERIFY(r.report.PrintTo(printer));
    QStringList numbers;
    // The last line of each page is its page number, so the list shows which pages were printed
    // and how often.
    for (const QString& page : fixture::pdfPages(file))
        numbers << fixture::simplifiedLines(page).last();
    QCOMPARE(numbers, pageNumbers);
}

QTEST_MAIN(TestReportRender)
#include "tst_reportrender.moc"
