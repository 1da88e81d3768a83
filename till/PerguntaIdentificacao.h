#pragma once
// The finalisations' question for the buyer's CPF when the NFC-e total reaches the state's limit.
#include <QString>

#include <optional>

namespace tkavlo::checkout {

// The finalisations' step before "Finalizar" issues: for a total from the limit without a
// buyer, "Insira o CPF" is asked (dialogs service, caption "TRAVEK - Identificação ") and
// checked. Returns the CPF typed; nothing when none is needed (the buyer is known or the total
// is below the limit). Raises with the Portuguese reason when the prompt is cancelled, left
// empty or the CPF is invalid: the sale is not issued.
std::optional<QString> pedeCpfAcimaDoLimite(double total, const QString &cpfCnpj, long long limiteCentavos);

} // namespace tkavlo::checkout
