#pragma once
// DBGridDelegate: draws and edits the cells of a DBGridModel.
//
// A cell is drawn by its column and value: the background in the column's
// colour (the selection colour on a selected cell), the field's display text
// in the column's font, colour and alignment, the grid lines asked for; then
// the drawing hook runs. While a cell is drawn and while the hook runs, the
// dataset's field objects read the row being painted.
//
// The editor is a line edit in the column's font, limited to a string
// field's size. Its first change puts the dataset into edit state through
// the data source; its text goes into the field of the current record only.

#include <QStyledItemDelegate>

#include <functional>

class QKeyEvent;

namespace widgets {

class DBGridModel;
class TColumn;

class DBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DBGridDelegate(DBGridModel* model, QObject* parent = nullptr);

    // Lines right of each cell and below each row, in GridLineColor.
    void setLines(bool columnLines, bool rowLines);
    // Whether the cell's background and text are drawn before the hook.
    void setDefaultDrawing(bool value) { m_defaultDrawing = value; }
    bool DefaultDrawing() const { return m_defaultDrawing; }

    // Whether a cell shows as selected; without it, the view's selection does.
    std::function<bool(const QModelIndex& index)> IsSelected;
    // Runs after each cell is drawn; the painter's font is the column's font,
    // its pen the text colour, its brush the cell's colour. An exception
    // leaving it is shown in the general error box once painting is over.
    std::function<void(QPainter& canvas, const QRect& rect, int dataCol, const TColumn& column,
                       bool selected)>
        DrawCell;
    // An editor was opened on a cell.
    std::function<void(QWidget* editor, const QModelIndex& index)> EditorOpened;
    // A key pressed in an editor; true when it was handled.
    std::function<bool(QWidget* editor, QKeyEvent* event)> EditorKey;

    static QColor GridLineColor() { return QColor(192, 192, 192); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Takes the editor's text into the field of the current record; throws
    // what the field throws.
    void WriteField(QWidget* editor, const QModelIndex& index) const;
    // Takes the field's text into the editor again when it differs (the
    // record's pending change was dropped); the next change starts an edit.
    void ReloadEditor(QWidget* editor, const QModelIndex& index) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    DBGridModel* m_model;
    bool m_columnLines = false;
    bool m_rowLines = false;
    bool m_defaultDrawing = true;
};

} // namespace widgets
