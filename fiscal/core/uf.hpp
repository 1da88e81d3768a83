#pragma once
// IBGE state codes and their two-letter abbreviations.
#include <string>
#include <string_view>

namespace tkavlo::fiscal {

bool UFCodigoValido(int cUF);
std::string UFparaSigla(int cUF);      // "" for an unknown code
int SiglaParaUF(std::string_view uf);  // 0 for an unknown abbreviation

}  // namespace tkavlo::fiscal
