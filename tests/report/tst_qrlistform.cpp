// The assessment report over real section and support tables in a temporary
// alias: pages, title, headings, date, page numbers, bold rows, the empty
// view, and the print command with its preview.

#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/Table.h"
#include "platform/reporting/ReportLayout.h"
#include "platform/reporting/ReportPainter.h"
#include "platform/rtl/Regional.h"
#include "report/PrintCommand.h"
#include "report/QRListForm.h"
#include "tests/fixtures/SupportTables.h"
#include "tests/fixtures/TempDatabase.h"
#include "tests/reporting/PdfText.h"
#include "tests/reporting/PreviewDriver.h"

#include <QDate>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTest>

using namespace reporting;

namespace {

// The title caption is this text followed by the section name; with no section it is this text
// alone.
const QString kTitle = QString::fromUtf8(kReportTitleText);
// One heading per column of a detail row; joined by spaces they make the heading line of the page
// text.
const QStringList kHeadings{"№ опоры",     "Тип опоры", "Пикетаж", "U измереное",
                            "U расчетное", "R опоры",   "I опоры"};

// The main window's two tables, opened.
struct OpenTables : fixtures::SupportTables {
    OpenTables() { open(); }

    // Makes the section of that number current.
    void goToSection(int nLine) {
        // Stops on the matching section or at Eof; no failure is raised when none matches.
        Table2->First();
        while (!Table2->Eof() && Table2->FieldByName("N_line")->AsInteger() != nLine)
            Table2->Next();
    }
};

QString today() {
    return QDate::currentDate().toString("dd.MM.yyyy");
}

// Besides the given number, chainage, current and suffix, every support is type ЖБК with R 200 and
// calculated U 1234.56; only support 1 gets a measured U, so every other row has one cell fewer in
// the page text.
fixtures::Support support(int line, int no, double km, std::optional<double> current,
                          const QString& index = {}) {
    fixtures::Support s;
    s.line = line;
    s.nomeropory = no;
    s.kilometr = km;
    s.index = index;
    s.tipopory = "ЖБК";
    s.r = 200;
    s.uIzmer = no == 1 ? std::optional<double>(12.35) : std::nullopt; // double just below 12.35
    s.uRas = 1234.56;
    s.iOpory = current;
    return s;
}

// Prints at 600 dpi; a failed print gives an empty list, so the page checks fail instead of
// reading an old file.
QStringList printToPdf(TQRListForm& form, const QString& file) {
    QPdfWriter pdf(file);
    pdf.setResolution(600);
    if (!form.QuickRep1->PrintTo(pdf))
        return {};
    return fixture::pdfPages(file);
}

} // namespace

class TestQRListForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void twoPagesWithTitleHeadingsDateAndPageNumbers();
    void emptyViewPrintsOneFramedEmptyRow();
    void boldExactlyAboveTheLimit_data();
    void boldExactlyAboveTheLimit();
    void filteredViewOnly();
    void suffixRightAfterTheNumber();
    void printCommandTitlesAndPreviews();
    void secondPrintCommandWhilePreviewOpenOnlyRetitles();
    void printFromPreviewUsesCurrentTableAndLastTitle();
    void printCommandWithoutSections();

private:
    std::unique_ptr<fixtures::TempDatabase> m_db;
    std::unique_ptr<rtl::ScopedFormatSettings> m_settings;
    QTemporaryDir m_dir;
};

// Comma decimals and the dd.MM.yyyy date set the printed forms checked below, such as 0,100 and 1
// 234,6; cleanup restores the old settings.
void TestQRListForm::init() {
    rtl::FormatSettings s;
    s.DecimalSeparator = QLatin1Char(',');
    s.ShortDateFormat = "dd.MM.yyyy";
    m_settings = std::make_unique<rtl::ScopedFormatSettings>(s);
    m_db = std::make_unique<fixtures::TempDatabase>();
    QVERIFY(m_db->isValid());
}

void TestQRListForm::cleanup() {
    m_db.reset();
    m_settings.reset();
}

// With 43 supports, 42 rows fit on page one after four title lines and the headings, so it has 5 +
// 42 + 1 lines with its page number; page two repeats date and headings for support 43 without the
// title.
void TestQRListForm::twoPagesWithTitleHeadingsDateAndPageNumbers() {
    const int line = m_db->addSection("Участок 1");
    m_db->addSection("Другой");
    for (int i = 43; i >= 1; --i) // stored out of order: the report follows chainage
        m_db->addSupport(support(line, i, i * 0.1, i * 1.5));
    OpenTables t;
    TQRListForm form(t.Table1);
    form.QRLabel8->setCaption(kTitle + "Участок 1");

    const QStringList pages = printToPdf(form, m_dir.filePath("two.pdf"));
    QCOMPARE(pages.size(), 2);
    const QStringList p1 = fixture::simplifiedLines(pages[0]);
    QCOMPARE(p1.mid(0, 5), (QStringList{"Отчет от " + today(), "Оценка опасности электрокоррозии",
                                        "арматуры железобетонных опор контактной сети",
                                        "по участку Участок 1", kHeadings.join(' ')}));
    // Row 1 carries the measured U 12,4; row 2 has none, so its line goes straight from chainage
    // to calculated U.
    QCOMPARE(p1.at(5), QStringLiteral("1 ЖБК 0,100 12,4 1 234,6 200,0 1,5"));
    QCOMPARE(p1.at(6), QStringLiteral("2 ЖБК 0,200 1 234,6 200,0 3,0"));
    // Current is number × 1.5: support 42 prints 63,0 and 43 prints 64,5; chainage shows three
    // decimals.
    QCOMPARE(p1.at(46), QStringLiteral("42 ЖБК 4,200 1 234,6 200,0 63,0"));
    QCOMPARE(p1.size(), 5 + 42 + 1);
    QCOMPARE(p1.last(), QStringLiteral("1"));
    QCOMPARE(fixture::simplifiedLines(pages[1]),
             (QStringList{"Отчет от " + today(), kHeadings.join(' '),
                          "43 ЖБК 4,300 1 234,6 200,0 64,5", "2"}));
    // The run leaves the cursor on the last support.
    QCOMPARE(t.Table1->RecNo(), 43);
    QCOMPARE(t.Table1->FieldByName("Nomeropory")->AsInteger(), 43);
}

// With no supports the page text holds only the date, the title and the page number.
void TestQRListForm::emptyViewPrintsOneFramedEmptyRow() {
    m_db->addSection("Пустой");
    OpenTables t;
    TQRListForm form(t.Table1);
    form.QRLabel8->setCaption(kTitle + "Пустой");
    const QStringList pages = printToPdf(form, m_dir.filePath("empty.pdf"));
    QCOMPARE(pages.size(), 1);
    QCOMPARE(
        fixture::simplifiedLines(pages[0]),
        (QStringList{"Отчет от " + today(), "Оценка опасности электрокоррозии",
                     "арматуры железобетонных опор контактной сети", "по участку Пустой", "1"}));

    // The framed row right below the title: seven cells, nothing in them.
    const auto layout = form.QuickRep1->Prepare();
    const double dpi = 200, k = dpi / 25.4;
    QImage image(int(210 * k), int(297 * k), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PaintPage(painter, layout[0], k);
    }
    // These add to 47.09 mm for the row's top border and 52.38 mm for its bottom.
    const double top = 12.7 + 8.73 + 25.66, bottom = top + 5.29;
    // Tests the pixel and its neighbours one pixel up, down, left and right, so a thin line off by
    // a pixel of rounding still counts.
    const auto dark = [&](double xMm, double yMm) {
        for (int d = -1; d <= 1; ++d)
            if (qGray(image.pixel(int(xMm * k), int(yMm * k) + d)) < 128 ||
                qGray(image.pixel(int(xMm * k) + d, int(yMm * k))) < 128)
                return true;
        return false;
    };
    // Eight x positions from the left margin bound the seven cells; each must carry a vertical
    // line at mid height.
    const double edges[] = {0.00, 27.52, 53.71, 79.90, 106.10, 132.29, 158.49, 184.68};
    for (double x : edges)
        QVERIFY2(dark(12.7 + x, (top + bottom) / 2), qPrintable(QString::number(x)));
    for (int c = 0; c < 7; ++c) {
        const double mid = 12.7 + (edges[c] + edges[c + 1]) / 2;
        QVERIFY(dark(mid, top));
        QVERIFY(dark(mid, bottom));
        // Each cell shows top and bottom borders and a blank middle: framed, holding no text.
        QVERIFY(!dark(mid, (top + bottom) / 2));
    }
    // Nothing 3 mm below the row, so exactly one empty row is drawn.
    QVERIFY(!dark(12.7 + 40, bottom + 3)); // nothing further down
}

// Bold follows the stored value, not the printed one: 40.001 prints 40,0 yet is bold, 39.99 also
// prints 40,0 yet is regular; a null current prints nothing and stays regular.
void TestQRListForm::boldExactlyAboveTheLimit_data() {
    QTest::addColumn<std::optional<double>>("current");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::newRow("40 regular") << std::optional<double>(40) << " 40,0" << false;
    QTest::newRow("40.04 bold") << std::optional<double>(40.04) << " 40,0" << true;
    QTest::newRow("40.001 bold") << std::optional<double>(40.001) << " 40,0" << true;
    QTest::newRow("40.05 bold") << std::optional<double>(40.05) << " 40,1" << true;
    QTest::newRow("39.99 regular") << std::optional<double>(39.99) << " 40,0" << false;
    QTest::newRow("null regular") << std::optional<double>() << "" << false;
    QTest::newRow("1234.56 bold") << std::optional<double>(1234.56) << "1 234,6" << true;
}

void TestQRListForm::boldExactlyAboveTheLimit() {
    QFETCH(std::optional<double>, current);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    const int line = m_db->addSection("Л");
    // A bold row before and a regular row after show the style does not spill between rows.
    m_db->addSupport(support(line, 1, 1.0, 50.0)); // a bold row before it
    m_db->addSupport(support(line, 2, 2.0, current, "б"));
    m_db->addSupport(support(line, 3, 3.0, 10.0)); // a regular row after it
    OpenTables t;
    TQRListForm form(t.Table1);
    const auto pages = form.QuickRep1->Prepare();
    const auto rows = pages[0].bands(TQRBandType::rbDetail);
    QCOMPARE(rows.size(), size_t(3));
    const PlacedBand& row = *rows[1];
    QCOMPARE(row.item("QRDBText8")->Text, text);
    for (const PlacedItem& item : row.Items()) {
        if (item.kind != PlacedItem::Kind::Text || item.Text.isEmpty())
            continue;
        QCOMPARE(item.Font.Style.testFlag(fsBold), bold);
        QCOMPARE(item.Font.Name, QStringLiteral("Arial"));
        QCOMPARE(item.Font.Height, 13);
    }
    QVERIFY(rows[0]->item("QRDBText1")->Font.Style.testFlag(fsBold));
    QVERIFY(!rows[2]->item("QRDBText1")->Font.Style.testFlag(fsBold));
    // Headings, title, date and page number keep their own type.
    const PlacedBand* head = pages[0].bands(TQRBandType::rbColumnHeader).front();
    QCOMPARE(head->item("QRLabel7")->Font, (TQRFont{"Times New Roman", 16}));
    QCOMPARE(pages[0].bands(TQRBandType::rbTitle).front()->item("QRLabel8")->Font,
             (TQRFont{"Times New Roman", 16, fsBold | fsUnderline}));
}

// Odd supports carry 45 and even ones 5, so the filter keeps 1, 3 and 5; the report prints that
// view only, all bold, and leaves the cursor on 5, the last shown.
void TestQRListForm::filteredViewOnly() {
    const int line = m_db->addSection("Ф");
    for (int i = 1; i <= 6; ++i)
        m_db->addSupport(support(line, i, i, i % 2 ? 45.0 : 5.0));
    OpenTables t;
    t.Table1->setFilter("I_opory >40");
    TQRListForm form(t.Table1);
    const auto pages = form.QuickRep1->Prepare();
    QStringList numbers;
    for (const PlacedBand* row : pages[0].bands(TQRBandType::rbDetail)) {
        numbers << row->item("QRDBText1")->Text;
        QVERIFY(row->item("QRDBText1")->Font.Style.testFlag(fsBold));
    }
    QCOMPARE(numbers, (QStringList{"1", "3", "5"}));
    QCOMPARE(t.Table1->FieldByName("Nomeropory")->AsInteger(), 5);
}

// Support 12 has the suffix а and support 1234 none, covering a number with and without a letter.
void TestQRListForm::suffixRightAfterTheNumber() {
    const int line = m_db->addSection("С");
    m_db->addSupport(support(line, 12, 1.0, 1.0, "а"));
    m_db->addSupport(support(line, 1234, 2.0, 1.0));
    OpenTables t;
    TQRListForm form(t.Table1);
    form.QRLabel8->setCaption(kTitle + "С");
    const QStringList lines =
        fixture::simplifiedLines(printToPdf(form, m_dir.filePath("suffix.pdf")).value(0));
    // The number and its letter stand together ahead of the type column.
    QVERIFY2(lines.value(5).remove(' ').startsWith("12аЖБК"), qPrintable(lines.join('\n')));
    QVERIFY2(lines.value(6).remove(' ').startsWith("1234ЖБК"), qPrintable(lines.join('\n')));
    // The number ends where its box ends; the suffix starts 0.53 mm further.
    const auto pages = form.QuickRep1->Prepare();
    const auto rows = pages[0].bands(TQRBandType::rbDetail);
    // The number is right-aligned in its box and the suffix left-aligned in the next, so they
    // stand together.
    QCOMPARE(rows[0]->item("QRDBText1")->Alignment, Qt::AlignRight);
    QCOMPARE(rows[0]->item("QRDBText2")->Alignment, Qt::AlignLeft);
    QVERIFY(qAbs(rows[0]->item("QRDBText2")->Rect.left() -
                 rows[0]->item("QRDBText1")->Rect.right() - 0.53) < 1e-9);
}

void TestQRListForm::printCommandTitlesAndPreviews() {
    const QString name20 = "Двадцать символов 20";
    QCOMPARE(name20.size(), 20);
    const int line = m_db->addSection(name20);
    for (int i = 1; i <= 3; ++i)
        m_db->addSupport(support(line, i, i, 1.0));
    OpenTables t;
    TQRListForm form(t.Table1);
    t.Table1->First();
    bool shown = false;
    // Runs while the preview is up and closes it, which lets RunPrintCommand return; the cursor is
    // on the last support meanwhile and stays there.
    fixture::whenPreviewComplete([&](TQRPreview* p) {
        shown = true;
        QCOMPARE(p->windowTitle(), QStringLiteral("Print Preview"));
        const PlacedItem title =
            *p->Pages()[0].bands(TQRBandType::rbTitle).front()->item("QRLabel8");
        QCOMPARE(title.Text.split('\n').last(), "по участку " + name20);
        // The grid follows the run: the last support is current meanwhile.
        QCOMPARE(t.Table1->RecNo(), 3);
        p->close();
    });
    RunPrintCommand(form, *t.Table2Line);
    QVERIFY(shown);
    QCOMPARE(form.QRLabel8->Caption(), kTitle + name20);
    QCOMPARE(t.Table1->RecNo(), 3);
}

void TestQRListForm::secondPrintCommandWhilePreviewOpenOnlyRetitles() {
    const int first = m_db->addSection("Первый");
    const int second = m_db->addSection("Второй");
    m_db->addSupport(support(first, 1, 1.0, 1.0));
    m_db->addSupport(support(second, 7, 1.0, 1.0));
    OpenTables t;
    TQRListForm form(t.Table1);
    t.goToSection(first);
    bool returnedAtOnce = false;
    // Inside the open preview a second print command runs on another section; it must return at
    // once, change only the caption and leave the same preview showing its first page and support
    // 1.
    fixture::whenPreviewComplete([&](TQRPreview* p) {
        t.goToSection(second);
        RunPrintCommand(form, *t.Table2Line);
        returnedAtOnce = true;
        QCOMPARE(form.QRLabel8->Caption(), kTitle + "Второй");
        QCOMPARE(fixture::findPreview(), p);
        QCOMPARE(p->PageCount(), 1);
        const PlacedItem shown =
            *p->Pages()[0].bands(TQRBandType::rbTitle).front()->item("QRLabel8");
        QVERIFY(shown.Text.endsWith("Первый"));
        QCOMPARE(p->Pages()[0].bands(TQRBandType::rbDetail).front()->item("QRDBText1")->Text,
                 QStringLiteral("1"));
        // A print from the open preview now goes under the new title.
        fixture::answerPrintDialog();
        p->PrintAction()->trigger();
        p->close();
    });
    const QString file = m_dir.filePath("retitled.pdf");
    // Output goes to this file when the print is started from the preview.
    form.QuickRep1->Printer().setOutputFileName(file);
    RunPrintCommand(form, *t.Table2Line);
    QVERIFY(returnedAtOnce);
    const QStringList lines = fixture::simplifiedLines(fixture::pdfPages(file).value(0));
    QCOMPARE(lines.value(3), QStringLiteral("по участку Второй"));
    QVERIFY(lines.value(5).startsWith("7 ЖБК"));
}

// The preview was made for section Первый; the section moves without a new print command, so the
// print takes the current table, section two's 50 supports over two pages, still under the old
// title.
void TestQRListForm::printFromPreviewUsesCurrentTableAndLastTitle() {
    const int first = m_db->addSection("Первый");
    const int second = m_db->addSection("Второй");
    m_db->addSupport(support(first, 1, 1.0, 1.0));
    for (int i = 1; i <= 50; ++i)
        m_db->addSupport(support(second, 100 + i, i, 41.0));
    OpenTables t;
    TQRListForm form(t.Table1);
    t.goToSection(first);
    const QString file = m_dir.filePath("from-preview.pdf");
    form.QuickRep1->Printer().setOutputFileName(file);
    fixture::whenPreviewComplete([&](TQRPreview* p) {
        t.goToSection(second); // moved on, no new print command
        fixture::answerPrintDialog();
        p->PrintAction()->trigger();
        p->close();
    });
    RunPrintCommand(form, *t.Table2Line);

    const QStringList pages = fixture::pdfPages(file);
    QCOMPARE(pages.size(), 2); // all pages of the other section
    const QStringList p1 = fixture::simplifiedLines(pages[0]);
    QCOMPARE(p1.at(3), QStringLiteral("по участку Первый"));
    QVERIFY(p1.at(5).startsWith("101 ЖБК"));
    // Page one holds 42 rows, supports 101 to 142, so page two starts with 143; the run leaves the
    // cursor on 150.
    QCOMPARE(fixture::simplifiedLines(pages[1]).at(2).section(' ', 0, 0), QStringLiteral("143"));
    QCOMPARE(t.Table1->FieldByName("Nomeropory")->AsInteger(), 150);
}

// With no section current the caption is the bare title, and the printed title line ends with "по
// участку" alone.
void TestQRListForm::printCommandWithoutSections() {
    OpenTables t;
    TQRListForm form(t.Table1);
    QStringList lines;
    const QString file = m_dir.filePath("no-sections.pdf");
    form.QuickRep1->Printer().setOutputFileName(file);
    fixture::whenPreviewComplete([&](TQRPreview* p) {
        fixture::answerPrintDialog();
        p->PrintAction()->trigger();
        p->close();
    });
    RunPrintCommand(form, *t.Table2Line);
    QCOMPARE(form.QRLabel8->Caption(), kTitle);
    const QStringList pages = fixture::pdfPages(file);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(fixture::simplifiedLines(pages[0]).at(3), QStringLiteral("по участку"));
}

QTEST_MAIN(TestQRListForm)
#include "tst_qrlistform.moc"
