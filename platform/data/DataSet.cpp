/*
 * Keeps an in-memory view of a dataset's records and a cursor over it, and tells bound data
 * sources of every change. Opening reads all records through InternalLoad, drops those the filter
 * refuses and sorts the rest with CompareRecords. Edit, Insert and Append copy a record into a
 * single pending buffer; Post stores it through InternalInsert or InternalUpdate and puts it back
 * in the view at its sorted place, and Cancel drops it. Every move of the cursor first closes a
 * pending record through CheckBrowseMode, which posts it if modified and cancels it otherwise.
 * Field values are read from the pending buffer, the current row or a row chosen by
 * ActiveRowScope.
 */
#include "platform/data/DataSet.h"

#include "platform/data/DataSource.h"
#include "platform/data/Filter.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <optional>

namespace data {

namespace {

// Returned by reference for any value that has no row or no field, so it must outlive every
// caller.
const QVariant kNull;

} // namespace

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

// Clears the back-pointers of bound sources so they do not reach into a dataset that is gone.
TDataSet::~TDataSet() {
    for (const auto& source : m_dataSources)
        if (source)
            source->m_dataSet = nullptr;
    // Field objects are children; keep them from calling back while they go.
    for (TField* field : m_fields)
        field->m_dataSet = nullptr;
}

// ---- field objects ------------------------------------------------------------

void TDataSet::registerField(TField* field) {
    // The dataset takes ownership of the field even when it refuses it: the field is deleted
    // before the error is thrown.
    if (Active()) {
        delete field;
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    }
    field->m_index = int(m_fields.size());
    m_fields.append(field);
    // The null row always has one slot per field, so ActiveRowScope can point at it for any row
    // outside the view.
    m_nullRow.assign(size_t(m_fields.size()), QVariant());
}

void TDataSet::unregisterField(TField* field) {
    const qsizetype i = m_fields.indexOf(field);
    if (i < 0)
        return;
    // Removing a field changes the row layout, so an open dataset is closed first and every
    // remaining field gets its new position as index.
    if (Active())
        Close();
    m_fields.removeAt(i);
    for (qsizetype k = 0; k < m_fields.size(); ++k)
        m_fields[k]->m_index = int(k);
    m_nullRow.assign(size_t(m_fields.size()), QVariant());
}

TField* TDataSet::FindField(const QString& fieldName) const {
    return FindFieldIn(m_fields, fieldName);
}

TField* TDataSet::FieldByName(const QString& fieldName) const {
    if (TField* field = FindField(fieldName))
        return field;
    // DatabaseError always throws, so this never falls off the end.
    DatabaseError(QStringLiteral("Field '%1' not found").arg(fieldName));
}

const QVariant& TDataSet::fieldValue(int index) const {
    if (index < 0)
        return kNull;
    // The order is: a row chosen by ActiveRowScope, then the pending buffer while editing or
    // inserting, then the current view row. A negative or too large field index, or no current
    // row, gives the null value.
    const std::vector<QVariant>* row = m_readOverride;
    if (!row) {
        if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
            row = &m_buffer.values;
        else if (m_current >= 0 && m_current < int(m_view.size()))
            row = &m_view[size_t(m_current)].values;
        else
            return kNull;
    }
    return size_t(index) < row->size() ? (*row)[size_t(index)] : kNull;
}

void TDataSet::setFieldValue(TField* field, const QVariant& value) {
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field->ReadOnly())
        throw rtl::EDatabaseError(
            QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
    m_buffer.values[size_t(field->Index())] = value;
    m_modified = true;
    // One bit per field index; a field at index 64 or beyond marks every field as changed. For
    // index 3 the mask gains 1 << 3, that is 8.
    m_changedFields |= field->Index() < 64 ? quint64(1) << field->Index() : ~quint64(0);
    // Controls hear of the changed field at once, unless controls are disabled.
    notifyDataChange(field);
}

// ---- errors -------------------------------------------------------------------

void TDataSet::DatabaseError(const QString& text) const {
    const QString name = Name();
    // An unnamed dataset gives the bare text; one named "T" gives "T: text".
    throw rtl::EDatabaseError(name.isEmpty() ? text : name + QStringLiteral(": ") + text);
}

void TDataSet::CheckActive() const {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

bool TDataSet::CanModify() const {
    // As written here, any open dataset is modifiable.
    return Active();
}

// ---- opening ------------------------------------------------------------------

void TDataSet::setActive(bool value) {
    if (value == Active())
        return;
    if (value) {
        InternalOpen();
        // If parsing the filter or loading fails, the dataset returns to inactive with an empty
        // view, the storage is closed again and the error goes on to the caller; no notification
        // is sent.
        try {
            m_filter = FilterExpression::Parse(m_filterText, m_fields, Name());
            m_nullRow.assign(size_t(m_fields.size()), QVariant());
            m_state = TDataSetState::dsBrowse;
            rebuildView(InternalLoad());
        } catch (...) {
            m_state = TDataSetState::dsInactive;
            m_view.clear();
            m_current = -1;
            InternalClose();
            throw;
        }
        notifyStateChange();
        notifyViewChange();
        notifyDataChange(nullptr);
        CurrentRecordChanged();
        // AfterScroll runs on open only if there is a first record to stand on.
        if (!m_view.empty())
            doAfterScroll();
        return;
    }
    // Closing drops a pending record; it is not stored.
    m_buffer = Record();
    m_modified = false;
    m_state = TDataSetState::dsInactive;
    m_view.clear();
    m_current = -1;
    m_insertAt = -1;
    m_eof = m_bof = true;
    // Pending writes reach storage before it is closed.
    FlushStorage();
    InternalClose();
    notifyStateChange();
    notifyViewChange();
    notifyDataChange(nullptr);
    CurrentRecordChanged();
}

// ---- the view -----------------------------------------------------------------

int TDataSet::CompareRecords(const Record& a, const Record& b) const {
    // Orders by key alone: -1, 0 or 1.
    return a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
}

bool TDataSet::InRange(const Record&) const {
    return true;
}

bool TDataSet::SamePlace(const Record&, const Record&) const {
    // As written here no stored record keeps its place unchecked, so placeStoredRecord always
    // checks range and neighbours.
    return false;
}

void TDataSet::InitNewRecord(Record&) {}

bool TDataSet::passesFilter(const Record& record) const {
    return !m_filtered || !m_filter || m_filter->Matches(record.values);
}

// Binary search for the upper bound, so a record with an equal key goes after those already there.
// For keys 1, 3, 3, 5 and a new key 3 the search ends at position 3.
int TDataSet::insertPosition(const Record& record) const {
    // The first position whose record sorts after this one.
    std::size_t lo = 0, hi = m_view.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (CompareRecords(record, m_view[mid]) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return int(lo);
}

void TDataSet::rebuildView(std::vector<Record> records) {
    // Filtered in place: no second array of the range's records.
    std::erase_if(records, [this](const Record& r) { return !passesFilter(r); });
    const auto less = [this](const Record& a, const Record& b) { return CompareRecords(a, b) < 0; };
    // A load that already comes sorted is not sorted again; is_sorted costs one pass against the
    // sort's n log n.
    if (!LoadsInViewOrder() && !std::is_sorted(records.begin(), records.end(), less))
        std::sort(records.begin(), records.end(), less);
    m_view.assign(std::move(records));
    // After a rebuild the cursor is on the first record, or on none (-1) when the view is empty.
    m_current = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
}

void TDataSet::ReloadView() {
    reloadAt(std::nullopt, 0);
}

void TDataSet::reloadAt(std::optional<qint64> key, int fallbackRow) {
    // The old rows go before the new ones are read, so that memory never
    // holds a large view next to the one that replaces it.
    m_view.clear();
    m_current = -1;
    m_eof = m_bof = true;
    try {
        // If the load fails, controls are told of the now empty view before the error goes on.
        rebuildView(InternalLoad());
    } catch (...) {
        notifyViewChange();
        notifyDataChange(nullptr);
        CurrentRecordChanged();
        throw;
    }
    const int n = int(m_view.size());
    int at = -1;
    // The record with the given key is found by a linear search; without it the cursor goes to the
    // same row number clamped into the new view. For a row 120 in a view now holding 100 records
    // the cursor goes to row 99.
    if (key)
        for (int i = 0; i < n && at < 0; ++i)
            if (m_view[size_t(i)].key == *key)
                at = i;
    if (at < 0 && n > 0)
        at = std::clamp(fallbackRow, 0, n - 1);
    // Row 0 is already current after rebuildView, with bof set; only a later row clears the flags.
    if (at > 0) {
        m_current = at;
        m_bof = m_eof = false;
    }
    notifyViewChange();
    notifyDataChange(nullptr);
    CurrentRecordChanged();
    doAfterScroll();
}

void TDataSet::Refresh() {
    CheckActive();
    // Sources hear of the coming change before a pending record is posted or dropped.
    BeforeCurrentRecordChange();
    CheckBrowseMode();
    const bool onRecord = m_current >= 0 && m_current < int(m_view.size());
    // With no current record the fallback row is -1, which the clamp turns into the first row.
    reloadAt(onRecord ? std::optional<qint64>(m_view[size_t(m_current)].key) : std::nullopt,
             m_current);
}

// Used after storage refuses a write: the pending record is dropped and the view is read again
// around the same record.
void TDataSet::dropAndReread() {
    const bool onRecord = m_current >= 0 && m_current < int(m_view.size());
    const std::optional<qint64> key =
        onRecord ? std::optional<qint64>(m_view[size_t(m_current)].key) : std::nullopt;
    dropPending();
    // Controls hear of the state once the view holds what is stored, so that
    // none of them takes the old values for the record's.
    const bool stateChanged = m_state != TDataSetState::dsBrowse;
    // The state changes silently here and is announced only after the reread.
    m_state = TDataSetState::dsBrowse;
    try {
        reloadAt(key, m_current);
    } catch (...) {
        // The refusal is what the user must hear of; the view stays as read.
    }
    if (stateChanged)
        notifyStateChange();
}

int TDataSet::RecordCount() const {
    return int(m_view.size());
}

int TDataSet::RecNo() const {
    if (!Active())
        return 0;
    // RecNo is one-based; while inserting it names the new record's place.
    if (m_state == TDataSetState::dsInsert)
        return m_insertAt + 1;
    return m_current + 1;
}

int TDataSet::ViewRowCount() const {
    // A record being inserted counts as one extra row of the view.
    return int(m_view.size()) + (m_state == TDataSetState::dsInsert ? 1 : 0);
}

int TDataSet::CurrentViewRow() const {
    if (m_state == TDataSetState::dsInsert)
        return m_insertAt;
    return m_current;
}

TDataSet::ActiveRowScope::ActiveRowScope(TDataSet& dataSet, int viewRow)
    : m_dataSet(dataSet), m_saved(dataSet.m_readOverride) {
    const std::vector<QVariant>* row = &dataSet.m_nullRow;
    const int n = int(dataSet.m_view.size());
    if (dataSet.m_state == TDataSetState::dsInsert) {
        if (viewRow == dataSet.m_insertAt)
            row = &dataSet.m_buffer.values;
        else {
            // While inserting, rows after the new one are shifted by one. With the insert at row
            // 2, view row 4 reads stored record 3 and row 2 reads the pending buffer.
            const int i = viewRow > dataSet.m_insertAt ? viewRow - 1 : viewRow;
            if (i >= 0 && i < n)
                row = &dataSet.m_view[size_t(i)].values;
        }
    } else if (dataSet.m_state == TDataSetState::dsEdit && viewRow == dataSet.m_current) {
        row = &dataSet.m_buffer.values;
    } else if (viewRow >= 0 && viewRow < n) {
        row = &dataSet.m_view[size_t(viewRow)].values;
    }
    dataSet.m_readOverride = row;
}

TDataSet::ActiveRowScope::~ActiveRowScope() {
    m_dataSet.m_readOverride = m_saved;
}

// ---- navigation ---------------------------------------------------------------

void TDataSet::First() {
    CheckActive();
    BeforeCurrentRecordChange();
    CheckBrowseMode();
    // Each move runs the same steps: check open, warn sources, close a pending record, move, then
    // DataChange, CurrentRecordChanged and AfterScroll.
    m_current = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notifyDataChange(nullptr);
    CurrentRecordChanged();
    doAfterScroll();
}

void TDataSet::Last() {
    CheckActive();
    BeforeCurrentRecordChange();
    CheckBrowseMode();
    // On an empty view this leaves the cursor at -1 with bof and eof both set.
    m_current = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    notifyDataChange(nullptr);
    CurrentRecordChanged();
    doAfterScroll();
}

void TDataSet::Next() {
    CheckActive();
    BeforeCurrentRecordChange();
    CheckBrowseMode();
    if (m_current + 1 < int(m_view.size())) {
        ++m_current;
        m_bof = false;
        m_eof = false;
    } else {
        // The cursor stays: no scroll (storing or dropping a pending record
        // has told the controls already).
        m_eof = true;
        m_bof = m_view.empty();
        return;
    }
    notifyDataChange(nullptr);
    CurrentRecordChanged();
    doAfterScroll();
}

void TDataSet::Prior() {
    CheckActive();
    BeforeCurrentRecordChange();
    CheckBrowseMode();
    if (m_current > 0) {
        --m_current;
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
        m_eof = m_view.empty();
        return;
    }
    notifyDataChange(nullptr);
    CurrentRecordChanged();
    doAfterScroll();
}

void TDataSet::setRecNo(int value) {
    CheckActive();
    BeforeCurrentRecordChange();
    CheckBrowseMode();
    // Out-of-range numbers and the current one change nothing and send nothing.
    if (value < 1 || value > int(m_view.size()) || value - 1 == m_current)
        return; // the cursor stays: no scroll
    m_current = value - 1;
    m_bof = false;
    m_eof = false;
    notifyDataChange(nullptr);
    CurrentRecordChanged();
    doAfterScroll();
}

// ---- editing ------------------------------------------------------------------

void TDataSet::CheckBrowseMode() {
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    // Controls first write what the user typed into the buffer, which may set m_modified.
    notifyUpdateData();
    if (m_modified)
        Post();
    else
        Cancel();
}

void TDataSet::startNewRecord(bool append) {
    CheckActive();
    BeforeCurrentRecordChange();
    CheckBrowseMode();
    // The check comes after the pending record is closed, so that record is already posted or
    // dropped when the error is thrown.
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    Record record;
    record.values.assign(size_t(m_fields.size()), QVariant());
    // Defaults are set in the fresh record before it becomes the buffer, so a throwing
    // InitNewRecord leaves the old state.
    InitNewRecord(record);
    m_buffer = std::move(record);
    m_changedFields = 0;
    if (append) {
        // Appending places the new row after all stored ones; the cursor stays on the last stored
        // record (-1 in an empty view). Inserting places it at the current row, or at 0 when there
        // is none.
        m_insertAt = int(m_view.size());
        m_current = int(m_view.size()) - 1;
    } else {
        m_insertAt = m_current < 0 ? 0 : m_current;
    }
    m_modified = false;
    m_eof = m_bof = false;
    setState(TDataSetState::dsInsert);
    notifyViewChange();
    notifyDataChange(nullptr);
    CurrentRecordChanged();
    doAfterScroll();
}

void TDataSet::Insert() {
    startNewRecord(false);
}

void TDataSet::Append() {
    startNewRecord(true);
}

void TDataSet::Edit() {
    CheckActive();
    // A record already pending stays pending, unposted.
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return;
    // Editing an empty view starts a new record instead.
    if (m_view.empty()) {
        Insert();
        return;
    }
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    // The buffer is a full copy of the current record; the view row stays as stored until Post.
    m_buffer = m_view[size_t(m_current)];
    m_modified = false;
    m_changedFields = 0;
    setState(TDataSetState::dsEdit);
}

void TDataSet::Post() {
    CheckActive();
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    // Controls write their text into the buffer before required fields are checked; while controls
    // are disabled, UpdateData is not sent either.
    notifyUpdateData();
    checkRequiredFields();
    BeforeCurrentRecordChange();

    const bool inserting = m_state == TDataSetState::dsInsert;
    // An unchanged edit ends without calling storage and without moving the cursor.
    if (!inserting && !m_modified) {
        // Nothing was changed: nothing to store.
        m_buffer = Record();
        setState(TDataSetState::dsBrowse);
        notifyDataChange(nullptr);
        return;
    }
    Record record = std::move(m_buffer);
    try {
        if (inserting)
            InternalInsert(record);
        else
            InternalUpdate(m_view[size_t(m_current)], record);
    } catch (const std::exception& e) {
        // On failure the record goes back into the buffer and the state stays edit or insert, so
        // the user can correct it and post again. When another program refused the write,
        // dropAndReread discards it instead and rereads the view before the error goes on.
        m_buffer = std::move(record); // the record stays pending
        if (RefusedByOtherProgram(e))
            dropAndReread();
        throw;
    } catch (...) {
        m_buffer = std::move(record);
        throw;
    }

    // Only after storage succeeded does the view change.
    const bool rowsChanged = placeStoredRecord(std::move(record), inserting);
    m_buffer = Record();
    m_insertAt = -1;
    m_modified = false;
    m_changedFields = 0;
    m_eof = m_bof = m_view.empty();
    setState(TDataSetState::dsBrowse);
    if (rowsChanged)
        notifyViewChange();
    notifyDataChange(nullptr);
    CurrentRecordChanged();
}

void TDataSet::checkRequiredFields() const {
    for (const TField* field : m_fields)
        if (field->Required() && !m_buffer.values[size_t(field->Index())].isValid())
            throw rtl::EDatabaseError(
                QStringLiteral("Field '%1' must have a value").arg(field->FieldName()));
}

bool TDataSet::fitsAt(int position, const Record& record) const {
    const size_t i = size_t(position);
    // The record fits if it sorts strictly between its two neighbours; row i itself is the
    // record's old copy and is skipped.
    return (i == 0 || CompareRecords(m_view[i - 1], record) < 0) &&
           (i + 1 >= m_view.size() || CompareRecords(record, m_view[i + 1]) < 0);
}

bool TDataSet::placeStoredRecord(Record&& record, bool inserting) {
    // A record that keeps its place needs no range check: it was in range.
    const bool keepsPlace = !inserting && SamePlace(m_view[size_t(m_current)], record);
    // A record that leaves the range or no longer passes the filter is removed from the view.
    const bool belongs = (keepsPlace || InRange(record)) && passesFilter(record);
    const int oldPosition = inserting ? m_insertAt : m_current;
    if (!inserting) {
        // A record that still fits stays in its row and the row count is unchanged, so no
        // ViewChange is needed.
        if (belongs && (keepsPlace || fitsAt(m_current, record))) {
            m_view[size_t(m_current)] = std::move(record);
            return false;
        }
        m_view.erase(size_t(m_current));
    }
    if (belongs) {
        const int at = insertPosition(record);
        m_view.insert(size_t(at), std::move(record));
        m_current = at;
    } else {
        // A record that left the view leaves the cursor on the row that took its place, or on the
        // new last row; -1 if the view became empty.
        m_current = std::min(oldPosition, int(m_view.size()) - 1);
    }
    return true;
}

void TDataSet::dropPending() {
    m_buffer = Record();
    m_modified = false;
    m_changedFields = 0;
    m_insertAt = -1;
}

void TDataSet::Cancel() {
    CheckActive();
    // Cancelling an edit does not move the cursor, so only DataChange is sent.
    if (m_state == TDataSetState::dsEdit) {
        dropPending();
        setState(TDataSetState::dsBrowse);
        notifyDataChange(nullptr);
        return;
    }
    if (m_state != TDataSetState::dsInsert)
        return;
    BeforeCurrentRecordChange();
    dropPending();
    // After an Append on an empty view m_current is -1 and stays so.
    if (m_current >= int(m_view.size()))
        m_current = int(m_view.size()) - 1;
    m_eof = m_bof = m_view.empty();
    setState(TDataSetState::dsBrowse);
    notifyViewChange();
    notifyDataChange(nullptr);
    CurrentRecordChanged();
    doAfterScroll();
}

void TDataSet::Delete() {
    CheckActive();
    // Deleting a record not yet stored just cancels it.
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (m_view.empty())
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    BeforeCurrentRecordChange();
    try {
        InternalDelete(m_view[size_t(m_current)]);
    } catch (const std::exception& e) {
        if (RefusedByOtherProgram(e))
            dropAndReread();
        throw;
    }
    // The row goes from the view only after storage deleted it; the cursor then stays on the next
    // row, or the new last one.
    m_view.erase(size_t(m_current));
    if (m_current >= int(m_view.size()))
        m_current = int(m_view.size()) - 1;
    m_eof = m_bof = m_view.empty();
    if (m_state == TDataSetState::dsEdit) {
        dropPending();
        setState(TDataSetState::dsBrowse);
    }
    notifyViewChange();
    notifyDataChange(nullptr);
    CurrentRecordChanged();
    doAfterScroll();
}

// ---- filter -------------------------------------------------------------------

void TDataSet::setFilter(const QString& text) {
    // The whole text is examined before it replaces the old one.
    std::unique_ptr<FilterExpression> parsed;
    // A bad expression throws here, before the old filter or text is touched. On a closed dataset
    // without fields the text is only kept; setActive parses it on open.
    if (Active() || !m_fields.isEmpty())
        parsed = FilterExpression::Parse(text, m_fields, Name());
    if (Active()) {
        BeforeCurrentRecordChange();
        CheckBrowseMode();
    }
    // Without an expression before and after, the same records pass.
    const bool sameView = !m_filter && !parsed;
    m_filterText = text;
    m_filter = std::move(parsed);
    // A filter that is switched off keeps its new text and expression but leaves the view alone.
    if (Active() && m_filtered)
        refilter(sameView);
}

void TDataSet::setFiltered(bool value) {
    if (Active()) {
        BeforeCurrentRecordChange();
        CheckBrowseMode();
    }
    // Without an expression every record passes, filtering on or off.
    const bool sameView = !m_filter;
    m_filtered = value;
    if (Active())
        refilter(sameView);
}

void TDataSet::refilter(bool sameView) {
    // A view that stays the same is not read again (many thousand records
    // take a while): only its first record becomes current.
    if (sameView)
        First();
    else
        ReloadView();
}

// ---- bound controls -----------------------------------------------------------

void TDataSet::DisableControls() {
    // Calls nest; the state at the outermost call is remembered for the comparison in
    // EnableControls.
    if (m_disableCount++ == 0)
        m_stateWhenDisabled = m_state;
}

void TDataSet::EnableControls() {
    // An unmatched EnableControls does nothing.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // Notifications dropped while disabled are not replayed one by one; the last EnableControls
    // sends one DataChange and one ViewChange, and StateChange only if the state differs from the
    // one at the outermost DisableControls.
    if (m_state != m_stateWhenDisabled)
        notifyStateChange();
    notifyDataChange(nullptr);
    notifyViewChange();
    // Writes gathered while controls were disabled reach storage here.
    FlushStorage();
}

void TDataSet::DeferFollowing() {
    ++m_deferCount;
}

void TDataSet::ResumeFollowing() {
    // Counted like DisableControls; the last resume sends one DataChange.
    if (m_deferCount == 0 || --m_deferCount > 0)
        return;
    notifyDataChange(nullptr);
}

void TDataSet::addDataSource(TDataSource* source) {
    m_dataSources.emplace_back(source);
}

void TDataSet::removeDataSource(TDataSource* source) {
    // Entries for sources that no longer exist are dropped as well.
    std::erase_if(m_dataSources,
                  [source](const QPointer<TDataSource>& p) { return !p || p == source; });
}

void TDataSet::CurrentRecordChanged() {
    // By index: a receiver may bind or unbind data sources meanwhile.
    for (size_t i = 0; i < m_dataSources.size(); ++i)
        if (TDataSource* source = m_dataSources[i])
            source->masterChanged();
}

void TDataSet::BeforeCurrentRecordChange() {
    // By index: a receiver may bind or unbind data sources meanwhile.
    for (size_t i = 0; i < m_dataSources.size(); ++i)
        if (TDataSource* source = m_dataSources[i])
            source->masterAboutToChange();
}

void TDataSet::setState(TDataSetState state) {
    // Setting the same state sends no StateChange.
    if (m_state == state)
        return;
    m_state = state;
    notifyStateChange();
}

void TDataSet::doAfterScroll() {
    // A closed dataset never calls AfterScroll, even when a move ends here.
    if (AfterScroll && Active())
        AfterScroll(this);
}

template <class Signal> void TDataSet::notifySources(Signal signal) {
    // While controls are disabled, every kind of notification is dropped, not queued.
    if (m_disableCount > 0)
        return;
    // By index: a receiver may bind or unbind data sources meanwhile.
    for (size_t i = 0; i < m_dataSources.size(); ++i)
        if (TDataSource* source = m_dataSources[i])
            signal(*source);
}

void TDataSet::notifyDataChange(TField* field) {
    notifySources([field](TDataSource& source) { emit source.DataChange(field); });
}

void TDataSet::notifyStateChange() {
    notifySources([](TDataSource& source) { emit source.StateChange(); });
}

void TDataSet::notifyViewChange() {
    notifySources([](TDataSource& source) { emit source.ViewChange(); });
}

void TDataSet::notifyUpdateData() {
    notifySources([](TDataSource& source) { emit source.UpdateData(); });
}

} // namespace data
