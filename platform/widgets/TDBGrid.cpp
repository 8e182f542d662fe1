#include "platform/widgets/TDBGrid.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageDlg.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace widgets {

using data::TDataSetState;

namespace {

bool isOpen(const data::TDataSet* ds) {
    return ds && ds->Active();
}

// Shows an exception caught while painting once painting is over.
void showLater(std::exception_ptr error) {
    QTimer::singleShot(0, qApp, [error] {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            HandleException();
        }
    });
}

} // namespace

// ---- model ------------------------------------------------------------------
// Rows and columns of the grid; texts come from the field objects of the row.
// The row count is kept and changed only on the data source's signals, so the
// view stays consistent while the dataset's controls are disabled.
class DBGridModel : public QAbstractTableModel {
public:
    explicit DBGridModel(TDBGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_cols;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        TColumn* column = m_grid->VisibleColumn(index.column());
        if (!column)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::AccessibleTextRole:
            return cellText(index.row(), column, role == Qt::EditRole);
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

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Vertical)
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        TColumn* column = m_grid->VisibleColumn(section);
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

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (m_grid->Options().testFlag(dgEditing)) {
            data::TDataSet* ds = m_grid->DataSet();
            TColumn* column = m_grid->VisibleColumn(index.column());
            data::TField* field = column ? column->Field() : nullptr;
            if (isOpen(ds) && field && !field->ReadOnly() && ds->CanModify())
                f |= Qt::ItemIsEditable;
        }
        return f;
    }

    // Editing goes through the delegate straight to the field object.
    bool setData(const QModelIndex&, const QVariant&, int) override { return false; }

    QString cellText(int row, TColumn* column, bool editText) const {
        data::TDataSet* ds = m_grid->DataSet();
        if (!isOpen(ds) || row >= ds->ViewRowCount())
            return {};
        data::TField* field = column->Field();
        if (!field)
            return {};
        data::TDataSet::ActiveRowScope scope(*ds, row);
        return editText ? field->Text() : field->DisplayText();
    }

    void setRows(int rows) {
        if (rows > m_rows) {
            beginInsertRows({}, m_rows, rows - 1);
            m_rows = rows;
            endInsertRows();
        } else if (rows < m_rows) {
            beginRemoveRows({}, rows, m_rows - 1);
            m_rows = rows;
            endRemoveRows();
        }
    }

    void resetColumns(int cols) {
        beginResetModel();
        m_cols = cols;
        endResetModel();
    }

    void headerChanged() {
        if (m_cols > 0)
            emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
    }

private:
    TDBGrid* m_grid;
    int m_rows = 1;
    int m_cols = 0;
};

// ---- delegate -----------------------------------------------------------------
class DBGridDelegate : public QStyledItemDelegate {
public:
    explicit DBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        m_grid->paintCell(painter, option.rect, index.row(), index.column());
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        TColumn* column = m_grid->VisibleColumn(index.column());
        data::TField* field = column ? column->Field() : nullptr;
        if (!field)
            return nullptr;
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setFont(column->Font());
        editor->setAlignment(column->Alignment() | Qt::AlignVCenter);
        if (field->DataType() == data::TFieldType::ftString && field->Size() > 0)
            editor->setMaxLength(field->Size());
        editor->setAccessibleName(column->TitleCaption());
        // The first change puts the dataset into edit state.
        QObject::connect(editor, &QLineEdit::textEdited, editor, [grid = m_grid, editor] {
            if (editor->property("varnelEditStarted").toBool())
                return;
            editor->setProperty("varnelEditStarted", true);
            try {
                if (grid->DataSource() && !grid->DataSource()->Edit())
                    editor->setProperty("varnelEditStarted", false);
            } catch (...) {
                HandleException();
            }
        });
        m_grid->m_editor = editor;
        m_grid->m_editorIndex = index;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        TColumn* column = m_grid->VisibleColumn(index.column());
        if (!line || !column)
            return;
        auto* model = static_cast<DBGridModel*>(m_grid->model());
        line->setText(model->cellText(index.row(), column, true));
    }

    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        try {
            writeField(editor, index);
        } catch (...) {
            HandleException();
        }
    }

    // Takes the editor's text into the field of the current record; throws
    // what the field throws.
    void writeField(QWidget* editor, const QModelIndex& index) const {
        auto* line = qobject_cast<QLineEdit*>(editor);
        data::TDataSet* ds = m_grid->DataSet();
        TColumn* column = m_grid->VisibleColumn(index.column());
        data::TField* field = column ? column->Field() : nullptr;
        if (!line || !field || !isOpen(ds))
            return;
        // Only the record the editor was opened on, and only while it is current.
        if (index.row() != ds->CurrentViewRow())
            return;
        if (line->text() == field->Text())
            return;
        if (ds->State() == TDataSetState::dsBrowse) {
            if (!m_grid->DataSource() || !m_grid->DataSource()->Edit())
                return;
        }
        field->setText(line->text());
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        QRect r = option.rect;
        if (m_grid->Options().testFlag(dgColLines))
            r.setRight(r.right() - 1);
        if (m_grid->Options().testFlag(dgRowLines))
            r.setBottom(r.bottom() - 1);
        editor->setGeometry(r);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            if (m_grid->editorKeyPress(editor, static_cast<QKeyEvent*>(event)))
                return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TDBGrid* m_grid;
};

// ---- TColumn ------------------------------------------------------------------

TColumn::TColumn(TDBGrid* grid, const QString& fieldName) : m_grid(grid), m_fieldName(fieldName) {}

void TColumn::setFieldName(const QString& name) {
    m_fieldName = name;
    m_grid->columnsChanged();
}

data::TField* TColumn::Field() const {
    data::TDataSet* ds = m_grid->DataSet();
    return ds ? ds->FindField(m_fieldName) : nullptr;
}

int TColumn::Width() const {
    if (m_width)
        return *m_width;
    data::TField* field = Field();
    const int chars = field ? field->DisplayWidth() : 10;
    return chars * QFontMetrics(Font()).horizontalAdvance(QLatin1Char('0')) + 4;
}

void TColumn::setWidth(int pixels) {
    m_width = pixels;
    m_grid->applyGeometry();
}

Qt::Alignment TColumn::Alignment() const {
    if (m_alignment)
        return *m_alignment;
    data::TField* field = Field();
    return field ? (field->Alignment() & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
}

void TColumn::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    m_grid->viewport()->update();
}

QFont TColumn::Font() const {
    return m_font.value_or(m_grid->font());
}

void TColumn::setFont(const QFont& font) {
    m_font = font;
    m_grid->applyGeometry();
}

QColor TColumn::FontColor() const {
    return m_fontColor.value_or(m_grid->palette().color(QPalette::Active, QPalette::WindowText));
}

void TColumn::setFontColor(const QColor& color) {
    m_fontColor = color;
    m_grid->viewport()->update();
}

QColor TColumn::Color() const {
    return m_color.value_or(m_grid->Color());
}

void TColumn::setColor(const QColor& color) {
    m_color = color;
    m_grid->viewport()->update();
}

void TColumn::setVisible(bool visible) {
    m_visible = visible;
    m_grid->columnsChanged();
}

QString TColumn::TitleCaption() const {
    return m_titleCaption.value_or(m_fieldName);
}

void TColumn::setTitleCaption(const QString& caption) {
    m_titleCaption = caption;
    m_grid->m_model->headerChanged();
}

QFont TColumn::TitleFont() const {
    return m_titleFont.value_or(m_grid->TitleFont());
}

void TColumn::setTitleFont(const QFont& font) {
    m_titleFont = font;
    m_grid->applyGeometry();
}

void TColumn::setTitleAlignment(Qt::Alignment alignment) {
    m_titleAlignment = alignment & Qt::AlignHorizontal_Mask;
    m_grid->m_model->headerChanged();
}

// ---- TDBGrid ------------------------------------------------------------------

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), m_model(new DBGridModel(this)), m_delegate(new DBGridDelegate(this)) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    setShowGrid(false); // the delegate draws the lines it is asked for
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAutoScroll(false);
    setDragEnabled(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false); // a title click moves nothing
    verticalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { currentRowChangedByView(current); });
    connect(selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this] { viewport()->update(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) {
                if (m_syncing)
                    return;
                if (TColumn* column = VisibleColumn(logical))
                    column->m_width =
                        std::max(1, newSize - (m_options.testFlag(dgColLines) ? 1 : 0));
            });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { focusChanged(old, now); });
    setOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
               dgTabs | dgConfirmDelete | dgCancelOnExit);
    setColor(Qt::white);
}

TDBGrid::~TDBGrid() {
    for (const auto& c : m_sourceConnections)
        disconnect(c);
}

data::TDataSet* TDBGrid::DataSet() const {
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

void TDBGrid::setDataSource(data::TDataSource* source) {
    for (const auto& c : m_sourceConnections)
        disconnect(c);
    m_sourceConnections.clear();
    m_dataSource = source;
    if (source) {
        m_sourceConnections.push_back(connect(source, &data::TDataSource::DataChange, this,
                                              [this](data::TField* f) { dataChange(f); }));
        m_sourceConnections.push_back(
            connect(source, &data::TDataSource::StateChange, this, [this] { stateChange(); }));
        m_sourceConnections.push_back(
            connect(source, &data::TDataSource::ViewChange, this, [this] { viewChange(); }));
        m_sourceConnections.push_back(
            connect(source, &data::TDataSource::UpdateData, this, [this] { updateData(); }));
    }
    columnsChanged();
    viewChange();
}

void TDBGrid::setOptions(TDBGridOptions options) {
    m_options = options;
    applyOptions();
}

void TDBGrid::applyOptions() {
    horizontalHeader()->setVisible(m_options.testFlag(dgTitles));
    verticalHeader()->setVisible(m_options.testFlag(dgIndicator));
    const bool resize = m_options.testFlag(dgColumnResize);
    horizontalHeader()->setSectionResizeMode(resize ? QHeaderView::Interactive
                                                    : QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(false);
    setSelectionBehavior(m_options.testFlag(dgRowSelect) ? QAbstractItemView::SelectRows
                                                         : QAbstractItemView::SelectItems);
    if (m_options.testFlag(dgEditing))
        setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    else
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    applyGeometry();
}

TColumn* TDBGrid::AddColumn(const QString& fieldName) {
    m_columns.push_back(std::make_unique<TColumn>(this, fieldName));
    columnsChanged();
    return m_columns.back().get();
}

int TDBGrid::VisibleColumnCount() const {
    return static_cast<int>(std::count_if(m_columns.begin(), m_columns.end(),
                                          [](const auto& c) { return c->Visible(); }));
}

TColumn* TDBGrid::VisibleColumn(int dataCol) const {
    if (dataCol < 0)
        return nullptr;
    for (const auto& c : m_columns) {
        if (!c->Visible())
            continue;
        if (dataCol-- == 0)
            return c.get();
    }
    return nullptr;
}

int TDBGrid::SelectedIndex() const {
    return std::max(0, currentIndex().column());
}

void TDBGrid::setColor(const QColor& color) {
    m_color = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
    viewport()->update();
}

void TDBGrid::setTitleFont(const QFont& font) {
    m_titleFont = font;
    applyGeometry();
}

int TDBGrid::RowPitch() const {
    int textHeight = QFontMetrics(font()).height();
    for (const auto& c : m_columns) {
        if (c->Visible())
            textHeight = std::max(textHeight, QFontMetrics(c->Font()).height());
    }
    return textHeight + 3 + (m_options.testFlag(dgRowLines) ? 1 : 0);
}

QRect TDBGrid::CellRect(int row, int dataCol) const {
    QRect r = visualRect(m_model->index(row, dataCol));
    if (m_options.testFlag(dgColLines))
        r.setRight(r.right() - 1);
    if (m_options.testFlag(dgRowLines))
        r.setBottom(r.bottom() - 1);
    return r;
}

void TDBGrid::columnsChanged() {
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    m_model->resetColumns(VisibleColumnCount());
    m_syncing = wasSyncing;
    applyGeometry();
    syncCurrentFromDataSet();
}

void TDBGrid::applyGeometry() {
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    const int colLine = m_options.testFlag(dgColLines) ? 1 : 0;
    const int cols = VisibleColumnCount();
    for (int i = 0; i < cols; ++i)
        setColumnWidth(i, VisibleColumn(i)->Width() + colLine);
    verticalHeader()->setDefaultSectionSize(RowPitch());
    if (m_options.testFlag(dgTitles)) {
        int h = QFontMetrics(TitleFont()).height();
        for (const auto& c : m_columns) {
            if (c->Visible())
                h = std::max(h, QFontMetrics(c->TitleFont()).height());
        }
        horizontalHeader()->setFixedHeight(h + 4 + colLine);
    }
    if (m_options.testFlag(dgIndicator))
        verticalHeader()->setFixedWidth(11);
    m_syncing = wasSyncing;
    viewport()->update();
}

// ---- following the data source --------------------------------------------------

void TDBGrid::syncRows() {
    data::TDataSet* ds = DataSet();
    const int rows = isOpen(ds) ? std::max(1, ds->ViewRowCount()) : 1;
    const int shown = m_model->rowCount();
    if (rows < shown && m_removalsThisTurn > 0) {
        // Qt's item views pay for every removal of rows with a pass over all
        // rows, so a loop deleting record after record would cost the square
        // of the rows. After the first removal in one go, the rows that left
        // the view go at once when control returns to the event loop or the
        // grid receives its next event (painting and input included); until
        // then the rows past the view's end show nothing.
        m_rowsPending = true;
        queueTurnEnd();
        return;
    }
    m_rowsPending = false;
    if (rows == shown)
        return;
    if (rows < shown) {
        ++m_removalsThisTurn;
        queueTurnEnd();
    }
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    m_model->setRows(rows);
    m_syncing = wasSyncing;
}

void TDBGrid::queueTurnEnd() {
    if (m_turnEndQueued)
        return;
    m_turnEndQueued = true;
    QTimer::singleShot(0, this, [this] { endOfTurn(); });
}

void TDBGrid::endOfTurn() {
    m_turnEndQueued = false;
    m_removalsThisTurn = 0;
    if (!m_rowsPending)
        return;
    syncRows();
    syncCurrentFromDataSet();
    viewport()->update();
}

bool TDBGrid::event(QEvent* event) {
    if (m_removalsThisTurn > 0)
        endOfTurn();
    return QTableView::event(event);
}

bool TDBGrid::viewportEvent(QEvent* event) {
    if (m_removalsThisTurn > 0)
        endOfTurn();
    return QTableView::viewportEvent(event);
}

void TDBGrid::syncCurrentFromDataSet() {
    data::TDataSet* ds = DataSet();
    const int row = isOpen(ds) ? std::max(0, ds->CurrentViewRow()) : 0;
    if (m_model->columnCount() == 0 || row >= m_model->rowCount())
        return;
    const int col = std::clamp(currentIndex().column(), 0, m_model->columnCount() - 1);
    const QModelIndex target = m_model->index(row, col);
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    if (currentIndex() != target) {
        // An editor on another record is closed without writing.
        if (m_editor && m_editorIndex.row() != row)
            closeOpenEditor();
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                      (m_options.testFlag(dgRowSelect)
                                                           ? QItemSelectionModel::Rows
                                                           : QItemSelectionModel::NoUpdate));
        if (!m_options.testFlag(dgRowSelect))
            selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
    }
    scrollTo(target, QAbstractItemView::EnsureVisible);
    m_syncing = wasSyncing;
}

void TDBGrid::dataChange(data::TField* field) {
    if (field) {
        // One field of the current record: repaint its row.
        data::TDataSet* ds = DataSet();
        const int row = isOpen(ds) ? ds->CurrentViewRow() : -1;
        if (row >= 0 && row < m_model->rowCount()) {
            const QRect r = visualRect(m_model->index(row, 0));
            viewport()->update(QRect(0, r.top(), viewport()->width(), r.height()));
        }
        return;
    }
    syncRows();
    syncCurrentFromDataSet();
    viewport()->update();
}

void TDBGrid::stateChange() {
    syncRows();
    syncCurrentFromDataSet();
    viewport()->update();
}

void TDBGrid::viewChange() {
    syncRows();
    syncCurrentFromDataSet();
    viewport()->update();
}

void TDBGrid::updateData() {
    // Post asks for pending text: the open cell editor's goes into its field.
    if (m_editor && m_editorIndex.isValid())
        m_delegate->writeField(m_editor, m_editorIndex);
}

void TDBGrid::currentRowChangedByView(const QModelIndex& current) {
    if (m_syncing || !current.isValid())
        return;
    m_moveFailed = false;
    try {
        moveToViewRow(current.row());
    } catch (...) {
        m_moveFailed = true;
        HandleException();
    }
    syncCurrentFromDataSet();
    viewport()->update();
}

void TDBGrid::moveToViewRow(int row) {
    data::TDataSet* ds = DataSet();
    if (!isOpen(ds) || ds->ViewRowCount() == 0)
        return;
    const int current = ds->CurrentViewRow();
    if (row == current)
        return;
    const TDataSetState state = ds->State();
    // The row's record among the stored records of the view.
    int target = (state == TDataSetState::dsInsert && row > current) ? row - 1 : row;
    if (state == TDataSetState::dsInsert || state == TDataSetState::dsEdit) {
        const bool modified = ds->Modified();
        const int countBefore = ds->RecordCount();
        ds->CheckBrowseMode();
        if (modified) {
            const int countAfter = ds->RecordCount();
            if (state == TDataSetState::dsEdit && target > current)
                --target; // the stored record left its old place...
            const bool stillInView = state == TDataSetState::dsEdit ? countAfter == countBefore
                                                                    : countAfter == countBefore + 1;
            if (stillInView && target >= ds->CurrentViewRow())
                ++target; // ...and took its place in the order
        }
    }
    target = std::clamp(target, 0, std::max(0, ds->RecordCount() - 1));
    ds->setRecNo(target + 1);
}

// ---- painting -------------------------------------------------------------------

bool TDBGrid::isCellSelected(int row, int dataCol) const {
    const QModelIndex cur = currentIndex();
    if (!cur.isValid() || cur.row() != row)
        return false;
    if (!m_options.testFlag(dgRowSelect) && cur.column() != dataCol)
        return false;
    const bool focused = hasFocus() || (m_editor && m_editor->hasFocus());
    return focused || m_options.testFlag(dgAlwaysShowSelection);
}

void TDBGrid::paintCell(QPainter* painter, const QRect& sectionRect, int row, int dataCol) {
    TColumn* column = VisibleColumn(dataCol);
    if (!column)
        return;
    QRect cell = sectionRect;
    painter->save();
    if (m_options.testFlag(dgColLines) || m_options.testFlag(dgRowLines)) {
        painter->setPen(GridLineColor());
        if (m_options.testFlag(dgColLines)) {
            painter->drawLine(cell.topRight(), cell.bottomRight());
            cell.setRight(cell.right() - 1);
        }
        if (m_options.testFlag(dgRowLines)) {
            painter->drawLine(sectionRect.bottomLeft(), sectionRect.bottomRight());
            cell.setBottom(cell.bottom() - 1);
        }
    }

    const bool selected = isCellSelected(row, dataCol);
    const QPalette& pal = palette();
    const QColor brush =
        selected ? pal.color(QPalette::Active, QPalette::Highlight) : column->Color();
    const QColor textColor =
        selected ? pal.color(QPalette::Active, QPalette::HighlightedText) : column->FontColor();
    const QFont font = column->Font();

    data::TDataSet* ds = DataSet();
    std::optional<data::TDataSet::ActiveRowScope> scope;
    const bool hasRow = isOpen(ds) && row < ds->ViewRowCount();
    if (hasRow)
        scope.emplace(*ds, row);

    painter->setFont(font);
    painter->setPen(textColor);
    painter->setBrush(brush);
    painter->setBackground(brush);

    if (m_defaultDrawing) {
        painter->fillRect(cell, brush);
        data::TField* field = hasRow ? column->Field() : nullptr;
        const QString text = field ? field->DisplayText() : QString();
        if (!text.isEmpty()) {
            const QFontMetrics fm(font);
            const int width = fm.horizontalAdvance(text);
            int x = cell.left() + 2;
            const Qt::Alignment align = column->Alignment();
            if (align & Qt::AlignRight)
                x = cell.left() + cell.width() - width - 3;
            else if (align & Qt::AlignHCenter)
                x = cell.left() + (cell.width() - width) / 2;
            painter->save();
            painter->setClipRect(cell, Qt::IntersectClip);
            painter->drawText(QPoint(x, cell.top() + 2 + fm.ascent()), text);
            painter->restore();
        }
    }

    if (OnDrawColumnCell) {
        try {
            OnDrawColumnCell(*painter, cell, dataCol, *column, selected);
        } catch (...) {
            showLater(std::current_exception());
        }
    }
    painter->restore();
}

// ---- editing ----------------------------------------------------------------------

void TDBGrid::commitOpenEditor() {
    if (m_editor)
        commitData(m_editor);
}

void TDBGrid::closeOpenEditor() {
    if (m_editor) {
        QWidget* editor = m_editor;
        const bool hadFocus = editor->hasFocus();
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        m_editor = nullptr;
        if (hadFocus)
            setFocus(Qt::OtherFocusReason);
    }
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor == m_editor)
        m_editor = nullptr;
    QTableView::closeEditor(editor, hint);
}

bool TDBGrid::runKeyPress(QChar& key) {
    if (!OnKeyPress)
        return true;
    try {
        OnKeyPress(key);
    } catch (...) {
        HandleException();
        return false;
    }
    return !key.isNull();
}

bool TDBGrid::editorKeyPress(QWidget* editor, QKeyEvent* event) {
    if (m_forwardingKey)
        return false; // the key that opened the editor: already seen by OnKeyPress
    const QString text = event->text();
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (!m_options.testFlag(dgTabs))
            return false;
        commitData(editor);
        closeOpenEditor();
        tabMove(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return true;
    }
    if (text.isEmpty())
        return false;
    QChar ch = text.front();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The handler sees the field holding the editor's text.
        commitData(editor);
        ch = QLatin1Char('\r');
    }
    const QChar original = ch;
    if (!runKeyPress(ch))
        return true;
    if (ch != original) {
        QKeyEvent changed(QEvent::KeyPress, 0, event->modifiers(), QString(ch));
        m_forwardingKey = true;
        QCoreApplication::sendEvent(editor, &changed);
        m_forwardingKey = false;
        return true;
    }
    return false;
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    data::TDataSet* ds = DataSet();
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    try {
        if (!event->text().isEmpty()) {
            QChar ch = event->text().front();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                ch = QLatin1Char('\r');
            const QChar original = ch;
            if (!runKeyPress(ch)) {
                event->accept();
                return;
            }
            if (ch != original) {
                // The handler changed the character: go on with the new one.
                QKeyEvent changed(QEvent::KeyPress, 0, mods, QString(ch));
                const bool wasForwarding = m_forwardingKey;
                m_forwardingKey = true;
                QTableView::keyPressEvent(&changed);
                m_forwardingKey = wasForwarding;
                event->accept();
                return;
            }
        }
        if (!isOpen(ds)) {
            QTableView::keyPressEvent(event);
            return;
        }
        const bool editing = m_options.testFlag(dgEditing) && ds->CanModify();
        const int current = ds->CurrentViewRow();
        const int rows = ds->ViewRowCount();
        if (key == Qt::Key_Delete && (mods & Qt::ControlModifier)) {
            if (ds->RecordCount() > 0 && ds->CanModify() &&
                (!m_options.testFlag(dgConfirmDelete) ||
                 MessageDlg(QStringLiteral("Delete record?"), TMsgDlgType::mtConfirmation,
                            mbOK | mbCancel) == mrOk)) {
                closeOpenEditor();
                ds->Delete();
            }
            event->accept();
            return;
        }
        if (key == Qt::Key_Insert && !(mods & (Qt::ControlModifier | Qt::ShiftModifier)) &&
            editing) {
            commitOpenEditor();
            closeOpenEditor();
            ds->Insert();
            event->accept();
            return;
        }
        if (key == Qt::Key_Escape) {
            if (ds->State() == TDataSetState::dsInsert || ds->State() == TDataSetState::dsEdit)
                ds->Cancel();
            event->accept();
            return;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && editing) {
            if (!m_editor && currentIndex().isValid())
                edit(currentIndex(), QAbstractItemView::EditKeyPressed, event);
            event->accept();
            return;
        }
        if (key == Qt::Key_Down && !(mods & Qt::ControlModifier) && rows > 0 &&
            current == rows - 1) {
            if (editing)
                downFromLastRow();
            event->accept();
            return;
        }
        m_forwardingKey = !event->text().isEmpty();
        QTableView::keyPressEvent(event);
        m_forwardingKey = false;
    } catch (...) {
        m_forwardingKey = false;
        HandleException();
        syncCurrentFromDataSet();
    }
}

void TDBGrid::downFromLastRow() {
    data::TDataSet* ds = DataSet();
    // An untouched new record at the end stays as it is.
    if (ds->State() == TDataSetState::dsInsert && !ds->Modified())
        return;
    commitOpenEditor();
    closeOpenEditor();
    ds->Append();
}

void TDBGrid::tabMove(bool forward) {
    data::TDataSet* ds = DataSet();
    const int cols = m_model->columnCount();
    const QModelIndex cur = currentIndex();
    if (!cur.isValid() || cols == 0)
        return;
    try {
        if (forward) {
            if (cur.column() + 1 < cols) {
                setCurrentIndex(m_model->index(cur.row(), cur.column() + 1));
            } else if (isOpen(ds) && cur.row() + 1 < m_model->rowCount() &&
                       cur.row() + 1 < ds->ViewRowCount()) {
                setCurrentIndex(m_model->index(cur.row(), 0));
                moveToViewRow(cur.row() + 1);
                syncCurrentFromDataSet();
            } else if (isOpen(ds) && m_options.testFlag(dgEditing) && ds->CanModify()) {
                setCurrentIndex(m_model->index(cur.row(), 0));
                downFromLastRow();
            }
        } else {
            if (cur.column() > 0) {
                setCurrentIndex(m_model->index(cur.row(), cur.column() - 1));
            } else if (cur.row() > 0) {
                setCurrentIndex(m_model->index(cur.row(), cols - 1));
                moveToViewRow(cur.row() - 1);
                syncCurrentFromDataSet();
            } else {
                QWidget::focusNextPrevChild(false);
            }
        }
    } catch (...) {
        HandleException();
        syncCurrentFromDataSet();
    }
}

bool TDBGrid::focusNextPrevChild(bool next) {
    // With whole-row selection, or without dgTabs, Tab leaves the grid.
    if (m_options.testFlag(dgTabs) && !m_options.testFlag(dgRowSelect) && hasFocus()) {
        tabMove(next);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

// ---- mouse ------------------------------------------------------------------------

void TDBGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The clicked row becomes current before the pop-up menu opens.
        m_moveFailed = false;
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            commitOpenEditor();
            setCurrentIndex(index);
        }
        event->accept();
        return;
    }
    // A click on the cell that is already current opens its editor.
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressedOnCurrent = event->button() == Qt::LeftButton && index.isValid() &&
                         index == currentIndex() && !m_editor;
    QTableView::mousePressEvent(event);
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* event) {
    const bool onCurrent = m_pressedOnCurrent;
    m_pressedOnCurrent = false;
    QTableView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (onCurrent && event->button() == Qt::LeftButton && index == currentIndex() &&
        m_options.testFlag(dgEditing) && !m_editor && (model()->flags(index) & Qt::ItemIsEditable))
        edit(index);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && OnDblClick) {
        try {
            OnDblClick();
        } catch (...) {
            HandleException();
        }
    }
}

void TDBGrid::contextMenuEvent(QContextMenuEvent* event) {
    if (m_popupMenu && !m_moveFailed) {
        m_popupMenu->popup(event->globalPos());
        event->accept();
        return;
    }
    m_moveFailed = false;
    event->ignore();
}

// ---- focus ------------------------------------------------------------------------

void TDBGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update();
}

void TDBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyGeometry();
}

void TDBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void TDBGrid::focusChanged(QWidget* old, QWidget* now) {
    if (!old || !(old == this || isAncestorOf(old)))
        return;
    if (now && (now == this || isAncestorOf(now)))
        return;
    // Leaving the grid for another control of the same window; a window
    // switch (a modal dialog opening) or a pop-up menu is not leaving it.
    if (!now || now->window() != window())
        return;
    if (!m_options.testFlag(dgCancelOnExit))
        return;
    data::TDataSet* ds = DataSet();
    if (isOpen(ds) && ds->State() == TDataSetState::dsInsert && !ds->Modified()) {
        try {
            ds->Cancel();
        } catch (...) {
            HandleException();
        }
    }
}

} // namespace widgets
