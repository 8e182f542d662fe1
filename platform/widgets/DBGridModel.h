#pragma once
// DBGridModel: the rows and columns of a data-aware grid over a data source
// and a list of columns.
//
// - One row per record of the dataset's view; an empty view, a closed dataset
//   or no data source still has one (empty) row.
// - The row count is kept and changed only on the data source's signals, so
//   the model stays consistent while the dataset's controls are disabled. A
//   view change (rows inserted, removed, reordered, filtered) adds or removes
//   rows at the end and reports every cell changed; a field change reports
//   the current record's row changed. While the dataset defers its
//   controls' following, the cells are reported when events are handled.
// - A run of changes in one go (a command deleting record after record) is
//   reported in a few signals, not one per change: each signal costs the
//   views a pass over all rows, and goes on to a screen reader.
// - Texts come from the columns' field objects read at the row's record:
//   DisplayRole the field's display text, EditRole its edit text. Font,
//   colours and alignment come from the column.

#include "platform/widgets/DataSourceLink.h"

#include <QAbstractTableModel>

#include <functional>
#include <optional>

#include <vector>

namespace widgets {

class TColumn;

class DBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DBGridModel(QObject* parent = nullptr);
    ~DBGridModel() override;

    data::TDataSource* DataSource() const { return m_link.DataSource(); }
    void setDataSource(data::TDataSource* source);
    data::TDataSet* DataSet() const { return m_link.DataSet(); }

    // The columns shown, left to right; they stay owned by the caller.
    void setColumns(std::vector<TColumn*> columns);
    TColumn* Column(int column) const;

    // Whether cells of fields that can be changed are editable.
    void setEditing(bool editing) { m_editing = editing; }

    // Whether rows or columns are being inserted, removed or reset: a view
    // reacting to its own selection then knows the user moved nothing.
    bool Changing() const { return m_changing > 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The field's text of a cell: the display text, or the edit text.
    QString CellText(int row, int column, bool editText) const;
    // The text a screen reader gets for a cell: what the grid shows there,
    // which is PaintedText's answer where it gives one (read while the
    // dataset reads the cell's row), else the display text.
    QString AccessibleText(int row, int column) const;
    std::function<std::optional<QString>(const TColumn& column)> PaintedText;
    // A column's title changed.
    void HeaderChanged();
    // Adjusts the rows to the dataset's view now. Of many removals in one go
    // (before control returns to the event loop), the first few are reported
    // at once; the rest follow together at CatchUp(), and every cell is
    // reported changed once then. With accessibility active, the second
    // change of rows in one go is reported as a reset of the model.
    void SyncRows();
    // Reports the rows held back by SyncRows; the next removal is reported
    // at once again. Called when control returns to the event loop, and by
    // the view before it paints or handles input.
    void CatchUp();

private:
    int viewRows() const;
    // Reports the change from the rows shown to `rows` at once.
    void reportRows(int rows);
    void dataChange(data::TField* field);
    void viewChange();
    void allCellsChanged();
    void cellsChangedLater();
    void queueCatchUp();

    DataSourceLink m_link;
    std::vector<TColumn*> m_columns;
    int m_rows = 1;
    int m_changing = 0;
    bool m_editing = false;
    bool m_cellsChangePosted = false;
    bool m_cellsChangePending = false; // reported when posted or at CatchUp
    int m_removalsThisTurn = 0;
    int m_changesThisTurn = 0;
    bool m_rowsPending = false;
    bool m_catchUpQueued = false;
};

} // namespace widgets
