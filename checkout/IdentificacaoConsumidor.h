#pragma once
// The consumer's identification an NFC-e needs from the state's limit (R$ 10.000,00, or a lower
// one: [NFCE] LIMITE_IDENTIFICACAO), asked and checked before a number is drawn.
#include <QString>

namespace tkavlo::checkout {

// True when an NFC-e of this total must identify its consumer (total >= limit).
bool identificacaoExigida(double total, long long limiteCentavos);

// Why an NFC-e of this total cannot go without the buyer's CPF or CNPJ ("" when it can: the
// document is identified, or the total is below the limit).
QString recusaSemIdentificacao(double total, const QString &cpfCnpj, long long limiteCentavos);

} // namespace tkavlo::checkout
