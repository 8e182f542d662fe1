#pragma once
// Administration of the engine: aliases and the creation of tables from
// their declared definition (used by the deskdb-admin tool and by tests).

#include "platform/engine/Schema.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace deskdb {

// Creates a table in the folder of an alias; refuses (EDBEngineError
// "Table already exists") to overwrite an existing file. The file appears
// complete or not at all.
void CreateTable(const QString& alias, const TableDef& def);
// Same, in a given folder.
void CreateTableInFolder(const QString& folder, const TableDef& def);

// Runs the admin command line (arguments without the program name); returns
// the exit code, writing messages to `out` and errors to `err`.
//   alias <name> <folder>          defines an alias, creating the folder
//   create <alias> <definition.json>...   creates tables from definitions
//   show <alias>                   prints the alias's folder; exit code 1 when undefined
int RunAdminCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace deskdb
