#pragma once
#include <functional>

namespace tkavlo {

// Runs one action of a till window; a conversion, database or engine error ends the
// action and is shown in an error box. Answers whether the action completed.
bool executaProtegido(const std::function<void()> &acao);

} // namespace tkavlo
