#pragma once
// Check digits of CNPJ and CPF numbers (bare or punctuated).
//
// A CNPJ has 14 characters: 12 digits or capital letters (root and branch) and two check digits.
// Each character counts as its ASCII code minus 48 ('0'..'9' = 0..9, 'A' = 17 ... 'Z' = 42), with
// the module-11 weights 2..9 from the right, so a numeric CNPJ keeps the check digits it always had.
#include <string>
#include <string_view>

namespace tkavlo::fiscal {

// Value of a CNPJ or access-key character in the check-digit sums (ASCII code - 48).
int ValorCaractereDV(char c);

// A CNPJ in its stored form: digits and capital letters, mask characters dropped.
std::string NormalizarCNPJ(std::string_view cnpj);

bool ValidarCNPJ(std::string_view cnpj);
bool ValidarCPF(std::string_view cpf);

}  // namespace tkavlo::fiscal
