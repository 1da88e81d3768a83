/*
 * Builds the second layout by overriding the struct's defaults, which describe the first one.
 */
#include "checkout/LeiauteNfce.h"

#include <QStringList>

namespace tkavlo::checkout {

LeiauteNfce LeiauteNfce::segundo(int tipoAtendimento, const QString &cliente, const QString &observacaoNfce)
{
    LeiauteNfce l;
    l.verProc = "2018.10.0.8";
    l.larguraDescricao = 28;
    l.casasValorUnitario = 3;
    l.despesasAcessorias = true;
    l.pisCofins = true;
    l.csosnDaSubstituicao = false;
    l.tipoAtendimento = tipoAtendimento;
    QStringList partes;
    if (!cliente.trimmed().isEmpty())
        partes << QStringLiteral("Cliente: ") + cliente.trimmed();
    if (!observacaoNfce.trimmed().isEmpty())
        partes << observacaoNfce.trimmed();
    // Joining a list puts the separator only between parts that exist; with both texts blank the
    // result is empty.
    l.informacaoComplementar = partes.join(QStringLiteral(" - "));
    return l;
}

} // namespace tkavlo::checkout
