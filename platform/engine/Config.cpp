/*
 * Keeps alias names mapped to folders in the "aliases" group of an INI file, found through
 * DESKDB_CONFIG or else the generic config location. Names are letters, digits and underscores,
 * and they match without regard to case. FindAlias reports a missing alias as nothing, AliasFolder
 * turns that into an engine error, and DefineAlias creates the folder before storing its absolute
 * path.
 */
#include "platform/engine/Config.h"

#include "platform/engine/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace deskdb {

namespace {

const char kGroup[] = "aliases";

bool validAliasName(const QString& alias) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(alias).hasMatch();
}

} // namespace

QString ConfigFilePath() {
    const QString env = qEnvironmentVariable("DESKDB_CONFIG");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/deskdb/aliases.ini");
}

std::optional<QString> FindAlias(const QString& alias) {
    // A name the pattern refuses counts as undefined, and the file is not read.
    if (!validAliasName(alias))
        return std::nullopt;
    QSettings settings(ConfigFilePath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kGroup));
    // Alias names are matched without regard to case.
    const QStringList keys = settings.childKeys();
    // A configuration that cannot be read is no missing alias: the engine cannot start.
    if (settings.status() != QSettings::NoError)
        EngineError(ErrConfig,
                    QStringLiteral("Cannot read the configuration file %1").arg(ConfigFilePath()));
    for (const QString& key : keys) {
        if (key.compare(alias, Qt::CaseInsensitive) == 0) {
            const QString folder = settings.value(key).toString();
            // An alias set to an empty folder counts as undefined.
            if (folder.isEmpty())
                return std::nullopt;
            return folder;
        }
    }
    return std::nullopt;
}

QString AliasFolder(const QString& alias) {
    if (auto folder = FindAlias(alias))
        return *folder;
    EngineError(
        ErrAliasNotDefined,
        QStringLiteral("Database alias '%1' is not defined in %2").arg(alias, ConfigFilePath()));
}

void DefineAlias(const QString& alias, const QString& folder) {
    if (!validAliasName(alias))
        EngineError(ErrConfig, QStringLiteral("Invalid alias name: '%1'").arg(alias));
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    if (!QDir().mkpath(absolute))
        EngineError(ErrIo, QStringLiteral("Cannot create the folder %1").arg(absolute));
    const QString configPath = ConfigFilePath();
    QDir().mkpath(QFileInfo(configPath).absolutePath());
    QSettings settings(configPath, QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kGroup));
    // Keys that differ from the alias only in case are dropped first, so redefining "data" as
    // "Data" leaves a single entry.
    for (const QString& key : settings.childKeys())
        if (key.compare(alias, Qt::CaseInsensitive) == 0)
            settings.remove(key);
    settings.setValue(alias, QDir::cleanPath(absolute));
    settings.endGroup();
    // sync writes the file now, so a failed write shows up in the status() check below.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        EngineError(ErrConfig,
                    QStringLiteral("Cannot write the configuration file %1").arg(configPath));
}

} // namespace deskdb
