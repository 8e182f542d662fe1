#pragma once
// The main window's two tables, declared once: the section table Table2
// (line.db) and the support table Table1 (base_zelt.db), their field objects,
// the data sources DataSource1 and DataSource2, and the master-detail link
// that makes Table1 show the current section's supports in chainage order.
//
// The fields and their types come from the table definitions that the admin
// tool creates the tables from (definitions/*.json, built in); the field
// objects' classes, sizes, display formats, precisions and flags are declared
// next to them in MainTables.cpp.

#include "platform/engine/Schema.h"

#include <QList>
#include <QString>

class QObject;

namespace data {
class TTable;
class TDataSource;
class TStringField;
class TSmallintField;
class TAutoIncField;
class TFloatField;
} // namespace data

namespace tables {

// The datasets, field objects and data sources under their component names.
// The objects belong to the owner given to CreateMainTables.
struct MainTables {
    data::TTable* Table1 = nullptr;           // supports, base_zelt.db
    data::TTable* Table2 = nullptr;           // sections, line.db
    data::TDataSource* DataSource1 = nullptr; // over Table1
    data::TDataSource* DataSource2 = nullptr; // over Table2; master of Table1

    // Field objects of the support table.
    data::TAutoIncField* Table1I = nullptr;
    data::TFloatField* Table1Kilometr = nullptr;
    data::TSmallintField* Table1Nomeropory = nullptr;
    data::TStringField* Table1Index = nullptr;
    data::TStringField* Table1Tipopory = nullptr;
    data::TFloatField* Table1R_opory = nullptr;
    data::TFloatField* Table1U_izmer = nullptr;
    data::TFloatField* Table1U_ras = nullptr;
    data::TFloatField* Table1I_opory = nullptr;
    data::TSmallintField* Table1Line = nullptr;

    // Field objects of the section table.
    data::TAutoIncField* Table2N_line = nullptr;
    data::TStringField* Table2Line = nullptr;
};

// Creates the datasets, field objects and data sources as children of owner
// and links them; the tables stay closed.
void CreateMainTables(MainTables& tables, QObject* owner);

// Opens Table1, then Table2 (the order of the main window); a missing alias,
// table, field or index, or a damaged table file, throws.
void OpenMainTables(const MainTables& tables);

// The definitions the two tables are created from: line.db, then base_zelt.db.
QList<deskdb::TableDef> TableDefinitions();
// The definition of one of them, by file name ("line.db").
deskdb::TableDef TableDefinition(const QString& tableName);

} // namespace tables
