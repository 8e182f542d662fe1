#pragma once
// The main window: the section list, the support table of the current section
// with its header band, the hidden fill/clear pages and filter panel, and the
// menus. The widgets come from Form1.ui and are public members under their
// component names; the datasets, field objects and data sources are the main
// window's tables declared in tables/MainTables.

// The grid's header needs the full data source type.
#include "platform/data/DataSource.h"
#include "tables/MainTables.h"
#include "ui_Form1.h"

#include <QMainWindow>
#include <QPointer>

class QChar;
class QRect;
class QKeyEvent;
class QPainter;
class TForm2;
class TQRListForm;

namespace data {
class TDataSet;
} // namespace data

namespace widgets {
class TColumn;
}

class TForm1 : public QMainWindow, public Ui::Form1Layout, public tables::MainTables {
    Q_OBJECT

public:
    // Builds the window from its declared layout and opens both tables; a
    // missing alias, table, field or index throws (the window is discarded).
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The datasets, field objects and data sources (Table1, Table2,
    // DataSource1, DataSource2, Table1I ... Table2Line) come from MainTables.

    // The report form and the dialog that the commands use. They are created
    // after the main window, over its tables, and handed to it then.
    void setForms(TQRListForm& qrListForm, TForm2& form2);
    QPointer<TQRListForm> QRListForm;
    QPointer<TForm2> Form2;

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
    void Edit11Change();
    void Edit13Change();
    void Edit15Change();
    void Edit17Change();
    void Edit19Change();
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
    void bindFillAndClearEvents();
    void bindFilterEvents();
    void bindGridPaintingEvents();
};
