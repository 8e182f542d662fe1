#pragma once
// TDBGrid: a data-aware grid over a data source. One row per record of the
// dataset's view (a single empty row for an empty view), one column per
// visible TColumn, bound to a field by name. The grid's current row is the
// dataset's current record, both ways: moving in the grid moves the cursor,
// moving the cursor moves the grid's selection. While the dataset defers its
// controls' following (a long walk of the cursor), the grid catches up with
// the cursor when waiting events are handled, not at every move.
//
// Every cell is drawn by the grid (background in the column's colour, or the
// selection colour on the selected cell or row; the field's display text in
// the column's font and alignment), then OnDrawColumnCell runs. While a cell
// is drawn and while the hook runs, the dataset's field objects read the row
// being painted (TDataSet::ActiveRowScope).

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/DataSourceLink.h"

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace data {
class TDataSet;
class TField;
} // namespace data

namespace widgets {

enum TDBGridOption : unsigned {
    dgEditing = 0x0001,             // cells can be edited in place
    dgAlwaysShowEditor = 0x0002,    // accepted, not used
    dgTitles = 0x0004,              // title row
    dgIndicator = 0x0008,           // indicator column at the left
    dgColumnResize = 0x0010,        // columns can be resized and moved
    dgColLines = 0x0020,            // lines between columns
    dgRowLines = 0x0040,            // lines between rows
    dgTabs = 0x0080,                // Tab moves between cells
    dgRowSelect = 0x0100,           // the whole current row is selected
    dgAlwaysShowSelection = 0x0200, // the selection shows without the focus
    dgConfirmDelete = 0x0400,       // Ctrl+Del asks first
    dgCancelOnExit = 0x0800,        // an untouched new record is dropped on leaving the grid
    dgMultiSelect = 0x1000,         // accepted, not used
};
Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridOptions)

class TDBGrid;

// One column of a grid. Settings not stored in the column come from the grid
// (font) or from the field (alignment, default width).
class TColumn {
public:
    TColumn(TDBGrid* grid, const QString& fieldName);

    TDBGrid* Grid() const { return m_grid; }
    const QString& FieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);
    // The field object of the grid's dataset under FieldName; nullptr when none.
    data::TField* Field() const;

    // Width in pixels of the cell (grid lines not included). Without a stored
    // width: the field's display width in characters times the width of "0"
    // in the column's font, plus 4.
    int Width() const;
    bool WidthStored() const { return m_width.has_value(); }
    void setWidth(int pixels);

    Qt::Alignment Alignment() const;
    void setAlignment(Qt::Alignment alignment);

    QFont Font() const;
    void setFont(const QFont& font);
    QColor FontColor() const;
    void setFontColor(const QColor& color);

    // Cell background.
    QColor Color() const;
    void setColor(const QColor& color);

    bool Visible() const { return m_visible; }
    void setVisible(bool visible);

    // Title row.
    QString TitleCaption() const;
    void setTitleCaption(const QString& caption);
    QFont TitleFont() const;
    void setTitleFont(const QFont& font);
    Qt::Alignment TitleAlignment() const { return m_titleAlignment; }
    void setTitleAlignment(Qt::Alignment alignment);

private:
    friend class TDBGrid;
    TDBGrid* m_grid;
    QString m_fieldName;
    std::optional<int> m_width;
    std::optional<Qt::Alignment> m_alignment;
    std::optional<QFont> m_font;
    std::optional<QColor> m_fontColor;
    std::optional<QColor> m_color;
    bool m_visible = true;
    std::optional<QString> m_titleCaption;
    std::optional<QFont> m_titleFont;
    Qt::Alignment m_titleAlignment = Qt::AlignLeft;
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    data::TDataSource* DataSource() const { return m_link.DataSource(); }
    void setDataSource(data::TDataSource* source);
    data::TDataSet* DataSet() const;

    TDBGridOptions Options() const { return m_options; }
    void setOptions(TDBGridOptions options);

    // Columns, left to right.
    TColumn* AddColumn(const QString& fieldName);
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    TColumn* Column(int index) const { return m_columns.at(index).get(); }

    // Background where there is no cell, and the default cell colour.
    QColor Color() const { return m_color; }
    void setColor(const QColor& color);
    // Default title font (the grid's font unless set).
    QFont TitleFont() const { return m_titleFont.value_or(font()); }
    void setTitleFont(const QFont& font);

    // Whether the grid draws each cell before OnDrawColumnCell.
    bool DefaultDrawing() const;
    void setDefaultDrawing(bool value);

    // Opened by a right click, after the clicked row has become current.
    QMenu* PopupMenu() const { return m_popupMenu; }
    void setPopupMenu(QMenu* menu) { m_popupMenu = menu; }

    // Height of a data row in pixels, grid line included.
    int RowPitch() const;
    // Cell rectangle (grid lines not included) of a view row and visible column,
    // in viewport coordinates.
    QRect CellRect(int row, int dataCol) const;
    // The visible column shown at dataCol.
    TColumn* VisibleColumn(int dataCol) const;
    int VisibleColumnCount() const;
    // Index of the current visible column.
    int SelectedIndex() const;

    // Events. Each runs inside the grid's event handling; an exception leaving
    // it is shown in the general error box.
    std::function<void()> OnDblClick;
    // Each typed character (also those typed into the cell editor; for Enter
    // after the editor's text has been taken into the field). Setting the key
    // to QChar() swallows it.
    std::function<void(QChar& key)> OnKeyPress;
    // Runs for each data cell after the grid has drawn it (with DefaultDrawing:
    // the cell filled, the display text by the column's alignment, 2 pixels
    // from the left or ending 3 pixels from the right edge, its top 2 pixels
    // below the cell's top, clipped to the cell). The painter's font is the
    // column's font, its pen the text colour and its brush the cell's colour
    // (the selection colours on a selected cell); it is not clipped to the
    // cell. Cells are painted row by row, left to right.
    std::function<void(QPainter& canvas, const QRect& rect, int dataCol, const TColumn& column,
                       bool selected)>
        OnDrawColumnCell;
    // The text OnDrawColumnCell writes over a cell in place of the grid's
    // own, if it does (read while the dataset reads the cell's row): what a
    // screen reader gets for that cell. Nothing: the display text stands.
    std::function<std::optional<QString>(const TColumn& column)> OnPaintedText;

    // Typing never searches the rows: the cursor moves only as asked.
    void keyboardSearch(const QString&) override {}

    // Colours of the painting (the grid lines are silver).
    static QColor GridLineColor();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TColumn;

    void columnsChanged();
    void applyOptions();
    void applyGeometry();
    void dataChange(data::TField* field);
    void stateChange();
    void viewChange();
    void updateData();
    void syncRows();
    void syncCurrentFromDataSet();
    // Brings the rows and the current row up to the dataset now.
    void follow();
    // While the dataset defers its controls' following: follows once, when
    // waiting events are next handled.
    void followLater();
    // The model reported its rows reset.
    void rowsReset();
    void currentRowChangedByView(const QModelIndex& current);
    // Moves the dataset to the record shown at a view row, settling a pending
    // record first. Throws what the dataset throws.
    void moveToViewRow(int row);
    void focusChanged(QWidget* old, QWidget* now);
    bool runKeyPress(QChar& key);
    // Steps of a key pressed on the grid. The typed character goes through
    // OnKeyPress first: true when it was swallowed or replaced (and the new
    // one handled).
    bool keyPressHook(QKeyEvent* event);
    // The keys that act on the record (Ctrl+Del, Ins, Esc, Enter, Down from
    // the last row); true when the key was one of them.
    bool recordKey(QKeyEvent* event, data::TDataSet& ds);
    void deleteAsked(data::TDataSet& ds);
    void insertRecord(data::TDataSet& ds);
    bool editorKeyPress(QWidget* editor, QKeyEvent* event);
    bool isCellSelected(int row, int dataCol) const;
    void commitOpenEditor();
    void closeOpenEditor();
    void tabMove(bool forward);
    void downFromLastRow();

    // Set once the grid is built: it receives events while its members are.
    bool m_built = false;
    std::vector<std::unique_ptr<TColumn>> m_columns;
    TDBGridOptions m_options;
    QColor m_color = Qt::white;
    std::optional<QFont> m_titleFont;
    QPointer<QMenu> m_popupMenu;
    class DBGridModel* m_model;
    class DBGridDelegate* m_delegate;
    DataSourceLink m_link;
    QPointer<QWidget> m_editor;
    QPersistentModelIndex m_editorIndex;
    data::TDataSetState m_lastState = data::TDataSetState::dsInactive;
    bool m_syncing = false;
    // The viewport's repaint is asked for and has not happened yet.
    bool m_repaintAsked = false;
    // Where the last sync left the cursor and the view.
    struct ScrollState {
        int row = -1, column = -1, rows = -1, vertical = -1, horizontal = -1, width = -1;
        QSize viewport;
        bool operator==(const ScrollState&) const = default;
    };
    ScrollState m_lastScroll;
    bool m_followPending = false; // a move of the cursor not yet followed
    bool m_followPosted = false;  // the call that follows it is waiting
    bool m_forwardingKey = false;
    bool m_moveFailed = false;
    bool m_pressedOnCurrent = false;
    std::vector<QMetaObject::Connection> m_ownConnections;
};

} // namespace widgets
