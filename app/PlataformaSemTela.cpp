#include "app/PlataformaSemTela.h"

#include <QByteArray>

namespace tkavlo {

void preparaPlataformaSemTela()
{
    // Qt's painter needs a platform even without windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace tkavlo
