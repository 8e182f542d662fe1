/*
 * Paints each grid cell from its column and field, and runs a line-edit editor that writes back
 * into the dataset. While a cell is painted, ActiveRowScope makes the painted row the dataset's
 * active one, so field reads give that row's values. The editor's state lives in two dynamic
 * properties on the line edit: kLoaded makes setEditorData fill the text once, and kEditStarted
 * makes the first keystroke call the data source's Edit(). WriteField does the writing, and
 * setModelData shows anything it throws. An exception from the DrawCell hook is shown later from
 * the event loop.
 */
#include "platform/widgets/DBGridDelegate.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/DBGridModel.h"
#include "platform/widgets/TDBGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <optional>

namespace widgets {

namespace {

// Shows an exception caught while painting once painting is over.
void showLater(std::exception_ptr error) {
    // A zero-delay single shot runs on a later pass of the event loop, after the paint event is
    // over. Rethrowing restores the original type, so HandleException can still tell rtl::EAbort
    // apart.
    QTimer::singleShot(0, qApp, [error] {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            HandleException();
        }
    });
}

// Dynamic property names stored on each editor; a new editor starts with both unset, which reads
// as false.
constexpr const char* kEditStarted = "dbGridEditStarted";
constexpr const char* kLoaded = "dbGridLoaded";

} // namespace

DBGridDelegate::DBGridDelegate(DBGridModel* model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {}

void DBGridDelegate::setLines(bool columnLines, bool rowLines) {
    m_columnLines = columnLines;
    m_rowLines = rowLines;
}

void DBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    TColumn* column = m_model->Column(index.column());
    if (!column)
        return;
    const QRect& sectionRect = option.rect;
    QRect cell = sectionRect;
    painter->save();
    // The lines go on the right and bottom edges of option.rect. The cell then shrinks by one
    // pixel so the fill and the hook leave them alone: a rect with left 0 and width 100 has right
    // 99, and the cell's right becomes 98.
    if (m_columnLines || m_rowLines) {
        painter->setPen(GridLineColor());
        if (m_columnLines) {
            painter->drawLine(cell.topRight(), cell.bottomRight());
            cell.setRight(cell.right() - 1);
        }
        if (m_rowLines) {
            // The row line uses the full section rect, so it also covers the column line's bottom
            // pixel.
            painter->drawLine(sectionRect.bottomLeft(), sectionRect.bottomRight());
            cell.setBottom(cell.bottom() - 1);
        }
    }

    const bool selected =
        IsSelected ? IsSelected(index) : option.state.testFlag(QStyle::State_Selected);
    const QPalette& pal = option.palette;
    // The Active colour group is used, so a selected cell looks the same whether or not the grid
    // has focus.
    const QColor brush =
        selected ? pal.color(QPalette::Active, QPalette::Highlight) : column->Color();
    const QColor textColor =
        selected ? pal.color(QPalette::Active, QPalette::HighlightedText) : column->FontColor();
    const QFont font = column->Font();

    data::TDataSet* ds = m_model->DataSet();
    std::optional<data::TDataSet::ActiveRowScope> scope;
    // Only rows inside the dataset's view get the scope. For other rows, or an inactive dataset,
    // no field is read and the cell shows no text. The scope lasts until paint returns, so it also
    // covers DrawCell.
    if (ds && ds->Active() && index.row() < ds->ViewRowCount())
        scope.emplace(*ds, index.row());

    painter->setFont(font);
    painter->setPen(textColor);
    painter->setBrush(brush);
    painter->setBackground(brush);

    if (m_defaultDrawing) {
        painter->fillRect(cell, brush);
        data::TField* field = scope ? column->Field() : nullptr;
        const QString text = field ? field->DisplayText() : QString();
        if (!text.isEmpty()) {
            const QFontMetrics fm(font);
            const int width = fm.horizontalAdvance(text);
            // The text sits 2 pixels from the left edge, or 3 pixels from the right edge. With
            // cell left 0, width 100 and text width 40, right alignment gives x=57 and centring
            // gives x=30.
            int x = cell.left() + 2;
            const Qt::Alignment align = column->Alignment();
            if (align & Qt::AlignRight)
                x = cell.left() + cell.width() - width - 3;
            else if (align & Qt::AlignHCenter)
                x = cell.left() + (cell.width() - width) / 2;
            painter->save();
            // IntersectClip keeps the view's own clip and also stops long text from spilling into
            // the next cell.
            painter->setClipRect(cell, Qt::IntersectClip);
            // The baseline sits 2 pixels below the cell top, plus the font's ascent.
            painter->drawText(QPoint(x, cell.top() + 2 + fm.ascent()), text);
            painter->restore();
        }
    }

    if (DrawCell) {
        try {
            DrawCell(*painter, cell, index.column(), *column, selected);
        } catch (...) {
            // paint runs inside Qt's painting code, so the exception is kept and shown afterwards
            // instead of propagating.
            showLater(std::current_exception());
        }
    }
    // Restoring undoes the font, pen and brush, including any changes the hook made, before the
    // next cell.
    painter->restore();
}

QWidget* DBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex& index) const {
    TColumn* column = m_model->Column(index.column());
    data::TField* field = column ? column->Field() : nullptr;
    // Returning nullptr leaves the cell without an editor.
    if (!field)
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setFont(column->Font());
    editor->setAlignment(column->Alignment() | Qt::AlignVCenter);
    // Only a string field with a positive size limits the length.
    if (field->DataType() == data::TFieldType::ftString && field->Size() > 0)
        editor->setMaxLength(field->Size());
    editor->setAccessibleName(column->TitleCaption());
    // The first change puts the dataset into edit state.
    QObject::connect(editor, &QLineEdit::textEdited, editor, [model = m_model, editor] {
        // The flag is set before Edit() is called, so another textEdited during that call does not
        // start a second edit. A false result clears it, so the next keystroke tries again.
        if (editor->property(kEditStarted).toBool())
            return;
        editor->setProperty(kEditStarted, true);
        try {
            if (model->DataSource() && !model->DataSource()->Edit())
                editor->setProperty(kEditStarted, false);
        } catch (...) {
            HandleException();
        }
    });
    if (EditorOpened)
        EditorOpened(editor, index);
    return editor;
}

void DBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // The text is taken from the field once, when the editor opens; later
    // changes of the record leave what the user is typing alone.
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || line->property(kLoaded).toBool())
        return;
    line->setProperty(kLoaded, true);
    // kLoaded is set before the text, so later setEditorData calls from the view leave the user's
    // typing alone.
    line->setText(m_model->CellText(index.row(), index.column(), true));
}

void DBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                  const QModelIndex& index) const {
    try {
        // setModelData is called from Qt's view code, so what the field throws is shown here and
        // not propagated.
        WriteField(editor, index);
    } catch (...) {
        HandleException();
    }
}

void DBGridDelegate::WriteField(QWidget* editor, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    data::TDataSet* ds = m_model->DataSet();
    TColumn* column = m_model->Column(index.column());
    data::TField* field = column ? column->Field() : nullptr;
    if (!line || !field || !ds || !ds->Active())
        return;
    // Only the record the editor was opened on, and only while it is current.
    if (index.row() != ds->CurrentViewRow())
        return;
    // Unchanged text writes nothing and does not start an edit.
    if (line->text() == field->Text())
        return;
    // In browse state, Edit() must succeed first; without a data source, or when Edit() refuses,
    // nothing is written. In other states the text is written directly.
    if (ds->State() == data::TDataSetState::dsBrowse) {
        if (!m_model->DataSource() || !m_model->DataSource()->Edit())
            return;
    }
    field->setText(line->text());
}

void DBGridDelegate::ReloadEditor(QWidget* editor, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || !index.isValid())
        return;
    const QString text = m_model->CellText(index.row(), index.column(), true);
    // When the texts match, the editor is left alone, and kEditStarted keeps its value.
    if (line->text() == text)
        return;
    line->setText(text);
    // Cleared so the next keystroke calls Edit() again.
    line->setProperty(kEditStarted, false);
}

void DBGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const {
    QRect r = option.rect;
    // The same one-pixel shrink as in paint, so the editor does not cover the grid lines.
    if (m_columnLines)
        r.setRight(r.right() - 1);
    if (m_rowLines)
        r.setBottom(r.bottom() - 1);
    editor->setGeometry(r);
}

bool DBGridDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    // EditorKey sees only key presses. Returning true consumes the key before the base filter's
    // own handling of Tab, Enter and Escape.
    if (editor && event->type() == QEvent::KeyPress && EditorKey &&
        EditorKey(editor, static_cast<QKeyEvent*>(event)))
        return true;
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace widgets
