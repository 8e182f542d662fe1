/*
 * Opens table files, which are SQLite databases, and runs record reads and writes against them. A
 * process-wide registry, keyed by canonical path, hands out one shared Table per file. Opening
 * goes through Qt Sql: it picks a read-only or read-write connection, reads the format mark and
 * definition from the meta table, starts a background quick_check, parses the definition, matches
 * the stored columns and takes the native sqlite3 handle. Record statements are prepared on that
 * handle and cached by key. The first write opens an IMMEDIATE transaction after the integrity
 * check has finished, and a queued call commits it, so writes made before control returns to the
 * event loop share one transaction. A data version and an own-change counter let update and remove
 * skip comparing whole rows when nothing can have changed since the caller read them.
 */
#include "platform/engine/Table.h"

#include "platform/engine/Config.h"
#include "platform/engine/Errors.h"
#include "platform/engine/Storage_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtDebug>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace deskdb {

namespace {

using storage::quoted;

// Holds weak pointers, so the registry never keeps a table alive; expired entries are dropped in
// the destructor, and OpenFile replaces them.
QHash<QString, std::weak_ptr<Table>>& registry() {
    static QHash<QString, std::weak_ptr<Table>> tables;
    return tables;
}

// Read by openDatabase for each new connection; setBusyTimeout changes it and also applies it to
// the handles already open.
int& busyTimeoutMs() {
    static int ms = 5000;
    return ms;
}

// Empty until setCommitErrorHandler sets it; while empty, commit errors go to qWarning.
std::function<void(const QString&)>& commitErrorHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}

// Qt's driver gives the native code as text. Masking with 0xff keeps the primary SQLite code, so
// an extended code such as 517 (5 plus 2 shifted by 8) compares as SQLITE_BUSY (5). The result is
// -1 when the text is not a number.
int nativeCode(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

// The driver's own text is preferred. simplified() folds line breaks and runs of spaces so the
// message fits on one line.
QString errorText(const QSqlError& error) {
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    return text.simplified();
}

} // namespace

// Called at the start of every open, so a missing driver is reported before any file is touched.
void Table::CheckEngine() {
    // The tables are SQLite files read through Qt Sql's SQLite driver.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        EngineError(ErrEngineInit, QStringLiteral("The SQLite driver of Qt Sql is not available"));
}

// The table name is checked before it is joined to the folder, so it cannot name a path outside
// the alias folder.
std::shared_ptr<Table> Table::Open(const QString& alias, const QString& tableName) {
    CheckEngine();
    const QString folder = AliasFolder(alias);
    if (!IsValidTableName(tableName))
        EngineError(ErrTableMissing, QStringLiteral("Invalid table name: '%1'").arg(tableName));
    return OpenFile(QDir(folder).absoluteFilePath(tableName));
}

// Existence and regular-file checks come before the registry lookup, so a vanished file is
// reported rather than served from the registry.
std::shared_ptr<Table> Table::OpenFile(const QString& path) {
    CheckEngine();
    const QFileInfo info(path);
    if (!info.exists())
        EngineError(ErrTableMissing,
                    QStringLiteral("Table does not exist: %1").arg(info.absoluteFilePath()));
    if (!info.isFile())
        EngineError(
            ErrNotATable,
            QStringLiteral("Not a table of the database engine: %1").arg(info.absoluteFilePath()));
    // The canonical path is the registry key, so two spellings of the same file share one Table
    // and one connection.
    const QString key = info.canonicalFilePath();
    if (auto existing = registry().value(key).lock())
        return existing;
    // The table is registered only after openConnection returns, so a failed open leaves no
    // registry entry.
    auto table = std::make_shared<Table>(Passkey{}, key);
    table->openConnection();
    registry().insert(key, table);
    return table;
}

// Qt Sql connection names must be unique within the process; the counter gives each Table its own
// name, such as "deskdb-3".
Table::Table(Passkey, QString path) : m_path(std::move(path)) {
    static int counter = 0;
    m_connectionName = QStringLiteral("deskdb-%1").arg(++counter);
}

// The entry is erased only when it has expired, because a newer Table for the same path may
// already own it.
Table::~Table() {
    auto& tables = registry();
    auto it = tables.find(m_path);
    if (it != tables.end() && it->expired())
        tables.erase(it);
    // A destructor cannot let the commit error escape, so the error goes to the handler or to the
    // log.
    try {
        flush();
    } catch (const rtl::Exception& e) {
        if (auto& handler = commitErrorHandler())
            handler(e.message());
        else
            qWarning("%s", qPrintable(e.message()));
    }
    // The checking thread must finish before the connection and the object go away.
    if (m_integrity.valid())
        m_integrity.wait();
    m_statements.clear(); // finalized before the connection closes
    m_handle = nullptr;
    if (m_db.isValid())
        m_db.close();
    // The handle is released before removeDatabase, because Qt reports a connection that is still
    // in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// The folder must also be writable, because WAL mode creates its side files next to the table;
// otherwise the file is opened read-only.
void Table::openConnection() {
    const QFileInfo info(m_path);
    m_readOnly = !info.isWritable() || !QFileInfo(info.absolutePath()).isWritable();
    openDatabase(m_readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw"));
    // The definition is read first because readDefinitionJson may reopen the file as immutable,
    // and the integrity check copies the URI that is final after that.
    const QString definitionJson = readDefinitionJson();
    // The check starts before the parse and column checks, so it runs beside them and beside the
    // first reads.
    startIntegrityCheck();
    try {
        // A definition that does not parse means the file is not one of this engine's tables.
        m_def = TableDef::fromJson(definitionJson.toUtf8());
    } catch (const rtl::Exception&) {
        notATable(QStringLiteral("bad definition"));
    }
    checkStoredColumns();
    takeNativeHandle();
    if (!m_readOnly)
        setJournalPragmas();
}

void Table::notATable(const QString& why) const {
    EngineError(ErrNotATable,
                QStringLiteral("Not a table of the database engine: %1%2")
                    .arg(m_path, why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why)));
}

// (Re)opens the Qt Sql connection with the file URI's parameters.
void Table::openDatabase(const QString& params) {
    // The old connection is closed and removed first so that its name can be registered again.
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    // QSQLITE_OPEN_URI makes SQLite read the "?mode=..." part of the database name, which would
    // otherwise be taken as part of the file name.
    m_db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs()) +
        (m_readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    // The path is fully encoded as a file URL, so spaces or '?' in folder names survive the URI
    // parse before the parameters are appended.
    m_db.setDatabaseName(QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded) + params);
    if (!m_db.open())
        EngineError(
            ErrNotATable,
            QStringLiteral("Cannot open table %1: %2").arg(m_path, errorText(m_db.lastError())));
}

// The engine's own mark and the table definition, from the meta table.
QString Table::readDefinitionJson() {
    // At most one retry happens, and only on attempt 0 of a read-only file; every other path
    // returns or ends in an error.
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("SELECT key, value FROM %1").arg(storage::kMeta))) {
            QString format, definitionJson;
            while (q.next()) {
                if (q.value(0).toString() == QLatin1String("format"))
                    format = q.value(1).toString();
                else if (q.value(0).toString() == QLatin1String("definition"))
                    definitionJson = q.value(1).toString();
            }
            // Both the format "1" and a non-empty definition are needed; a SQLite file made by
            // anything else fails here.
            if (format != storage::kFormat || definitionJson.isEmpty())
                notATable(QStringLiteral("unknown format"));
            return definitionJson;
        }
        const int code = nativeCode(q.lastError());
        // A read-only folder cannot take the WAL index; such a file can only be read as it stands.
        if (m_readOnly && attempt == 0 && (code == SQLITE_CANTOPEN || code == SQLITE_READONLY)) {
            // immutable=1 tells SQLite the file cannot change, so it needs no locks or WAL index
            // in the unwritable folder.
            openDatabase(QStringLiteral("?mode=ro&immutable=1"));
            continue;
        }
        if (code == SQLITE_NOTADB)
            notATable(QStringLiteral("file is not a database"));
        if (code == SQLITE_CORRUPT)
            EngineError(ErrTableDamaged, QStringLiteral("Table is damaged: %1").arg(m_path));
        if (code == SQLITE_BUSY)
            EngineError(ErrBusy, QStringLiteral("Table is busy: %1").arg(m_path));
        // SQLITE_ERROR usually means the meta table is missing, so no further reason is added.
        if (code == SQLITE_ERROR)
            notATable(QString());
        notATable(errorText(q.lastError()));
    }
}

namespace {

// The whole file's structure checked on a connection of its own, made in the
// checking thread: true unless the check finds the file damaged.
bool FileIsSound(const QByteArray& uri) {
    // The check uses its own read-only connection because it runs on another thread; Qt's
    // connection and its handle stay on the owning thread.
    sqlite3* db = nullptr;
    bool sound = true;
    // A file that cannot be opened here stays sound: this check only reports damage, and open
    // problems surface on the main connection.
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        // quick_check returns the single row "ok" when the structure is sound and otherwise rows
        // that describe the problems.
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                sound = text && std::strcmp(text, "ok") == 0;
            }
        }
        // rc comes from whichever of prepare or step ran last; corruption reported as an error
        // counts as damage just as a non-"ok" row does.
        const int code = rc & 0xff;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            sound = false;
        sqlite3_finalize(st);
    }
    // sqlite3_close_v2 also releases a handle whose open failed, and does nothing when it is null.
    sqlite3_close_v2(db);
    return sound;
}

} // namespace

void Table::startIntegrityCheck() {
    // As long as reading all the rows: it runs beside the first reads,
    // and whoever needs the table sound waits for it.
    QString uri = m_db.databaseName();
    // The checking connection never asks for write access; an immutable=1 parameter, if present,
    // is kept.
    uri.replace(QStringLiteral("mode=rw"), QStringLiteral("mode=ro"));
    // The URI is captured as UTF-8 by value because the lambda runs on another thread after this
    // function returns.
    m_integrity = std::async(std::launch::async, [uri = uri.toUtf8()] { return FileIsSound(uri); });
}

void Table::awaitIntegrity() {
    // get() can be called once; the result is kept in m_damaged, so later calls still reject a
    // damaged table.
    if (m_integrity.valid())
        m_damaged = !m_integrity.get();
    if (m_damaged)
        EngineError(ErrTableDamaged, QStringLiteral("Table is damaged: %1").arg(m_path));
}

void Table::AwaitIntegrityChecks() {
    // The values are copied so the loop walks a fixed list. The first damaged table stops the loop
    // with its error.
    const auto tables = registry().values();
    for (const auto& weak : tables)
        if (auto table = weak.lock())
            table->awaitIntegrity();
}

// The stored columns must be the declared ones.
void Table::checkStoredColumns() {
    QStringList columns;
    QSqlQuery q(m_db);
    // Column 1 of each table_info row is the column name. If the query fails the list stays empty,
    // which matches no definition that has fields.
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(storage::kRecords)))
        while (q.next())
            columns << q.value(1).toString();
    QStringList declared;
    for (const FieldDef& f : m_def.fields)
        declared << f.name;
    // Names, order and letter case must all match the declared fields exactly.
    if (columns != declared)
        notATable(QStringLiteral("its fields do not match its definition"));
}

// The record statements run on the SQLite connection under Qt Sql's.
void Table::takeNativeHandle() {
    // Qt's SQLite driver exposes its connection as a QVariant of type "sqlite3*". Statements on it
    // share Qt's connection and its transaction state.
    const QVariant handle = m_db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3* const*>(handle.data());
    if (!m_handle)
        EngineError(ErrIo,
                    QStringLiteral("Cannot open table %1: no SQLite connection").arg(m_path));
}

void Table::setJournalPragmas() {
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.finish();
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    q.finish();
}

void Table::setBusyTimeout(int milliseconds) {
    busyTimeoutMs() = milliseconds;
    for (const auto& weak : registry())
        if (auto table = weak.lock(); table && table->m_handle)
            sqlite3_busy_timeout(table->m_handle, milliseconds);
}

int Table::busyTimeout() {
    return busyTimeoutMs();
}

const IndexDef& Table::index(const QString& name) const {
    // The index must exist both in the definition and as a SQLite index on the records table;
    // otherwise the lookup fails with ErrIndexMissing.
    const IndexDef* def = m_def.findIndex(name);
    bool present = false;
    if (def) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral(
            "SELECT 1 FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND name = ?"));
        q.addBindValue(storage::kRecords);
        q.addBindValue(def->name);
        present = q.exec() && q.next();
    }
    if (!present)
        EngineError(ErrIndexMissing, QStringLiteral("Index does not exist: %1 (table %2)")
                                         .arg(name, QFileInfo(m_path).fileName()));
    return *def;
}

namespace {

// Positions of a caller's columns in increasing column order. Write
// statements are cached by the set of their columns, so they name and bind
// the columns in this order, whatever order the caller gives them in.
class ColumnOrder {
public:
    // 64 is the limit because column sets are also kept as bits of a quint64 in statement keys.
    explicit ColumnOrder(const std::vector<int>& columns) : m_size(int(columns.size())) {
        if (columns.size() > m_at.size())
            EngineError(ErrBadDefinition, QStringLiteral("More than 64 columns in one record"));
        // Callers mostly give the columns in order already.
        m_inOrder = std::is_sorted(columns.begin(), columns.end());
        if (m_inOrder)
            return;
        // Example: columns {5, 2, 7} are not sorted. m_at starts as {0, 1, 2} and sorts by column
        // to {1, 0, 2}, so entry 0 is caller position 1 (column 2), entry 1 is position 0 (column
        // 5) and entry 2 is position 2 (column 7).
        for (int i = 0; i < m_size; ++i)
            m_at[size_t(i)] = i;
        std::sort(m_at.begin(), m_at.begin() + m_size,
                  [&](int x, int y) { return columns[size_t(x)] < columns[size_t(y)]; });
    }
    int size() const { return m_size; }
    // The position, among the caller's columns, of the k-th in column order.
    size_t operator[](int k) const { return m_inOrder ? size_t(k) : size_t(m_at[size_t(k)]); }

private:
    std::array<int, 64> m_at; // the first m_size are set unless in order
    int m_size;
    bool m_inOrder;
};

// Whether two values of a column are the same (nulls alike; numbers and
// texts exactly).
bool sameValue(const QVariant& a, const QVariant& b) {
    // An invalid QVariant and a null one both count as null, and two nulls are the same value.
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    const int type = a.typeId();
    // Values of different types fall back to QVariant comparison, which may convert between them.
    if (type != b.typeId())
        return a == b;
    switch (type) {
    // Doubles are compared bit-exactly as numbers, so 0.1 + 0.2 is not the same value as 0.3.
    case QMetaType::Double:
        return *static_cast<const double*>(a.constData()) ==
               *static_cast<const double*>(b.constData());
    case QMetaType::Int:
        return *static_cast<const int*>(a.constData()) == *static_cast<const int*>(b.constData());
    case QMetaType::QString:
        return *static_cast<const QString*>(a.constData()) ==
               *static_cast<const QString*>(b.constData());
    default:
        return a == b;
    }
}

// Resets a statement when the step that used it is over.
struct ResetGuard {
    // Resetting ends the statement's read so that no read transaction lingers, and the cached
    // statement can run again. Bindings are not cleared, so every use binds all parameters again.
    sqlite3_stmt* st;
    ~ResetGuard() { sqlite3_reset(st); }
};

} // namespace

void Table::StatementDeleter::operator()(sqlite3_stmt* st) const {
    sqlite3_finalize(st);
}

// Returns null when no statement with this key has been prepared yet.
sqlite3_stmt* Table::cachedStatement(const StatementKey& key) const {
    const auto it = m_statements.find(key);
    return it != m_statements.end() ? it->second.get() : nullptr;
}

sqlite3_stmt* Table::prepare(const StatementKey& key, const QString& sqlText) {
    const QByteArray sql = sqlText.toUtf8();
    sqlite3_stmt* st = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused, since it stays
    // in m_statements until the table closes.
    const int rc = sqlite3_prepare_v3(m_handle, sql.constData(), int(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        // prepare may leave a partial statement; finalizing it, even when it is null, releases it
        // before fail reports the error.
        sqlite3_finalize(st);
        fail(rc, QStringLiteral("prepare"));
    }
    // The cache owns the statement from here; StatementDeleter finalizes it when the cache is
    // cleared.
    m_statements.emplace(key, Statement(st));
    return st;
}

// SQLite parameter positions start at 1. The value is converted by the column's declared kind, not
// by its own type.
void Table::bind(sqlite3_stmt* st, int position, int column, const QVariant& value) const {
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(st, position);
        return;
    }
    // Values as the data layer holds them (double, int, QString) are taken
    // as they are; anything else is converted.
    const int type = value.typeId();
    switch (m_def.fields[column].kind) {
    case FieldKind::String: {
        if (type == QMetaType::QString) {
            const auto* text = static_cast<const QString*>(value.constData());
            // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the
            // text, because the QString may not outlive the binding.
            sqlite3_bind_text16(st, position, text->utf16(), int(text->size() * 2),
                                SQLITE_TRANSIENT);
            break;
        }
        const QString text = value.toString();
        sqlite3_bind_text16(st, position, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        break;
    }
    case FieldKind::Float:
        sqlite3_bind_double(st, position,
                            type == QMetaType::Double
                                ? *static_cast<const double*>(value.constData())
                                : value.toDouble());
        break;
    // SmallInt, Integer and AutoInc all bind as 64-bit integers.
    default:
        sqlite3_bind_int64(st, position,
                           type == QMetaType::Int ? *static_cast<const int*>(value.constData())
                                                  : value.toLongLong());
        break;
    }
}

QVariant Table::column(sqlite3_stmt* st, int index, int column) const {
    if (sqlite3_column_type(st, index) == SQLITE_NULL)
        return QVariant();
    switch (m_def.fields[column].kind) {
    case FieldKind::String: {
        const auto* text = static_cast<const QChar*>(sqlite3_column_text16(st, index));
        // The byte count divided by two gives the number of UTF-16 units.
        return QString(text, sqlite3_column_bytes16(st, index) / 2);
    }
    case FieldKind::Float:
        return sqlite3_column_double(st, index);
    default:
        // Every integer kind is handed back as int.
        return static_cast<int>(sqlite3_column_int64(st, index));
    }
}

std::vector<Row> Table::select(const std::vector<int>& columns,
                               const std::vector<int>& rangeColumns,
                               const QVariantList& rangeValues,
                               const std::vector<int>& orderColumns,
                               const std::vector<NumberCondition>& conditions) {
    // Indexed by the operator's enum value, so the order of this table must follow that enum.
    static const char* const kOperators[] = {" < ?", " <= ?", " > ?", " >= ?", " = ?", " <> ?"};
    // The key encodes the selected, range and order columns and each condition's column:op,
    // separated by '|'. For example, columns {1, 2} with no range, order or conditions give
    // "S,1,2|||". Equal queries therefore reuse one statement.
    QString key = QStringLiteral("S");
    for (int c : columns)
        key += QLatin1Char(',') + QString::number(c);
    key += QLatin1Char('|');
    for (int c : rangeColumns)
        key += QLatin1Char(',') + QString::number(c);
    key += QLatin1Char('|');
    for (int c : orderColumns)
        key += QLatin1Char(',') + QString::number(c);
    key += QLatin1Char('|');
    for (const NumberCondition& c : conditions) {
        const FieldKind kind = m_def.fields[size_t(c.column)].kind;
        // Conditions bind doubles, so they are refused on text columns before anything is
        // prepared.
        if (kind == FieldKind::String)
            throw std::invalid_argument("number condition on a text column");
        key += QLatin1Char(',') + QString::number(c.column) + QLatin1Char(':') +
               QString::number(int(c.op));
    }
    sqlite3_stmt* st = statement({'S', 0, 0, key}, [&] {
        QStringList names;
        // rowid is always result column 0, which is why field values start at index 1 below.
        names << QStringLiteral("rowid");
        for (int c : columns)
            names << quoted(m_def.fields[c].name);
        QString sql = QStringLiteral("SELECT %1 FROM %2")
                          .arg(names.join(QStringLiteral(", ")), storage::kRecords);
        QStringList where;
        for (int c : rangeColumns)
            where << quoted(m_def.fields[c].name) + QStringLiteral(" = ?");
        for (const NumberCondition& c : conditions)
            where << quoted(m_def.fields[size_t(c.column)].name) +
                         QLatin1String(kOperators[int(c.op)]);
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        QStringList order;
        for (int c : orderColumns)
            order << quoted(m_def.fields[c].name);
        // rowid is always the last sort key, so rows that tie on the order columns come back in a
        // fixed order.
        order << QStringLiteral("rowid");
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
        return sql;
    });
    ResetGuard guard{st};
    // Range values are bound first and conditions after them, in the same order as the WHERE
    // terms. A missing range value becomes an invalid QVariant and binds as null.
    for (int i = 0; i < int(rangeColumns.size()); ++i)
        bind(st, i + 1, rangeColumns[size_t(i)], rangeValues.value(i));
    for (size_t i = 0; i < conditions.size(); ++i)
        sqlite3_bind_double(st, int(rangeColumns.size() + i) + 1, conditions[i].value);
    std::vector<Row> rows;
    const int n = int(columns.size());
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Row row;
        row.rowid = sqlite3_column_int64(st, 0);
        row.values.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            row.values.push_back(column(st, i + 1, columns[size_t(i)]));
        rows.push_back(std::move(row));
    }
    // Anything other than SQLITE_DONE means the read stopped on an error.
    if (rc != SQLITE_DONE)
        fail(rc, QStringLiteral("read"));
    return rows;
}

void Table::checkValue(const FieldDef& f, const QVariant& v) const {
    // AutoInc values are assigned by the table, so the caller's value is never checked.
    if (f.kind == FieldKind::AutoInc)
        return;
    if (!v.isValid() || v.isNull()) {
        if (f.required)
            EngineError(ErrFieldRequired, QStringLiteral("Field value required: %1").arg(f.name));
        return;
    }
    switch (f.kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer: {
        const qlonglong x = v.toLongLong();
        // Example: 40000 in a SmallInt field is above 32767 and is rejected; Integer fields use
        // the 32-bit limits.
        const qlonglong lo = f.kind == FieldKind::SmallInt ? -32768 : INT_MIN;
        const qlonglong hi = f.kind == FieldKind::SmallInt ? 32767 : INT_MAX;
        if (x < lo || x > hi)
            EngineError(ErrValueOutOfRange,
                        QStringLiteral("Value out of range for field %1: %2").arg(f.name).arg(x));
        break;
    }
    case FieldKind::String:
        // Length is counted in QString units, so a character outside the Basic Multilingual Plane
        // counts as two.
        if (v.toString().size() > f.size)
            EngineError(ErrValueOutOfRange,
                        QStringLiteral("Text too long for field %1 (at most %2 characters)")
                            .arg(f.name)
                            .arg(f.size));
        break;
    default:
        break;
    }
}

void Table::checkRow(const std::vector<int>& columns, const std::vector<QVariant>& values) const {
    // Each given column sets its bit, for example columns {0, 3} give 0b1001. A required field
    // whose bit is clear is missing from the row; a given but null value was already caught by
    // checkValue.
    quint64 given = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        given |= quint64(1) << columns[i];
        checkValue(m_def.fields[columns[i]], values[i]);
    }
    for (int i = 0; i < m_def.fields.size(); ++i)
        if (!(given & (quint64(1) << i)) && m_def.fields[i].required &&
            m_def.fields[i].kind != FieldKind::AutoInc)
            EngineError(ErrFieldRequired,
                        QStringLiteral("Field value required: %1").arg(m_def.fields[i].name));
}

bool Table::sqliteInTransaction() const {
    // SQLite leaves autocommit mode only while a transaction is open on the connection.
    return m_handle && sqlite3_get_autocommit(m_handle) == 0;
}

void Table::fail(int rc, const QString& what) {
    // The message is read first because later SQLite calls would replace it.
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_handle));
    const bool hadTransaction = m_inTransaction;
    // The engine believed a transaction was open, but SQLite has left it. Bumping m_ownChanges
    // makes every saved Version stale, and reverted tells listeners to read again.
    if (m_inTransaction && !sqliteInTransaction()) {
        // SQLite undid the whole transaction (disk full, I/O error ...).
        m_inTransaction = false;
        ++m_ownChanges;
        emit reverted();
    }
    const int code = rc & 0xff;
    QString text;
    ErrorCode engineCode = ErrIo;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        text = QStringLiteral("Table is busy: another program is using %1").arg(m_path);
        engineCode = ErrBusy;
    } else if (code == SQLITE_READONLY) {
        text = QStringLiteral("Table is read only: %1").arg(m_path);
        engineCode = ErrReadOnly;
    } else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
        text = QStringLiteral("Table is damaged: %1").arg(m_path);
        engineCode = ErrTableDamaged;
    } else {
        text = QStringLiteral("Cannot %1 table %2: %3").arg(what, m_path, message);
    }
    // Example: a disk-full error that undid the open transaction reports "Cannot write to table
    // ...: ... (changes not yet stored were undone)".
    if (hadTransaction && !m_inTransaction)
        text += QStringLiteral(" (changes not yet stored were undone)");
    EngineError(engineCode, text);
}

void Table::beginWrite() {
    if (m_readOnly)
        EngineError(ErrReadOnly, QStringLiteral("Table is read only: %1").arg(m_path));
    // Later writes join the open transaction, so a burst of writes pays for one lock and one
    // commit.
    if (m_inTransaction)
        return;
    // A damaged table is never written to.
    awaitIntegrity();
    // IMMEDIATE takes the write lock now, so the writes inside the transaction cannot later fail
    // as busy halfway through.
    sqlite3_stmt* st = statement({'B', 0, 0, {}}, [] { return QStringLiteral("BEGIN IMMEDIATE"); });
    ResetGuard guard{st};
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        const int code = rc & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            EngineError(
                ErrBusy,
                QStringLiteral("Table is busy: another program is writing to %1").arg(m_path));
        fail(rc, QStringLiteral("write to"));
    }
    m_inTransaction = true;
    // Counts every transaction begun on this table.
    ++m_transactionCount;
    // Under the lock nobody else can commit: the version read now holds
    // until the commit.
    m_othersAtLock = dataVersion();
}

Table::Version Table::version() {
    return {m_inTransaction ? m_othersAtLock : dataVersion(), m_ownChanges};
}

bool Table::unchangedSince(const Version* readAt) const {
    // Example: a caller read at {others 12, own 3}, and the lock was taken when data_version was
    // 12 with m_ownChanges 3, so this is true. After one of our own inserts m_ownChanges is 4 and
    // the caller's copy is stale, unless runWrite advanced it.
    return readAt && m_inTransaction && readAt->others >= 0 && readAt->others == m_othersAtLock &&
           readAt->own == m_ownChanges;
}

void Table::lockForWrite() {
    // The lock is held until the queued commit, which commits an empty transaction.
    beginWrite();
    afterWrite();
}

// Tells whether a row with all the given values exists, asked inside the write lock, so no other
// program can change the answer while the lock is held.
bool Table::holdsUnderLock(const std::vector<int>& columns, const QVariantList& values) {
    quint64 mask = 0;
    for (int c : columns) {
        if (c < 0 || c >= int(m_def.fields.size()) || c >= 64)
            throw std::invalid_argument("no such column");
        mask |= quint64(1) << c;
    }
    // A table this program cannot write is read as it stands.
    const bool lockedForThis = !m_inTransaction && !m_readOnly;
    if (lockedForThis)
        beginWrite();
    // The key holds only the column mask, so the SQL names the columns in increasing column order
    // whatever order the caller used.
    sqlite3_stmt* st = statement({'H', mask, 0, {}}, [&] {
        QStringList checks;
        for (int c = 0; c < 64; ++c)
            if (mask & (quint64(1) << c))
                checks << quoted(m_def.fields[c].name) + QStringLiteral(" = ?");
        return QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
            .arg(storage::kRecords, checks.join(QStringLiteral(" AND ")));
    });
    int rc;
    {
        ResetGuard guard{st};
        int b = 1;
        for (int c = 0; c < 64; ++c)
            if (mask & (quint64(1) << c)) {
                // Each column takes the value at its position in the caller's list; if a column
                // appears twice, the first position wins.
                const auto at = std::find(columns.begin(), columns.end(), c) - columns.begin();
                bind(st, b++, c, values.value(qsizetype(at)));
            }
        rc = sqlite3_step(st);
    }
    if (lockedForThis)
        flush(); // nothing was written: this only lets the lock go
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(rc, QStringLiteral("read"));
    return rc == SQLITE_ROW;
}

qint64 Table::dataVersion() {
    // data_version changes when another connection commits to the file, and not when this
    // connection commits.
    sqlite3_stmt* st =
        statement({'V', 0, 0, {}}, [] { return QStringLiteral("PRAGMA data_version"); });
    ResetGuard guard{st};
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW)
        fail(rc, QStringLiteral("read"));
    return sqlite3_column_int64(st, 0);
}

int Table::runWrite(sqlite3_stmt* st, Version* current) {
    int rc;
    {
        // The statement is reset before fail can throw, so it is never left half-run in the cache.
        ResetGuard guard{st};
        rc = sqlite3_step(st);
    }
    if (rc != SQLITE_DONE)
        fail(rc, QStringLiteral("write to"));
    // sqlite3_changes counts the rows changed by the statement just run; 0 tells update and remove
    // that their row did not match.
    const int changed = sqlite3_changes(m_handle);
    if (changed > 0) {
        ++m_ownChanges;
        // The caller's version moves along with our own change, so later writes in the same
        // transaction still see it as current.
        if (current)
            current->own = m_ownChanges;
    }
    afterWrite();
    return changed;
}

void Table::afterWrite() {
    // Without an application object there is no event loop to run a queued call, so every write is
    // committed at once.
    if (!QCoreApplication::instance()) {
        flush();
        return;
    }
    // One queued commit serves every write made before the event loop runs it.
    if (!m_commitQueued) {
        m_commitQueued = true;
        QMetaObject::invokeMethod(this, &Table::queuedCommit, Qt::QueuedConnection);
    }
}

void Table::queuedCommit() {
    // The flag is cleared first, so a write made after this point queues a new commit.
    m_commitQueued = false;
    try {
        flush();
    } catch (const rtl::Exception& e) {
        // This runs from the event loop, where a thrown error would reach no caller, so it goes to
        // the handler instead.
        ReportCommitError(e.message());
    }
}

void Table::flush() {
    if (!m_inTransaction)
        return;
    sqlite3_stmt* st = statement({'C', 0, 0, {}}, [] { return QStringLiteral("COMMIT"); });
    int rc;
    {
        ResetGuard guard{st};
        rc = sqlite3_step(st);
    }
    // On success the transaction is over. Nothing is emitted, because the stored data now matches
    // what was written.
    if (rc == SQLITE_DONE) {
        m_inTransaction = false;
        return;
    }
    const QString text = QString::fromUtf8(sqlite3_errmsg(m_handle));
    if (sqliteInTransaction())
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    m_inTransaction = false;
    // The undone writes make every saved Version stale, as in fail.
    ++m_ownChanges;
    emit reverted();
    EngineError(ErrIo, QStringLiteral("Cannot store the changes to %1: %2").arg(m_path, text));
}

void Table::rollback() {
    if (!m_inTransaction)
        return;
    // SQLite may already have undone the transaction itself; ROLLBACK is sent only when it is
    // still open.
    if (sqliteInTransaction())
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    m_inTransaction = false;
    ++m_ownChanges;
    emit reverted();
}

void Table::FlushAll() {
    QString firstError;
    int code = 0;
    // Every table is tried. The first error's message and code are kept and thrown once all tables
    // have had their chance to commit.
    const auto tables = registry().values();
    for (const auto& weak : tables) {
        if (auto table = weak.lock()) {
            try {
                table->flush();
            } catch (const rtl::EDBEngineError& e) {
                if (firstError.isEmpty()) {
                    firstError = e.message();
                    code = e.errorCode();
                }
            }
        }
    }
    if (!firstError.isEmpty())
        throw rtl::EDBEngineError(firstError, code);
}

void Table::ReportCommitError(const QString& text) {
    if (auto& handler = commitErrorHandler())
        handler(text);
    else
        qWarning("%s", qPrintable(text));
}

void Table::setCommitErrorHandler(std::function<void(const QString&)> handler) {
    commitErrorHandler() = std::move(handler);
}

// Used after a conditional write that changed nothing, to tell a changed record from a deleted
// one. Any step result other than a row, errors included, counts as absent.
bool Table::rowExists(qint64 rowid) {
    sqlite3_stmt* st = statement({'E', 0, 0, {}}, [] {
        return QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(storage::kRecords);
    });
    ResetGuard guard{st};
    sqlite3_bind_int64(st, 1, rowid);
    return sqlite3_step(st) == SQLITE_ROW;
}

qint64 Table::insert(const std::vector<int>& columns, std::vector<QVariant>& values,
                     Version* readAt) {
    // Values are checked before the lock is taken, so a bad row never opens a transaction.
    checkRow(columns, values);
    beginWrite();
    // current is computed after beginWrite because unchangedSince compares against the data
    // version taken when the lock was taken.
    const bool current = unchangedSince(readAt);
    // Only the columns that hold a value are named; the others are null.
    const ColumnOrder order(columns);
    std::vector<int> used;
    quint64 mask = 0;
    // Example: columns {3, 1} with both values set are named as column 1 then column 3, with mask
    // 0b1010. An AutoInc or null value is left out, so the column gets null or the new row id.
    for (int k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        if (m_def.fields[columns[i]].kind == FieldKind::AutoInc || !values[i].isValid() ||
            values[i].isNull())
            continue;
        used.push_back(int(i));
        mask |= quint64(1) << columns[i];
    }
    sqlite3_stmt* st = statement({'I', mask, 0, {}}, [&] {
        QStringList names, marks;
        for (int i : used) {
            names << quoted(m_def.fields[columns[size_t(i)]].name);
            marks << QStringLiteral("?");
        }
        // When no value is given, DEFAULT VALUES still adds a row and gives it a new row id.
        if (names.isEmpty())
            return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(storage::kRecords);
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(storage::kRecords, names.join(QStringLiteral(", ")),
                 marks.join(QStringLiteral(", ")));
    });
    for (int b = 0; b < int(used.size()); ++b)
        bind(st, b + 1, columns[size_t(used[size_t(b)])], values[size_t(used[size_t(b)])]);
    runWrite(st, current ? readAt : nullptr);
    // The AutoInc field is the INTEGER PRIMARY KEY, so its value is the new row id, written back
    // into the caller's values.
    const qint64 rowid = sqlite3_last_insert_rowid(m_handle);
    for (size_t i = 0; i < columns.size(); ++i)
        if (m_def.fields[columns[i]].kind == FieldKind::AutoInc)
            values[i] = QVariant(static_cast<int>(rowid));
    return rowid;
}

void Table::update(qint64 rowid, const std::vector<int>& columns,
                   const std::vector<QVariant>& before, const std::vector<QVariant>& after,
                   Version* readAt, quint64 written) {
    // Only the changed columns are checked and written; unless nothing can
    // have changed since the caller read the row, all columns must still hold
    // what was read.
    const ColumnOrder order(columns);
    // set holds positions in the caller's lists, not column numbers.
    std::array<int, 64> set; // the first `setCount` are set
    int setCount = 0;
    quint64 setMask = 0, allMask = 0;
    for (int k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        allMask |= quint64(1) << columns[i];
        const FieldDef& f = m_def.fields[columns[i]];
        // Bit i of written stands for position i in the caller's lists; positions 64 and up are
        // always taken as written. Unwritten, AutoInc and unchanged values are skipped, so only
        // changed values are checked and stored.
        if (f.kind == FieldKind::AutoInc || (i < 64 && !(written & (quint64(1) << i))) ||
            sameValue(before[i], after[i]))
            continue;
        checkValue(f, after[i]);
        set[size_t(setCount++)] = int(i);
        setMask |= quint64(1) << columns[i];
    }
    if (setCount == 0)
        return; // nothing of ours to store
    beginWrite();
    const bool current = unchangedSince(readAt);
    const bool compare = !current;
    // The compared-column mask is part of the key only when comparing, because that changes the
    // WHERE clause.
    sqlite3_stmt* st = statement({'U', setMask, compare ? allMask : 0, {}}, [&] {
        QStringList assignments, checks;
        for (int k = 0; k < setCount; ++k)
            assignments << quoted(m_def.fields[columns[size_t(set[size_t(k)])]].name) +
                               QStringLiteral(" = ?");
        checks << QStringLiteral("rowid = ?");
        if (compare)
            for (int k = 0; k < order.size(); ++k)
                checks << quoted(m_def.fields[columns[order[k]]].name) + QStringLiteral(" IS ?");
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(storage::kRecords, assignments.join(QStringLiteral(", ")),
                 checks.join(QStringLiteral(" AND ")));
    });
    // Parameters follow the SQL: new values, then the row id, then the values that were read, each
    // in column order.
    int b = 1;
    for (int k = 0; k < setCount; ++k)
        bind(st, b++, columns[size_t(set[size_t(k)])], after[size_t(set[size_t(k)])]);
    sqlite3_bind_int64(st, b++, rowid);
    if (compare)
        for (int k = 0; k < order.size(); ++k) {
            const size_t i = order[k];
            bind(st, b++, columns[i], before[i]);
        }
    // No row matched. If the row still exists, another program changed a compared column;
    // otherwise it was deleted.
    if (runWrite(st, current ? readAt : nullptr) == 0) {
        if (rowExists(rowid))
            EngineError(ErrRecordChanged,
                        QStringLiteral(
                            "Couldn't perform the edit because another user changed the record."));
        EngineError(
            ErrRecordDeleted,
            QStringLiteral("Couldn't perform the edit because another user deleted the record."));
    }
}

void Table::remove(qint64 rowid, const std::vector<int>& columns,
                   const std::vector<QVariant>& before, Version* readAt) {
    beginWrite();
    const bool current = unchangedSince(readAt);
    const bool compare = !current;
    // When the caller's read is still current, only the row id is matched, and the mask stays 0.
    const ColumnOrder order(compare ? columns : std::vector<int>{});
    quint64 mask = 0;
    for (int k = 0; k < order.size(); ++k)
        mask |= quint64(1) << columns[order[k]];
    sqlite3_stmt* st = statement({'D', mask, 0, {}}, [&] {
        QStringList checks;
        for (int k = 0; k < order.size(); ++k)
            checks << quoted(m_def.fields[columns[order[k]]].name) + QStringLiteral(" IS ?");
        QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(storage::kRecords);
        if (!checks.isEmpty())
            sql += QStringLiteral(" AND ") + checks.join(QStringLiteral(" AND "));
        return sql;
    });
    sqlite3_bind_int64(st, 1, rowid);
    for (int k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        // Position 1 is the row id, so the compared values start at 2.
        bind(st, k + 2, columns[i], before[i]);
    }
    const int changed = runWrite(st, current ? readAt : nullptr);
    // A record another program deleted is gone as asked; one it changed is kept.
    if (changed == 0 && rowExists(rowid))
        EngineError(ErrRecordChanged,
                    QStringLiteral("Couldn't delete the record because another user changed it."));
}

} // namespace deskdb
