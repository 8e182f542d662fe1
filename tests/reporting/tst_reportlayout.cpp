// Layout of report runs: bands on pages, page breaking, options, item texts and
// positions, the print event. No painting.

#include "ReportFixture.h"

#include "platform/reporting/ReportLayout.h"
#include "platform/rtl/Regional.h"

#include <QDate>
#include <QTest>
#include <QTimer>

using namespace reporting;
using fixture::ListingReport;
using fixture::ListSource;

namespace {

using Kinds = std::vector<TQRBandType>;

// Gives the number of detail bands on each page, in page order, for comparison with the expected
// split.
std::vector<int> detailRowsPerPage(const std::vector<LayoutPage>& pages) {
    std::vector<int> counts;
    for (const LayoutPage& p : pages)
        counts.push_back(int(p.bands(TQRBandType::rbDetail).size()));
    return counts;
}

// Lists band types in placement order with the detail rows left out, so the page furniture can be
// checked whatever the row count.
Kinds kindsWithoutDetail(const LayoutPage& page) {
    Kinds kinds;
    for (const PlacedBand& b : page.Bands)
        if (b.Type != TQRBandType::rbDetail)
            kinds.push_back(b.Type);
    return kinds;
}

} // namespace

class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void pageBreaking_data();
    void pageBreaking();
    void bandsFollowEachOtherAndFooterSitsAtBottom();
    void emptyData_data();
    void emptyData();
    void firstHeaderAndLastFooterOptions_data();
    void firstHeaderAndLastFooterOptions();
    void printEventSeesCurrentRecordAndOnlyNonEmptyTexts();
    void autoSizeAndAlignToBand();
    void systemData();
    void rowHookSeesEveryRowAndTheRunHandlesNoEvents();
    void runStopsWhenAskedAndCursorEndsOnLastRecord();
};

// The cases sit on page edges: 42 fills the first page, 43 spills one row, 89 = 42 + 47 fills two
// pages, 90 spills again, and 1000 = 42 + 20 × 47 + 18.
void TestReportLayout::pageBreaking_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<std::vector<int>>("perPage");
    QTest::newRow("one") << 1 << std::vector<int>{1};
    QTest::newRow("first page full") << 42 << std::vector<int>{42};
    QTest::newRow("one over") << 43 << std::vector<int>{42, 1};
    QTest::newRow("two pages full") << 89 << std::vector<int>{42, 47};
    QTest::newRow("three pages") << 90 << std::vector<int>{42, 47, 1};
    QTest::newRow("many") << 1000 << std::vector<int>{42, 47, 47, 47, 47, 47, 47, 47, 47, 47, 47,
                                                      47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 18};
}

void TestReportLayout::pageBreaking() {
    QFETCH(int, rows);
    QFETCH(std::vector<int>, perPage);
    ListSource data = ListSource::numbered(rows);
    ListingReport r(&data);
    const std::vector<LayoutPage> pages = r.report.Prepare();
    QCOMPARE(detailRowsPerPage(pages), perPage);

    using enum TQRBandType;
    // Only the first page carries the title, between the page header and the column headings.
    for (const LayoutPage& page : pages) {
        const Kinds expected = page.Number == 1
                                   ? Kinds{rbPageHeader, rbTitle, rbColumnHeader, rbPageFooter}
                                   : Kinds{rbPageHeader, rbColumnHeader, rbPageFooter};
        QCOMPARE(kindsWithoutDetail(page), expected);
        // Page numbers start at 1 and follow each page's position in the vector.
        QCOMPARE(page.Number, int(&page - &pages[0]) + 1);
    }
    // Every record printed once, in order.
    int expectedNo = 1;
    for (const LayoutPage& page : pages)
        for (const PlacedBand* b : page.bands(rbDetail))
            QCOMPARE(b->item("Field1")->Text, QString::number(expectedNo++));
    // Ending at rows + 1 shows that no record was dropped after the last page.
    QCOMPARE(expectedNo, rows + 1);
}

void TestReportLayout::bandsFollowEachOtherAndFooterSitsAtBottom() {
    ListSource data = ListSource::numbered(43);
    ListingReport r(&data);
    const auto pages = r.report.Prepare();
    QCOMPARE(pages.size(), size_t(2));
    for (const LayoutPage& page : pages) {
        // Bands stack from the top margin with no gaps; y tracks where the next band must start.
        double y = 12.7;
        for (const PlacedBand& b : page.Bands) {
            QCOMPARE(b.Rect.left(), 12.7);
            QCOMPARE(b.Rect.width(), 184.68);
            // The footer is pinned to the bottom margin at 297 − 12.7 − 5.29 = 279.01, and the
            // stacked bands must end at or above it.
            if (b.Type == TQRBandType::rbPageFooter) {
                QVERIFY(qAbs(b.Rect.top() - (297 - 12.7 - 5.29)) < 1e-9);
                QVERIFY(y <= b.Rect.top() + 1e-9);
            } else {
                QVERIFY(qAbs(b.Rect.top() - y) < 1e-9);
                y += b.Rect.height();
            }
        }
    }
    // Items are placed relative to their band.
    const PlacedBand* firstRow = pages[0].bands(TQRBandType::rbDetail).front();
    const std::optional<PlacedItem> cell2 = firstRow->item("Cell2");
    QCOMPARE(cell2->kind, PlacedItem::Kind::Shape);
    // Cell2 is the second 30-wide column, so its left edge is the margin plus 30.
    QVERIFY(qAbs(cell2->Rect.left() - (12.7 + 30)) < 1e-9);
    QVERIFY(qAbs(cell2->Rect.top() - firstRow->Rect.top()) < 1e-9);
    QVERIFY(qAbs(firstRow->item("Field3")->Rect.top() - (firstRow->Rect.top() + 0.53)) < 1e-9);
}

void TestReportLayout::emptyData_data() {
    QTest::addColumn<bool>("printIfEmpty");
    QTest::newRow("print if empty") << true;
    QTest::newRow("nothing when empty") << false;
}

void TestReportLayout::emptyData() {
    QFETCH(bool, printIfEmpty);
    ListSource data;
    ListingReport r(&data);
    r.report.setPrintIfEmpty(printIfEmpty);
    int printEvents = 0;
    for (TQRDBText* f : r.fields)
        f->OnPrint = [&](TQRCustomLabel*, QString&) { ++printEvents; };
    const auto pages = r.report.Prepare();
    if (!printIfEmpty) {
        // Without PrintIfEmpty an empty source yields no pages at all, not even a page of
        // furniture.
        QVERIFY(pages.empty());
        return;
    }
    QCOMPARE(pages.size(), size_t(1));
    using enum TQRBandType;
    Kinds kinds;
    for (const PlacedBand& b : pages[0].Bands)
        kinds.push_back(b.Type);
    // With no records and PrintIfEmpty, the page gets a single empty detail row but no column
    // headings.
    QCOMPARE(kinds, (Kinds{rbPageHeader, rbTitle, rbDetail, rbPageFooter}));
    const PlacedBand* row = pages[0].bands(rbDetail).front();
    QVERIFY(row->item("Cell1") && row->item("Cell3")); // the frame is there
    for (const PlacedItem& i : row->Items())
        QVERIFY(i.Text.isEmpty());
    // No OnPrint event fires, because every item text is empty.
    QCOMPARE(printEvents, 0);
    QCOMPARE(pages[0].bands(rbPageFooter).front()->item("PageNo")->Text, QStringLiteral("1"));
}

void TestReportLayout::firstHeaderAndLastFooterOptions_data() {
    QTest::addColumn<int>("options");
    QTest::addColumn<std::vector<int>>("firstHeaderLastFooter"); // per page: header, footer
    QTest::newRow("both") << int(FirstPageHeader | LastPageFooter)
                          << std::vector<int>{1, 1, 1, 1, 1, 1};
    // Each pair holds the header and footer counts of one page; the options affect only the first
    // page's header and the last page's footer, and the middle page keeps both.
    QTest::newRow("none") << 0 << std::vector<int>{0, 1, 1, 1, 1, 0};
    QTest::newRow("header only") << int(FirstPageHeader) << std::vector<int>{1, 1, 1, 1, 1, 0};
    QTest::newRow("footer only") << int(LastPageFooter) << std::vector<int>{0, 1, 1, 1, 1, 1};
}

void TestReportLayout::firstHeaderAndLastFooterOptions() {
    QFETCH(int, options);
    QFETCH(std::vector<int>, firstHeaderLastFooter);
    ListSource data = ListSource::numbered(100); // three pages
    ListingReport r(&data);
    r.report.setOptions(TQuickRepOptions(options));
    const auto pages = r.report.Prepare();
    // Three pages result with every option: 42 or 44 rows on the first page, 47 on the second, and
    // the rest on the third.
    QCOMPARE(pages.size(), size_t(3));
    std::vector<int> seen;
    for (const LayoutPage& p : pages) {
        seen.push_back(int(p.bands(TQRBandType::rbPageHeader).size()));
        seen.push_back(int(p.bands(TQRBandType::rbPageFooter).size()));
    }
    QCOMPARE(seen, firstHeaderLastFooter);
    // Without the first page's header the title starts at the top margin, and
    // the first page holds what the header's height makes room for.
    if (!(options & FirstPageHeader)) {
        QCOMPARE(pages[0].Bands.front().Type, TQRBandType::rbTitle);
        QCOMPARE(pages[0].Bands.front().Rect.top(), 12.7);
        // The missing header frees 8.73, so 225.57 + 8.73 = 234.3 mm leaves room for 44 rows of
        // 5.29.
        QCOMPARE(pages[0].bands(TQRBandType::rbDetail).size(), size_t(44));
    }
}

void TestReportLayout::printEventSeesCurrentRecordAndOnlyNonEmptyTexts() {
    ListSource data = ListSource::numbered(4);
    data.rows[2]["Name"] = QString(); // an empty text: no event, not drawn
    ListingReport r(&data);
    QStringList calls;
    const auto handler = [&](TQRCustomLabel* sender, QString& value) {
        calls << sender->objectName() + "=" + value;
        // Style decided by the record the cursor stands on right now.
        const bool big = data.FieldText("Value").toInt() > 20;
        sender->setFontStyle(big ? TFontStyles(fsBold) : TFontStyles());
    };
    for (TQRDBText* f : r.fields)
        f->OnPrint = handler;
    const auto pages = r.report.Prepare();
    // Four rows of three fields, less the one empty Name, give 11 events.
    QCOMPARE(calls.size(), 4 * 3 - 1);
    QVERIFY(!calls.contains("Field2="));
    QCOMPARE(calls.mid(0, 3), (QStringList{"Field1=1", "Field2=row 1", "Field3=10"}));

    const auto rows = pages[0].bands(TQRBandType::rbDetail);
    QCOMPARE(rows.size(), size_t(4));
    for (int i = 0; i < 4; ++i) {
        // The values are 10, 20, 30 and 40, and only the third and fourth exceed 20, so the style
        // follows each record rather than the last one seen.
        const bool bold = (i + 1) * 10 > 20;
        QCOMPARE(rows[i]->item("Field1")->Font.Style.testFlag(fsBold), bold);
        QCOMPARE(rows[i]->item("Field3")->Font.Style.testFlag(fsBold), bold);
        // The fixture sets no font on the fields, and the test expects them laid out in Arial.
        QCOMPARE(rows[i]->item("Field1")->Font.Name, QStringLiteral("Arial"));
    }
    // Headings and page furniture keep their own fonts.
    QVERIFY(!pages[0].bands(TQRBandType::rbColumnHeader).front()->item("Heading1")->Font.Style);
    // The handler may change the text too.
    r.fields[1]->OnPrint = [](TQRCustomLabel*, QString& value) { value = value.toUpper(); };
    // Prepare can run again on the same report; it starts over from the first record and uses the
    // handler set now.
    const auto again = r.report.Prepare();
    QCOMPARE(again[0].bands(TQRBandType::rbDetail)[0]->item("Field2")->Text,
             QStringLiteral("ROW 1"));
}

void TestReportLayout::autoSizeAndAlignToBand() {
    ListSource data = ListSource::numbered(1);
    ListingReport r(&data);
    // Both \r\n and a lone \r become one line break in the placed text.
    r.caption->setCaption(QStringLiteral("A short line\r\na considerably longer second line\rend"));
    const auto pages = r.report.Prepare();
    const PlacedBand* title = pages[0].bands(TQRBandType::rbTitle).front();
    const std::optional<PlacedItem> caption = title->item("Caption");
    QCOMPARE(caption->Text, QStringLiteral("A short line\na considerably longer second line\nend"));
    const double widest =
        TextExtent(caption->Font, QStringLiteral("a considerably longer second line")).width();
    QVERIFY(widest > 40);
    // Auto-size replaces the set width of 100 with the widest line's extent, and the check above
    // keeps a tiny measurement from passing.
    QVERIFY(qAbs(caption->Rect.width() - widest) < 1e-9);
    // AlignToBand with horizontal centring puts the label's centre on the band's centre, while its
    // top keeps the 3.175 offset and its height stays as set.
    QVERIFY(qAbs(caption->Rect.center().x() - title->Rect.center().x()) < 1e-9);
    QVERIFY(qAbs(caption->Rect.top() - (title->Rect.top() + 3.175)) < 1e-9);
    QCOMPARE(caption->Rect.height(), 18.26);
    QVERIFY(!caption->WordWrap); // a sized label never wraps

    // Right-aligned and sized: the right edge stays; left-aligned: the left edge.
    const PlacedBand* header = pages[0].bands(TQRBandType::rbPageHeader).front();
    const std::optional<PlacedItem> date = header->item("Date");
    // 150 + 33.36 = 183.36 from the band's left, so the right edge holds while the width shrinks
    // to the text.
    QVERIFY(qAbs(date->Rect.right() - (12.7 + 183.36)) < 1e-9);
    QVERIFY(qAbs(date->Rect.width() - TextExtent(date->Font, date->Text).width()) < 1e-9);
    const std::optional<PlacedItem> pageNo =
        pages[0].bands(TQRBandType::rbPageFooter).front()->item("PageNo");
    QVERIFY(qAbs(pageNo->Rect.left() - (12.7 + 86.78)) < 1e-9);
    // The page number shrinks from its set width of 10 to its short text, while its left edge
    // stays put.
    QVERIFY(pageNo->Rect.width() < 5);
    // A fixed-size item keeps its box.
    const std::optional<PlacedItem> field =
        pages[0].bands(TQRBandType::rbDetail).front()->item("Field2");
    QCOMPARE(field->Rect.width(), 28.9);
    QVERIFY(field->WordWrap);
}

void TestReportLayout::systemData() {
    rtl::FormatSettings settings;
    settings.ShortDateFormat = QStringLiteral("dd/MM/yy");
    // The scoped settings give the date item its short date format for the rest of this test.
    rtl::ScopedFormatSettings scoped(settings);
    ListSource data = ListSource::numbered(100);
    ListingReport r(&data);
    const auto pages = r.report.Prepare();
    const QString today = QDate::currentDate().toString("dd/MM/yy");
    for (const LayoutPage& p : pages) {
        // The date item puts its own text before the formatted date, and the page number item
        // shows each page's own number.
        QCOMPARE(p.bands(TQRBandType::rbPageHeader).front()->item("Date")->Text,
                 "Printed " + today);
        QCOMPARE(p.bands(TQRBandType::rbPageFooter).front()->item("PageNo")->Text,
                 QString::number(p.Number));
    }
}

void TestReportLayout::rowHookSeesEveryRowAndTheRunHandlesNoEvents() {
    ListSource data = ListSource::numbered(5);
    ListingReport r(&data);
    // Keeping the program answering is the caller's business, from the hook:
    // the run itself leaves waiting events waiting.
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    std::vector<int> rowsWhenHookCalled;
    // For the fifth row Next finds no further record, so the cursor is still on index 4 when the
    // hook is called.
    std::vector<int> cursorWhenHookCalled;
    // Run passes each finished page to the sink and calls the hook after each detail row with the
    // count so far; a false answer from either one stops the run.
    r.report.Run([](LayoutPage&&) { return true; },
                 [&](int rows) {
                     rowsWhenHookCalled.push_back(rows);
                     cursorWhenHookCalled.push_back(data.pos);
                     return true;
                 });
    // The zero-delay timer is still pending, so the run itself handled no events.
    QVERIFY(!handled);
    QCOMPARE(rowsWhenHookCalled, (std::vector<int>{1, 2, 3, 4, 5}));
    // The hook runs once the cursor has moved on.
    QCOMPARE(cursorWhenHookCalled, (std::vector<int>{1, 2, 3, 4, 4}));
    // Only handling events now runs the timer that was queued before the run.
    QCoreApplication::processEvents();
    QVERIFY(handled);
}

void TestReportLayout::runStopsWhenAskedAndCursorEndsOnLastRecord() {
    ListSource data = ListSource::numbered(100);
    ListingReport r(&data);
    // Prepare leaves the cursor on the last record with Eof set, because Next at the end does not
    // move it.
    r.report.Prepare();
    QVERIFY(data.Eof());
    QCOMPARE(data.pos, 99);
    QCOMPARE(data.FieldText("No"), QStringLiteral("100"));

    int sunk = 0;
    // The sink refuses the first page it gets, so Run stops after one page and returns false.
    QVERIFY(!r.report.Run([&](LayoutPage&&) { return ++sunk < 1; }));
    QCOMPARE(sunk, 1);
    // nextCalls is not reset: Prepare made 100 calls (99 moves plus the call that hit the end),
    // and this run made 42 more after starting over from the first record.
    QCOMPARE(data.nextCalls, 100 + 42); // the first page's rows and no more

    // The hook stops the run after the third row, by which time Next has moved the cursor to index
    // 3.
    QVERIFY(!r.report.Run([](LayoutPage&&) { return true; }, [](int rows) { return rows < 3; }));
    QCOMPARE(data.pos, 3);
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
