/*
 * Gives the engine's enum values their names as text, looked up by position.
 */
#include "TefTipos.h"

namespace tkavlo::tef {

QStringList nomesModelosTEF()
{
    return {QStringLiteral("tefApiNenhum"), QStringLiteral("tefApiPayGoWeb"), QStringLiteral("tefApiCliSiTEF"),
            QStringLiteral("tefApiSimulador")};
}

QString nomeParceladoPor(TTEFParceladoPor p)
{
    // Indexed by the enum value without a range check, so names must keep the enum's order:
    // parcLoja is 2 and needs the third place.
    static const char *nomes[] = {"parcNenhum", "parcADM", "parcLoja"};
    return QString::fromLatin1(nomes[p]);
}

QString nomeOperacaoAPI(TTEFOperacaoAPI op)
{
    static const char *nomes[] = {"opapiFluxoAPI",        "opapiAguardaUsuario", "opapiPinPad",
                                  "opapiPinPadLerCartao", "opapiPinPadDigitacao", "opapiRemoveCartao",
                                  "opapiLeituraQRCode"};
    return QString::fromLatin1(nomes[op]);
}

} // namespace tkavlo::tef
