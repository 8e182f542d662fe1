// The grid's item model and cell delegate on their own, over the support
// table: rows following the dataset's view, the change signals, the texts,
// and a cell drawn by its column and value.

#include "GridFixture.h"

#include "platform/data/DataSet.h"
#include "platform/widgets/DBGridDelegate.h"
#include "platform/widgets/DBGridModel.h"

#include <QAbstractItemModelTester>
#include <QPainter>
#include <QSignalSpy>

using namespace widgets;
using testing::Row;
using testing::Tables;

namespace {

const std::vector<Row> kThree = {{1.0, 1, 12.34}, {1.05, 2, 40.25}, {1.1, 3, std::nullopt}};

// The support grid's columns, held by a grid that is never shown, and a
// model of its own over the same data source.
struct ModelFixture {
    explicit ModelFixture(const std::vector<Row>& rows) : tables(rows) {
        testing::SetUpSupportGrid(&host, tables.t->DataSource1);
        model.setDataSource(tables.t->DataSource1);
        std::vector<TColumn*> columns;
        for (int i = 0; i < host.VisibleColumnCount(); ++i)
            columns.push_back(host.VisibleColumn(i));
        model.setColumns(std::move(columns));
    }
    QString text(int row, int col) const { return model.index(row, col).data().toString(); }

    Tables tables;
    TDBGrid host;
    DBGridModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

constexpr int kNomeropory = 0;
constexpr int kIOpory = 7;

} // namespace

class TestDBGridModel : public QObject {
    Q_OBJECT
private slots:
    void rowsFollowTheView();
    void emptyViewHasOneEmptyRow();
    void fieldChangeReportsItsRow();
    void delegateDrawsByColumnAndValue();
};

void TestDBGridModel::rowsFollowTheView() {
    ModelFixture f(kThree);
    QCOMPARE(f.model.rowCount(), 3);
    QCOMPARE(f.model.columnCount(), 8);
    QCOMPARE(f.text(1, kNomeropory), QString("2"));
    QCOMPARE(f.model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QString("Nomeropory"));

    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    f.tables.t->Table1->Append();
    QCOMPARE(f.model.rowCount(), 4);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 3);
    QVERIFY(changed.count() > 0); // the view changed: every cell may show another record
    f.tables.t->Table1->Cancel();
    QCOMPARE(f.model.rowCount(), 3);
    QCOMPARE(removed.count(), 1);

    // Closing the dataset leaves the one empty row.
    f.tables.t->Table1->setRecNo(1);
    f.tables.t->Table1->Delete();
    QCOMPARE(f.model.rowCount(), 2);
    QCOMPARE(f.text(0, kNomeropory), QString("2"));
    f.tables.t->Table1->Close();
    QCOMPARE(f.model.rowCount(), 1);
    QCOMPARE(f.text(0, kNomeropory), QString());
}

void TestDBGridModel::emptyViewHasOneEmptyRow() {
    ModelFixture f({{1.0, 1, 5.0}});
    QCOMPARE(f.model.rowCount(), 1);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    f.tables.t->Table1->Delete();
    QCOMPARE(f.tables.t->Table1->ViewRowCount(), 0);
    QCOMPARE(f.model.rowCount(), 1);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(f.text(0, kNomeropory), QString());
    QCOMPARE(f.model.flags(f.model.index(0, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);
}

void TestDBGridModel::fieldChangeReportsItsRow() {
    ModelFixture f(kThree);
    f.tables.t->Table1->setRecNo(2);
    f.tables.t->Table1->Edit();
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    f.tables.t->Table1I_opory->setAsFloat(7.5);
    QCOMPARE(changed.count(), 1);
    const auto from = changed.at(0).at(0).value<QModelIndex>();
    const auto to = changed.at(0).at(1).value<QModelIndex>();
    QCOMPARE(from, f.model.index(1, 0));
    QCOMPARE(to, f.model.index(1, 7));
    // The pending value shows in its row only; the others read their records.
    QVERIFY(f.text(1, kIOpory) != f.text(0, kIOpory));
    QCOMPARE(f.model.index(1, kIOpory).data(Qt::EditRole).toString(),
             f.tables.t->Table1I_opory->Text());
    QCOMPARE(f.text(0, kNomeropory), QString("1"));
}

void TestDBGridModel::delegateDrawsByColumnAndValue() {
    ModelFixture f(kThree);
    DBGridDelegate delegate(&f.model);
    delegate.setLines(true, true);
    QStringList read; // the painted row's number, read inside the hook
    std::vector<bool> selectedFlags;
    delegate.DrawCell = [&](QPainter& p, const QRect&, int dataCol, const TColumn& column,
                            bool selected) {
        QCOMPARE(dataCol, kNomeropory);
        QCOMPARE(p.font(), column.Font());
        read << f.tables.t->Table1Nomeropory->AsString();
        selectedFlags.push_back(selected);
    };
    f.tables.t->Table1->setRecNo(1);

    const QColor cyan(0, 255, 255);
    const auto draw = [&](int row, bool selected) {
        QImage image(60, 20, QImage::Format_RGB32);
        image.fill(Qt::black);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette = f.host.palette();
        if (selected)
            option.state |= QStyle::State_Selected;
        QPainter painter(&image);
        delegate.paint(&painter, option, f.model.index(row, kNomeropory));
        return image;
    };
    const QImage plain = draw(2, false);
    QCOMPARE(plain.pixelColor(1, 1), cyan);
    QCOMPARE(plain.pixelColor(59, 5), TDBGrid::GridLineColor()); // column line
    QCOMPARE(plain.pixelColor(5, 19), TDBGrid::GridLineColor()); // row line
    bool hasText = false;
    for (int x = 0; x < 58 && !hasText; ++x)
        for (int y = 0; y < 18 && !hasText; ++y)
            hasText = plain.pixelColor(x, y) != cyan;
    QVERIFY(hasText);
    const QImage chosen = draw(0, true);
    QCOMPARE(chosen.pixelColor(1, 1),
             f.host.palette().color(QPalette::Active, QPalette::Highlight));

    QCOMPARE(read, QStringList({"3", "1"}));
    QCOMPARE(selectedFlags, std::vector<bool>({false, true}));
    // Drawing leaves the cursor where it was.
    QCOMPARE(f.tables.t->Table1->RecNo(), 1);

    // Without default drawing only the hook paints.
    delegate.setDefaultDrawing(false);
    QCOMPARE(draw(2, false).pixelColor(1, 1), QColor(Qt::black));
}

QTEST_MAIN(TestDBGridModel)
#include "tst_dbgridmodel.moc"
