#pragma once
// Number and text formats printed on the DANFE NFC-e.
#include "DANFCeSettings.h"

#include "core/datahora.hpp"
#include "core/decimal.hpp"
#include "model/nfe.hpp"

#include <QString>

namespace tkavlo::receipt {

QString formatarValor(fiscal::Decimal4 v);                   // 1.234,56
QString formatarQuantidade(fiscal::Decimal4 q, const CasasDecimais &casas);  // 2 / 1,50
QString formatarValorUnitario(double v, const CasasDecimais &casas);
QString formatarDataHora(const fiscal::DataHora &d);         // DD/MM/YYYY hh:nn:ss, empty when unset
// The instant `d` in the legal time of the issuer's state (as written when the offset is
// unknown or the state is not).
fiscal::DataHora noFusoDoEmitente(const fiscal::DataHora &d, const fiscal::Emit &emit);
QString formatarChave(const QString &chave);                 // eleven groups of four digits
QString zeros(qint64 numero, int digitos);                   // 000000124
QString formatarCpfCnpj(const QString &documento);           // by digit count
QString formatarIE(const QString &ie);                       // digits grouped by three

QString textoFormaPagamento(const QString &tPag, const QString &xPag);  // "01" -> "Dinheiro"
QString textoBandeira(const QString &tBand);                            // "01" -> "Visa", empty when unknown

} // namespace tkavlo::receipt
