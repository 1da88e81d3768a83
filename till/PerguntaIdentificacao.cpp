/*
 * Asks for the buyer's CPF only when recusaSemIdentificacao returns a reason for refusing the
 * sale, and returns the checked number without storing it; the caller has to put it into the sale.
 */
#include "till/PerguntaIdentificacao.h"

#include "checkout/IdentificacaoConsumidor.h"
#include "core/documento.hpp"
#include "core/texto.hpp"
#include "ui/Dialogs.h"

#include <stdexcept>

namespace tkavlo::checkout {

std::optional<QString> pedeCpfAcimaDoLimite(double total, const QString &cpfCnpj, long long limiteCentavos)
{
    const QString recusa = recusaSemIdentificacao(total, cpfCnpj, limiteCentavos);
    if (recusa.isEmpty())
        return std::nullopt;
    const std::optional<QString> resposta =
        dialogs().inputQuery(QStringLiteral("TRAVEK - Identificação "), QStringLiteral("Insira o CPF"));
    // A cancelled prompt becomes an empty text here, so it raises the same refusal as a blank
    // entry.
    const QString cpf = resposta ? QString::fromStdString(fiscal::SomenteNumeros(resposta->toStdString())) : QString();
    if (cpf.isEmpty())
        throw std::runtime_error(recusa.toStdString());
    // The length test comes first, so a 14-digit CNPJ is refused before ValidarCPF sees it.
    if (cpf.size() != 11 || !fiscal::ValidarCPF(cpf.toStdString()))
        throw std::runtime_error("CPF inválido!");
    return cpf;
}

} // namespace tkavlo::checkout
