#pragma once
// TDBEdit: a data-aware edit bound to one field of a data source's dataset.
//
// - It shows the field's Text in the current record (empty for null) and
//   follows the record as the dataset moves or changes.
// - Typing changes only the edit's text; the first change puts the dataset
//   into edit state through the data source. Characters the field cannot hold
//   (TField::IsValidChar) are refused with a beep. The text is limited to
//   MaxLength characters and, for a string field, to the field's size; a
//   longer stored value is still shown whole.
// - A changed text is written into the field when the edit loses the focus to
//   another control of its window, and when the data source asks for it
//   (UpdateData, sent by Post). A text the field refuses is reported in the
//   general error box and the focus stays on (returns to) the edit.
// - Esc restores the text from the field and does nothing else.
// - While the edit is not visible (hidden itself or in a hidden window) it
//   does no work as the record moves: it only notes that its text is out of
//   date, and takes the text from the field when it is shown, painted or
//   used, or when its text is asked for through text(), Reset() or
//   UpdateRecord(). A data change that would have reloaded a visible edit's
//   text drops a hidden edit's pending text in the same way, so nothing a
//   hidden edit still holds is written by a later post.

#include "platform/data/DataSource.h"
#include "platform/widgets/DataSourceLink.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <vector>

namespace data {
class TDataSet;
class TField;
} // namespace data

namespace widgets {

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    ~TDBEdit() override;

    data::TDataSource* DataSource() const { return m_link.DataSource(); }
    void setDataSource(data::TDataSource* source);
    const QString& DataField() const { return m_dataField; }
    void setDataField(const QString& fieldName);
    // The bound field object; nullptr when the dataset has none of that name.
    data::TField* Field() const;

    // Most characters the edit takes; 0: no limit of its own.
    int MaxLength() const { return m_maxLength; }
    void setMaxLength(int length) { m_maxLength = length; }
    TEditCharCase CharCase() const { return m_charCase; }
    void setCharCase(TEditCharCase charCase);

    // Whether the text was changed by the user since it was last taken from
    // or written into the field.
    bool Modified() const { return m_modified; }

    // The text the edit shows, or, while it is hidden and its record has
    // changed, the text it will show. (Through a QLineEdit pointer or the
    // text property, a hidden edit's text may be out of date.)
    QString text() const;

    // Writes a changed text into the field; throws what the field throws
    // (the text and the modified state stay).
    void UpdateRecord();
    // Takes the text from the field again.
    void Reset();

    // Each typed character (Enter as '\r', Esc as 27) before the edit acts
    // on it; setting it to QChar() swallows it. An exception leaving the
    // handler is shown in the general error box.
    std::function<void(QChar& key)> OnKeyPress;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void dataChange(data::TField* field);
    // Loads the field's text now when the edit is visible, else when it is next needed.
    void followField();
    void loadFromField();
    QString fieldText() const;
    void userEdited(const QString& text);
    void updateData();
    void refuseAndKeepFocus(bool byMouse);
    int effectiveLimit() const;

    QString m_dataField;
    int m_maxLength = 0;
    TEditCharCase m_charCase = TEditCharCase::ecNormal;
    bool m_modified = false;
    bool m_loading = false;
    bool m_startingEdit = false;
    bool m_stale = false; // hidden, and the field's text not loaded since it changed
    QString m_lastText;
    DataSourceLink m_link;
    std::vector<QMetaObject::Connection> m_ownConnections;
};

} // namespace widgets
