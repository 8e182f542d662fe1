#pragma once
// The shared temporary "zelt" alias (tests/fixtures), plus what the main
// window's tests need on top: tables replaced by altered definitions, and
// stored values read back afresh.

#include "platform/data/Field.h"
#include "platform/data/Table.h"
#include "platform/engine/Admin.h"
#include "platform/engine/Schema.h"
#include "tests/fixtures/TempDatabase.h"

#include <QDir>
#include <QFile>

class ZeltFixture : public fixtures::TempDatabase {
public:
    using fixtures::TempDatabase::TempDatabase;

    static deskdb::TableDef definition(const QString& tableName) {
        const QString json =
            QString(tableName).replace(QLatin1String(".db"), QLatin1String(".json"));
        return deskdb::TableDef::fromJsonFile(QDir(definitionsFolder()).filePath(json));
    }

    // Removes a table's file (and the engine's side files).
    void removeTable(const QString& tableName) {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(tablePath(tableName) + QLatin1String(suffix));
    }

    // Puts a table of another definition in place of the declared one.
    void replaceTable(const deskdb::TableDef& def) {
        removeTable(def.tableName);
        deskdb::CreateTableInFolder(folder(), def);
    }

    // A field of the first record whose keyField holds key, read through a
    // dataset of its own; "<no such record>" when there is none.
    QVariant storedValue(const QString& tableName, const QString& keyField, const QVariant& key,
                         const QString& field) const {
        data::TTable t;
        t.setName(QStringLiteral("Check"));
        t.setDatabaseName(alias());
        t.setTableName(tableName);
        t.Open();
        for (t.First(); !t.Eof(); t.Next()) {
            if (t.FieldByName(keyField)->Value() == key)
                return t.FieldByName(field)->Value();
        }
        return QVariant(QStringLiteral("<no such record>"));
    }
};
