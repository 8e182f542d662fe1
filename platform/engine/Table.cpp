#include "platform/engine/Table.h"

#include "platform/engine/Config.h"
#include "platform/engine/Errors.h"
#include "platform/engine/Storage_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <QtDebug>

#include <sqlite3.h>

#include <climits>

namespace deskdb {

namespace {

using storage::quoted;

QHash<QString, std::weak_ptr<Table>>& registry()
{
    static QHash<QString, std::weak_ptr<Table>> tables;
    return tables;
}

std::function<void(const QString&)>& commitErrorHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

int nativeCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

QString errorText(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    return text.simplified();
}

} // namespace

std::shared_ptr<Table> Table::Open(const QString& alias, const QString& tableName)
{
    const QString folder = AliasFolder(alias);
    if (!IsValidTableName(tableName))
        EngineError(ErrTableMissing, QStringLiteral("Invalid table name: '%1'").arg(tableName));
    return OpenFile(QDir(folder).absoluteFilePath(tableName));
}

std::shared_ptr<Table> Table::OpenFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        EngineError(ErrTableMissing, QStringLiteral("Table does not exist: %1").arg(info.absoluteFilePath()));
    if (!info.isFile())
        EngineError(ErrNotATable, QStringLiteral("Not a table of the database engine: %1").arg(info.absoluteFilePath()));
    const QString key = info.canonicalFilePath();
    if (auto existing = registry().value(key).lock())
        return existing;
    auto table = std::make_shared<Table>(Passkey{}, key);
    table->openConnection();
    registry().insert(key, table);
    return table;
}

Table::Table(Passkey, QString path) : m_path(std::move(path))
{
    static int counter = 0;
    m_connectionName = QStringLiteral("deskdb-%1").arg(++counter);
}

Table::~Table()
{
    auto& tables = registry();
    auto it = tables.find(m_path);
    if (it != tables.end() && it->expired())
        tables.erase(it);
    try {
        flush();
    } catch (const rtl::Exception& e) {
        if (auto& handler = commitErrorHandler())
            handler(e.message());
        else
            qWarning("%s", qPrintable(e.message()));
    }
    m_statements.clear();
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Table::openConnection()
{
    const QFileInfo info(m_path);
    m_readOnly = !info.isWritable() || !QFileInfo(info.absolutePath()).isWritable();

    auto open = [&](const QString& params) {
        if (m_db.isValid()) {
            m_db.close();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
        }
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000")
                               + (m_readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
        m_db.setDatabaseName(QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded) + params);
        if (!m_db.open())
            EngineError(ErrNotATable, QStringLiteral("Cannot open table %1: %2").arg(m_path, errorText(m_db.lastError())));
    };
    auto notATable = [&](const QString& why) {
        EngineError(ErrNotATable, QStringLiteral("Not a table of the database engine: %1%2")
                                      .arg(m_path, why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why)));
    };

    open(m_readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw"));
    QString definitionJson;
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("SELECT key, value FROM %1").arg(storage::kMeta))) {
            QString format;
            while (q.next()) {
                if (q.value(0).toString() == QLatin1String("format"))
                    format = q.value(1).toString();
                else if (q.value(0).toString() == QLatin1String("definition"))
                    definitionJson = q.value(1).toString();
            }
            if (format != storage::kFormat || definitionJson.isEmpty())
                notATable(QStringLiteral("unknown format"));
            break;
        }
        const int code = nativeCode(q.lastError());
        // A read-only folder cannot take the WAL index; such a file can only be read as it stands.
        if (m_readOnly && attempt == 0 && (code == SQLITE_CANTOPEN || code == SQLITE_READONLY)) {
            open(QStringLiteral("?mode=ro&immutable=1"));
            continue;
        }
        if (code == SQLITE_NOTADB)
            notATable(QStringLiteral("file is not a database"));
        if (code == SQLITE_CORRUPT)
            EngineError(ErrTableDamaged, QStringLiteral("Table is damaged: %1").arg(m_path));
        if (code == SQLITE_BUSY)
            EngineError(ErrBusy, QStringLiteral("Table is busy: %1").arg(m_path));
        if (code == SQLITE_ERROR)
            notATable(QString());
        notATable(errorText(q.lastError()));
    }

    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()
        || q.value(0).toString() != QLatin1String("ok"))
        EngineError(ErrTableDamaged, QStringLiteral("Table is damaged: %1").arg(m_path));
    q.finish();

    try {
        m_def = TableDef::fromJson(definitionJson.toUtf8());
    } catch (const rtl::Exception&) {
        notATable(QStringLiteral("bad definition"));
    }
    // The stored columns must be the declared ones.
    QStringList columns;
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(storage::kRecords)))
        while (q.next())
            columns << q.value(1).toString();
    q.finish();
    QStringList declared;
    for (const FieldDef& f : m_def.fields)
        declared << f.name;
    if (columns != declared)
        notATable(QStringLiteral("its fields do not match its definition"));

    if (!m_readOnly) {
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.finish();
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        q.finish();
    }
}

const IndexDef& Table::index(const QString& name) const
{
    const IndexDef* def = m_def.findIndex(name);
    bool present = false;
    if (def) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND name = ?"));
        q.addBindValue(storage::kRecords);
        q.addBindValue(def->name);
        present = q.exec() && q.next();
    }
    if (!present)
        EngineError(ErrIndexMissing, QStringLiteral("Index does not exist: %1 (table %2)")
                                         .arg(name, QFileInfo(m_path).fileName()));
    return *def;
}

QSqlQuery& Table::statement(const QString& key, const std::function<QString()>& makeSql)
{
    auto it = m_statements.find(key);
    if (it == m_statements.end()) {
        auto query = std::make_unique<QSqlQuery>(m_db);
        query->setForwardOnly(true);
        if (!query->prepare(makeSql()))
            failStatement(*query, QStringLiteral("prepare"));
        it = m_statements.emplace(key, std::move(query)).first;
    }
    return *it->second;
}

QVariant Table::bindValue(int column, const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (m_def.fields[column].kind) {
    case FieldKind::String:
        return value.toString();
    case FieldKind::Float:
        return value.toDouble();
    default:
        return value.toLongLong();
    }
}

QVariant Table::readValue(int column, const QVariant& value) const
{
    if (value.isNull())
        return QVariant();
    switch (m_def.fields[column].kind) {
    case FieldKind::String:
        return value.toString();
    case FieldKind::Float:
        return value.toDouble();
    default:
        return QVariant(static_cast<int>(value.toLongLong()));
    }
}

std::vector<Row> Table::select(const std::vector<int>& columns, const std::vector<int>& rangeColumns,
                               const QVariantList& rangeValues)
{
    QString key = QStringLiteral("S");
    for (int c : columns)
        key += QLatin1Char(',') + QString::number(c);
    key += QLatin1Char('|');
    for (int c : rangeColumns)
        key += QLatin1Char(',') + QString::number(c);
    QSqlQuery& q = statement(key, [&] {
        QStringList names;
        names << QStringLiteral("rowid");
        for (int c : columns)
            names << quoted(m_def.fields[c].name);
        QString sql = QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), storage::kRecords);
        QStringList where;
        for (int c : rangeColumns)
            where << quoted(m_def.fields[c].name) + QStringLiteral(" = ?");
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        return sql;
    });
    for (int i = 0; i < int(rangeColumns.size()); ++i)
        q.bindValue(i, bindValue(rangeColumns[i], rangeValues.value(i)));
    if (!q.exec())
        failStatement(q, QStringLiteral("read"));
    std::vector<Row> rows;
    const int n = int(columns.size());
    while (q.next()) {
        Row row;
        row.rowid = q.value(0).toLongLong();
        row.values.reserve(n);
        for (int i = 0; i < n; ++i)
            row.values.push_back(readValue(columns[i], q.value(i + 1)));
        rows.push_back(std::move(row));
    }
    q.finish();
    return rows;
}

void Table::checkRow(const std::vector<int>& columns, const std::vector<QVariant>& values, bool inserting) const
{
    std::vector<bool> given(m_def.fields.size(), false);
    for (size_t i = 0; i < columns.size(); ++i) {
        const FieldDef& f = m_def.fields[columns[i]];
        given[columns[i]] = true;
        const QVariant& v = values[i];
        const bool isNull = !v.isValid() || v.isNull();
        if (f.kind == FieldKind::AutoInc)
            continue;
        if (isNull) {
            if (f.required)
                EngineError(ErrFieldRequired, QStringLiteral("Field value required: %1").arg(f.name));
            continue;
        }
        switch (f.kind) {
        case FieldKind::SmallInt:
        case FieldKind::Integer: {
            const qlonglong x = v.toLongLong();
            const qlonglong lo = f.kind == FieldKind::SmallInt ? -32768 : INT_MIN;
            const qlonglong hi = f.kind == FieldKind::SmallInt ? 32767 : INT_MAX;
            if (x < lo || x > hi)
                EngineError(ErrValueOutOfRange, QStringLiteral("Value out of range for field %1: %2").arg(f.name).arg(x));
            break;
        }
        case FieldKind::String:
            if (v.toString().size() > f.size)
                EngineError(ErrValueOutOfRange,
                            QStringLiteral("Text too long for field %1 (at most %2 characters)").arg(f.name).arg(f.size));
            break;
        default:
            break;
        }
    }
    if (inserting)
        for (int i = 0; i < m_def.fields.size(); ++i)
            if (!given[i] && m_def.fields[i].required && m_def.fields[i].kind != FieldKind::AutoInc)
                EngineError(ErrFieldRequired, QStringLiteral("Field value required: %1").arg(m_def.fields[i].name));
}

bool Table::sqliteInTransaction() const
{
    const QVariant handle = m_db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        sqlite3* db = *static_cast<sqlite3* const*>(handle.data());
        if (db)
            return sqlite3_get_autocommit(db) == 0;
    }
    return m_inTransaction;
}

void Table::handleLostTransaction()
{
    if (m_inTransaction && !sqliteInTransaction()) {
        m_inTransaction = false;
        emit reverted();
    }
}

void Table::failStatement(const QSqlQuery& query, const QString& what)
{
    const QSqlError error = query.lastError();
    const bool hadTransaction = m_inTransaction;
    handleLostTransaction();
    const int code = nativeCode(error);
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
        text = QStringLiteral("Cannot %1 table %2: %3").arg(what, m_path, errorText(error));
    }
    if (hadTransaction && !m_inTransaction)
        text += QStringLiteral(" (changes not yet stored were undone)");
    EngineError(engineCode, text);
}

void Table::beginWrite()
{
    if (m_readOnly)
        EngineError(ErrReadOnly, QStringLiteral("Table is read only: %1").arg(m_path));
    if (m_inTransaction)
        return;
    QSqlQuery& q = statement(QStringLiteral("BEGIN"), [] { return QStringLiteral("BEGIN IMMEDIATE"); });
    if (!q.exec()) {
        const int code = nativeCode(q.lastError());
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            EngineError(ErrBusy, QStringLiteral("Table is busy: another program is writing to %1").arg(m_path));
        failStatement(q, QStringLiteral("write to"));
    }
    m_inTransaction = true;
}

void Table::afterWrite()
{
    if (!QCoreApplication::instance()) {
        flush();
        return;
    }
    if (!m_commitQueued) {
        m_commitQueued = true;
        QMetaObject::invokeMethod(this, &Table::queuedCommit, Qt::QueuedConnection);
    }
}

void Table::queuedCommit()
{
    m_commitQueued = false;
    try {
        flush();
    } catch (const rtl::Exception& e) {
        if (auto& handler = commitErrorHandler())
            handler(e.message());
        else
            qWarning("%s", qPrintable(e.message()));
    }
}

void Table::flush()
{
    if (!m_inTransaction)
        return;
    QSqlQuery& q = statement(QStringLiteral("COMMIT"), [] { return QStringLiteral("COMMIT"); });
    if (q.exec()) {
        m_inTransaction = false;
        return;
    }
    const QString text = errorText(q.lastError());
    if (sqliteInTransaction()) {
        QSqlQuery rollback(m_db);
        rollback.exec(QStringLiteral("ROLLBACK"));
    }
    m_inTransaction = false;
    emit reverted();
    EngineError(ErrIo, QStringLiteral("Cannot store the changes to %1: %2").arg(m_path, text));
}

void Table::FlushAll()
{
    QString firstError;
    int code = 0;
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

void Table::setCommitErrorHandler(std::function<void(const QString&)> handler)
{
    commitErrorHandler() = std::move(handler);
}

qint64 Table::insert(const std::vector<int>& columns, std::vector<QVariant>& values)
{
    checkRow(columns, values, true);
    beginWrite();
    QString key = QStringLiteral("I");
    std::vector<int> used;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (m_def.fields[columns[i]].kind == FieldKind::AutoInc)
            continue;
        used.push_back(int(i));
        key += QLatin1Char(',') + QString::number(columns[i]);
    }
    QSqlQuery& q = statement(key, [&] {
        QStringList names, marks;
        for (int i : used) {
            names << quoted(m_def.fields[columns[i]].name);
            marks << QStringLiteral("?");
        }
        if (names.isEmpty())
            return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(storage::kRecords);
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(storage::kRecords, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    });
    for (int b = 0; b < int(used.size()); ++b)
        q.bindValue(b, bindValue(columns[used[b]], values[used[b]]));
    if (!q.exec())
        failStatement(q, QStringLiteral("write to"));
    const qint64 rowid = q.lastInsertId().toLongLong();
    for (size_t i = 0; i < columns.size(); ++i)
        if (m_def.fields[columns[i]].kind == FieldKind::AutoInc)
            values[i] = QVariant(static_cast<int>(rowid));
    afterWrite();
    return rowid;
}

void Table::update(qint64 rowid, const std::vector<int>& columns, const std::vector<QVariant>& before,
                   const std::vector<QVariant>& after)
{
    checkRow(columns, after, false);
    beginWrite();
    QString key = QStringLiteral("U");
    std::vector<int> set;
    for (size_t i = 0; i < columns.size(); ++i) {
        key += QLatin1Char(',') + QString::number(columns[i]);
        if (m_def.fields[columns[i]].kind != FieldKind::AutoInc)
            set.push_back(int(i));
    }
    QSqlQuery& q = statement(key, [&] {
        QStringList assignments, checks;
        for (int i : set)
            assignments << quoted(m_def.fields[columns[i]].name) + QStringLiteral(" = ?");
        for (int c : columns)
            checks << quoted(m_def.fields[c].name) + QStringLiteral(" IS ?");
        if (assignments.isEmpty())
            assignments << QStringLiteral("rowid = rowid");
        return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ? AND %3")
            .arg(storage::kRecords, assignments.join(QStringLiteral(", ")), checks.join(QStringLiteral(" AND ")));
    });
    int b = 0;
    for (int i : set)
        q.bindValue(b++, bindValue(columns[i], after[i]));
    q.bindValue(b++, rowid);
    for (size_t i = 0; i < columns.size(); ++i)
        q.bindValue(b++, bindValue(columns[i], before[i]));
    if (!q.exec())
        failStatement(q, QStringLiteral("write to"));
    const int changed = q.numRowsAffected();
    if (changed == 0) {
        QSqlQuery& exists = statement(QStringLiteral("E"), [] {
            return QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(storage::kRecords);
        });
        exists.bindValue(0, rowid);
        const bool present = exists.exec() && exists.next();
        exists.finish();
        afterWrite();
        if (present)
            EngineError(ErrRecordChanged,
                        QStringLiteral("Couldn't perform the edit because another user changed the record."));
        EngineError(ErrRecordDeleted,
                    QStringLiteral("Couldn't perform the edit because another user deleted the record."));
    }
    afterWrite();
}

void Table::remove(qint64 rowid, const std::vector<int>& columns, const std::vector<QVariant>& before)
{
    beginWrite();
    QString key = QStringLiteral("D");
    for (int c : columns)
        key += QLatin1Char(',') + QString::number(c);
    QSqlQuery& q = statement(key, [&] {
        QStringList checks;
        for (int c : columns)
            checks << quoted(m_def.fields[c].name) + QStringLiteral(" IS ?");
        QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(storage::kRecords);
        if (!checks.isEmpty())
            sql += QStringLiteral(" AND ") + checks.join(QStringLiteral(" AND "));
        return sql;
    });
    int b = 0;
    q.bindValue(b++, rowid);
    for (size_t i = 0; i < columns.size(); ++i)
        q.bindValue(b++, bindValue(columns[i], before[i]));
    if (!q.exec())
        failStatement(q, QStringLiteral("write to"));
    if (q.numRowsAffected() == 0) {
        QSqlQuery& exists = statement(QStringLiteral("E"), [] {
            return QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(storage::kRecords);
        });
        exists.bindValue(0, rowid);
        const bool present = exists.exec() && exists.next();
        exists.finish();
        afterWrite();
        // A record another program deleted is gone as asked; one it changed is kept.
        if (present)
            EngineError(ErrRecordChanged,
                        QStringLiteral("Couldn't perform the edit because another user changed the record."));
        return;
    }
    afterWrite();
}

} // namespace deskdb
