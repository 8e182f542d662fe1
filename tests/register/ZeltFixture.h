#pragma once
// The shared temporary "zelt" alias (tests/fixtures), plus what the main
// window's tests need on top: tables replaced by altered definitions, stored
// values read back afresh, and the program's three forms.

#include "app/ProgramMain.h"
#include "dialog/Form2.h"
#include "platform/data/Field.h"
#include "platform/data/Table.h"
#include "platform/engine/Admin.h"
#include "platform/engine/Schema.h"
#include "platform/engine/Table.h"
#include "platform/widgets/TDBGrid.h"
#include "register/Form1.h"
#include "report/QRListForm.h"
#include "tables/MainTables.h"
#include "tests/fixtures/StartedForms.h"
#include "tests/fixtures/TempDatabase.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>

#include <algorithm>

class ZeltFixture : public fixtures::TempDatabase {
public:
    using fixtures::TempDatabase::TempDatabase;

    static deskdb::TableDef definition(const QString& tableName) {
        return tables::TableDefinition(tableName);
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

// The program's three forms over the alias, created as the program creates
// them at start.
using ZeltForms = fixtures::StartedForms;

// Numbers of the section's supports as stored (committed), in chainage order.
inline QList<int> storedNumbers(const ZeltFixture& db, int line) {
    fixtures::OtherProgram other(db.tablePath(QStringLiteral("base_zelt.db")));
    const QString list =
        other
            .scalar(QStringLiteral("SELECT group_concat(Nomeropory, ' ') FROM (SELECT Nomeropory "
                                   "FROM records WHERE Line = ? ORDER BY Kilometr, rowid)"),
                    {line})
            .toString();
    QList<int> out;
    for (const QString& n : list.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << n.toInt();
    return out;
}

// The support grid shows the view as it stands (an empty view as one blank
// row), on its current record, and the table's views are not suspended.
inline bool gridFollowsTable(TForm1& form) {
    const QAbstractItemModel* model = form.DBGrid1->model();
    const int rows = form.Table1->ViewRowCount();
    return model->rowCount() == std::max(1, rows) &&
           form.DBGrid1->currentIndex().row() == std::max(0, form.Table1->CurrentViewRow()) &&
           (rows > 0 || model->index(0, 0).data().toString().isEmpty()) &&
           form.Table1->DisableCount() == 0;
}
