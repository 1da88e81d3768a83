#include "checkout/JustificativaFiscal.h"

#include <QRegularExpression>

namespace tkavlo::checkout {

QString normalizarJustificativa(const QString &texto)
{
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    return QString(texto).replace(brancos, QStringLiteral(" ")).trimmed();
}

QString problemaDaJustificativa(const QString &justificativa)
{
    const qsizetype n = normalizarJustificativa(justificativa).size();
    if (n < 15 || n > 255)
        return QStringLiteral("A justificativa deve ter de 15 a 255 caracteres (tem %1).").arg(n);
    return {};
}

} // namespace tkavlo::checkout
