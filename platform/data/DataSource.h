#pragma once
// TDataSource: connects a dataset to the controls bound to it (grids, edits)
// and to detail datasets.
//
// Signals go out only while the dataset's controls are enabled; the last
// EnableControls sends one DataChange(nullptr) and one ViewChange. Detail
// datasets follow their master whatever the count.

#include <QObject>
#include <QPointer>

#include <vector>

namespace data {

class TDataSet;
class TField;
class TTable;

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const;
    void setDataSet(TDataSet* dataSet);

    // Whether a bound control may put the dataset into edit state when the user types.
    bool AutoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool value) { m_autoEdit = value; }

    // For a control whose user starts typing: puts a browsing dataset into
    // edit state when AutoEdit is on. True when the dataset is then in edit
    // or insert state.
    bool Edit();

signals:
    // A field's value changed (field set), or the record, the cursor or the
    // whole view changed (nullptr).
    void DataChange(data::TField* field);
    // The dataset's state changed (inactive, browse, edit, insert).
    void StateChange();
    // Sent by Post before storing: bound controls write their pending text
    // into their fields. An exception from a receiver aborts the post.
    void UpdateData();
    // Rows were inserted, removed, reordered or filtered: a grid resets its rows.
    void ViewChange();

private:
    friend class TDataSet;
    friend class TTable;
    void addDetail(TTable* detail);
    void removeDetail(TTable* detail);
    // Called by the dataset whatever its DisableControls count.
    void masterAboutToChange();
    void masterChanged();

    QPointer<TDataSet> m_dataSet;
    bool m_autoEdit = true;
    std::vector<QPointer<TTable>> m_details;
};

} // namespace data
