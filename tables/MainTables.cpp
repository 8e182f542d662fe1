/*
 * Builds the main window's two tables from the declaration arrays below and checks them against
 * the built-in JSON definitions. CreateMainTables first makes every data source, so a table's
 * master link can point at one. It then makes each table in kTables order, adding field objects in
 * the order of that table's definition, and last binds each data source to its dataset. A count,
 * name or type disagreement between declarations and definition stops the program with qFatal
 * rather than leaving a field pointer null.
 */
#include "tables/MainTables.h"

#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/Table.h"

#include <QtGlobal>

#include <span>
#include <variant>

namespace tables {

namespace {

// Where a field object is kept; its type is the field object's class.
using FieldSlot =
    std::variant<data::TAutoIncField * MainTables::*, data::TSmallintField * MainTables::*,
                 data::TStringField * MainTables::*, data::TFloatField * MainTables::*>;

// What a field object adds to its field in the table's definition.
struct FieldDecl {
    // The variant alternative chooses the field class createFields instantiates, so the member's
    // pointer type must match the definition's field kind.
    FieldSlot slot;
    const char* objectName;
    const char* fieldName;
    int size; // characters a string field keeps; 0: the table's width
    bool required;
    bool readOnly;
    const char* displayFormat;
    int precision; // 0: the class's default
};

// One table's settings, applied by CreateMainTables; fields must cover exactly the fields of the
// table's definition, matched by name in any order.
struct TableDecl {
    data::TTable* MainTables::*slot;
    const char* name;
    const char* databaseName;
    const char* tableName;
    const char* indexName;                  // "" for the table's own order
    data::TDataSource* MainTables::*master; // nullptr: no master-detail link
    const char* masterFields;
    bool filtered;
    std::span<const FieldDecl> fields;
};

struct DataSourceDecl {
    data::TDataSource* MainTables::*slot;
    const char* name;
    data::TTable* MainTables::*dataSet;
};

using T = MainTables;

// Support table. Kilometr is required by the table itself; only Nomeropory's
// field object checks for a value before a store.
const FieldDecl kTable1Fields[] = {
    {&T::Table1I, "Table1I", "I", 0, false, true, "", 0},
    {&T::Table1Kilometr, "Table1Kilometr", "Kilometr", 0, false, false, "0.000", 3},
    {&T::Table1Nomeropory, "Table1Nomeropory", "Nomeropory", 0, true, false, "", 0},
    {&T::Table1Index, "Table1Index", "Index", 1, false, false, "", 0},
    {&T::Table1Tipopory, "Table1Tipopory", "Tipopory", 3, false, false, "", 0},
    {&T::Table1R_opory, "Table1R_opory", "R_opory", 0, false, false, "# ##0.0", 2},
    {&T::Table1U_izmer, "Table1U_izmer", "U_izmer", 0, false, false, "# ##0.0", 2},
    {&T::Table1U_ras, "Table1U_ras", "U_ras", 0, false, false, "# ##0.0", 2},
    {&T::Table1I_opory, "Table1I_opory", "I_opory", 0, false, false, "# ##0.0", 2},
    {&T::Table1Line, "Table1Line", "Line", 0, false, false, "", 0},
};

// Section table.
const FieldDecl kTable2Fields[] = {
    {&T::Table2N_line, "Table2N_line", "N_line", 0, false, true, "", 0},
    {&T::Table2Line, "Table2Line", "Line", 20, false, false, "", 0},
};

// Table1 is created first, yet its master DataSource2 already exists because data sources are made
// in an earlier pass; it is ordered by i_line and linked on N_line.
const TableDecl kTables[] = {
    {&T::Table1, "Table1", "zelt", "base_zelt.db", "i_line", &T::DataSource2, "N_line", true,
     kTable1Fields},
    {&T::Table2, "Table2", "zelt", "line.db", "", nullptr, "", false, kTable2Fields},
};

// Each data source names its dataset, but the binding is made only after every table exists.
const DataSourceDecl kDataSources[] = {
    {&T::DataSource1, "DataSource1", &T::Table1},
    {&T::DataSource2, "DataSource2", &T::Table2},
};

// Built-in definitions, in the order the tables are created.
const char* const kDefinitionFiles[] = {":/tables/line.json", ":/tables/base_zelt.json"};

// Declared only and used inside decltype: for &MainTables::Table1Kilometr it yields
// data::TFloatField*, from which createFields takes the field class.
template <class C, class M> M memberType(M C::*);

// Any class other than the three named falls through to String, so TStringField is served by the
// final branch.
template <class F> constexpr deskdb::FieldKind kindOf() {
    if constexpr (std::is_same_v<F, data::TAutoIncField>)
        return deskdb::FieldKind::AutoInc;
    else if constexpr (std::is_same_v<F, data::TSmallintField>)
        return deskdb::FieldKind::SmallInt;
    else if constexpr (std::is_same_v<F, data::TFloatField>)
        return deskdb::FieldKind::Float;
    else
        return deskdb::FieldKind::String;
}

// Exact, case-sensitive name match; a definition field without a declaration aborts, so a
// reference is returned only when a match exists.
const FieldDecl& declarationOf(const TableDecl& t, const deskdb::FieldDef& def) {
    for (const FieldDecl& f : t.fields)
        if (def.name == QLatin1String(f.fieldName))
            return f;
    qFatal("%s: the definition's field %s has no field object", t.tableName, qPrintable(def.name));
}

void createFields(MainTables& tables, const TableDecl& t, data::TTable* table) {
    const deskdb::TableDef def = TableDefinition(QLatin1String(t.tableName));
    // Equal counts together with the per-name lookup below tie every definition field to a
    // declaration before any field object is added.
    if (def.fields.size() != qsizetype(t.fields.size()))
        qFatal("%s: field objects and the table's definition differ", t.tableName);
    // In the order of the table's definition.
    for (const deskdb::FieldDef& fieldDef : def.fields) {
        const FieldDecl& f = declarationOf(t, fieldDef);
        std::visit(
            [&](auto slot) {
                using Field = std::remove_pointer_t<decltype(memberType(slot))>;
                // For example, a definition giving Nomeropory the Float kind, while its slot holds
                // a TSmallintField pointer, aborts here.
                if (fieldDef.kind != kindOf<Field>())
                    qFatal("%s: field object %s does not fit the field's type", t.tableName,
                           f.objectName);
                // Only string fields get a size: Tipopory takes its declared 3, a string declared
                // with 0 takes the definition's size, and numeric fields always pass 0.
                const int size = fieldDef.kind == deskdb::FieldKind::String
                                     ? (f.size > 0 ? f.size : fieldDef.size)
                                     : 0;
                // Fields are added in definition order, so the dataset's field order follows the
                // JSON file rather than kTable1Fields.
                Field* field = table->template AddField<Field>(fieldDef.name, size);
                field->setObjectName(QLatin1String(f.objectName));
                field->setRequired(f.required);
                field->setReadOnly(f.readOnly);
                field->setDisplayFormat(QLatin1String(f.displayFormat));
                // A declared precision of 0 keeps the class default; Kilometr gets 3 and the float
                // measurements get 2.
                if (f.precision > 0)
                    field->setPrecision(f.precision);
                // Stores through the member pointer chosen by the variant, whose pointee type is
                // exactly Field.
                tables.*slot = field;
            },
            f.slot);
    }
}

} // namespace

// Three passes: data sources first so masters can be set, then tables with their fields, then each
// source's dataset.
void CreateMainTables(MainTables& tables, QObject* owner) {
    for (const DataSourceDecl& d : kDataSources) {
        auto* source = new data::TDataSource(owner);
        source->setObjectName(QLatin1String(d.name));
        tables.*d.slot = source;
    }
    for (const TableDecl& t : kTables) {
        auto* table = new data::TTable(owner);
        table->setName(QLatin1String(t.name));
        table->setDatabaseName(QLatin1String(t.databaseName));
        table->setTableName(QLatin1String(t.tableName));
        table->setIndexName(QLatin1String(t.indexName));
        // Only Table1 declares a master; Table2 is left without a master link.
        if (t.master) {
            table->setMasterSource(tables.*t.master);
            table->setMasterFields(QLatin1String(t.masterFields));
        }
        table->setFiltered(t.filtered);
        createFields(tables, t, table);
        tables.*t.slot = table;
    }
    for (const DataSourceDecl& d : kDataSources)
        (tables.*d.slot)->setDataSet(tables.*d.dataSet);
}

// Table1 opens before its master Table2; if an open throws, the later one is not reached.
void OpenMainTables(const MainTables& tables) {
    tables.Table1->Open();
    tables.Table2->Open();
    // A damaged file stops the start like a missing one.
    data::TTable::AwaitIntegrityChecks();
}

// Reads and parses every definition file on each call, in kDefinitionFiles order, so each
// TableDefinition lookup parses both files again.
QList<deskdb::TableDef> TableDefinitions() {
    QList<deskdb::TableDef> defs;
    for (const char* file : kDefinitionFiles)
        defs.append(deskdb::TableDef::fromJsonFile(QLatin1String(file)));
    return defs;
}

// The file name match ignores case, so "LINE.DB" finds line.db; an unknown name aborts the
// program.
deskdb::TableDef TableDefinition(const QString& tableName) {
    for (const deskdb::TableDef& def : TableDefinitions())
        if (def.tableName.compare(tableName, Qt::CaseInsensitive) == 0)
            return def;
    qFatal("no built-in definition of the table %s", qPrintable(tableName));
}

} // namespace tables
