#pragma once
// Datasets: a cursor over a view of records (range, order, filter), with the
// browse / edit / insert states, field objects and bound data sources.
//
// The rules every operation keeps:
// - Every operation that moves the cursor or starts a new record (First, Last,
//   Next, Prior, setRecNo, Insert, Append, setFilter, setFiltered, a change
//   of the master's current record) first settles a
//   pending insert or edit: it is stored when something in it was changed and
//   dropped otherwise.
// - The view is kept in memory in the active index's order; RecordCount is
//   exact, and record numbers run 1..RecordCount without gaps, filtered or not.
//   A stored record takes its place in the order at once; one that no longer
//   belongs to the view (outside the range or the filter) leaves it, and the
//   cursor goes to the record that follows it (or the one before, at the end).
// - Errors about the dataset itself begin with its Name() and a colon.

#include "platform/data/Field.h"
#include "platform/data/GapVector.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace data {

class TDataSource;
class FilterExpression;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    // Component name used to head error texts ("Table1" for a dataset so named).
    QString Name() const { return objectName(); }
    void setName(const QString& name) { setObjectName(name); }

    // ---- field objects ------------------------------------------------------
    // Declares a field object; do this before the dataset opens. When no field
    // object is declared, opening creates one for every field of the table.
    template <class F> F* AddField(const QString& fieldName, int size = 0) {
        auto* field = size > 0 ? new F(this, fieldName, size) : new F(this, fieldName);
        registerField(field);
        return field;
    }
    const QList<TField*>& Fields() const { return m_fields; }
    // Letter case ignored; unknown: EDatabaseError "<Name>: Field '<name>' not found".
    TField* FieldByName(const QString& fieldName) const;
    // Letter case ignored; nullptr when unknown.
    TField* FindField(const QString& fieldName) const;

    // ---- opening ------------------------------------------------------------
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    // true opens (nothing on an open dataset); false closes, dropping a pending record.
    void setActive(bool value);
    void Open() { setActive(true); }
    void Close() { setActive(false); }

    TDataSetState State() const { return m_state; }
    // Whether the pending record was changed since Edit/Insert/Append.
    bool Modified() const { return m_modified; }
    // Whether records may be added, changed or deleted.
    virtual bool CanModify() const;

    // ---- navigation ---------------------------------------------------------
    void First();
    void Last();
    // At the end (start) of the view the cursor stays and Eof (Bof) becomes true.
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    // 1-based position of the current record in the view; 0 on an empty view.
    // In insert state, the position the new record holds in the view.
    int RecNo() const;
    // Moves to that position; the current one or one the view lacks leaves the cursor.
    void setRecNo(int value);
    // Stored records in the view (a pending new record not counted).
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0 && m_state != TDataSetState::dsInsert; }

    // ---- editing ------------------------------------------------------------
    // A new empty record before the current one, in insert state.
    void Insert();
    // A new empty record at the end of the view, in insert state.
    void Append();
    // Edit state on the current record; nothing in edit or insert state; on an
    // empty view it starts an insert instead.
    void Edit();
    // Asks bound controls for their pending text (UpdateData), checks the
    // required field objects, stores the record; it stays current in its place.
    // On failure the record stays pending.
    void Post();
    // Drops the pending insert or edit.
    void Cancel();
    // Deletes the current record (the following one becomes current, or the
    // previous one at the end); in insert state drops the new record instead.
    // On an empty view: "<Name>: Cannot perform this operation on an empty dataset".
    void Delete();
    // Settles a pending insert or edit: stores it if changed, drops it otherwise.
    void CheckBrowseMode();

    // Reads the view again from storage; the current record stays current
    // where the view still holds it (otherwise the one now at its place).
    // A pending insert or edit is settled first.
    void Refresh();

    // ---- storage ------------------------------------------------------------
    // Takes the storage's write lock now: no other program can change the
    // table until the changes are stored.
    virtual void LockForWrite() {}
    // Reads the view again (as Refresh does) when another program has
    // changed the table since it was read.
    virtual void RefreshIfChanged() {}
    // Stores every change made so far for good, now; throws when that fails
    // (the changes not yet stored are undone and the view read again).
    virtual void StoreChanges() {}
    // Whether the master's current record is stored, checked so that it stays
    // stored until this dataset's changes are; true without a master.
    virtual bool MasterRecordStored() { return true; }

    // ---- filter -------------------------------------------------------------
    const QString& Filter() const { return m_filterText; }
    // Parses the whole text first (refusing it before it replaces the old
    // one), then settles a pending record; while filtering is on, applies it
    // and moves to the first record.
    void setFilter(const QString& text);
    bool Filtered() const { return m_filtered; }
    // Switches filtering, then always moves to the first record.
    void setFiltered(bool value);

    // ---- bound controls -----------------------------------------------------
    // Counted; while the count is above zero, data sources send no signal. The
    // last EnableControls refreshes the controls once; an EnableControls with
    // nothing disabled does nothing.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    int DisableCount() const { return m_disableCount; }

    // Counted, for a long walk of the cursor that lets waiting events be
    // handled now and then (a report run). Data sources send their signals as
    // ever, but a control that shows where the cursor stands (a grid's current
    // row) may follow the moves when events are next handled rather than at
    // each one. The last ResumeFollowing sends one DataChange(nullptr), so
    // that every control shows the record the walk ended on.
    void DeferFollowing();
    void ResumeFollowing();
    bool FollowingDeferred() const { return m_deferCount > 0; }

    // Called after the table is opened (when it has a record), after every
    // move of the cursor, after Insert/Append, after a new record is dropped
    // and after Delete; not after a store or when an edit starts.
    std::function<void(TDataSet*)> AfterScroll;

    // ---- rows of the view for grids and reports -----------------------------
    // Rows a grid shows: the records of the view plus a pending new record.
    int ViewRowCount() const;
    // 0-based row of the current record among those rows; -1 when there is none.
    int CurrentViewRow() const;

    // While alive, every field object of the dataset reads the given row
    // (0-based, of the ViewRowCount rows); the current row reads its pending
    // record. Scopes nest. The cursor does not move.
    class ActiveRowScope {
    public:
        ActiveRowScope(TDataSet& dataSet, int viewRow);
        ~ActiveRowScope();
        ActiveRowScope(const ActiveRowScope&) = delete;
        ActiveRowScope& operator=(const ActiveRowScope&) = delete;

    private:
        TDataSet& m_dataSet;
        const std::vector<QVariant>* m_saved;
    };

protected:
    // One record as the dataset holds it: the storage's key and one value per
    // field object, in field order (invalid QVariant for null).
    struct Record {
        qint64 key = 0;
        std::vector<QVariant> values;
    };

    // ---- storage, supplied by the concrete dataset ----
    // Opens the storage and binds the field objects (creating them when none is declared).
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // Records of the current range (unfiltered), in any order unless
    // LoadsInViewOrder() says they come in the view's order already.
    virtual std::vector<Record> InternalLoad() = 0;
    virtual bool LoadsInViewOrder() const { return false; }
    // Stores a new record; sets its key and any values the storage gives (auto-increment).
    virtual void InternalInsert(Record& record) = 0;
    // Stores a changed record; `before` is the record as it was read.
    virtual void InternalUpdate(const Record& before, Record& after) = 0;
    virtual void InternalDelete(const Record& record) = 0;
    // Order of the view: negative, zero or positive.
    virtual int CompareRecords(const Record& a, const Record& b) const;
    // Whether a record belongs to the current range.
    virtual bool InRange(const Record& record) const;
    // Whether two versions of a record hold the same values in every field
    // that decides their place in the view (order and range): a stored change
    // that keeps them keeps the record's row. False when unsure.
    virtual bool SamePlace(const Record& before, const Record& after) const;
    // Values a new record starts with (the master's link field, for example).
    virtual void InitNewRecord(Record& record);
    // Called when the current record changed (moved, stored, dropped,
    // deleted): detail datasets follow.
    virtual void CurrentRecordChanged();
    // Called before the current record is about to change: detail datasets
    // settle their pending record.
    virtual void BeforeCurrentRecordChange();
    // Makes the changes stored so far durable (last EnableControls, Close);
    // does not throw.
    virtual void FlushStorage() {}
    // Whether a store or delete was refused because another program holds the
    // table, changed or deleted the record (or its master): the pending change
    // is then dropped and the view read again, so that the refusal is not met
    // again at every later move.
    virtual bool RefusedByOtherProgram(const std::exception&) const { return false; }

    // The fields written since the pending record was started (bit k for
    // field k; every bit for a field beyond the 64th).
    quint64 ChangedFields() const { return m_changedFields; }

    // Reloads the view from storage (keeps the filter) and moves to the first record.
    void ReloadView();
    // The filter expression in force (filtering on, a text set); nullptr
    // otherwise. Storage may narrow what it loads by it; the view applies it
    // whole again.
    const FilterExpression* ActiveFilter() const { return m_filtered ? m_filter.get() : nullptr; }
    // Throws EDatabaseError "<Name>: <text>".
    [[noreturn]] void DatabaseError(const QString& text) const;
    void CheckActive() const;

    // Data sources bound to this dataset.
    const std::vector<QPointer<TDataSource>>& DataSources() const { return m_dataSources; }

private:
    friend class TField;
    friend class TDataSource;
    friend class ActiveRowScope;

    void registerField(TField* field);
    void unregisterField(TField* field);
    void addDataSource(TDataSource* source);
    void removeDataSource(TDataSource* source);

    // Field storage access.
    const QVariant& fieldValue(int index) const;
    void setFieldValue(TField* field, const QVariant& value);

    bool passesFilter(const Record& record) const;
    // After a change of the filter: the first record of the new view becomes current.
    void refilter(bool sameView);
    int insertPosition(const Record& record) const;
    void rebuildView(std::vector<Record> records);
    void startNewRecord(bool append);
    // Throws for the first required field object the pending record leaves null.
    void checkRequiredFields() const;
    // Whether the record sorts between the neighbours of that view position.
    bool fitsAt(int position, const Record& record) const;
    // Puts a record just stored in its place in the view's order, or takes it
    // out of the view when it no longer belongs there, and makes the cursor
    // follow. Returns false when an edited record kept its row, true when
    // rows of the view moved, came or went.
    bool placeStoredRecord(Record&& record, bool inserting);
    void setState(TDataSetState state);
    void doAfterScroll();
    void dropPending();
    // Reads the view again with the record of that key current where the
    // view still holds it, else the row at `fallbackRow` (clamped).
    void reloadAt(std::optional<qint64> key, int fallbackRow);
    // After a refusal by another program: the pending change is dropped and
    // the view read again around the record it concerned.
    void dropAndReread();

    // Sends a signal through every bound data source, unless the controls
    // are disabled.
    template <class Signal> void notifySources(Signal signal);
    void notifyDataChange(TField* field);
    void notifyStateChange();
    void notifyViewChange();
    void notifyUpdateData();

    QList<TField*> m_fields;
    std::vector<QPointer<TDataSource>> m_dataSources;

    TDataSetState m_state = TDataSetState::dsInactive;
    GapVector<Record> m_view; // the view, in order
    int m_current = -1;       // index into m_view of the current record; -1 when empty
    Record m_buffer;          // pending record in edit / insert state
    int m_insertAt = -1;      // view row a pending new record shows at
    bool m_modified = false;
    quint64 m_changedFields = 0;
    bool m_eof = true;
    bool m_bof = true;

    QString m_filterText;
    bool m_filtered = false;
    std::unique_ptr<FilterExpression> m_filter; // parsed m_filterText; null when empty

    int m_disableCount = 0;
    int m_deferCount = 0;
    TDataSetState m_stateWhenDisabled = TDataSetState::dsInactive;
    const std::vector<QVariant>* m_readOverride = nullptr;
    std::vector<QVariant> m_nullRow;
};

} // namespace data
