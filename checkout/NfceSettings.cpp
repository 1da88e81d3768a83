#include "checkout/NfceSettings.h"

#include "settings/IniFile.h"

namespace tkavlo::checkout {

namespace {
const QString kSecaoNfce = QStringLiteral("NFCE");
}

NfceLocalSettings NfceLocalSettings::read(const QString &settingsFile, const QString &installFolder)
{
    const IniFile ini(settingsFile);
    NfceLocalSettings s;
    s.installFolder = installFolder;
    s.idCSC = ini.readString(QStringLiteral("CSC"), QStringLiteral("ID_CSC"));
    s.ambiente = ini.readInteger(kSecaoNfce, QStringLiteral("AMBIENTE"), 1) == 2 ? 2 : 1;
    s.caServidores = ini.readString(kSecaoNfce, QStringLiteral("CA_SERVIDORES"));
    return s;
}

QString NfceEngineSettings::documentPath(const QString &chave) const
{
    return saveFolder + QStringLiteral("NFCe/") + chave + QStringLiteral("-nfe.xml");
}

} // namespace tkavlo::checkout
