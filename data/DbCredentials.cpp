/*
 * Finds the database login by trying the environment, then firebird.ini in the installation
 * folder, then the default user. ISC_USER alone decides whether the environment wins: without it,
 * an existing file replaces both values, even a password taken from ISC_PASSWORD.
 */
#include "DbCredentials.h"
#include "DbError.h"
#include "settings/IniFile.h"
#include "settings/InstallFolder.h"

#include <QFile>
#include <QFileInfo>

namespace tkavlo {

DbCredentials DbCredentials::load()
{
    DbCredentials c;
    c.user = qEnvironmentVariable("ISC_USER");
    c.password = qEnvironmentVariable("ISC_PASSWORD");
    if (!c.user.isEmpty())
        return c;

    const QString file = InstallFolder::file(QStringLiteral("firebird.ini"));
    if (QFileInfo::exists(file)) {
        const auto perms = QFile::permissions(file);
        // One group or other bit is enough to refuse: mode 640 throws, 600 passes.
        if (perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther))
            throw DbError(QStringLiteral("O arquivo de credenciais do banco \"%1\" pode ser lido por outros usuários. "
                                         "Restrinja-o ao dono (chmod 600).").arg(file));
        const IniFile ini(file);
        c.user = ini.readString(QStringLiteral("FIREBIRD"), QStringLiteral("USUARIO"));
        c.password = ini.readString(QStringLiteral("FIREBIRD"), QStringLiteral("SENHA"));
    }
    if (c.user.isEmpty())
        c.user = QStringLiteral("SYSDBA");
    return c;
}

} // namespace tkavlo
