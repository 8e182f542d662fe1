#pragma once
// The main window: the section list, the support table of the current section
// with its header band, the hidden fill/clear pages and filter panel, and the
// menus. The widgets come from Form1.ui and are public members under their
// component names; the datasets, field objects and data sources are declared
// in Form1.cpp as one table of definitions.

// The grid's header needs the full data source type.
#include "platform/data/DataSource.h"
#include "ui_Form1.h"

#include <QMainWindow>

class QChar;
class QRect;
class QKeyEvent;
class QPainter;

namespace data {
class TDataSet;
class TTable;
class TDataSource;
class TField;
class TStringField;
class TSmallintField;
class TAutoIncField;
class TFloatField;
} // namespace data

namespace widgets {
class TColumn;
}

class TForm1 : public QMainWindow, public Ui::Form1Layout {
    Q_OBJECT

public:
    // Builds the window from its declared layout and opens both tables; a
    // missing alias, table, field or index throws (the window is discarded).
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Datasets and data sources.
    data::TTable* Table1 = nullptr;           // supports, base_zelt.db
    data::TTable* Table2 = nullptr;           // sections, line.db
    data::TDataSource* DataSource1 = nullptr; // over Table1
    data::TDataSource* DataSource2 = nullptr; // over Table2; master of Table1

    // Field objects of the support table.
    data::TAutoIncField* Table1I = nullptr;
    data::TFloatField* Table1Kilometr = nullptr;
    data::TSmallintField* Table1Nomeropory = nullptr;
    data::TStringField* Table1Index = nullptr;
    data::TStringField* Table1Tipopory = nullptr;
    data::TFloatField* Table1R_opory = nullptr;
    data::TFloatField* Table1U_izmer = nullptr;
    data::TFloatField* Table1U_ras = nullptr;
    data::TFloatField* Table1I_opory = nullptr;
    data::TSmallintField* Table1Line = nullptr;

    // Field objects of the section table.
    data::TAutoIncField* Table2N_line = nullptr;
    data::TStringField* Table2Line = nullptr;

    // The menu bar's items (their menus are N3Menu, N5Menu, N9Menu).
    QAction* N3 = nullptr; // "Файл"
    QAction* N5 = nullptr; // "Таблица"
    QAction* N9 = nullptr; // "Фильтр"

    // Numbering mode of the fill page: 0 even, 1 odd, 2 continuous.
    int RadioGroup1ItemIndex() const;
    void setRadioGroup1ItemIndex(int index);

    // Handlers.
    void FormCreate();
    void Table2AfterScroll(data::TDataSet* dataSet);
    void N4Click();

    // Handlers of the commands built on this window; bound as they are filled in.
    void N10Click();
    void N6Click();
    void N7Click();
    void N8Click();
    void N14Click();
    void N13Click();
    void N1Click();
    void N12Click();
    void N2Click();
    void N11Click();
    void N15Click();
    void DBGrid1DrawColumnCell(QPainter& canvas, const QRect& rect, int dataCol,
                               const widgets::TColumn& column, bool selected);
    void DBGrid1DblClick();
    void DBGrid1KeyPress(QChar& key);
    void DBGrid2KeyPress(QChar& key);
    void Edit2Change();
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void Button3Click();
    void ComboBox3Change();
    void ComboBox4Change();
    void ComboBox5Change();
    void ComboBox6Change();
    void ComboBox7Change();
    void ComboBox8Change();
    void Edit9Change();
    void Button5Click();
    void Button6Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createDataObjects();
    void setUpGrids();
    void applyFontsAndColours();
    void bindEvents();
    void bindSectionListEvents();
    void centreOnScreen();
};

// The application's main window, created first at start.
extern TForm1* Form1;
