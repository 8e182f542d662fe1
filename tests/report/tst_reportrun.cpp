// The report run over the main window's own support table with its grid shown:
// the grid follows the run and ends on the last support, a print from the
// preview runs over the same rows again, and the window keeps answering while a
// long report is built, without repainting the grid for every row.

#include "platform/data/DataSource.h"
#include "platform/data/Table.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/TDBGrid.h"
#include "register/Form1.h"
#include "report/PrintCommand.h"
#include "report/QRListForm.h"
#include "tests/fixtures/TempDatabase.h"
#include "tests/reporting/PdfText.h"
#include "tests/reporting/PreviewDriver.h"

#include <QPrinter>
#include <QTest>

#include <chrono>
#include <thread>

using namespace reporting;

namespace {

// Counts the paintings of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class TestReportRun : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void gridEndsOnTheLastSupportAfterEachRun();
    void windowAnswersWhileALongReportIsBuilt();
    void gridFollowsAtOnceAgainAfterAFailedRun();

private:
    // A section of `n` supports, stored in one transaction.
    void addSection(int n);
    void openMainWindow();

    std::unique_ptr<fixtures::TempDatabase> m_db;
    std::unique_ptr<TForm1> m_form;
    QTemporaryDir m_dir;
};

void TestReportRun::init() {
    m_db = std::make_unique<fixtures::TempDatabase>();
    QVERIFY(m_db->isValid());
}

void TestReportRun::cleanup() {
    m_form.reset();
    m_db.reset();
}

void TestReportRun::addSection(int n) {
    const int line = m_db->addSection(QStringLiteral("Участок"));
    fixtures::OtherProgram writer(m_db->tablePath(QStringLiteral("base_zelt.db")));
    QVERIFY(writer.exec(QStringLiteral("BEGIN")) >= 0);
    for (int i = 1; i <= n; ++i)
        QCOMPARE(writer.exec(QStringLiteral("INSERT INTO records (Kilometr, Nomeropory, Tipopory, "
                                            "R_opory, I_opory, Line) VALUES (?, ?, ?, ?, ?, ?)"),
                             {i * 0.05, i, QStringLiteral("ЖБК"), 200.0, i % 7 * 10.0, line}),
                 1);
    QVERIFY(writer.exec(QStringLiteral("COMMIT")) >= 0);
}

void TestReportRun::openMainWindow() {
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestReportRun::gridEndsOnTheLastSupportAfterEachRun() {
    addSection(200);
    openMainWindow();
    TForm1& f = *m_form;
    TQRListForm report(f.Table1);
    const QString file = m_dir.filePath("second-run.pdf");
    report.QuickRep1->Printer().setOutputFileName(file);
    QCOMPARE(f.DBGrid1->currentIndex().row(), 0);

    int rowAfterPreview = -1, rowAfterPrint = -1;
    fixture::whenPreviewComplete([&](TQRPreview* p) {
        rowAfterPreview = f.DBGrid1->currentIndex().row();
        // The user goes back to the first support; the print runs over the
        // same rows again and leaves the grid on the last one once more.
        f.Table1->First();
        QCOMPARE(f.DBGrid1->currentIndex().row(), 0);
        fixture::answerPrintDialog();
        p->PrintAction()->trigger();
        rowAfterPrint = f.DBGrid1->currentIndex().row();
        p->close();
    });
    RunPrintCommand(report, *f.Table2Line);

    QCOMPARE(rowAfterPreview, 199);
    QCOMPARE(rowAfterPrint, 199);
    QCOMPARE(f.Table1->RecNo(), 200);
    const QStringList pages = fixture::pdfPages(file);
    QCOMPARE(pages.size(), 5); // 42 + 3 × 47 + 17 rows
    const QStringList last = fixture::simplifiedLines(pages.last());
    QVERIFY2(last.value(last.size() - 2).startsWith(QStringLiteral("200 ЖБК")),
             qPrintable(last.join('\n')));
}

void TestReportRun::windowAnswersWhileALongReportIsBuilt() {
    constexpr int kRows = 5000;
    addSection(kRows);
    openMainWindow();
    TForm1& f = *m_form;
    TQRListForm report(f.Table1);
    PaintCounter gridPaints(f.DBGrid1->viewport());

    // A call queued on the main window while the run is at the 100th support
    // runs while the report is still being built, and sees the grid on the row
    // the run has reached by then. Events are handled by time, so from then on
    // every row takes a little while, however fast the machine builds the rest.
    bool queued = false, handled = false, buildingThen = false;
    int recNoThen = -1, gridRowThen = -1;
    connect(f.DataSource1, &data::TDataSource::DataChange, this, [&] {
        if (queued && !handled)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (queued || f.Table1->RecNo() != 100 || !fixture::findPreview())
            return;
        queued = true;
        QMetaObject::invokeMethod(
            &f,
            [&] {
                handled = true;
                const TQRPreview* p = fixture::findPreview();
                buildingThen = p && !p->Complete();
                recNoThen = f.Table1->RecNo();
                gridRowThen = f.DBGrid1->currentIndex().row();
            },
            Qt::QueuedConnection);
    });
    int pages = 0;
    fixture::whenPreviewComplete([&](TQRPreview* p) {
        pages = p->PageCount();
        p->close();
    });
    RunPrintCommand(report, *f.Table2Line);

    QVERIFY(handled);
    QVERIFY(buildingThen);
    QVERIFY2(recNoThen >= 100 && recNoThen < kRows, qPrintable(QString::number(recNoThen)));
    QCOMPARE(gridRowThen, recNoThen - 1);
    QCOMPARE(pages, 1 + (kRows - 42 + 46) / 47);
    QCOMPARE(f.DBGrid1->currentIndex().row(), kRows - 1);
    // The grid was painted when events were handled, not after every row.
    QVERIFY2(gridPaints.count * 5 < kRows, qPrintable(QString::number(gridPaints.count)));
}

void TestReportRun::gridFollowsAtOnceAgainAfterAFailedRun() {
    addSection(50);
    openMainWindow();
    TForm1& f = *m_form;
    TQRListForm report(f.Table1);
    report.QRDBText3->OnPrint = [&](TQRCustomLabel*, QString&) {
        if (f.Table1->RecNo() == 20)
            throw rtl::EDatabaseError(QStringLiteral("broken"));
    };
    QVERIFY_THROWS_EXCEPTION(rtl::EDatabaseError, report.QuickRep1->Prepare());

    // The grid shows where the failed run stopped, and follows every move of
    // the cursor at once again.
    QCOMPARE(f.Table1->RecNo(), 20);
    QCOMPARE(f.DBGrid1->currentIndex().row(), 19);
    f.Table1->Last();
    QCOMPARE(f.DBGrid1->currentIndex().row(), 49);
    f.Table1->First();
    QCOMPARE(f.DBGrid1->currentIndex().row(), 0);
}

QTEST_MAIN(TestReportRun)
#include "tst_reportrun.moc"
