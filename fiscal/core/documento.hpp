#pragma once
// Check digits of CNPJ and CPF numbers (digits only or punctuated).
#include <string_view>

namespace tkavlo::fiscal {

bool ValidarCNPJ(std::string_view cnpj);
bool ValidarCPF(std::string_view cpf);

}  // namespace tkavlo::fiscal
