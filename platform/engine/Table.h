#pragma once
// An open table of the engine: a SQLite file `X.db` in an alias folder.
//
// One connection per file and process, shared by everyone who opens it.
// Writes are durable but grouped: the first write opens a write transaction
// (BEGIN IMMEDIATE, so a conflict with another program shows at once and not
// at commit), and the transaction is committed
//   - when control returns to the event loop (a queued call; a modal
//     dialog's own event loop counts),
//   - at an explicit Flush()/FlushAll() (the data layer calls it when the
//     last DisableControls is undone and before a table is closed),
//   - when the table is closed.
// Without a running application object every write is committed at once.
// A crash at any moment leaves the file as it was after the last commit:
// SQLite's transaction is atomic and WAL with synchronous=NORMAL keeps every
// committed transaction across a crash of the program.
//
// Lost updates: an update or delete names the row's old values in its WHERE;
// when no row matches, the record was changed or deleted by another program
// and the write is refused with the engine's message.

#include "platform/engine/Schema.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QVariant>
#include <map>

#include <functional>
#include <future>
#include <memory>
#include <tuple>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace deskdb {

// One record as read: its row id and the values of the requested columns
// (invalid QVariant for null; int for integer kinds, double, QString).
struct Row {
    qint64 rowid = 0;
    std::vector<QVariant> values;
};

// A condition on a number column: column <op> value. A null never meets it.
struct NumberCondition {
    enum class Op { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };
    int column = 0;
    Op op = Op::Equal;
    double value = 0;
};

// Where a table's contents stand: `others` changes whenever another program
// has committed a change (SQLite's data version), `own` with every write of
// this program's connection and every undoing of writes. Records read at one
// version are still stored as read while the table stays at it.
struct TableVersion {
    qint64 others = -1;
    quint64 own = 0;
    bool operator==(const TableVersion&) const = default;
};

class Table : public QObject {
    Q_OBJECT
public:
    using Version = TableVersion;
    // Opens `tableName` in the folder of `alias`. Throws EDBEngineError when
    // the engine cannot run (ErrEngineInit) or its configuration cannot be read
    // (ErrConfig), the alias is not defined, the file is missing or is not a
    // table of the engine. Whether the file is damaged is checked beside the
    // first reads, on a thread of its own: awaitIntegrity() (or
    // AwaitIntegrityChecks()) waits for the answer and throws ErrTableDamaged
    // for a damaged table; every write waits for it first.
    static std::shared_ptr<Table> Open(const QString& alias, const QString& tableName);
    static std::shared_ptr<Table> OpenFile(const QString& path);
    void awaitIntegrity();
    // awaitIntegrity() for every open table.
    static void AwaitIntegrityChecks();
    // Throws EDBEngineError ErrEngineInit when the engine cannot run at all
    // (Qt Sql's SQLite driver missing).
    static void CheckEngine();
    ~Table() override;

    const QString& path() const { return m_path; }
    const TableDef& definition() const { return m_def; }
    // The file or its folder cannot be written: every write is refused.
    bool readOnly() const { return m_readOnly; }

    // Throws "Index does not exist" when the index is neither declared nor present in the file.
    const IndexDef& index(const QString& name) const;

    // Rows whose range columns equal the values (all rows when none) and that
    // meet every condition, ordered by the order columns and then the row id.
    std::vector<Row> select(const std::vector<int>& columns, const std::vector<int>& rangeColumns,
                            const QVariantList& rangeValues,
                            const std::vector<int>& orderColumns = {},
                            const std::vector<NumberCondition>& conditions = {});
    // The writes take `readAt`, the version at which the caller read the
    // records it holds (nullptr: none). While the table still stands there,
    // nobody else can have changed a row since, so the old values need no
    // comparing; and the write moves `readAt` on past itself, so that the
    // caller's records, with this write applied, count as read at the new
    // version. A version the table has left is not touched.
    //
    // Stores a new row; the auto-increment field is given by the table (its value
    // in `values` is ignored and set). Returns the row id.
    qint64 insert(const std::vector<int>& columns, std::vector<QVariant>& values,
                  Version* readAt = nullptr);
    // Changes a row, provided it still holds `before` in those columns. Only
    // the values that differ are written; `written` (bit k for the k-th of
    // `columns`) may say which ones the caller wrote at all, so that the
    // others need no comparing.
    void update(qint64 rowid, const std::vector<int>& columns, const std::vector<QVariant>& before,
                const std::vector<QVariant>& after, Version* readAt = nullptr,
                quint64 written = ~quint64(0));
    // Deletes a row, provided it still holds `before`; a row already gone is
    // no error.
    void remove(qint64 rowid, const std::vector<int>& columns, const std::vector<QVariant>& before,
                Version* readAt = nullptr);

    // Takes the table's write lock now (waiting up to the busy timeout for
    // another program's), so that no other program can change the table until
    // this table's writes are committed; the lock goes with that commit, which
    // is queued as after a write. Tables locked one after the other are
    // locked in the same order by every caller, so no two programs wait for
    // each other.
    void lockForWrite();
    // Whether a stored row holds the values in those columns, read under the
    // table's write lock, so that another program cannot be halfway through
    // deleting it. A lock taken only for this is let go at once; a table that
    // cannot be written is read without one.
    bool holdsUnderLock(const std::vector<int>& columns, const QVariantList& values);
    Version version();
    // Changes whenever another program has committed a change to the table
    // (never for this program's own commits).
    qint64 dataVersion();
    // Counts the write transactions this table has begun: equal numbers mean
    // the same lock is still held.
    quint64 writeTransaction() const { return m_transactionCount; }

    // Commits the pending write transaction, if any.
    void flush();
    // Undoes the writes not yet committed, if any (reverted() follows).
    void rollback();
    bool hasPendingWrites() const { return m_inTransaction; }
    // Commits the pending writes of every open table.
    static void FlushAll();
    // Receives the text of a commit that failed where nobody could be told
    // (in the queued commit). By default the text goes to the Qt warning log.
    static void setCommitErrorHandler(std::function<void(const QString&)> handler);
    // Hands a commit failure to that handler.
    static void ReportCommitError(const QString& text);
    // How long a write waits for another program's write lock before it is
    // refused as busy (5000 ms unless set); applies to every open table too.
    static void setBusyTimeout(int milliseconds);
    static int busyTimeout();

signals:
    // Writes that were not yet committed were undone (a failed commit):
    // cached views of this table must be read again.
    void reverted();

private:
public:
    struct Passkey {
        explicit Passkey() = default;
    };
    Table(Passkey, QString path);

private:
    void openConnection();
    void openDatabase(const QString& params);
    QString readDefinitionJson();
    void startIntegrityCheck();
    void checkStoredColumns();
    void takeNativeHandle();
    void setJournalPragmas();
    [[noreturn]] void notATable(const QString& why) const;
    void beginWrite();
    // Runs a write statement whose values are bound: refuses what SQLite
    // refuses, counts the change as this connection's (moving `current`, the
    // caller's version, past it) and queues the commit. Returns the rows
    // changed.
    int runWrite(sqlite3_stmt* st, Version* current);
    void afterWrite();
    // Refuses a value the field cannot take (a required field left null, a
    // number out of range, a text too long).
    void checkValue(const FieldDef& field, const QVariant& value) const;
    // The values of a new row, and every required field among them.
    void checkRow(const std::vector<int>& columns, const std::vector<QVariant>& values) const;
    // Record statements go to SQLite's C API on the connection Qt Sql opened:
    // QSqlQuery's per-value binding costs more than the statements themselves.
    // Statements are cached by kind ('S'elect, 'I'nsert, 'U'pdate, 'D'elete ...),
    // two column masks and, for selects, the column lists.
    struct StatementKey {
        char kind = 0;
        quint64 a = 0;
        quint64 b = 0;
        QString columns;
        bool operator<(const StatementKey& o) const {
            return std::tie(kind, a, b, columns) < std::tie(o.kind, o.a, o.b, o.columns);
        }
    };
    // The statement cached under `key`, prepared from makeSql() the first
    // time (the text is made only then).
    template <class MakeSql> sqlite3_stmt* statement(const StatementKey& key, MakeSql&& makeSql) {
        if (sqlite3_stmt* st = cachedStatement(key))
            return st;
        return prepare(key, makeSql());
    }
    sqlite3_stmt* cachedStatement(const StatementKey& key) const;
    sqlite3_stmt* prepare(const StatementKey& key, const QString& sql);
    [[noreturn]] void fail(int rc, const QString& what);
    bool sqliteInTransaction() const;
    bool rowExists(qint64 rowid);
    // Whether rows read at `readAt` are still as stored (the write lock held).
    bool unchangedSince(const Version* readAt) const;
    void queuedCommit();
    void bind(sqlite3_stmt* st, int position, int column, const QVariant& value) const;
    QVariant column(sqlite3_stmt* st, int index, int column) const;

    struct StatementDeleter {
        void operator()(sqlite3_stmt* st) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_db;
    TableDef m_def;
    bool m_readOnly = false;
    bool m_inTransaction = false;
    bool m_commitQueued = false;
    quint64 m_transactionCount = 0;
    std::future<bool> m_integrity; // the check of the file's structure, running
    bool m_damaged = false;
    quint64 m_ownChanges = 0;   // writes and undoings of this connection
    qint64 m_othersAtLock = -1; // data version when the write lock was taken
    sqlite3* m_handle = nullptr;
    std::map<StatementKey, Statement> m_statements;
};

} // namespace deskdb
