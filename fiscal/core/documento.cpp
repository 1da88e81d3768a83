/*
 * Validates CNPJ and CPF numbers by stripping the mask, checking the length and recomputing both
 * check digits. The second digit's sum includes the first, so each helper takes the count of
 * leading characters to use.
 */
#include "core/documento.hpp"

#include <string>

#include "core/texto.hpp"

namespace tkavlo::fiscal {

namespace {
bool TodosIguais(const std::string& s) { return s.find_first_not_of(s[0]) == std::string::npos; }

int DigitoCNPJ(const std::string& d, std::size_t n) {
    int soma = 0, peso = 2;
    for (std::size_t i = n; i-- > 0;) {
        soma += ValorCaractereDV(d[i]) * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// Weights fall from n + 1 to 2. A sum of 162 gives 1620 % 11 = 3; a result of 10 becomes 0.
int DigitoCPF(const std::string& d, std::size_t n) {
    int soma = 0;
    for (std::size_t i = 0; i < n; ++i) soma += (d[i] - '0') * static_cast<int>(n + 1 - i);
    int r = (soma * 10) % 11;
    return r == 10 ? 0 : r;
}
}  // namespace

int ValorCaractereDV(char c) { return static_cast<unsigned char>(c) - '0'; }

std::string NormalizarCNPJ(std::string_view cnpj) { return SomenteAlfanumericos(cnpj); }

bool ValidarCNPJ(std::string_view cnpj) {
    std::string d = NormalizarCNPJ(cnpj);
    if (d.size() != 14 || TodosIguais(d) || !SoNumeros(std::string_view(d).substr(12))) return false;
    return DigitoCNPJ(d, 12) == d[12] - '0' && DigitoCNPJ(d, 13) == d[13] - '0';
}

bool ValidarCPF(std::string_view cpf) {
    std::string d = SomenteNumeros(cpf);
    if (d.size() != 11 || TodosIguais(d)) return false;
    return DigitoCPF(d, 9) == d[9] - '0' && DigitoCPF(d, 10) == d[10] - '0';
}

}  // namespace tkavlo::fiscal
