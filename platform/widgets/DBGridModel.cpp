#include "platform/widgets/DBGridModel.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/widgets/TDBGrid.h"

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
    case Qt::AccessibleTextRole:
        return CellText(index.row(), index.column(), role == Qt::EditRole);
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

void DBGridModel::HeaderChanged() {
    if (!m_columns.empty())
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void DBGridModel::SyncRows() {
    const int rows = m_link.Active() ? std::max(1, DataSet()->ViewRowCount()) : 1;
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
    m_rowsPending = false;
    if (rows == m_rows)
        return;
    ++m_changing;
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else {
        ++m_removalsThisTurn;
        queueCatchUp();
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    --m_changing;
}

void DBGridModel::CatchUp() {
    m_removalsThisTurn = 0;
    if (m_rowsPending)
        SyncRows();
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
    if (m_cellsChangePosted)
        return;
    m_cellsChangePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_cellsChangePosted = false;
            allCellsChanged();
        },
        Qt::QueuedConnection);
}

void DBGridModel::viewChange() {
    SyncRows();
    allCellsChanged();
}

} // namespace widgets
