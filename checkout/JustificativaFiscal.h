#pragma once
// The justification an issuer gives the tax authority for a cancellation or a number voiding.
#include <QString>

#include <exception>

namespace tkavlo::checkout {

// The text cleaning of the document's texts (accents folded, characters outside printable
// ASCII dropped, line breaks as ";", blanks collapsed, ends trimmed): what the schema of the
// event and of the voiding accepts.
QString normalizarJustificativa(const QString &texto);
// Why a justification cannot be sent ("" when it can): 15 to 255 characters once normalised.
QString problemaDaJustificativa(const QString &justificativa);
// The cashier's message for a request refused by the local schema check before it was sent:
// "<pedido> não foi enviado: ..." with the validator's text.
QString mensagemDaValidacaoLocal(const QString &pedido, const std::exception &erro);

} // namespace tkavlo::checkout
