/*
 * Turns a TableDef into a new SQLite file and runs the admin command line. CreateStatements builds
 * the SQL: a key/value meta table, a records table whose CHECK constraints hold each column to its
 * field kind, and the unique and declared indexes. buildFile runs that SQL on a fresh connection
 * and stores the format and the definition's JSON, all in one write transaction.
 * CreateTableInFolder checks the name and the folder, builds the file under a temporary name and
 * renames it into place.
 */
#include "platform/engine/Admin.h"

#include "platform/engine/Config.h"
#include "platform/engine/Errors.h"
#include "platform/engine/Storage_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

namespace deskdb {

namespace storage {

// Each field becomes one column, and its CHECK holds SQLite's loosely typed values to the field's
// kind and range: for example, 40000 is refused in a SmallInt column, and an 11-character text is
// refused in a String field of size 10.
QStringList CreateStatements(const TableDef& def) {
    QStringList columns;
    for (const FieldDef& f : def.fields) {
        const QString name = quoted(f.name);
        QString col = name;
        switch (f.kind) {
        case FieldKind::AutoInc:
            // INTEGER PRIMARY KEY makes the column SQLite's row id, and AUTOINCREMENT keeps the
            // ids of deleted rows from being given out again.
            col += QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
            break;
        case FieldKind::SmallInt:
            col += QStringLiteral(" INTEGER CHECK (%1 IS NULL OR (typeof(%1) = 'integer' AND %1 "
                                  "BETWEEN -32768 AND 32767))")
                       .arg(name);
            break;
        case FieldKind::Integer:
            col += QStringLiteral(" INTEGER CHECK (%1 IS NULL OR (typeof(%1) = 'integer' AND %1 "
                                  "BETWEEN -2147483648 AND 2147483647))")
                       .arg(name);
            break;
        case FieldKind::Float:
            col += QStringLiteral(" REAL CHECK (%1 IS NULL OR typeof(%1) = 'real')").arg(name);
            break;
        case FieldKind::String:
            col += QStringLiteral(
                       " TEXT CHECK (%1 IS NULL OR (typeof(%1) = 'text' AND length(%1) <= %2))")
                       .arg(name)
                       .arg(f.size);
            break;
        }
        // The autoinc field gets no NOT NULL even when it is required, because inserting NULL into
        // it makes SQLite assign the next row id.
        if (f.required && f.kind != FieldKind::AutoInc)
            col += QStringLiteral(" NOT NULL");
        columns << col;
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (key TEXT PRIMARY KEY, value TEXT NOT NULL)").arg(kMeta);
    out << QStringLiteral("CREATE TABLE %1 (%2)").arg(kRecords, columns.join(QStringLiteral(", ")));
    // Builds an index's column list in the declared spelling of each field. Every name must be
    // declared, as fromJson ensures. NOCASE is added only to String fields and only when asked
    // for, so the primary key always compares with case.
    auto fieldList = [&](const QStringList& fields, bool noCase) {
        QStringList parts;
        for (const QString& name : fields) {
            const FieldDef& f = def.fields[def.fieldIndex(name)];
            parts << quoted(f.name) + (noCase && f.kind == FieldKind::String
                                           ? QStringLiteral(" COLLATE NOCASE")
                                           : QString());
        }
        return parts.join(QStringLiteral(", "));
    };
    // A primary key led by the autoinc field is unique through that field
    // alone (it is the row id), so it needs no index of its own.
    const int autoInc = def.autoIncField();
    // Example: a key (Code, Line) with no autoinc field gets the unique index, while a key (Id,
    // Line) led by the autoinc field Id gets none.
    if (!def.primaryKey.isEmpty() &&
        (autoInc < 0 || def.primaryKey.first() != def.fields[autoInc].name))
        out << QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                   .arg(kPrimaryIndex, kRecords, fieldList(def.primaryKey, false));
    for (const IndexDef& index : def.indexes)
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), quoted(index.name),
                        kRecords, fieldList(index.fields, index.caseInsensitive));
    return out;
}

} // namespace storage

namespace {

// Builds the table in a new file of its own; returns an error text or "".
QString buildFile(const QString& path, const TableDef& def) {
    // Each build gets a connection name of its own, so builds running at once or one after another
    // never clash in Qt's registry of named connections.
    const QString connection =
        QStringLiteral("deskdb-create-") + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // URI mode with mode=rwc opens the file read-write and creates it when it is absent. The
        // path is URL-encoded so that characters such as spaces or '?' survive.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rwc"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            // After the first failure every later statement is skipped, COMMIT included. So error
            // keeps the first message, and the open transaction is dropped when the connection
            // closes.
            auto run = [&](const QString& sql) {
                if (error.isEmpty() && !q.exec(sql))
                    error = q.lastError().text();
            };
            run(QStringLiteral("PRAGMA journal_mode=WAL"));
            // The write lock is taken at once, and the schema and its metadata are all written in
            // this one transaction.
            run(QStringLiteral("BEGIN IMMEDIATE"));
            for (const QString& sql : storage::CreateStatements(def))
                run(sql);
            if (error.isEmpty()) {
                q.prepare(QStringLiteral("INSERT INTO %1 (key, value) VALUES (?, ?), (?, ?)")
                              .arg(storage::kMeta));
                q.addBindValue(QStringLiteral("format"));
                q.addBindValue(storage::kFormat);
                q.addBindValue(QStringLiteral("definition"));
                q.addBindValue(QString::fromUtf8(def.toJson()));
                if (!q.exec())
                    error = q.lastError().text();
            }
            run(QStringLiteral("COMMIT"));
            q.finish();
            db.close();
        }
    }
    // This runs only after the block above has destroyed the QSqlDatabase and the QSqlQuery,
    // because Qt expects no live handle to a connection when it is removed.
    QSqlDatabase::removeDatabase(connection);
    return error;
}

} // namespace

void CreateTableInFolder(const QString& folder, const TableDef& def) {
    if (!IsValidTableName(def.tableName))
        EngineError(ErrBadDefinition,
                    QStringLiteral("Invalid table name: '%1'").arg(def.tableName));
    const QDir dir(folder);
    if (!dir.exists())
        EngineError(ErrIo, QStringLiteral("Folder does not exist: %1").arg(folder));
    const QString path = dir.absoluteFilePath(def.tableName);
    if (QFileInfo::exists(path))
        EngineError(ErrTableExists, QStringLiteral("Table already exists: %1").arg(path));

    // Built under a temporary name and moved into place when complete, so the
    // table appears whole or not at all.
    const QString temp =
        dir.absoluteFilePath(QStringLiteral(".%1.%2.tmp")
                                 .arg(def.tableName, QUuid::createUuid().toString(QUuid::Id128)));
    const QString error = buildFile(temp, def);
    if (!error.isEmpty()) {
        // Removes the half-built file together with any write-ahead, shared-memory or rollback
        // journal file that SQLite may have left beside it.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(temp + QLatin1String(suffix));
        EngineError(ErrIo, QStringLiteral("Cannot create table %1: %2").arg(path, error));
    }
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        // When another creator put the table in place between the existence check and the rename,
        // the error is the same "already exists" as before the build.
        if (QFileInfo::exists(path))
            EngineError(ErrTableExists, QStringLiteral("Table already exists: %1").arg(path));
        EngineError(ErrIo, QStringLiteral("Cannot create table %1").arg(path));
    }
}

void CreateTable(const QString& alias, const TableDef& def) {
    CreateTableInFolder(AliasFolder(alias), def);
}

// Exit codes: 0 on success; 1 when a command throws an rtl::Exception or show finds no alias; 2,
// with the usage text, when neither the command nor its argument count matches.
int RunAdminCommand(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    const QString usage = QStringLiteral("usage: deskdb-admin alias <name> <folder>\n"
                                         "       deskdb-admin create <alias> <definition.json>...\n"
                                         "       deskdb-admin show <alias>\n");
    const QString command = arguments.value(0);
    try {
        if (command == QLatin1String("alias") && arguments.size() == 3) {
            DefineAlias(arguments[1], arguments[2]);
            out << "alias " << arguments[1] << " -> " << AliasFolder(arguments[1]) << " ("
                << ConfigFilePath() << ")\n";
            return 0;
        }
        if (command == QLatin1String("create") && arguments.size() >= 3) {
            const QString folder = AliasFolder(arguments[1]);
            // Read every definition first, so a bad one creates nothing.
            QList<TableDef> defs;
            for (int i = 2; i < arguments.size(); ++i)
                defs << TableDef::fromJsonFile(arguments[i]);
            // Existing tables are also checked before any table is created, so a create that lists
            // one existing table creates none of the others.
            for (const TableDef& def : defs) {
                const QString path = QDir(folder).absoluteFilePath(def.tableName);
                if (QFileInfo::exists(path))
                    EngineError(ErrTableExists,
                                QStringLiteral("Table already exists: %1").arg(path));
            }
            for (const TableDef& def : defs) {
                CreateTableInFolder(folder, def);
                out << "created " << QDir(folder).absoluteFilePath(def.tableName) << "\n";
            }
            return 0;
        }
        if (command == QLatin1String("show") && arguments.size() == 2) {
            // FindAlias is used rather than AliasFolder, so an undefined alias gets its own
            // message and exit code 1 instead of an exception.
            const auto folder = FindAlias(arguments[1]);
            if (!folder) {
                err << "Database alias '" << arguments[1] << "' is not defined in "
                    << ConfigFilePath() << "\n";
                return 1;
            }
            out << *folder << "\n";
            return 0;
        }
    } catch (const rtl::Exception& e) {
        err << e.message() << "\n";
        return 1;
    }
    err << usage;
    return 2;
}

} // namespace deskdb
