/*
 * The main window of the support register, which lists the sections of a line and the supports of
 * the current section. The constructor builds it in a fixed order: widgets from the layout, fonts,
 * data objects, the two grids described by kGrids, event bindings, size and position, then the
 * opened tables and FormCreate. Each menu, button and edit handler is wrapped by GuardedHandler
 * and passes its work to a reg:: function, together with the support table Table1 or the section
 * table Table2 and their fields. The filter rows are looked up again through reg::FilterRows each
 * time a handler needs them.
 */
#include "register/Form1.h"

#include "dialog/Form2.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/Table.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/TDBGrid.h"
#include "register/Calculation.h"
#include "register/Fill.h"
#include "register/Filters.h"
#include "register/GridPainting.h"
#include "register/SectionList.h"
#include "register/SectionPages.h"
#include "register/SupportCommands.h"
#include "register/SupportDeletion.h"
#include "report/PrintCommand.h"
#include "report/QRListForm.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTabBar>

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace {

// ---------------------------------------------------------------------------
// Declared layout: grid columns, fonts and colours.
// ---------------------------------------------------------------------------

// Colours of the window (the classic desktop values).
const QColor clInfoBk(255, 255, 225);
const QColor clMoneyGreen(192, 220, 192);
const QColor clAqua(0, 255, 255);

// A font as the declarations give it: the face, the character height in pixels and boldness.
// makeFont turns it into a QFont.
struct FontDecl {
    const char* face;
    int heightPx;
    bool bold;
};

QFont makeFont(const FontDecl& f) {
    return widgets::VclFont(QLatin1String(f.face), f.heightPx, f.bold);
}

// One grid column. setUpGrids calls a setter only for the members that are set, so an empty
// optional keeps the grid's or the field's own value. The title caption is always written, even
// when it is empty.
struct ColumnDecl {
    const char* fieldName;
    int width;                              // pixels; 0: the grid's default width for the field
    std::optional<Qt::Alignment> alignment; // none: the field's own
    std::optional<FontDecl> font;           // none: the grid's
    const char* title;                      // never shown without a title row
    std::optional<FontDecl> titleFont;      // none: the grid's
};

// Pointers to members, so that one table can describe both grids. setUpGrids resolves them against
// this window, so the grid, data source and menu they name must already exist when it runs.
struct GridDecl {
    widgets::TDBGrid* Ui::Form1Layout::*grid;
    data::TDataSource* TForm1::*dataSource;
    widgets::TDBGridOptions options;
    QColor color;                      // background where there is no cell
    std::optional<QColor> columnColor; // cell background of every column; none: the grid's
    FontDecl font;
    QMenu* Ui::Form1Layout::*popupMenu;
    std::span<const ColumnDecl> columns;
};

// Every title here is empty, and the support grid has no dgTitles option, so no title row shows.
// I_opory has width 0 and keeps the default width. Index is the only column with its own font.
const ColumnDecl kSupportGridColumns[] = {
    {"Nomeropory", 44, {}, {}, "", {}},
    {"Index", 23, Qt::AlignRight, FontDecl{"Times New Roman", 11, false}, "", {}},
    {"Tipopory", 45, Qt::AlignRight, {}, "", {}},
    {"Kilometr", 63, {}, {}, "", {}},
    {"U_izmer", 62, {}, {}, "", {}},
    {"U_ras", 72, {}, {}, "", {}},
    {"R_opory", 67, {}, {}, "", {}},
    {"I_opory", 0, {}, {}, "", {}},
};

// The section grid's single column, the section name, is the only column with a visible title.
const ColumnDecl kSectionGridColumns[] = {
    {"Line", 251, {}, {}, "Название участка", FontDecl{"Times New Roman", 16, false}},
};

using namespace widgets;

// The support grid selects whole rows and has no dgEditing, so its cells cannot be edited in
// place; edits go through N12. Only the support grid gives its cells a colour. The section grid
// can be edited, shows titles and lets the user resize columns.
const GridDecl kGrids[] = {
    // The support grid.
    {&TForm1::DBGrid1, &TForm1::DataSource1,
     dgColLines | dgRowLines | dgTabs | dgRowSelect | dgAlwaysShowSelection | dgConfirmDelete |
         dgCancelOnExit,
     clInfoBk, clAqua, FontDecl{"MS Sans Serif", 11, false}, &TForm1::PopupMenu1,
     kSupportGridColumns},
    // The section grid.
    {&TForm1::DBGrid2, &TForm1::DataSource2,
     dgEditing | dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgConfirmDelete,
     clMoneyGreen, std::nullopt, FontDecl{"Courier New", 16, true}, &TForm1::PopupMenu2,
     kSectionGridColumns},
};

} // namespace

// ---------------------------------------------------------------------------

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    // Creates every widget the later steps use, so it has to run first.
    setupUi(this);
    // N3, N5 and N9 hold the actions of their submenus and get object names so they can be looked
    // up like the other actions.
    N3 = N3Menu->menuAction();
    N3->setObjectName(QStringLiteral("N3"));
    N5 = N5Menu->menuAction();
    N5->setObjectName(QStringLiteral("N5"));
    N9 = N9Menu->menuAction();
    N9->setObjectName(QStringLiteral("N9"));
    // The pop-up menus are declared with the menu bar but belong to the window.
    PopupMenu1->setParent(this, PopupMenu1->windowFlags());
    PopupMenu2->setParent(this, PopupMenu2->windowFlags());
    // Ids 0, 1 and 2 in button order make checkedId return a Numbering value (Even, Odd,
    // Continuous). The group must hold at least three buttons.
    for (int i = 0; i < 3; ++i)
        RadioGroup1Items->setId(RadioGroup1Items->buttons().at(i), i);

    // The window keeps its title bar, system menu, minimise and close buttons; no maximise button
    // is requested.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // This runs before setUpGrids, so the fonts set from kGrids replace whatever font the grids
    // got from their layout property.
    applyFontsAndColours();
    // Lets eventFilter follow the header band's resizes.
    Panel3->installEventFilter(this);

    // setUpGrids reads the data sources and bindEvents assigns Table2->AfterScroll, so the data
    // objects are created before both.
    createDataObjects();
    setUpGrids();
    bindEvents();

    // Client area 543 x 556 under the menu bar.
    resize(543, 556 + MainMenu1->sizeHint().height());
    // Centres the window after the resize, so its final size is the one centred.
    widgets::CentreOnScreen(*this, widgets::ScreenArea::WorkArea);

    // Opening the tables may fail; the exception leaves the constructor and
    // the half-built window goes with it.
    tables::OpenMainTables(*this);
    FormCreate();
}

TForm1::~TForm1() = default;

// Stores pointers to forms the window does not own. N10Click dereferences QRListForm, and N1Click
// and N12Click dereference Form2, so these must be set before those commands can run.
void TForm1::setForms(TQRListForm& qrListForm, TForm2& form2) {
    QRListForm = &qrListForm;
    Form2 = &form2;
}

void TForm1::createDataObjects() {
    tables::CreateMainTables(*this, this);
}

void TForm1::setUpGrids() {
    for (const GridDecl& g : kGrids) {
        widgets::TDBGrid* grid = this->*g.grid;
        grid->setFont(makeFont(g.font));
        grid->setColor(g.color);
        grid->setOptions(g.options);
        grid->setPopupMenu(this->*g.popupMenu);
        for (const ColumnDecl& c : g.columns) {
            widgets::TColumn* column = grid->AddColumn(QLatin1String(c.fieldName));
            if (c.width > 0)
                column->setWidth(c.width);
            if (c.alignment)
                column->setAlignment(*c.alignment);
            if (c.font)
                column->setFont(makeFont(*c.font));
            // Only the support grid declares a column colour, and it applies to all of its
            // columns.
            if (g.columnColor)
                column->setColor(*g.columnColor);
            column->setTitleCaption(QString::fromUtf8(c.title));
            if (c.titleFont)
                column->setTitleFont(makeFont(*c.titleFont));
        }
        grid->setDataSource(this->*g.dataSource);
    }
}

void TForm1::applyFontsAndColours() {
    // Fonts named in the layout are replaced by the installed face that
    // stands for them, at their character height in pixels.
    auto apply = [](QWidget* w) {
        // Only widgets that carry the vclFontHeight property are changed. Family, bold, italic and
        // underline are kept and only the height is taken from the property; for example, a
        // property value of 16 gives a 16-pixel font.
        const QVariant height = w->property("vclFontHeight");
        if (!height.isValid())
            return;
        const QFont f = w->font();
        w->setFont(
            widgets::VclFont(f.family(), height.toInt(), f.bold(), f.italic(), f.underline()));
    };
    apply(this);
    // findChildren searches recursively, so nested widgets are included as well.
    for (QWidget* w : findChildren<QWidget*>())
        apply(w);

    // The header band gets the same background colour as the support grid.
    QPalette band = Panel3->palette();
    band.setColor(QPalette::Window, clInfoBk);
    Panel3->setPalette(band);
}

void TForm1::bindEvents() {
    // Each time the current section changes, the support table's heading is updated through
    // Table2AfterScroll.
    Table2->AfterScroll = [this](data::TDataSet* dataSet) { Table2AfterScroll(dataSet); };
    // Qt's widget code is built without exception support: a handler's error
    // is shown right where Qt calls it and never travels through Qt's frames.
    using widgets::GuardedHandler;
    connect(N4, &QAction::triggered, this, GuardedHandler(this, &TForm1::N4Click));
    connect(N10, &QAction::triggered, this, GuardedHandler(this, &TForm1::N10Click));
    connect(N8, &QAction::triggered, this, GuardedHandler(this, &TForm1::N8Click));
    connect(N1, &QAction::triggered, this, GuardedHandler(this, &TForm1::N1Click));
    connect(N12, &QAction::triggered, this, GuardedHandler(this, &TForm1::N12Click));
    // A double-click runs the same edit command as the N12 menu item.
    DBGrid1->OnDblClick = [this] { DBGrid1DblClick(); };
    DBGrid1->OnKeyPress = [this](QChar& key) { DBGrid1KeyPress(key); };
    bindSectionListEvents();
    bindFillAndClearEvents();
    bindFilterEvents();
    bindGridPaintingEvents();
}

void TForm1::bindSectionListEvents() {
    connect(N11, &QAction::triggered, this, widgets::GuardedHandler(this, &TForm1::N11Click));
    connect(N15, &QAction::triggered, this, widgets::GuardedHandler(this, &TForm1::N15Click));
    DBGrid2->OnKeyPress = [this](QChar& key) { DBGrid2KeyPress(key); };
    // Ctrl+Del deletes the section with its supports, as "Удалить" does,
    // never the section record alone.
    reg::RouteDeleteKey(*DBGrid2, [this] { N15Click(); });
}

void TForm1::bindFillAndClearEvents() {
    // The page control's tabs light up under the mouse.
    PageControl1->tabBar()->setAttribute(Qt::WA_Hover, true);
    const auto guarded = [this](void (TForm1::*handler)()) {
        return widgets::GuardedHandler(this, handler);
    };
    connect(N6, &QAction::triggered, this, guarded(&TForm1::N6Click));
    connect(N7, &QAction::triggered, this, guarded(&TForm1::N7Click));
    connect(N2, &QAction::triggered, this, guarded(&TForm1::N2Click));
    // FillButtonEnabled throws when the count text is not a whole number. The guard shows that
    // error, and Button1 keeps its previous state.
    connect(Edit2, &QLineEdit::textChanged, this, guarded(&TForm1::Edit2Change));
    connect(Button1, &QPushButton::clicked, this, guarded(&TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guarded(&TForm1::Button2Click));
    connect(Button4, &QPushButton::clicked, this, guarded(&TForm1::Button4Click));
    connect(Button3, &QPushButton::clicked, this, guarded(&TForm1::Button3Click));
}

void TForm1::bindFilterEvents() {
    using Handler = void (TForm1::*)();
    const auto guarded = [this](Handler handler) { return widgets::GuardedHandler(this, handler); };
    connect(N14, &QAction::triggered, this, guarded(&TForm1::N14Click));
    connect(N13, &QAction::triggered, this, guarded(&TForm1::N13Click));
    connect(Button5, &QPushButton::clicked, this, guarded(&TForm1::Button5Click));
    connect(Button6, &QPushButton::clicked, this, guarded(&TForm1::Button6Click));

    // Per row: the chooser's change (an entry picked, or its text edited)
    // and the lower-bound edit's change.
    const Handler chooserChange[] = {&TForm1::ComboBox3Change, &TForm1::ComboBox4Change,
                                     &TForm1::ComboBox5Change, &TForm1::ComboBox6Change,
                                     &TForm1::ComboBox7Change, &TForm1::ComboBox8Change};
    const Handler lowerBoundChange[] = {&TForm1::Edit9Change,  &TForm1::Edit11Change,
                                        &TForm1::Edit13Change, &TForm1::Edit15Change,
                                        &TForm1::Edit17Change, &TForm1::Edit19Change};
    const auto rows = reg::FilterRows(*this);
    for (size_t k = 0; k < rows.size(); ++k) {
        QComboBox* chooser = rows[k].chooser;
        reg::PrepareFieldChooser(*chooser);
        // Picking an entry from the list, with the arrow keys or the wheel,
        // also the entry already selected.
        connect(chooser, &QComboBox::activated, this, guarded(chooserChange[k]));
        // Every edit of the text by the user: no entry is selected any more.
        connect(chooser->lineEdit(), &QLineEdit::textEdited, this,
                widgets::Guarded([this, chooser, handler = chooserChange[k]] {
                    reg::DropChooserSelection(*chooser);
                    (this->*handler)();
                }));
        // Every change of the text, typed or made by the chooser rule.
        connect(rows[k].lower, &QLineEdit::textChanged, this, guarded(lowerBoundChange[k]));
    }
}

void TForm1::bindGridPaintingEvents() {
    DBGrid1->OnDrawColumnCell = [this](QPainter& canvas, const QRect& rect, int dataCol,
                                       const widgets::TColumn& column, bool selected) {
        DBGrid1DrawColumnCell(canvas, rect, dataCol, column, selected);
    };
    // A screen reader reads what the painting shows.
    DBGrid1->OnPaintedText = [this](const widgets::TColumn& column) {
        // Gives the accessible text for a support cell from the same table and I_opory field that
        // the painting uses.
        return reg::SupportCellPaintedText(column, *Table1, *Table1I_opory);
    };
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The heading's rule spans the header band's whole width.
    if (watched == Panel3 && event->type() == QEvent::Resize)
        Bevel9->setGeometry(0, 0, Panel3->width(), Bevel9->height());
    return QMainWindow::eventFilter(watched, event);
}

int TForm1::RadioGroup1ItemIndex() const {
    // Returns -1 when no button is checked, and that value then goes into FillInputs.numbering
    // unchanged.
    return RadioGroup1Items->checkedId();
}

void TForm1::setRadioGroup1ItemIndex(int index) {
    // An index with no button (anything outside 0 to 2) leaves the selection as it is.
    if (QAbstractButton* b = RadioGroup1Items->button(index))
        b->setChecked(true);
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------

void TForm1::FormCreate() {
    Table1->Open();
    Table2->Open();
    Label11->setText(QStringLiteral("Номер\rопоры"));
    Label12->setText(QStringLiteral("Тип\rопоры"));
    Label13->setText(QStringLiteral("Пикетаж,\rкм"));
    Label14->setText(QStringLiteral("Замер U,\rB"));
    Label15->setText(QStringLiteral("Расчетное\rU, B"));
    Label23->setText(QStringLiteral("R опоры,\rОм"));
    Label24->setText(QStringLiteral("Ток утечки,\rмА"));
    Label7->setText(QStringLiteral("Начальный\rкилометр"));
    Label9->setText(QStringLiteral("Расстояние меж-\rду опорами, м"));
    Label8->setText(QStringLiteral("Количество\rопор"));
    Label10->setText(QStringLiteral("Начинать с\rномера - "));
    // The fill page's labels are sized to their text.
    for (QLabel* l : {Label7, Label9, Label8, Label10})
        l->adjustSize();
}

void TForm1::Table2AfterScroll(data::TDataSet*) {
    // Shows the current section's Line value in the support table's heading.
    Label25->setText(QStringLiteral("Таблица опор участка ") + Table2Line->AsString());
}

void TForm1::N4Click() {
    close();
}

void TForm1::N10Click() {
    RunPrintCommand(*QRListForm, *Table2Line);
}
void TForm1::N6Click() {
    reg::ShowPageAlone(*PageControl1, TabSheet1);
}
void TForm1::N7Click() {
    reg::ShowPageAlone(*PageControl1, TabSheet4);
}
void TForm1::N8Click() {
    // The fields are passed in the order that CalculateSection's field list expects.
    reg::CalculateSection(*Table1, {Table1I, Table1Kilometr, Table1U_izmer, Table1R_opory,
                                    Table1U_ras, Table1I_opory});
}
void TForm1::N14Click() {
    reg::ToggleOverLimitFilter(*Table1, *N14);
}
void TForm1::N13Click() {
    // The menu item is hidden while the filter panel is open; Button6Click shows it again.
    Panel2->show();
    N13->setVisible(false);
}
void TForm1::N1Click() {
    reg::AddSupport(*Form2, *Table1);
}
void TForm1::N12Click() {
    reg::EditSupport(*Form2, *Table1);
}
void TForm1::N2Click() {
    reg::DeleteCurrentSupport(*Table1);
}
void TForm1::N11Click() {
    reg::AddSection(*Table2);
}
void TForm1::N15Click() {
    reg::DeleteSection(*Table2, *Table2Line, *Table1);
}
void TForm1::DBGrid1DrawColumnCell(QPainter& canvas, const QRect& rect, int,
                                   const widgets::TColumn& column, bool selected) {
    reg::PaintSupportCell(canvas, rect, column, selected, *Table1, *Table1I_opory);
}
void TForm1::DBGrid1DblClick() {
    N12->trigger();
}
void TForm1::DBGrid1KeyPress(QChar& key) {
    reg::SupportGridKeyPress(key, *N12);
}
void TForm1::DBGrid2KeyPress(QChar& key) {
    reg::SectionGridKeyPress(key, *Table2);
}
void TForm1::Edit2Change() {
    Button1->setEnabled(reg::FillButtonEnabled(Edit2->text()));
}
void TForm1::Button1Click() {
    // Edit2 holds the count, Edit1 the start, Edit3 the spacing and Edit4 the first number, given
    // in FillInputs' member order.
    const reg::FillInputs inputs{Edit2->text(), Edit1->text(), Edit3->text(), Edit4->text(),
                                 RadioGroup1ItemIndex()};
    // The pages close only on a successful fill; when FillSection returns false or throws, they
    // stay open.
    if (reg::FillSection(*Table1, {Table1Nomeropory, Table1Kilometr, Table1Line, Table1R_opory},
                         inputs, *Table2N_line))
        PageControl1->hide();
}
void TForm1::Button2Click() {
    reg::ClosePages(*PageControl1);
}
void TForm1::Button4Click() {
    // If ClearSection throws, the guard stops the handler here and the pages stay open.
    reg::ClearSection(*Table1);
    reg::ClosePages(*PageControl1);
}
void TForm1::Button3Click() {
    reg::ClosePages(*PageControl1);
}
void TForm1::ComboBox3Change() {
    // The indexes 0 to 5 are the rows of ComboBox3 to ComboBox8, top to bottom.
    reg::ApplyChooserRule(reg::FilterRows(*this)[0]);
}
void TForm1::ComboBox4Change() {
    reg::ApplyChooserRule(reg::FilterRows(*this)[1]);
}
void TForm1::ComboBox5Change() {
    reg::ApplyChooserRule(reg::FilterRows(*this)[2]);
}
void TForm1::ComboBox6Change() {
    reg::ApplyChooserRule(reg::FilterRows(*this)[3]);
}
void TForm1::ComboBox7Change() {
    reg::ApplyChooserRule(reg::FilterRows(*this)[4]);
}
void TForm1::ComboBox8Change() {
    reg::ApplyChooserRule(reg::FilterRows(*this)[5]);
}
void TForm1::Edit9Change() {
    // The lower-bound edits Edit9, Edit11, …, Edit19 belong to rows 0 to 5 in that order.
    reg::ApplyLowerBoundRule(reg::FilterRows(*this)[0]);
}
void TForm1::Edit11Change() {
    reg::ApplyLowerBoundRule(reg::FilterRows(*this)[1]);
}
void TForm1::Edit13Change() {
    reg::ApplyLowerBoundRule(reg::FilterRows(*this)[2]);
}
void TForm1::Edit15Change() {
    reg::ApplyLowerBoundRule(reg::FilterRows(*this)[3]);
}
void TForm1::Edit17Change() {
    reg::ApplyLowerBoundRule(reg::FilterRows(*this)[4]);
}
void TForm1::Edit19Change() {
    reg::ApplyLowerBoundRule(reg::FilterRows(*this)[5]);
}
void TForm1::Button5Click() {
    std::array<reg::FilterRowValues, 6> rows;
    // All six rows are read, including rows whose chooser is at entry 0, which RangeFilterText
    // then skips.
    std::ranges::transform(reg::FilterRows(*this), rows.begin(), reg::ReadFilterRow);
    reg::ApplyRangeFilter(*Table1, rows);
}
void TForm1::Button6Click() {
    // A pending support that cannot be stored ends the command here: the
    // filter text, the panel and the menu item stay as they are.
    reg::CancelFilter(*Table1);
    // The panel is hidden and the menu item restored only after CancelFilter has succeeded.
    Panel2->hide();
    N13->setVisible(true);
}
