#pragma once
// The justification an issuer gives the tax authority for a cancellation or a number voiding.
#include <QString>

namespace tkavlo::checkout {

// Blanks and line breaks collapsed to single blanks, ends trimmed (the schema allows neither
// line breaks nor blanks at the ends).
QString normalizarJustificativa(const QString &texto);
// Why a justification cannot be sent ("" when it can): 15 to 255 characters once normalised.
QString problemaDaJustificativa(const QString &justificativa);

} // namespace tkavlo::checkout
