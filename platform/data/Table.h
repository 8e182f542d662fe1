#pragma once
// TTable: a dataset over one table of the database engine, opened by alias
// and file name, ordered by a named index, optionally the detail of a master
// dataset through a data source.

#include "platform/data/DataSet.h"
#include "platform/engine/Table.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace deskdb {
struct TableDef;
} // namespace deskdb

namespace data {

class TDataSource;

class TTable : public TDataSet {
    Q_OBJECT
public:
    explicit TTable(QObject* parent = nullptr);
    ~TTable() override;

    // Alias of the engine.
    const QString& DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name);
    // File name within the alias folder ("name.db").
    const QString& TableName() const { return m_tableName; }
    void setTableName(const QString& name);
    // Index giving the order of the view (and the range under a master);
    // empty: the table's own order.
    const QString& IndexName() const { return m_indexName; }
    void setIndexName(const QString& name);

    // Master-detail: the first fields of the index are matched to the master
    // fields (names separated by ';') of the master source's current record.
    TDataSource* MasterSource() const;
    void setMasterSource(TDataSource* source);
    const QString& MasterFields() const { return m_masterFields; }
    void setMasterFields(const QString& fields);

    bool CanModify() const override;

    // Stores every change made so far for good (commits the engine's pending
    // write transaction of every open table); throws when that fails.
    // Changes are also made durable on their own when control returns to the
    // event loop (a modal dialog's loop included), when the last
    // EnableControls of a dataset is called and when a table is closed; a
    // failure there goes to deskdb::Table::setCommitErrorHandler's handler.
    static void FlushAll();
    // Waits for the check of every open table's file and throws when one is
    // damaged (the check runs beside the first reads after opening).
    static void AwaitIntegrityChecks();

    void LockForWrite() override;
    void RefreshIfChanged() override;
    void StoreChanges() override;
    // A detail table's master is checked in its table under the write locks
    // of both tables (this one first), so that another program deleting the
    // master, which takes the locks in the same order, either has finished
    // and the master is gone, or waits until this table's changes are stored
    // and then finds them. New records are stored only under a stored master:
    // otherwise the store is refused with "Master record missing".
    bool MasterRecordStored() override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    std::vector<Record> InternalLoad() override;
    bool LoadsInViewOrder() const override;
    void InternalInsert(Record& record) override;
    void InternalUpdate(const Record& before, Record& after) override;
    void InternalDelete(const Record& record) override;
    int CompareRecords(const Record& a, const Record& b) const override;
    bool InRange(const Record& record) const override;
    bool SamePlace(const Record& before, const Record& after) const override;
    void InitNewRecord(Record& record) override;
    void FlushStorage() override;
    bool RefusedByOtherProgram(const std::exception& e) const override;

private:
    friend class TDataSource;
    // Called by the master's data source.
    void masterAboutToChange();
    void masterChanged();
    QVariantList currentMasterValues() const;
    void checkConfigurable() const;
    // Whether the master's table holds a record with these values in the
    // master fields (see MasterRecordStored).
    bool masterHolds(const QVariantList& values);

    // Steps of opening.
    std::shared_ptr<deskdb::Table> openEngineTable() const;
    // One field object for every field of the table (none was declared).
    void createFieldsOf(const deskdb::TableDef& def);
    // Table column of each field object; its type must be the field's.
    std::vector<int> columnsOfFields(const deskdb::TableDef& def) const;
    // Field objects giving the order of the named index (none without one).
    std::vector<int> orderOfIndex(const deskdb::Table& table, std::vector<bool>& noCase) const;
    // Field objects carrying the master's values: the first fields of the
    // index, or the master fields' namesakes when no index is named.
    std::vector<int> rangeOfMasterFields(const std::vector<int>& order) const;

    QString m_databaseName;
    QString m_tableName;
    QString m_indexName;
    QPointer<TDataSource> m_masterSource;
    QString m_masterFields;

    std::shared_ptr<deskdb::Table> m_table;
    std::vector<int> m_columns;           // table column of each field object
    std::vector<int> m_orderFields;       // field-object indexes giving the order
    std::vector<bool> m_orderNoCase;      // per order field: compare text without case
    std::vector<int> m_rangeFields;       // field-object indexes carrying the master range
    QVariantList m_range;                 // master values of the current range
    bool m_rangeActive = false;           // a master source is linked and open
    deskdb::TableVersion m_loadedVersion; // where the table stood when the view was read
    // The master values last found stored, and the write transaction of this
    // table that has held its lock since: while it lasts they stay stored.
    QVariantList m_masterFound;
    quint64 m_masterFoundIn = 0;
};

} // namespace data
