#pragma once
// Declared definition of a table: fields with types and widths, the required
// attribute, the primary key and the named indexes. Read from a JSON file
// (the admin tool) and kept inside every table file.
//
//   { "table": "parts.db",
//     "fields": [ {"name": "I", "type": "autoinc"},
//                 {"name": "Weight", "type": "float", "required": true},
//                 {"name": "Code", "type": "string", "size": 6}, ... ],
//     "primaryKey": ["I"],
//     "indexes": [ {"name": "i_code", "fields": ["Code"], "caseInsensitive": true} ] }
//
// Types: "string" (size = characters), "smallint" (16-bit), "integer"
// (32-bit), "float" (64-bit), "autoinc" (32-bit, given by the table; at most one).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace deskdb {

enum class FieldKind { String, SmallInt, Integer, Float, AutoInc };

QString FieldKindName(FieldKind kind);

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::String;
    int size = 0; // characters, strings only
    bool required = false;
};

struct IndexDef {
    QString name;
    QStringList fields;
    bool unique = false;
    bool caseInsensitive = false;
};

struct TableDef {
    QString tableName; // file name, "parts.db"
    QList<FieldDef> fields;
    QStringList primaryKey;
    QList<IndexDef> indexes;

    // Position of a field, letter case ignored; -1 when there is none.
    int fieldIndex(const QString& name) const;
    const IndexDef* findIndex(const QString& name) const;
    // Position of the auto-increment field; -1 when there is none.
    int autoIncField() const;

    // Parses and checks a definition; throws EDBEngineError on a bad one.
    static TableDef fromJson(const QByteArray& json);
    static TableDef fromJsonFile(const QString& path);
    QByteArray toJson() const;
};

// Whether a name can be a field or index name (letters, digits, underscores).
bool IsValidIdentifier(const QString& name);
// Whether a name can be a table file name in an alias folder (no path parts).
bool IsValidTableName(const QString& name);

} // namespace deskdb
