// The support grid of the real main window, painted offscreen over real
// tables: its declared settings, the rows over the leakage limit painted red
// (or in the selection colour) with fixed-decimal texts, the rows at or below
// it as the grid draws them. Cells are compared pixel for pixel with an image
// of the expected text drawn in the same font at the expected place.

#include "tests/fixtures/MessageBoxes.h"
#include "tests/register/ZeltFixture.h"

#include "platform/rtl/FloatMath.h"
#include "platform/rtl/Regional.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/MessageDlg.h"
#include "platform/widgets/TDBGrid.h"
#include "register/Form1.h"

#include <QPainter>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(fixtures::Support)

namespace {

const QColor kAqua(0, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kInfoBk(255, 255, 225);
const QColor kSilver(192, 192, 192);

// How a cell's text is placed.
enum class Drawing {
    Standard, // by the grid: ends 3 px left of the right edge, 2 px below the top, clipped
    OverLimit // by the handler: ends 4 px left of the right edge, at the top
};

int columnOf(const widgets::TDBGrid& grid, const QString& fieldName) {
    for (int c = 0; c < grid.VisibleColumnCount(); ++c)
        if (grid.VisibleColumn(c)->FieldName() == fieldName)
            return c;
    return -1;
}

// An image of `size` filled with `background` and `text` drawn as `drawing` says.
QImage expectedCell(QImage::Format format, QSize size, const QColor& background,
                    const QColor& textColor, const QFont& font, const QString& text,
                    Drawing drawing) {
    QImage image(size, format);
    QPainter p(&image);
    p.fillRect(image.rect(), background);
    p.setFont(font);
    p.setPen(textColor);
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(text);
    if (drawing == Drawing::Standard) {
        p.setClipRect(image.rect());
        p.drawText(QPoint(size.width() - width - 3, 2 + fm.ascent()), text);
    } else {
        p.drawText(QPoint(size.width() - width - 4, fm.ascent()), text);
    }
    return image;
}

// The support tested in a row of its own: over the limit unless changed.
fixtures::Support tested(std::optional<double> current) {
    fixtures::Support s;
    s.kilometr = 1.0625;
    s.nomeropory = 12;
    s.index = QStringLiteral("А");
    s.tipopory = QStringLiteral("СО");
    s.r = 1234.5;
    s.uIzmer = 12.5;
    s.uRas = -0.04;
    s.iOpory = current;
    return s;
}

template <class F> fixtures::Support changed(fixtures::Support s, F change) {
    change(s);
    return s;
}

} // namespace

class TestGridPainting : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void gridSettings();
    void cells_data();
    void cells();
    void emptyViewIsHighlightedNeverRed();
    void rowFollowsRecalculation();
    void wideTextRunsOverCellToItsLeft();

private:
    // Puts the supports into a section of their own and opens the program's
    // forms over it.
    void open(const QList<fixtures::Support>& supports);
    // The view row of the support whose I is `id`.
    int rowOf(int id) const;
    QImage grabGrid() const { return m_form->DBGrid1->viewport()->grab().toImage(); }

    std::unique_ptr<ZeltFixture> m_zelt;
    std::unique_ptr<ZeltForms> m_forms;
    TForm1* m_form = nullptr;
    int m_line = 0;
    QList<int> m_ids;
};

void TestGridPainting::init() {
    rtl::InitFpu();
    m_zelt = std::make_unique<ZeltFixture>();
    QVERIFY(m_zelt->isValid());
    m_line = m_zelt->addSection(QStringLiteral("Ружино - Лазо"));
}

void TestGridPainting::cleanup() {
    m_form = nullptr;
    m_forms.reset();
    m_zelt.reset();
    m_ids.clear();
}

void TestGridPainting::open(const QList<fixtures::Support>& supports) {
    for (fixtures::Support s : supports) {
        s.line = m_line;
        m_ids << m_zelt->addSupport(s);
    }
    m_forms = std::make_unique<ZeltForms>();
    m_form = m_forms->Form1.get();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

int TestGridPainting::rowOf(int id) const {
    data::TTable& t = *m_form->Table1;
    const int saved = t.RecNo();
    int row = -1;
    for (int r = 1; r <= t.RecordCount(); ++r) {
        t.setRecNo(r);
        if (m_form->Table1I->AsInteger() == id)
            row = r - 1;
    }
    t.setRecNo(saved);
    return row;
}

void TestGridPainting::gridSettings() {
    open({tested(10.0)});
    widgets::TDBGrid& grid = *m_form->DBGrid1;
    using namespace widgets;
    QCOMPARE(grid.Options(), dgColLines | dgRowLines | dgTabs | dgRowSelect |
                                 dgAlwaysShowSelection | dgConfirmDelete | dgCancelOnExit);
    QVERIFY(grid.DefaultDrawing());
    QCOMPARE(grid.Color(), kInfoBk);
    QCOMPARE(grid.frameShadow(), QFrame::Sunken);
    const QFont gridFont = widgets::VclFont(QStringLiteral("MS Sans Serif"), 11);
    QCOMPARE(grid.font(), gridFont);

    const struct {
        const char* field;
        int width; // 0: ten times the width of "0" in the column's font, plus 4
    } columns[] = {{"Nomeropory", 44}, {"Index", 23}, {"Tipopory", 45}, {"Kilometr", 63},
                   {"U_izmer", 62},    {"U_ras", 72}, {"R_opory", 67},  {"I_opory", 0}};
    QCOMPARE(grid.VisibleColumnCount(), 8);
    for (int c = 0; c < 8; ++c) {
        const TColumn& column = *grid.VisibleColumn(c);
        QCOMPARE(column.FieldName(), QLatin1String(columns[c].field));
        const QFont font = column.FieldName() == QLatin1String("Index")
                               ? widgets::VclFont(QStringLiteral("Times New Roman"), 11)
                               : gridFont;
        QCOMPARE(column.Font(), font);
        const int width = columns[c].width
                              ? columns[c].width
                              : 10 * QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) + 4;
        QCOMPARE(column.Width(), width);
        QCOMPARE(grid.CellRect(0, c).width(), width);
        QCOMPARE(column.Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(column.Color(), kAqua);
        QCOMPARE(column.FontColor(), grid.palette().color(QPalette::Active, QPalette::WindowText));
    }

    // Silver one-pixel lines right of and below each cell; clInfoBk where
    // there is no cell.
    const QImage image = grabGrid();
    const QRect last = grid.CellRect(0, 7);
    QCOMPARE(image.pixelColor(last.right() + 1, last.center().y()), kSilver);
    QCOMPARE(image.pixelColor(last.right() + 2, last.center().y()), kInfoBk);
    QCOMPARE(image.pixelColor(last.center().x(), last.bottom() + 1), kSilver);
    QCOMPARE(image.pixelColor(last.center().x(), last.bottom() + 2), kInfoBk);
}

void TestGridPainting::cells_data() {
    QTest::addColumn<fixtures::Support>("support");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("overLimit");
    QTest::addColumn<QString>("text"); // texts of the display formats have the regional comma

    QTest::newRow("40.0 is not over") << tested(40.0) << "I_opory" << false << false << " 40,0";
    QTest::newRow("40.001 is over") << tested(40.001) << "I_opory" << false << true << " 40.0";
    QTest::newRow("null current") << tested({}) << "Nomeropory" << false << false << "12";
    QTest::newRow("null current, selected") << tested({}) << "Kilometr" << true << false << "1,063";
    QTest::newRow("selected below the limit")
        << tested(10.0) << "R_opory" << true << false << "1 234,5";
    QTest::newRow("selected over the limit")
        << tested(50.0) << "R_opory" << true << true << "1234.5";

    QTest::newRow("number") << tested(50.0) << "Nomeropory" << false << true << "12";
    QTest::newRow("index") << tested(50.0) << "Index" << false << true << "А";
    QTest::newRow("type") << tested(50.0) << "Tipopory" << false << true << "СО";
    QTest::newRow("chainage half away from zero")
        << tested(50.0) << "Kilometr" << false << true << "1.063";
    QTest::newRow("measured, padded") << tested(50.0) << "U_izmer" << false << true << " 12.5";
    QTest::newRow("resistance, no grouping")
        << tested(50.0) << "R_opory" << false << true << "1234.5";
    QTest::newRow("negative rounding to zero")
        << tested(50.0) << "U_ras" << false << true << " -0.0";
    QTest::newRow("negative chainage rounding to zero")
        << changed(tested(50.0), [](auto& s) { s.kilometr = -0.0004; }) << "Kilometr" << false
        << true << "-0.000";
    QTest::newRow("40.05 is just below") << tested(40.05) << "I_opory" << false << true << " 40.0";
    QTest::newRow("40.25 is exact") << tested(40.25) << "I_opory" << false << true << " 40.3";

    QTest::newRow("no measurement") << changed(tested(50.0), [](auto& s) { s.uIzmer.reset(); })
                                    << "U_izmer" << false << true << "";
    QTest::newRow("no calculated voltage")
        << changed(tested(50.0), [](auto& s) { s.uRas.reset(); }) << "U_ras" << false << true << "";
    QTest::newRow("no index") << changed(tested(50.0), [](auto& s) { s.index.clear(); }) << "Index"
                              << false << true << "";
    QTest::newRow("no type") << changed(tested(50.0), [](auto& s) { s.tipopory.clear(); })
                             << "Tipopory" << false << true << "";
}

void TestGridPainting::cells() {
    QFETCH(fixtures::Support, support);
    QFETCH(QString, field);
    QFETCH(bool, selected);
    QFETCH(bool, overLimit);
    QFETCH(QString, text);

    // Regional settings with a decimal comma: the over-limit texts keep their point.
    const rtl::ScopedFormatSettings russian(
        rtl::FormatSettings::fromLocale(QLocale(QLocale::Russian, QLocale::Russia)));
    fixtures::Support other(0, 0.5, 1);
    other.iOpory = 60.0;
    open({other, support});
    const int row = rowOf(m_ids[1]);
    m_form->Table1->setRecNo((selected ? row : rowOf(m_ids[0])) + 1);

    widgets::TDBGrid& grid = *m_form->DBGrid1;
    const int col = columnOf(grid, field);
    const widgets::TColumn& column = *grid.VisibleColumn(col);
    const QPalette& pal = grid.palette();
    const QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
    const QColor background = selected ? highlight : overLimit ? kRed : kAqua;
    const QColor textColor =
        selected ? pal.color(QPalette::Active, QPalette::HighlightedText) : column.FontColor();

    const QImage image = grabGrid();
    const QRect cell = grid.CellRect(row, col);
    const QImage expected =
        expectedCell(image.format(), cell.size(), background, textColor, column.Font(), text,
                     overLimit ? Drawing::OverLimit : Drawing::Standard);
    QCOMPARE(image.copy(cell), expected);
    // Painting leaves the current support where it was.
    QCOMPARE(m_form->Table1->RecNo(), (selected ? row : rowOf(m_ids[0])) + 1);
}

void TestGridPainting::emptyViewIsHighlightedNeverRed() {
    open({});
    widgets::TDBGrid& grid = *m_form->DBGrid1;
    QCOMPARE(grid.model()->rowCount(), 1);
    const QColor highlight = grid.palette().color(QPalette::Active, QPalette::Highlight);
    const QImage image = grabGrid();
    for (int c = 0; c < grid.VisibleColumnCount(); ++c) {
        const QRect cell = grid.CellRect(0, c);
        QImage plain(cell.size(), image.format());
        plain.fill(highlight);
        QCOMPARE(image.copy(cell), plain);
    }
}

void TestGridPainting::rowFollowsRecalculation() {
    // Two measured supports of 10 V: 50 mA at 200 ohms, 10 mA at 1000.
    fixtures::Support first(0, 0.0, 1), second(0, 0.1, 2);
    first.uIzmer = second.uIzmer = 10.0;
    first.r = second.r = 200.0;
    open({first, second});
    fixtures::MessageBoxRecorder boxes;
    widgets::TDBGrid& grid = *m_form->DBGrid1;
    const auto background = [&] {
        const QImage image = grabGrid();
        return image.pixelColor(grid.CellRect(1, 0).topLeft());
    };
    QCOMPARE(background(), kAqua); // not yet calculated

    const auto setResistanceAndCalculate = [&](double r) {
        m_form->Table1->setRecNo(2);
        m_form->Table1->Edit();
        m_form->Table1R_opory->setAsFloat(r);
        m_form->Table1->Post();
        m_form->Table1->setRecNo(1);
        m_form->N8->trigger();
    };
    setResistanceAndCalculate(200.0);
    QCOMPARE(m_form->Table1I_opory->AsFloat(), 50.0);
    QCOMPARE(background(), kRed);
    setResistanceAndCalculate(1000.0);
    QCOMPARE(background(), kAqua);
    setResistanceAndCalculate(250.0); // exactly 40 mA
    QCOMPARE(background(), kAqua);
    setResistanceAndCalculate(100.0);
    QCOMPARE(background(), kRed);
    QCOMPARE(boxes.count(), 0);
}

void TestGridPainting::wideTextRunsOverCellToItsLeft() {
    fixtures::Support other(0, 0.5, 1);
    other.iOpory = 10.0;
    open({other, changed(tested(50.0), [](auto& s) { s.r = 1e30; })});
    widgets::TDBGrid& grid = *m_form->DBGrid1;
    const int col = columnOf(grid, QStringLiteral("R_opory"));
    // 18 significant digits: 17 places after the first.
    const QString text = QStringLiteral("1000000000000000020000000000000.0");
    const QFont font = grid.VisibleColumn(col)->Font();
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(text);
    const QRect cell = grid.CellRect(rowOf(m_ids[1]), col);
    QVERIFY(width > cell.width() + grid.CellRect(0, col - 1).width());

    // The text's rectangle, over the cells to its left and the lines between
    // them, holds the text on red.
    const QRect textRect(cell.left() + cell.width() - width - 4, cell.top(), width + 4,
                         fm.height());
    const QImage expected =
        expectedCell(grabGrid().format(), textRect.size(), kRed,
                     grid.VisibleColumn(col)->FontColor(), font, text, Drawing::OverLimit);
    QCOMPARE(grabGrid().copy(textRect), expected);
}

QTEST_MAIN(TestGridPainting)
#include "tst_gridpainting.moc"
