/*
 * Seeds a new settings file with one writeString call per key, stopping at the first that fails.
 */
#include "settings/LocalSettings.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace tkavlo {

bool writeDefaultSettings(const QString &settingsFile, const QString &dataFolder)
{
    // An existing file is left untouched, whatever it holds.
    if (QFileInfo::exists(settingsFile))
        return false;
    const IniFile f(settingsFile);
    QString folder = QDir::cleanPath(dataFolder);
    // cleanPath drops a trailing slash but keeps the root's own, hence the test: "/srv/demo/"
    // becomes "/srv/demo" and gets its slash back, while "/" stays "/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return f.writeString(ini::CaminhoBanco, ini::Server, QString())
        && f.writeString(ini::CaminhoBanco, ini::Caminho, folder)
        && f.writeString(ini::Caixa, ini::CodCaixa, QStringLiteral("1"))
        && f.writeString(ini::Tef, ini::Terminal, QStringLiteral("PDV001"))
        && f.writeString(ini::ParametrosLocal, ini::Impressora, QString())
        && f.writeString(ini::ParametrosLocal, ini::VersaoNfce, QStringLiteral("4.00"))
        && f.writeString(ini::Csc, ini::IdCsc, QStringLiteral("000001"))
        && f.writeString(ini::Nfce, ini::Ambiente, QStringLiteral("2"))
        && f.writeString(ini::Representante, ini::Codigo, QString());
}

} // namespace tkavlo
