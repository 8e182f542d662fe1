// The preview window: built page by page, one at a time, closed by the user,
// printing by running the report again through the system's print dialog.

#include "PdfText.h"
#include "PreviewDriver.h"
#include "ReportFixture.h"

#include "platform/reporting/PreviewWindow.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageDlg.h"
#include "tests/fixtures/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace reporting;
using fixture::ListingReport;
using fixture::ListSource;

using fixture::findPreview;
using fixture::whenPreviewComplete;

// Each slot opens a real preview through Preview() and drives it from a callback, either
// whenPreviewComplete or the data source's onNext hook. The checks after Preview() expect that
// callback to have run already, so every callback ends by closing the window.
class TestReportPreview : public QObject {
    Q_OBJECT
private slots:
    // The PDFs written by the print tests go into this directory, so the slots fail early if it
    // could not be created.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void windowNavigationAndClosing_data();
    void windowNavigationAndClosing();
    void builtPageByPageAndClosableWhileBuilding();
    void onlyOnePreviewAtATime();
    void printRunsAgainOverCurrentDataAndKeepsSettings();
    void printingCanBeCancelled();
    void errorWhileBuildingClosesPreviewAndPropagates();
    void errorWhilePrintingIsShownAndPreviewStaysUsable();

private:
    // All slots share this one directory, so each test writes under its own file names to keep the
    // existence checks apart.
    QTemporaryDir m_dir;
};

// Each row closes the finished preview in a different way (Esc, the Close action, QWidget::close)
// and expects the same end state afterwards.
void TestReportPreview::windowNavigationAndClosing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close button") << "button";
    QTest::newRow("window close") << "window";
}

// The flag checked proves the completion callback ran at all, because none of its QCOMPAREs
// execute if the preview never reaches the complete state.
void TestReportPreview::windowNavigationAndClosing() {
    QFETCH(QString, how);
    // With 42 rows on the first page and 47 on the next, 100 rows give 42 + 47 = 89 rows on pages
    // 1 and 2 and 11 on page 3.
    ListSource data = ListSource::numbered(100);
    ListingReport r(&data);
    bool checked = false;
    whenPreviewComplete([&](TQRPreview* p) {
        QCOMPARE(p->windowTitle(), QStringLiteral("Print Preview"));
        QVERIFY(p->isMaximized());
        QVERIFY(!p->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(TQuickRep::PreviewOpen());
        QCOMPARE(p->PageCount(), 3);
        QVERIFY(p->PrintAction()->isEnabled());
        QVERIFY(p->PrinterSetupAction()->isEnabled());
        auto* label = p->findChild<QLabel*>("PageLabel");
        QCOMPARE(label->text(), QStringLiteral("Page 1 of 3"));

        // The key clicks below act on the window that has focus, and qWaitForWindowActive fails
        // the test if the preview never becomes active.
        p->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p));
        QTest::keyClick(p, Qt::Key_PageDown);
        QCOMPARE(p->CurrentPage(), 2);
        // Ctrl+End jumps straight to the last page, which also moves the label to "Page 3 of 3".
        QTest::keyClick(p, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(p->CurrentPage(), 3);
        QCOMPARE(label->text(), QStringLiteral("Page 3 of 3"));
        QTest::keyClick(p, Qt::Key_PageDown); // stays on the last page
        QCOMPARE(p->CurrentPage(), 3);
        // The toolbar actions are found by object name, so the names used here must match the ones
        // the preview gives its actions.
        p->findChild<QAction*>("FirstPage")->trigger();
        QCOMPARE(p->CurrentPage(), 1);
        // Zoom100 runs first so that ZoomIn starts from a known 1.0 and must land on exactly 1.25.
        p->findChild<QAction*>("Zoom100")->trigger();
        QCOMPARE(p->Zoom(), 1.0);
        p->findChild<QAction*>("ZoomIn")->trigger();
        QCOMPARE(p->Zoom(), 1.25);
        checked = true;

        // Only the closing path differs between data rows; every branch must leave no open preview
        // once Preview() returns.
        if (how == "esc")
            QTest::keyClick(p, Qt::Key_Escape);
        else if (how == "button")
            p->findChild<QAction*>("Close")->trigger();
        else
            p->close();
    });
    // The completion callback above runs from inside this call, and the checks below only hold
    // after it has closed the window.
    r.report.Preview();
    QVERIFY(checked);
    QVERIFY(!TQuickRep::PreviewOpen());
    QVERIFY(!findPreview());
    QCOMPARE(data.FieldText("No"), QStringLiteral("100")); // cursor on the last record
}

// The hook fires in the middle of building 300 rows, while the preview already shows its first
// page but is not yet complete.
void TestReportPreview::builtPageByPageAndClosableWhileBuilding() {
    ListSource data = ListSource::numbered(300);
    ListingReport r(&data);
    bool seen = false;
    // onNext gets the position of each record the report reads; only the read of record 100
    // triggers the checks.
    data.onNext = [&](int pos) {
        if (pos != 100)
            return;
        TQRPreview* p = findPreview();
        QVERIFY(p);
        // While pages are still being generated, both Print and Printer setup stay disabled.
        QVERIFY(!p->Complete());
        QVERIFY(!p->PrintAction()->isEnabled());
        QVERIFY(!p->PrinterSetupAction()->isEnabled());
        QCOMPARE(p->PageCount(), 2);   // 42 + 47 rows done
        QCOMPARE(p->CurrentPage(), 1); // the first page is already on show
        // The status text names the page being generated next: with two pages done it reads
        // "Generating page 3".
        QVERIFY(p->findChild<QProgressBar*>("Progress")->isVisible());
        QCOMPARE(p->findChild<QLabel*>("StatusText")->text(), QStringLiteral("Generating page 3"));
        // The page on show is painted with its contents while later pages come in.
        QWidget* view = p->findChild<QScrollArea*>()->widget();
        const QImage shown = view->grab().toImage();
        // k is pixels per millimetre at the current zoom. At zoom 1 and 96 dpi, k is about 3.78,
        // so the sampled area of 20..100 mm across and 60..100 mm down covers pixels 75..376
        // across and 226..376 down.
        const double k = p->Zoom() * view->logicalDpiX() / 25.4;
        int dark = 0;
        // The loops also stop at the image edges, so a small window does not read past the grabbed
        // image.
        for (int y = int(60 * k); y < int(100 * k) && y < shown.height(); ++y)
            for (int x = int(20 * k); x < int(100 * k) && x < shown.width(); ++x)
                dark += qGray(shown.pixel(x, y)) < 128;
        // More than 100 dark pixels means text was painted there; on failure the count is printed.
        QVERIFY2(dark > 100, qPrintable(QString::number(dark)));
        seen = true;
        // Closing the window from inside the read hook is what must stop the run.
        p->close();
    };
    r.report.Preview();
    QVERIFY(seen);
    QVERIFY(!TQuickRep::PreviewOpen());
    QVERIFY(data.nextCalls < 110); // the run stopped with the window
}

// A second Preview() call, whether from another report or from the same one, must return at once
// while a preview is open, and must leave that preview in place.
void TestReportPreview::onlyOnePreviewAtATime() {
    ListSource data = ListSource::numbered(5);
    ListingReport first(&data);
    ListSource otherData = ListSource::numbered(7);
    ListingReport second(&otherData);
    bool returnedAtOnce = false;
    whenPreviewComplete([&](TQRPreview* p) {
        // Both calls come from inside the completion callback, so the first preview is still open
        // when they are made.
        second.report.Preview();
        first.report.Preview();
        returnedAtOnce = true;
        QCOMPARE(findPreview(), p);
        int open = 0;
        // The count covers only visible top-level windows that are previews, so hidden or other
        // windows do not count.
        for (QWidget* w : QApplication::topLevelWidgets())
            open += qobject_cast<TQRPreview*>(w) && w->isVisible();
        QCOMPARE(open, 1);
        // Zero reads from the second source show that the second report was not run at all.
        QCOMPARE(otherData.nextCalls, 0);
        p->close();
    });
    first.report.Preview();
    QVERIFY(returnedAtOnce);
    // Once closed, a preview opens again.
    bool again = false;
    // The second report has only 7 rows, far below the 42 that fit on one page, so a new preview
    // shows exactly one page.
    whenPreviewComplete([&](TQRPreview* p) {
        again = p->PageCount() == 1;
        p->close();
    });
    second.report.Preview();
    QVERIFY(again);
}

void TestReportPreview::printRunsAgainOverCurrentDataAndKeepsSettings() {
    ListSource data = ListSource::numbered(3);
    ListingReport r(&data);
    const QString first = m_dir.filePath("first.pdf");
    const QString second = m_dir.filePath("second.pdf");
    // Pointing the report's printer at a .pdf file makes printing write a PDF that the checks
    // below can read back.
    r.report.Printer().setOutputFileName(first);
    whenPreviewComplete([&](TQRPreview* p) {
        // The data and the caption change while the preview is open.
        data = ListSource::numbered(50);
        // The \r splits the caption into two lines, which the PDF shows as "Changed" and "title"
        // right after the date line.
        r.caption->setCaption(QStringLiteral("Changed\rtitle"));
        // This handler answers the next print dialog and sets its copies spin box to 2 when the
        // dialog has one.
        fixture::answerPrintDialog([](QPrintDialog* d) {
            if (auto* copies = d->findChild<QSpinBox*>("copies"))
                copies->setValue(2);
        });
        p->PrintAction()->trigger();
        QCOMPARE(p->PageCount(), 1); // the shown pages stay as built
        // Confirming the settings again keeps them; only the file changes here.
        r.report.Printer().setOutputFileName(second);
        fixture::answerPrintDialog();
        p->PrintAction()->trigger();
        p->close();
    });
    r.report.Preview();

    const QStringList pages = fixture::pdfPages(first);
    QCOMPARE(pages.size(), 4); // two pages, two copies
    const QStringList p1 = fixture::simplifiedLines(pages[0]);
    QCOMPARE(p1.mid(1, 2), (QStringList{"Changed", "title"}));
    QCOMPARE(p1.last(), QStringLiteral("1"));
    // Page 2 starts with the date and the column header, so its first row, number 43, comes third
    // because page 1 holds rows 1 to 42.
    QCOMPARE(fixture::simplifiedLines(pages[1]).at(2), QStringLiteral("43 row 43 430"));
    // The copies come as whole runs, so PDF page 3 starts the second copy and repeats page 1.
    QCOMPARE(fixture::simplifiedLines(pages[2]), p1);
    QCOMPARE(fixture::pdfPages(second).size(), 4);
    QCOMPARE(r.report.Printer().copyCount(), 2);
    // After printing, the data cursor rests on the last of the 50 new rows.
    QCOMPARE(data.FieldText("No"), QStringLiteral("50"));

    // A cancelled dialog prints nothing.
    const QString third = m_dir.filePath("third.pdf");
    r.report.Printer().setOutputFileName(third);
    whenPreviewComplete([&](TQRPreview* p) {
        // The false answer cancels the dialog, so no output file may appear.
        fixture::answerPrintDialog({}, false);
        p->PrintAction()->trigger();
        p->close();
    });
    r.report.Preview();
    QVERIFY(!QFile::exists(third));
}

// Printing 300 rows is cancelled through the progress dialog after 50 records, and the preview
// must stay usable afterwards.
void TestReportPreview::printingCanBeCancelled() {
    ListSource data = ListSource::numbered(300);
    ListingReport r(&data);
    const QString file = m_dir.filePath("cancelled.pdf");
    r.report.Printer().setOutputFileName(file);
    bool cancelled = false;
    whenPreviewComplete([&](TQRPreview* p) {
        // The counter is reset so that it counts only the reads made by the print run, not those
        // of the preview build.
        data.nextCalls = 0;
        data.onNext = [&](int pos) {
            if (pos != 50)
                return;
            // The progress dialog is found among the top-level windows by its title and by being
            // visible.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QProgressDialog*>(w);
                    d && d->isVisible() && d->windowTitle() == "Printing progress") {
                    QCOMPARE(d->findChild<QPushButton*>()->text(), QStringLiteral("Cancel"));
                    d->cancel();
                    cancelled = true;
                }
        };
        fixture::answerPrintDialog();
        p->PrintAction()->trigger();
        // The hook is cleared once printing returns, so it cannot fire on any later run of the
        // same data.
        data.onNext = {};
        QVERIFY(p->PrintAction()->isEnabled()); // usable again afterwards
        p->close();
    });
    r.report.Preview();
    QVERIFY(cancelled);
    // Fewer than 60 reads show that the print run stopped soon after the cancel at record 50.
    QVERIFY(data.nextCalls < 60);
    QVERIFY(!QFile::exists(file)); // no partial document
}

void TestReportPreview::errorWhileBuildingClosesPreviewAndPropagates() {
    ListSource data = ListSource::numbered(10);
    ListingReport r(&data);
    // The exception is thrown while the preview is still being built, on reading record 4.
    data.onNext = [](int pos) {
        if (pos == 4)
            throw rtl::EDatabaseError(QStringLiteral("Table1: broken"));
    };
    // The database error must leave Preview() unchanged in type, and no preview window may remain
    // afterwards.
    QVERIFY_THROWS_EXCEPTION(rtl::EDatabaseError, r.report.Preview());
    QVERIFY(!TQuickRep::PreviewOpen());
    QVERIFY(!findPreview());
}

// Unlike an error while building, an error while printing is shown to the user and keeps the
// preview open.
void TestReportPreview::errorWhilePrintingIsShownAndPreviewStaysUsable() {
    ListSource data = ListSource::numbered(100);
    ListingReport r(&data);
    const QString file = m_dir.filePath("failed.pdf");
    r.report.Printer().setOutputFileName(file);
    // Going by its use below, boxes gives the number of message boxes shown during the test and
    // the text of the last one.
    fixtures::MessageBoxRecorder boxes;
    bool checked = false;
    whenPreviewComplete([&](TQRPreview* p) {
        // The print run reads the data again, so this hook throws at record 50 of printing rather
        // than of the already finished preview.
        data.onNext = [](int pos) {
            if (pos == 50)
                throw rtl::EDatabaseError(QStringLiteral("Table1: broken"));
        };
        fixture::answerPrintDialog();
        p->PrintAction()->trigger();
        data.onNext = {};
        // The error is shown in the general error box; the preview stays open and
        // can print again.
        QCOMPARE(boxes.count(), 1);
        // The expected text is built with ErrorBoxText from the exception message, not written out
        // as a literal.
        QCOMPARE(boxes.last().text, widgets::ErrorBoxText(QStringLiteral("Table1: broken")));
        QVERIFY(p->isVisible());
        QVERIFY(p->PrintAction()->isEnabled());
        QVERIFY(p->PrinterSetupAction()->isEnabled());
        checked = true;
        p->close();
    });
    r.report.Preview();
    QVERIFY(checked);
    // A print run that failed part way must leave no output file.
    QVERIFY(!QFile::exists(file)); // no partial document
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
