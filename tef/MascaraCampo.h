#pragma once
#include <QString>

// Capture masks of the field prompt: "*" stands for one typed character, every
// other character is shown as it is ("**/**" shows 1234 as 12/34).
namespace tkavlo::tef {

// Stops where the mask or the text runs out: no mask character after the last typed one.
QString aplicarMascara(const QString &texto, const QString &mascara);
// Keeps, over the positions both have, the characters under "*" or differing from the mask.
QString removerMascara(const QString &texto, const QString &mascara);

} // namespace tkavlo::tef
