#include "platform/widgets/DBGridModel.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/widgets/TDBGrid.h"

#include <QAccessible>
#include <QTimer>

#include <algorithm>

namespace widgets {

namespace {

// Removals in one go that are reported one by one.
constexpr int kRemovalsReportedAtOnce = 8;

} // namespace

DBGridModel::DBGridModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_link(this, {.dataChange = [this](data::TField* field) { dataChange(field); },
                    .stateChange = [this] { viewChange(); },
                    .viewChange = [this] { viewChange(); },
                    .updateData = {}}) {}

DBGridModel::~DBGridModel() = default;

void DBGridModel::setDataSource(data::TDataSource* source) {
    m_link.setDataSource(source);
    viewChange();
}

void DBGridModel::setColumns(std::vector<TColumn*> columns) {
    ++m_changing;
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
    --m_changing;
}

TColumn* DBGridModel::Column(int column) const {
    return column >= 0 && column < static_cast<int>(m_columns.size()) ? m_columns[column] : nullptr;
}

int DBGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int DBGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    TColumn* column = Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return CellText(index.row(), index.column(), role == Qt::EditRole);
    case Qt::AccessibleTextRole:
        return AccessibleText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column->Alignment() | Qt::AlignVCenter);
    case Qt::FontRole:
        return column->Font();
    case Qt::BackgroundRole:
        return column->Color();
    case Qt::ForegroundRole:
        return column->FontColor();
    default:
        return {};
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    TColumn* column = Column(section);
    if (!column)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return column->TitleCaption();
    case Qt::FontRole:
        return column->TitleFont();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column->TitleAlignment() | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editing && m_link.Active()) {
        data::TDataSet* ds = DataSet();
        data::TField* field = Column(index.column())->Field();
        if (field && !field->ReadOnly() && ds->CanModify())
            f |= Qt::ItemIsEditable;
    }
    return f;
}

QString DBGridModel::CellText(int row, int column, bool editText) const {
    data::TDataSet* ds = DataSet();
    TColumn* col = Column(column);
    if (!col || !m_link.Active() || row < 0 || row >= ds->ViewRowCount())
        return {};
    data::TField* field = col->Field();
    if (!field)
        return {};
    data::TDataSet::ActiveRowScope scope(*ds, row);
    return editText ? field->Text() : field->DisplayText();
}

QString DBGridModel::AccessibleText(int row, int column) const {
    TColumn* col = Column(column);
    data::TDataSet* ds = DataSet();
    if (PaintedText && col && m_link.Active() && row >= 0 && row < ds->ViewRowCount()) {
        data::TDataSet::ActiveRowScope scope(*ds, row);
        if (std::optional<QString> painted = PaintedText(*col))
            return *painted;
    }
    return CellText(row, column, false);
}

void DBGridModel::HeaderChanged() {
    if (!m_columns.empty())
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int DBGridModel::viewRows() const {
    return m_link.Active() ? std::max(1, DataSet()->ViewRowCount()) : 1;
}

void DBGridModel::SyncRows() {
    const int rows = viewRows();
    if (rows < m_rows && m_removalsThisTurn >= kRemovalsReportedAtOnce) {
        // Qt's item views pay for every removal of rows with a pass over all
        // rows, so a command deleting record after record would cost the
        // square of the rows. After the first few removals in one go, the
        // rows that left the view go at once when control returns to the
        // event loop or at CatchUp(); until then the rows past the view's end
        // are empty.
        m_rowsPending = true;
        queueCatchUp();
        return;
    }
    reportRows(rows);
}

void DBGridModel::reportRows(int rows) {
    m_rowsPending = false;
    if (rows == m_rows)
        return;
    ++m_changing;
    const bool removal = rows < m_rows;
    if (removal)
        ++m_removalsThisTurn;
    queueCatchUp(); // counting starts again when control returns to the loop
    if (++m_changesThisTurn == 2 && QAccessible::isActive()) {
        // With accessibility active, each change of rows also costs a pass
        // over every cell a client has read: Qt's accessible table moves its
        // cache of them, and their persistent indexes move with the rows. A
        // second change in one go is reported as a reset, which tells a
        // screen reader the table changed and leaves Qt nothing to move at
        // the changes that follow.
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (removal) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    } else {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    --m_changing;
}

void DBGridModel::CatchUp() {
    m_removalsThisTurn = 0;
    m_changesThisTurn = 0;
    if (!m_rowsPending)
        return;
    reportRows(viewRows());
    allCellsChanged();
}

void DBGridModel::queueCatchUp() {
    if (m_catchUpQueued)
        return;
    m_catchUpQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_catchUpQueued = false;
        CatchUp();
    });
}

void DBGridModel::allCellsChanged() {
    m_cellsChangePending = false;
    if (!m_columns.empty())
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

void DBGridModel::dataChange(data::TField* field) {
    if (!field) {
        const data::TDataSet* ds = DataSet();
        if (ds && ds->FollowingDeferred()) {
            // A long walk of the cursor: the rows stay counted right, and the
            // cells are reported once, when waiting events are next handled.
            SyncRows();
            cellsChangedLater();
            return;
        }
        viewChange();
        return;
    }
    // One field of the current record: its row changed.
    const int row = m_link.Active() ? DataSet()->CurrentViewRow() : -1;
    if (row >= 0 && row < m_rows && !m_columns.empty())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DBGridModel::cellsChangedLater() {
    m_cellsChangePending = true;
    if (m_cellsChangePosted)
        return;
    m_cellsChangePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_cellsChangePosted = false;
            if (m_cellsChangePending)
                allCellsChanged();
        },
        Qt::QueuedConnection);
}

void DBGridModel::viewChange() {
    SyncRows();
    // While rows are held back the cells are reported with them, once, not
    // at every change of the run (each report goes to a screen reader too).
    if (m_rowsPending)
        cellsChangedLater();
    else
        allCellsChanged();
}

} // namespace widgets
