/*
 * Shows a dataset's records in a QTableView, with a DBGridModel for the rows and columns and a
 * DBGridDelegate for drawing and cell editors; each TColumn holds optional overrides that fall
 * back to its field or to the grid, and its setters ask the grid to relayout, repaint or refresh
 * the header. Notices from the data source come through the m_link callbacks. They resync the
 * model's rows and then put the view's current cell on the dataset's current view row, with
 * m_syncing set so the view signals this raises are not taken as user moves. A move by the user
 * goes the other way: currentRowChanged leads to moveToViewRow and setRecNo, and the view is then
 * resynced. Keys reach OnKeyPress first, then the record keys (Ctrl+Del, Insert, Esc, Enter, Down
 * on the last row), then the view. Exceptions from handlers and dataset calls are shown through
 * HandleException, and the current cell is then taken from the dataset again.
 */
#include "platform/widgets/TDBGrid.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/DBGridDelegate.h"
#include "platform/widgets/DBGridModel.h"
#include "platform/widgets/MessageDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

namespace widgets {

using data::TDataSetState;

namespace {

// Guards the dataset calls below against a missing or inactive dataset.
bool isOpen(const data::TDataSet* ds) {
    return ds && ds->Active();
}

} // namespace

// ---- TColumn ------------------------------------------------------------------

TColumn::TColumn(TDBGrid* grid, const QString& fieldName) : m_grid(grid), m_fieldName(fieldName) {}

void TColumn::setFieldName(const QString& name) {
    // The column may now bind another field; columnsChanged rebuilds the model's visible columns
    // and resyncs the current cell.
    m_fieldName = name;
    m_grid->columnsChanged();
}

data::TField* TColumn::Field() const {
    // The field is looked up by name on each call, so the column follows a change of dataset;
    // nullptr when the grid has no dataset.
    data::TDataSet* ds = m_grid->DataSet();
    return ds ? ds->FindField(m_fieldName) : nullptr;
}

int TColumn::Width() const {
    // An explicit pixel width wins over the field's display width.
    if (m_width)
        return *m_width;
    data::TField* field = Field();
    const int chars = field ? field->DisplayWidth() : 10;
    // Display width in characters times the advance of '0' in the column's font, plus 4; for
    // example, 10 characters at 7 pixels give 74. A column with no field counts as 10 characters.
    return chars * QFontMetrics(Font()).horizontalAdvance(QLatin1Char('0')) + 4;
}

void TColumn::setWidth(int pixels) {
    // applyGeometry adds the column line's pixel on top of this width.
    m_width = pixels;
    m_grid->applyGeometry();
}

Qt::Alignment TColumn::Alignment() const {
    if (m_alignment)
        return *m_alignment;
    data::TField* field = Field();
    // Only the horizontal part of the field's alignment is used; a column with no field is
    // left-aligned.
    return field ? (field->Alignment() & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
}

void TColumn::setAlignment(Qt::Alignment alignment) {
    // Alignment does not change the geometry, so a repaint is enough.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    m_grid->viewport()->update();
}

QFont TColumn::Font() const {
    // The grid's font is read at each call, so a later grid font reaches every column that has no
    // font of its own.
    return m_font.value_or(m_grid->font());
}

void TColumn::setFont(const QFont& font) {
    m_font = font;
    // The font sets both the width (through the '0' advance) and the row pitch, hence the
    // relayout.
    m_grid->applyGeometry();
}

QColor TColumn::FontColor() const {
    // The default text colour is the grid palette's active WindowText.
    return m_fontColor.value_or(m_grid->palette().color(QPalette::Active, QPalette::WindowText));
}

void TColumn::setFontColor(const QColor& color) {
    m_fontColor = color;
    m_grid->viewport()->update();
}

QColor TColumn::Color() const {
    // The default cell colour is the grid's Color().
    return m_color.value_or(m_grid->Color());
}

void TColumn::setColor(const QColor& color) {
    m_color = color;
    m_grid->viewport()->update();
}

void TColumn::setVisible(bool visible) {
    // Visibility changes the set of model columns, so the model and the current cell are rebuilt.
    m_visible = visible;
    m_grid->columnsChanged();
}

QString TColumn::TitleCaption() const {
    // The title defaults to the field name.
    return m_titleCaption.value_or(m_fieldName);
}

void TColumn::setTitleCaption(const QString& caption) {
    m_titleCaption = caption;
    // Only the header text changes; the model is told so the header is redrawn.
    m_grid->m_model->HeaderChanged();
}

QFont TColumn::TitleFont() const {
    return m_titleFont.value_or(m_grid->TitleFont());
}

void TColumn::setTitleFont(const QFont& font) {
    m_titleFont = font;
    // Title fonts set the header height in applyGeometry.
    m_grid->applyGeometry();
}

void TColumn::setTitleAlignment(Qt::Alignment alignment) {
    // Vertical bits are dropped, as in setAlignment.
    m_titleAlignment = alignment & Qt::AlignHorizontal_Mask;
    m_grid->m_model->HeaderChanged();
}

// ---- TDBGrid ------------------------------------------------------------------

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), m_model(new DBGridModel(this)),
      m_delegate(new DBGridDelegate(m_model, this)),
      m_link(this, {.dataChange = [this](data::TField* f) { dataChange(f); },
                    .stateChange = [this] { stateChange(); },
                    .viewChange = [this] { viewChange(); },
                    .updateData = [this] { updateData(); }}) {
    // The model is set before the delegate, and before anything below asks for selectionModel(),
    // which setModel creates.
    setModel(m_model);
    setItemDelegate(m_delegate);
    // The delegate paints selection by the grid's rules: focus of the grid or its editor, and
    // dgAlwaysShowSelection.
    m_delegate->IsSelected = [this](const QModelIndex& index) {
        return isCellSelected(index.row(), index.column());
    };
    // Custom drawing is forwarded only when OnDrawColumnCell is set.
    m_delegate->DrawCell = [this](QPainter& canvas, const QRect& rect, int dataCol,
                                  const TColumn& column, bool selected) {
        if (OnDrawColumnCell)
            OnDrawColumnCell(canvas, rect, dataCol, column, selected);
    };
    // nullopt, meaning the model's own text, when there is no handler or the handler throws.
    m_model->PaintedText = [this](const TColumn& column) -> std::optional<QString> {
        if (!OnPaintedText)
            return std::nullopt;
        try {
            return OnPaintedText(column);
        } catch (...) {
            return std::nullopt; // the painting shows the error
        }
    };
    // The open editor and its cell are kept so the grid can commit, close, reload or write it when
    // the dataset posts or moves.
    m_delegate->EditorOpened = [this](QWidget* editor, const QModelIndex& index) {
        m_editor = editor;
        m_editorIndex = index;
    };
    // Keys typed into the editor reach editorKeyPress first; true means the grid consumed the key.
    m_delegate->EditorKey = [this](QWidget* editor, QKeyEvent* event) {
        return editorKeyPress(editor, event);
    };
    setShowGrid(false); // the delegate draws the lines it is asked for
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab goes through focusNextPrevChild and editorKeyPress, which use tabMove, not the view's
    // own cell stepping.
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAutoScroll(false);
    setDragEnabled(false);
    // Row heights are fixed; applyGeometry sets them from RowPitch.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A minimum of 1 keeps small pitches and widths from being raised by the header.
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false); // a title click moves nothing
    verticalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // The base classes' destructors still send signals (the application's
    // focusChanged while the widget goes, the view's own parts while they go):
    // these connections end with this class's part of the destruction.
    m_ownConnections = {
        connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) { currentRowChangedByView(current); }),
        connect(selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
                [this] { viewport()->update(); }),
        connect(horizontalHeader(), &QHeaderView::sectionResized, this,
                [this](int logical, int, int newSize) {
                    // Widths the grid sets itself (under m_syncing) or that a model change causes
                    // are not stored; only a user's drag is.
                    if (m_syncing || m_model->Changing())
                        return;
                    // Undoes the column line's pixel that applyGeometry adds, keeping at least 1;
                    // for example, a drag to 81 with dgColLines stores 80.
                    if (TColumn* column = VisibleColumn(logical))
                        column->m_width =
                            std::max(1, newSize - (m_options.testFlag(dgColLines) ? 1 : 0));
                }),
        // A reset of the rows (see DBGridModel::SyncRows) has taken the view's
        // current row, its selection and an open editor, whose text is not
        // written: the current row follows the dataset again.
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] { rowsReset(); }),
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget* old, QWidget* now) { focusChanged(old, now); }),
    };
    // setOptions runs applyOptions, which lays out the headers and lines for these defaults.
    setOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
               dgTabs | dgConfirmDelete | dgCancelOnExit);
    // setColor puts the colour into the palette's Base role, which the view fills behind the
    // cells.
    setColor(Qt::white);
    // Set last: until then event() and viewportEvent() skip CatchUp; the destructor clears it
    // before the base classes' destructors run.
    m_built = true;
}

TDBGrid::~TDBGrid() {
    m_built = false;
    // Ends the connections listed in the constructor so no signal from the base destructors
    // reaches a half-destroyed grid.
    for (const auto& c : m_ownConnections)
        disconnect(c);
}

bool TDBGrid::event(QEvent* event) {
    // Rows held back during a run of removals go before the grid handles
    // anything (input, focus, layout).
    if (m_built)
        m_model->CatchUp();
    return QTableView::event(event);
}

bool TDBGrid::viewportEvent(QEvent* event) {
    // ... and before it paints or takes a click.
    if (m_built)
        m_model->CatchUp();
    // After a paint the next follow() must ask for a full repaint again.
    if (event->type() == QEvent::Paint)
        m_repaintAsked = false;
    return QTableView::viewportEvent(event);
}

data::TDataSet* TDBGrid::DataSet() const {
    return m_link.DataSet();
}

void TDBGrid::setDataSource(data::TDataSource* source) {
    // The model follows the source first: the grid's handlers see its rows.
    m_model->setDataSource(source);
    m_link.setDataSource(source);
    // Columns rebind their fields in the new dataset; viewChange then follows its rows and current
    // record.
    columnsChanged();
    viewChange();
}

bool TDBGrid::DefaultDrawing() const {
    return m_delegate->DefaultDrawing();
}

void TDBGrid::setDefaultDrawing(bool value) {
    m_delegate->setDefaultDrawing(value);
}

QColor TDBGrid::GridLineColor() {
    // The same colour for every grid, taken from the delegate.
    return DBGridDelegate::GridLineColor();
}

void TDBGrid::setOptions(TDBGridOptions options) {
    m_options = options;
    applyOptions();
}

void TDBGrid::applyOptions() {
    // Each option flag is mapped onto a view setting here; setOptions is the only caller shown.
    horizontalHeader()->setVisible(m_options.testFlag(dgTitles));
    verticalHeader()->setVisible(m_options.testFlag(dgIndicator));
    const bool resize = m_options.testFlag(dgColumnResize);
    horizontalHeader()->setSectionResizeMode(resize ? QHeaderView::Interactive
                                                    : QHeaderView::Fixed);
    // Columns are never moved by dragging titles.
    horizontalHeader()->setSectionsMovable(false);
    m_delegate->setLines(m_options.testFlag(dgColLines), m_options.testFlag(dgRowLines));
    m_model->setEditing(m_options.testFlag(dgEditing));
    setSelectionBehavior(m_options.testFlag(dgRowSelect) ? QAbstractItemView::SelectRows
                                                         : QAbstractItemView::SelectItems);
    // With editing, typing or the edit key opens an editor; a click on the current cell is handled
    // in mouseReleaseEvent.
    if (m_options.testFlag(dgEditing))
        setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    else
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    applyGeometry();
}

TColumn* TDBGrid::AddColumn(const QString& fieldName) {
    // The grid owns its columns; the pointer returned stays valid while the grid holds the column.
    m_columns.push_back(std::make_unique<TColumn>(this, fieldName));
    columnsChanged();
    return m_columns.back().get();
}

int TDBGrid::VisibleColumnCount() const {
    return static_cast<int>(std::count_if(m_columns.begin(), m_columns.end(),
                                          [](const auto& c) { return c->Visible(); }));
}

// Maps a model column to the n-th visible column by counting down dataCol; for columns A
// (visible), B (hidden), C (visible), 1 gives C. nullptr when negative or past the end.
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
    // 0 when there is no current index, whose column is -1.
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
    // The tallest font among the grid and the visible columns, plus 3 and 1 more for row lines; a
    // height of 16 with row lines gives 20.
    int textHeight = QFontMetrics(font()).height();
    for (const auto& c : m_columns) {
        if (c->Visible())
            textHeight = std::max(textHeight, QFontMetrics(c->Font()).height());
    }
    return textHeight + 3 + (m_options.testFlag(dgRowLines) ? 1 : 0);
}

QRect TDBGrid::CellRect(int row, int dataCol) const {
    // The rect leaves out the pixel at the right and bottom where the delegate draws the column
    // and row lines.
    QRect r = visualRect(m_model->index(row, dataCol));
    if (m_options.testFlag(dgColLines))
        r.setRight(r.right() - 1);
    if (m_options.testFlag(dgRowLines))
        r.setBottom(r.bottom() - 1);
    return r;
}

void TDBGrid::columnsChanged() {
    // m_syncing keeps the header resizes from the model's column change from being stored as user
    // widths; the old value is restored for nested calls.
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    std::vector<TColumn*> visible;
    for (const auto& c : m_columns) {
        if (c->Visible())
            visible.push_back(c.get());
    }
    m_model->setColumns(std::move(visible));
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
        // Header height: the tallest title font, plus 4 and the column line's pixel.
        horizontalHeader()->setFixedHeight(h + 4 + colLine);
    }
    if (m_options.testFlag(dgIndicator))
        verticalHeader()->setFixedWidth(11);
    m_syncing = wasSyncing;
    viewport()->update();
}

// ---- following the data source --------------------------------------------------

void TDBGrid::syncRows() {
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    // A reset here reaches rowsReset, which sees m_syncing and leaves the current row to the
    // caller.
    m_model->SyncRows();
    m_syncing = wasSyncing;
}

void TDBGrid::syncCurrentFromDataSet() {
    data::TDataSet* ds = DataSet();
    // The dataset's current view row, at least 0; row 0 when there is no open dataset.
    const int row = isOpen(ds) ? std::max(0, ds->CurrentViewRow()) : 0;
    // Nothing to select without columns or when the row is beyond the model's rows.
    if (m_model->columnCount() == 0 || row >= m_model->rowCount())
        return;
    // The current column is kept, clamped into range; no current index (-1) gives column 0.
    const int col = std::clamp(currentIndex().column(), 0, m_model->columnCount() - 1);
    const QModelIndex target = m_model->index(row, col);
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    const bool moved = currentIndex() != target;
    if (moved) {
        // An editor on another record is closed without writing.
        if (m_editor && m_editorIndex.row() != row)
            closeOpenEditor();
        // With whole-row selection the row is selected; otherwise only the current index moves and
        // the cell is selected next.
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                      (m_options.testFlag(dgRowSelect)
                                                           ? QItemSelectionModel::Rows
                                                           : QItemSelectionModel::NoUpdate));
        if (!m_options.testFlag(dgRowSelect))
            selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
    }
    // A run of changes that leaves the cursor where the last one left it,
    // with nothing scrolled or resized since (a deletion loop), does not ask
    // the view to scroll again at each one.
    const auto now = [&] {
        return ScrollState{row,
                           col,
                           m_model->rowCount(),
                           verticalScrollBar()->value(),
                           horizontalScrollBar()->value(),
                           horizontalHeader()->length(),
                           viewport()->size()};
    };
    if (moved || now() != m_lastScroll) {
        scrollTo(target, QAbstractItemView::EnsureVisible);
        // The state is read again after scrollTo, so the scroll it made does not count as a change
        // next time.
        m_lastScroll = now();
    }
    m_syncing = wasSyncing;
}

void TDBGrid::dataChange(data::TField* field) {
    // A single field of the current record: only a strip across the viewport at that row is
    // repainted.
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
    data::TDataSet* ds = DataSet();
    // While the dataset reports FollowingDeferred, whole changes are gathered into one queued
    // follow.
    if (ds && ds->FollowingDeferred()) {
        followLater();
        return;
    }
    follow();
}

void TDBGrid::follow() {
    // Cleared first, so a follow already queued finds nothing left to do.
    m_followPending = false;
    syncRows();
    syncCurrentFromDataSet();
    // Once asked, the whole viewport is repainted at its next paint: a run
    // of changes before it need not ask again.
    if (!m_repaintAsked) {
        m_repaintAsked = true;
        viewport()->update();
    }
}

void TDBGrid::followLater() {
    // Many calls before the event loop runs post a single queued call; a direct follow() in
    // between makes it do nothing.
    m_followPending = true;
    if (m_followPosted)
        return;
    m_followPosted = true;
    QMetaObject::invokeMethod(this, Guarded([this] {
                                  m_followPosted = false;
                                  if (m_followPending)
                                      follow();
                              }),
                              Qt::QueuedConnection);
}

void TDBGrid::rowsReset() {
    // The reset closed any editor, so the pointer must not be used again.
    m_editor = nullptr;
    if (m_syncing)
        return; // the grid's own following goes on to the current row
    data::TDataSet* ds = DataSet();
    if (ds && ds->FollowingDeferred())
        followLater();
    else
        syncCurrentFromDataSet();
}

void TDBGrid::stateChange() {
    data::TDataSet* ds = DataSet();
    const auto state = isOpen(ds) ? ds->State() : TDataSetState::dsInactive;
    // Back in browse state with the editor open: the change was stored, or
    // dropped (a refusal by another program); the editor shows what the
    // record now holds, never a dropped text a later move would store.
    if (m_editor && m_editorIndex.isValid() && state == TDataSetState::dsBrowse &&
        (m_lastState == TDataSetState::dsEdit || m_lastState == TDataSetState::dsInsert))
        m_delegate->ReloadEditor(m_editor, m_editorIndex);
    // Remembered so the next change can tell a return from edit or insert state.
    m_lastState = state;
    follow();
}

void TDBGrid::viewChange() {
    follow();
}

void TDBGrid::updateData() {
    // Post asks for pending text: the open cell editor's goes into its field.
    if (m_editor && m_editorIndex.isValid())
        m_delegate->WriteField(m_editor, m_editorIndex);
}

// Only moves the user made reach the dataset; moves during syncing, model changes and invalid
// indexes are ignored.
void TDBGrid::currentRowChangedByView(const QModelIndex& current) {
    if (m_syncing || m_model->Changing() || !current.isValid())
        return;
    // Read by contextMenuEvent: a failed move skips the pop-up menu.
    m_moveFailed = false;
    try {
        moveToViewRow(current.row());
    } catch (...) {
        m_moveFailed = true;
        HandleException();
    }
    // The view is put back on the dataset's row whether or not the move succeeded, so a refused
    // move shows the record that stayed current.
    syncCurrentFromDataSet();
    viewport()->update();
}

// Turns a view row into a record number and moves the dataset there; the same row, or no open
// dataset or no rows, does nothing.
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
        // A modified record may be stored in another place in the order; the record counts tell
        // whether it stayed in the view.
        if (modified) {
            const int countAfter = ds->RecordCount();
            if (state == TDataSetState::dsEdit && target > current)
                --target; // the stored record left its old place...
            // Stored from edit keeps the count; stored from insert adds one.
            const bool stillInView = state == TDataSetState::dsEdit ? countAfter == countBefore
                                                                    : countAfter == countBefore + 1;
            // Worked case: editing view row 1, choose row 4, which gives 3 after the step above;
            // the record now sits at row 2 with the count unchanged, so 3 >= 2 and the target
            // becomes 4 again.
            if (stillInView && target >= ds->CurrentViewRow())
                ++target; // ...and took its place in the order
        }
    }
    // Clamped into the stored records; setRecNo counts from 1.
    target = std::clamp(target, 0, std::max(0, ds->RecordCount() - 1));
    ds->setRecNo(target + 1);
}

// ---- painting -------------------------------------------------------------------

bool TDBGrid::isCellSelected(int row, int dataCol) const {
    // Only the current row is selected, and only its current cell unless dgRowSelect is set.
    const QModelIndex cur = currentIndex();
    if (!cur.isValid() || cur.row() != row)
        return false;
    if (!m_options.testFlag(dgRowSelect) && cur.column() != dataCol)
        return false;
    const bool focused = hasFocus() || (m_editor && m_editor->hasFocus());
    return focused || m_options.testFlag(dgAlwaysShowSelection);
}

// ---- editing ----------------------------------------------------------------------

void TDBGrid::commitOpenEditor() {
    // commitData passes the editor's text to the model through the delegate.
    if (m_editor)
        commitData(m_editor);
}

// Closes without writing; the focus goes back to the grid if the editor had it, so the keyboard
// stays in the grid.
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
    // Any close, including the view's own, clears m_editor here.
    if (editor == m_editor)
        m_editor = nullptr;
    QTableView::closeEditor(editor, hint);
}

// True means go on with the key, maybe changed; false when the handler throws (the error is shown)
// or sets it to QChar().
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

// True means the grid consumed the key and the editor must not act on it.
bool TDBGrid::editorKeyPress(QWidget* editor, QKeyEvent* event) {
    if (m_forwardingKey)
        return false; // the key that opened the editor: already seen by OnKeyPress
    const QString text = event->text();
    const int key = event->key();
    if (key == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Del deletes the record, as it does on the grid itself (and
        // through whatever watches the grid's keys); it never edits the text.
        QCoreApplication::sendEvent(this, event);
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Without dgTabs, Tab is left to the editor's own handling.
        if (!m_options.testFlag(dgTabs))
            return false;
        // The text is written before the editor closes and the cell moves.
        commitData(editor);
        closeOpenEditor();
        tabMove(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return true;
    }
    // Keys with no text (arrows, function keys) are left to the editor.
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
    // A changed character goes to the editor as a new event; m_forwardingKey makes this hook let
    // it through.
    if (ch != original) {
        QKeyEvent changed(QEvent::KeyPress, 0, event->modifiers(), QString(ch));
        m_forwardingKey = true;
        QCoreApplication::sendEvent(editor, &changed);
        m_forwardingKey = false;
        return true;
    }
    return false;
}

// The grid's own counterpart of editorKeyPress, run before any record key; true means handled.
bool TDBGrid::keyPressHook(QKeyEvent* event) {
    if (event->text().isEmpty())
        return false;
    QChar ch = event->text().front();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        ch = QLatin1Char('\r');
    const QChar original = ch;
    if (!runKeyPress(ch))
        return true;
    if (ch == original)
        return false;
    // The handler changed the character: go on with the new one.
    QKeyEvent changed(QEvent::KeyPress, 0, event->modifiers(), QString(ch));
    // Saved and restored, as this can run inside another forwarded key.
    const bool wasForwarding = m_forwardingKey;
    m_forwardingKey = true;
    QTableView::keyPressEvent(&changed);
    m_forwardingKey = wasForwarding;
    return true;
}

void TDBGrid::deleteAsked(data::TDataSet& ds) {
    // Only with records and a modifiable dataset, and after an OK when dgConfirmDelete is set.
    if (ds.RecordCount() > 0 && ds.CanModify() &&
        (!m_options.testFlag(dgConfirmDelete) ||
         MessageDlg(QStringLiteral("Delete record?"), TMsgDlgType::mtConfirmation,
                    mbOK | mbCancel) == mrOk)) {
        // The editor is closed without writing before its record goes.
        closeOpenEditor();
        ds.Delete();
    }
}

void TDBGrid::insertRecord(data::TDataSet& ds) {
    // The editor's text is written before the new record is inserted.
    commitOpenEditor();
    closeOpenEditor();
    ds.Insert();
}

// True means the key was one of the record keys and has been handled.
bool TDBGrid::recordKey(QKeyEvent* event, data::TDataSet& ds) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool editing = m_options.testFlag(dgEditing) && ds.CanModify();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key == Qt::Key_Delete && (mods & Qt::ControlModifier)) {
        deleteAsked(ds);
        return true;
    }
    // Plain Insert only, and only when editing is allowed.
    if (key == Qt::Key_Insert && !(mods & (Qt::ControlModifier | Qt::ShiftModifier)) && editing) {
        insertRecord(ds);
        return true;
    }
    if (key == Qt::Key_Escape) {
        // Esc cancels edit or insert state and is consumed even in browse state.
        if (ds.State() == TDataSetState::dsInsert || ds.State() == TDataSetState::dsEdit)
            ds.Cancel();
        return true;
    }
    if (enter && editing) {
        // Enter opens the current cell's editor.
        if (!m_editor && currentIndex().isValid())
            edit(currentIndex(), QAbstractItemView::EditKeyPressed, event);
        return true;
    }
    const int rows = ds.ViewRowCount();
    // Down on the last row appends when editing is allowed and is consumed either way.
    if (key == Qt::Key_Down && !(mods & Qt::ControlModifier) && rows > 0 &&
        ds.CurrentViewRow() == rows - 1) {
        if (editing)
            downFromLastRow();
        return true;
    }
    return false;
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    try {
        if (keyPressHook(event)) {
            event->accept();
            return;
        }
        data::TDataSet* ds = DataSet();
        if (!isOpen(ds)) {
            QTableView::keyPressEvent(event);
            return;
        }
        if (recordKey(event, *ds)) {
            event->accept();
            return;
        }
        // Moves and typing that opens the editor: the view's own keys.
        m_forwardingKey = !event->text().isEmpty();
        QTableView::keyPressEvent(event);
        m_forwardingKey = false;
    } catch (...) {
        m_forwardingKey = false;
        HandleException();
        // The view goes back to the dataset's current record after a failure.
        syncCurrentFromDataSet();
    }
}

// Callers shown reach this only with an open dataset.
void TDBGrid::downFromLastRow() {
    data::TDataSet* ds = DataSet();
    // An untouched new record at the end stays as it is.
    if (ds->State() == TDataSetState::dsInsert && !ds->Modified())
        return;
    commitOpenEditor();
    closeOpenEditor();
    ds->Append();
}

// Forward: the next column, then column 0 of the next row when both the model and the dataset have
// it, then an append when editing. Back: the previous column, then the last column of the row
// above, then the focus leaves the grid.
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
                // The column is set on the same row first, so syncCurrentFromDataSet keeps column
                // 0 once the dataset has moved.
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
                // As above, the last column is set first so the new row keeps it.
                setCurrentIndex(m_model->index(cur.row(), cols - 1));
                moveToViewRow(cur.row() - 1);
                syncCurrentFromDataSet();
            } else {
                // The base class's version goes around the grid's override, so the focus really
                // moves to the previous control.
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
            // setCurrentIndex reaches currentRowChangedByView, which sets m_moveFailed if the move
            // is refused.
            setCurrentIndex(index);
        }
        event->accept();
        return;
    }
    // A click on the cell that is already current opens its editor.
    const QModelIndex index = indexAt(event->position().toPoint());
    // Recorded before the base press moves the current cell, so a click that only selects a cell
    // does not open its editor.
    m_pressedOnCurrent = event->button() == Qt::LeftButton && index.isValid() &&
                         index == currentIndex() && !m_editor;
    QTableView::mousePressEvent(event);
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* event) {
    const bool onCurrent = m_pressedOnCurrent;
    m_pressedOnCurrent = false;
    QTableView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only a left press and release on the same current cell, with editing on, no editor open and
    // an editable cell, opens the editor.
    if (onCurrent && event->button() == Qt::LeftButton && index == currentIndex() &&
        m_options.testFlag(dgEditing) && !m_editor && (model()->flags(index) & Qt::ItemIsEditable))
        edit(index);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    // The view handles the double click first; exceptions from OnDblClick are shown.
    if (event->button() == Qt::LeftButton && OnDblClick) {
        try {
            OnDblClick();
        } catch (...) {
            HandleException();
        }
    }
}

void TDBGrid::contextMenuEvent(QContextMenuEvent* event) {
    // No menu after a refused move; without a menu the event is ignored and goes to the parent.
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
    // Repaint: selection is shown depending on focus (see isCellSelected).
    viewport()->update();
}

void TDBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // Fonts set column widths, row pitch and header height.
    if (event->type() == QEvent::FontChange)
        applyGeometry();
}

void TDBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    // Repaint, as in focusInEvent.
    viewport()->update();
}

// Sees every focus change in the application and acts only when the focus leaves the grid or its
// editor.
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
    // With dgCancelOnExit, only an untouched new record is cancelled; a modified one stays in
    // insert state.
    if (isOpen(ds) && ds->State() == TDataSetState::dsInsert && !ds->Modified()) {
        try {
            ds->Cancel();
        } catch (...) {
            HandleException();
        }
    }
}

} // namespace widgets
