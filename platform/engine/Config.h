#pragma once
// The engine's alias configuration: alias name -> folder of its tables.
//
// Kept in an INI file of the engine's own, <generic config location>/deskdb/
// aliases.ini, or in the file the environment variable DESKDB_CONFIG names.

#include <QString>

#include <optional>

namespace deskdb {

// Path of the configuration file in use.
QString ConfigFilePath();

// Folder of an alias, or nothing when the alias is not defined.
std::optional<QString> FindAlias(const QString& alias);

// Folder of an alias; throws EDBEngineError when the alias is not defined.
QString AliasFolder(const QString& alias);

// Defines (or redefines) an alias and creates its folder. Alias names are
// letters, digits and underscores.
void DefineAlias(const QString& alias, const QString& folder);

} // namespace deskdb
