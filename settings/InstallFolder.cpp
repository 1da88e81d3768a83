/*
 * Derives each location from path(), which is worked out afresh on every call.
 */
#include "settings/InstallFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace tkavlo {

QString InstallFolder::path()
{
    const QString fromEnv = qEnvironmentVariable("TKAVLO_HOME");
    // An unset variable and one set to nothing both read as empty, so either one falls back to the
    // home folder.
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    return QDir::homePath() + QStringLiteral("/.local/share/travek/tKavlo");
}

QString InstallFolder::file(const QString &relative)
{
    return path() + QLatin1Char('/') + relative;
}

QString InstallFolder::settingsFile() { return file(QStringLiteral("travek.ini")); }

QString InstallFolder::handOffFile() { return file(QStringLiteral("NFCe.ini")); }

bool InstallFolder::ensureExists() { return QDir().mkpath(path()); }

} // namespace tkavlo
