#pragma once
// How a table is laid out inside its SQLite file (engine-internal).
//
//   deskdb_meta(key, value): 'format' = "1", 'definition' = the TableDef as JSON
//   records: one column per declared field, in declared order; the autoinc
//            field is the INTEGER PRIMARY KEY (so the row id); each declared
//            index is a SQLite index of the same name.

#include "platform/engine/Schema.h"

#include <QString>
#include <QStringList>

namespace deskdb::storage {

inline const QString kRecords = QStringLiteral("records");
inline const QString kMeta = QStringLiteral("deskdb_meta");
inline const QString kFormat = QStringLiteral("1");
inline const QString kPrimaryIndex = QStringLiteral("records_primary");

// Identifiers come from a checked definition (letters, digits, underscores) only.
inline QString quoted(const QString& identifier) {
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// Statements that create the tables and indexes of a definition.
QStringList CreateStatements(const TableDef& def);

} // namespace deskdb::storage
