/*
 * Binds a dataset to an engine table and serves the dataset base class through its Internal hooks.
 * Opening resolves the engine table, creates fields from its definition when none exist, and
 * derives index vectors over field positions: each field's engine column, the order fields of the
 * named index, and the range fields paired with a master's fields. Loading reads rows limited to
 * the master's current key values, in index order, with the filter's number comparisons applied by
 * the engine. Inserts, updates and deletes go to the engine with the last loaded version, and
 * master notifications reload the view when the master's key moves.
 */
#include "platform/data/Table.h"

#include "platform/data/DataSource.h"
#include "platform/data/Filter.h"
#include "platform/engine/Errors.h"
#include "platform/engine/Table.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>

namespace data {

namespace {

TFieldType fieldTypeOf(deskdb::FieldKind kind) {
    switch (kind) {
    case deskdb::FieldKind::String:
        return TFieldType::ftString;
    case deskdb::FieldKind::SmallInt:
        return TFieldType::ftSmallint;
    case deskdb::FieldKind::Integer:
        return TFieldType::ftInteger;
    case deskdb::FieldKind::Float:
        return TFieldType::ftFloat;
    case deskdb::FieldKind::AutoInc:
        return TFieldType::ftAutoInc;
    }
    return TFieldType::ftUnknown;
}

// Nulls sort first and equal each other. The type of a picks the rule: a string compares as text,
// two ints as ints, any other pair as doubles, so Int 3 against Double 3.0 gives 0.
int compareValues(const QVariant& a, const QVariant& b, bool noCase) {
    const bool an = !a.isValid(), bn = !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1); // nulls first
    if (a.typeId() == QMetaType::QString)
        return QString::compare(a.toString(), b.toString(),
                                noCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (a.typeId() == QMetaType::Int && b.typeId() == QMetaType::Int) {
        const int x = a.toInt(), y = b.toInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

TTable::TTable(QObject* parent) : TDataSet(parent) {}

// Leaves the master's detail list first so the master no longer calls into this table; Close may
// throw, and a destructor must not.
TTable::~TTable() {
    if (m_masterSource)
        m_masterSource->removeDetail(this);
    // A pending record is dropped, not stored.
    try {
        Close();
    } catch (const rtl::Exception&) {
    }
}

// Names, index and master links shape the columns, order and range only when opening, so they may
// change only while closed.
void TTable::checkConfigurable() const {
    if (Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

void TTable::setDatabaseName(const QString& name) {
    checkConfigurable();
    m_databaseName = name;
}

void TTable::setTableName(const QString& name) {
    checkConfigurable();
    m_tableName = name;
}

void TTable::setIndexName(const QString& name) {
    checkConfigurable();
    m_indexName = name;
}

TDataSource* TTable::MasterSource() const {
    return m_masterSource;
}

// Only a direct self link is refused. The old source drops this table before the new one adds it,
// so the old one stops notifying it.
void TTable::setMasterSource(TDataSource* source) {
    checkConfigurable();
    if (source && source->DataSet() == this)
        DatabaseError(QStringLiteral("Circular datalinks are not allowed"));
    if (m_masterSource)
        m_masterSource->removeDetail(this);
    m_masterSource = source;
    if (source)
        source->addDetail(this);
}

void TTable::setMasterFields(const QString& fields) {
    checkConfigurable();
    m_masterFields = fields;
}

bool TTable::CanModify() const {
    return Active() && m_table && !m_table->readOnly();
}

void TTable::FlushAll() {
    deskdb::Table::FlushAll();
}

void TTable::AwaitIntegrityChecks() {
    deskdb::Table::AwaitIntegrityChecks();
}

void TTable::FlushStorage() {
    // Called from EnableControls and Close, which callers use on their way
    // out (often from a destructor): a failed commit is reported, not thrown.
    if (!m_table)
        return;
    try {
        m_table->flush();
    } catch (const rtl::Exception& e) {
        deskdb::Table::ReportCommitError(e.message());
    }
}

void TTable::LockForWrite() {
    CheckActive();
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    m_table->lockForWrite();
}

// m_loadedVersion is taken in InternalLoad and handed by pointer to the engine's insert, update
// and remove; a mismatch with the engine's version triggers a full Refresh.
void TTable::RefreshIfChanged() {
    CheckActive();
    if (!(m_table->version() == m_loadedVersion))
        Refresh();
}

void TTable::StoreChanges() {
    CheckActive();
    m_table->flush();
}

// Only engine errors with one of these four codes count; any other exception gives false.
bool TTable::RefusedByOtherProgram(const std::exception& e) const {
    const auto* engineError = dynamic_cast<const rtl::EDBEngineError*>(&e);
    if (!engineError)
        return false;
    switch (engineError->errorCode()) {
    case deskdb::ErrBusy:
    case deskdb::ErrRecordChanged:
    case deskdb::ErrRecordDeleted:
    case deskdb::ErrMasterMissing:
        return true;
    default:
        return false;
    }
}

bool TTable::MasterRecordStored() {
    CheckActive();
    if (!m_masterSource)
        return true;
    return masterHolds(currentMasterValues());
}

// A missing or null key value cannot name a master record. Otherwise the key is looked up in the
// master's engine table after this table takes its write lock, and a hit is remembered with that
// write transaction, so ten inserts under one master in one transaction do one lookup. Master
// field names map through the master's own m_columns.
bool TTable::masterHolds(const QVariantList& values) {
    if (values.isEmpty())
        return false;
    for (const QVariant& v : values)
        if (!v.isValid())
            return false;
    auto* master = qobject_cast<TTable*>(m_masterSource->DataSet());
    if (!master || !master->m_table)
        return true; // a master of another kind keeps its records itself
    // Found under the lock this table still holds: nobody can have deleted it.
    if (m_table->hasPendingWrites() && m_masterFoundIn == m_table->writeTransaction() &&
        m_masterFound == values)
        return true;
    std::vector<int> columns;
    for (const QString& name : m_masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        columns.push_back(master->m_columns[size_t(master->FieldByName(name.trimmed())->Index())]);
    m_table->lockForWrite();
    if (!master->m_table->holdsUnderLock(columns, values))
        return false;
    m_masterFound = values;
    m_masterFoundIn = m_table->writeTransaction();
    return true;
}

// Every derived vector is built in a local before any member is assigned, so a throwing helper
// leaves the earlier state intact. Persistent fields are kept and only checked against the
// definition.
void TTable::InternalOpen() {
    std::shared_ptr<deskdb::Table> table = openEngineTable();
    const deskdb::TableDef& def = table->definition();
    if (Fields().isEmpty())
        createFieldsOf(def);
    std::vector<int> columns = columnsOfFields(def);
    std::vector<bool> noCase;
    std::vector<int> order = orderOfIndex(*table, noCase);
    std::vector<int> range = rangeOfMasterFields(order);

    m_table = std::move(table);
    m_columns = std::move(columns);
    m_orderFields = std::move(order);
    m_orderNoCase = std::move(noCase);
    m_rangeFields = std::move(range);
    m_range.clear();
    m_rangeActive = false;
    // Writes another program's conflict undid: show the table as it is stored.
    connect(m_table.get(), &deskdb::Table::reverted, this, [this] {
        if (Active() && State() == TDataSetState::dsBrowse)
            ReloadView();
    });
}

// Engine initialization and configuration failures become an EDatabaseError with the engine code
// and message; other engine errors pass through unchanged.
std::shared_ptr<deskdb::Table> TTable::openEngineTable() const {
    if (m_databaseName.isEmpty() || m_tableName.isEmpty())
        DatabaseError(QStringLiteral("Missing database or table name"));
    try {
        return deskdb::Table::Open(m_databaseName, m_tableName);
    } catch (const rtl::EDBEngineError& e) {
        if (e.errorCode() != deskdb::ErrEngineInit && e.errorCode() != deskdb::ErrConfig)
            throw;
        throw rtl::EDatabaseError(
            QStringLiteral("Cannot initialize the database engine (error %1): %2")
                .arg(e.errorCode())
                .arg(e.message()));
    }
}

// One field per definition entry, in definition order; string fields take the definition's size.
void TTable::createFieldsOf(const deskdb::TableDef& def) {
    for (const deskdb::FieldDef& f : def.fields) {
        TField* field = nullptr;
        switch (f.kind) {
        case deskdb::FieldKind::String:
            field = AddField<TStringField>(f.name, f.size);
            break;
        case deskdb::FieldKind::SmallInt:
            field = AddField<TSmallintField>(f.name);
            break;
        case deskdb::FieldKind::Integer:
            field = AddField<TIntegerField>(f.name);
            break;
        case deskdb::FieldKind::Float:
            field = AddField<TFloatField>(f.name);
            break;
        case deskdb::FieldKind::AutoInc:
            field = AddField<TAutoIncField>(f.name);
            break;
        }
        field->setRequired(f.required);
    }
}

// Maps each field position to its engine column by name: fields Name, Id over columns Id, Name
// give [1, 0]. A missing column or a differing type throws.
std::vector<int> TTable::columnsOfFields(const deskdb::TableDef& def) const {
    std::vector<int> columns;
    for (const TField* field : Fields()) {
        const int column = def.fieldIndex(field->FieldName());
        if (column < 0)
            DatabaseError(QStringLiteral("Field '%1' not found").arg(field->FieldName()));
        const TFieldType actual = fieldTypeOf(def.fields[column].kind);
        if (actual != field->DataType())
            DatabaseError(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                              .arg(field->FieldName(), FieldTypeName(field->DataType()),
                                   FieldTypeName(actual)));
        columns.push_back(column);
    }
    return columns;
}

// Without an index name the order is empty and CompareRecords orders by row key alone. Each order
// field gets the index's single case flag, kept parallel in noCase.
std::vector<int> TTable::orderOfIndex(const deskdb::Table& table, std::vector<bool>& noCase) const {
    std::vector<int> order;
    noCase.clear();
    if (m_indexName.isEmpty())
        return order;
    const deskdb::IndexDef& index = table.index(m_indexName);
    for (const QString& name : index.fields) {
        const TField* field = FindField(name);
        if (!field)
            DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        order.push_back(field->Index());
        noCase.push_back(index.caseInsensitive);
    }
    return order;
}

// Without an index each master field name is looked up among this table's own fields. With an
// index the i-th master field pairs with the i-th index field whatever its name, and more master
// fields than index fields throws.
std::vector<int> TTable::rangeOfMasterFields(const std::vector<int>& order) const {
    std::vector<int> range;
    if (!m_masterSource)
        return range;
    const QStringList masterNames = m_masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (masterNames.isEmpty())
        DatabaseError(QStringLiteral("No master fields given"));
    for (int i = 0; i < masterNames.size(); ++i) {
        if (order.empty()) {
            range.push_back(FieldByName(masterNames[i].trimmed())->Index());
            continue;
        }
        if (i >= int(order.size()))
            DatabaseError(
                QStringLiteral("Master fields do not match the index %1").arg(m_indexName));
        range.push_back(order[size_t(i)]);
    }
    return range;
}

// Disconnects so a later reverted signal from the engine table no longer reaches this closed
// table.
void TTable::InternalClose() {
    if (m_table)
        disconnect(m_table.get(), nullptr, this, nullptr);
    m_table.reset();
    m_range.clear();
    m_rangeActive = false;
}

// Empty when there is no master or it is closed; otherwise one value per listed master field,
// nulls included.
QVariantList TTable::currentMasterValues() const {
    QVariantList values;
    if (!m_masterSource)
        return values;
    const TDataSet* master = m_masterSource->DataSet();
    if (!master || !master->Active())
        return values;
    for (const QString& name : m_masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        values << master->FieldByName(name.trimmed())->Value();
    return values;
}

namespace {

deskdb::NumberCondition::Op engineOp(FilterExpression::Op op) {
    using E = deskdb::NumberCondition::Op;
    switch (op) {
    case FilterExpression::Op::Less:
        return E::Less;
    case FilterExpression::Op::LessEqual:
        return E::LessEqual;
    case FilterExpression::Op::Greater:
        return E::Greater;
    case FilterExpression::Op::GreaterEqual:
        return E::GreaterEqual;
    case FilterExpression::Op::Equal:
        return E::Equal;
    case FilterExpression::Op::NotEqual:
        break;
    }
    return E::NotEqual;
}

} // namespace

// The range is taken afresh from the master on each load and kept for InRange and InitNewRecord. A
// null key value leaves the range active but the view empty, and InRange then rejects every
// record.
std::vector<TDataSet::Record> TTable::InternalLoad() {
    std::vector<Record> records;
    std::vector<int> rangeColumns;
    if (m_masterSource) {
        m_range = currentMasterValues();
        m_rangeActive = !m_range.isEmpty();
        // No master record (closed master, or a new one without its key yet): an empty view.
        if (!m_rangeActive)
            return records;
        for (const QVariant& v : m_range)
            if (!v.isValid())
                return records;
        for (int f : m_rangeFields)
            rangeColumns.push_back(m_columns[size_t(f)]);
    }
    // Read in index order, so the view rarely needs sorting.
    std::vector<int> orderColumns;
    for (int f : m_orderFields)
        orderColumns.push_back(m_columns[size_t(f)]);
    // Comparisons of number fields are left to the engine, so records the
    // filter drops are never read.
    std::vector<deskdb::NumberCondition> conditions;
    if (const FilterExpression* filter = ActiveFilter())
        for (const FilterExpression::NumberComparison& c : filter->NumberComparisons())
            conditions.push_back({m_columns[size_t(c.field)], engineOp(c.op), c.number});
    // Read before the rows: a change committed meanwhile makes the view look
    // older than it is, never newer.
    m_loadedVersion = m_table->version();
    std::vector<deskdb::Row> rows =
        m_table->select(m_columns, rangeColumns, m_range, orderColumns, conditions);
    records.reserve(rows.size());
    for (deskdb::Row& row : rows)
        records.push_back(Record{row.rowid, std::move(row.values)});
    return records;
}

// An empty order counts as view order too, since both sides then order by row id alone.
bool TTable::LoadsInViewOrder() const {
    // The engine orders by the index's fields and then the row id, as
    // CompareRecords does; numbers (nulls first) compare alike on both sides,
    // texts need not (the index may ignore letter case).
    return std::none_of(m_orderFields.begin(), m_orderFields.end(), [this](int f) {
        return Fields().at(f)->DataType() == TFieldType::ftString;
    });
}

// The record's own range values are checked, so a record given another key must still find its
// master; a miss throws ErrMasterMissing, which RefusedByOtherProgram counts as a refusal.
void TTable::InternalInsert(Record& record) {
    if (m_masterSource) {
        QVariantList values;
        for (int f : m_rangeFields)
            values << record.values[size_t(f)];
        if (!masterHolds(values))
            throw rtl::EDBEngineError(QStringLiteral("Master record missing"),
                                      deskdb::ErrMasterMissing);
    }
    record.key = m_table->insert(m_columns, record.values, &m_loadedVersion);
}

void TTable::InternalUpdate(const Record& before, Record& after) {
    m_table->update(before.key, m_columns, before.values, after.values, &m_loadedVersion,
                    ChangedFields());
    after.key = before.key;
}

void TTable::InternalDelete(const Record& record) {
    m_table->remove(record.key, m_columns, record.values, &m_loadedVersion);
}

// The first differing order field decides; equal records fall back to the row key, so distinct
// rows never compare equal. With order Name then Id, (Ann, 7) sorts before (Bob, 1).
int TTable::CompareRecords(const Record& a, const Record& b) const {
    for (size_t i = 0; i < m_orderFields.size(); ++i) {
        const size_t f = size_t(m_orderFields[i]);
        const int c = compareValues(a.values[f], b.values[f], m_orderNoCase[i]);
        if (c != 0)
            return c;
    }
    return a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
}

// Order and range fields form a bit set, field 2 giving bit 0b100; a field past bit 63 sets every
// bit, so any change then counts. If no written field is in the set the place stands without
// comparing values.
bool TTable::SamePlace(const Record& before, const Record& after) const {
    // Fields nobody wrote hold what they held.
    quint64 placeFields = 0;
    for (int f : m_orderFields)
        placeFields |= f < 64 ? quint64(1) << f : ~quint64(0);
    for (int f : m_rangeFields)
        placeFields |= f < 64 ? quint64(1) << f : ~quint64(0);
    if ((ChangedFields() & placeFields) == 0)
        return true;
    const auto same = [&](int f) {
        const QVariant& a = before.values[size_t(f)];
        const QVariant& b = after.values[size_t(f)];
        // Int 3 and Double 3.0 compare equal, but the differing type still counts as a move.
        return a.isValid() == b.isValid() && compareValues(a, b, false) == 0 &&
               a.typeId() == b.typeId();
    };
    return std::all_of(m_orderFields.begin(), m_orderFields.end(), same) &&
           std::all_of(m_rangeFields.begin(), m_rangeFields.end(), same);
}

// With a master but no active range nothing is in range; a null on either side fails.
bool TTable::InRange(const Record& record) const {
    if (!m_masterSource)
        return true;
    if (!m_rangeActive)
        return false;
    for (size_t i = 0; i < m_rangeFields.size(); ++i) {
        const QVariant& v = record.values[size_t(m_rangeFields[i])];
        const QVariant& r = m_range.at(qsizetype(i));
        if (!v.isValid() || !r.isValid() || compareValues(v, r, false) != 0)
            return false;
    }
    return true;
}

// Integer range values go through the field's checkRange before being stored.
void TTable::InitNewRecord(Record& record) {
    // A new detail record holds the master's key from the start.
    if (!m_masterSource || !m_rangeActive)
        return;
    for (size_t i = 0; i < m_rangeFields.size(); ++i) {
        const QVariant& v = m_range.at(qsizetype(i));
        TField* field = Fields().at(m_rangeFields[i]);
        if (v.isValid())
            if (auto* intField = qobject_cast<TIntegerField*>(field))
                intField->checkRange(v.toDouble());
        record.values[size_t(m_rangeFields[i])] = v;
    }
}

// Settles any pending edit before the master moves and the detail's range changes.
void TTable::masterAboutToChange() {
    if (Active())
        CheckBrowseMode();
}

// Reloads only when the key values, or whether there are any, differ from the last load: a master
// moving from CustNo 5 to 7 gives [7] against [5] and reloads.
void TTable::masterChanged() {
    if (!Active())
        return;
    const TDataSet* master = m_masterSource ? m_masterSource->DataSet() : nullptr;
    if (!master || !master->Active()) {
        // The master closes only when the program ends: a pending record is
        // dropped then, not stored.
        Cancel();
    }
    const QVariantList values = currentMasterValues();
    if (values == m_range && m_rangeActive == !values.isEmpty())
        return;
    // Settled already in masterAboutToChange; settle again in case the master moved on its own.
    CheckBrowseMode();
    ReloadView();
}

} // namespace data
