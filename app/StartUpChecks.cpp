#include "app/StartUpChecks.h"
#include "settings/InstallFolder.h"

#include "checkout/NfceSettings.h"
#include "fiscal/core/arquivo.hpp"

namespace tkavlo {

QString startUpProblem()
{
    // Documents, exchange files and receipt PDFs all live below Danfes/.
    fiscal::RemoverTemporariosAbandonados(InstallFolder::file(QStringLiteral("Danfes")).toStdString());
    try {
        checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path());
    } catch (const checkout::LocalSettingsError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace tkavlo
