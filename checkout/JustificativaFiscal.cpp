/*
 * Cleans a justification, checks its length, and words the message for a request stopped by the
 * local schema check.
 */
#include "checkout/JustificativaFiscal.h"

#include "xml/limpeza.hpp"

namespace tkavlo::checkout {

QString normalizarJustificativa(const QString &texto)
{
    return QString::fromStdString(fiscal::LimparTexto(texto.toStdString()));
}

QString problemaDaJustificativa(const QString &justificativa)
{
    // The cleaned text is measured because that is what gets sent: ten letters padded with blanks
    // to 20 count as 10 and are refused.
    const qsizetype n = normalizarJustificativa(justificativa).size();
    if (n < 15 || n > 255)
        return QStringLiteral("A justificativa deve ter de 15 a 255 caracteres (tem %1).").arg(n);
    return {};
}

QString mensagemDaValidacaoLocal(const QString &pedido, const std::exception &erro)
{
    return QStringLiteral("%1 não foi enviado: ele não passou na validação do schema feita neste caixa (nada chegou "
                          "à SEFAZ). Corrija a justificativa e repita.\n%2")
        .arg(pedido, QString::fromUtf8(erro.what()));
}

} // namespace tkavlo::checkout
