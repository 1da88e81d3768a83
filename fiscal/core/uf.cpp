/*
 * Looks states up in one table of 27 code and abbreviation pairs, scanned from the start in both
 * directions. Codes are compared as numbers; abbreviations are trimmed and capitalised first, so "
 * sp " finds 35. The validity test reuses the code lookup.
 */
#include "core/uf.hpp"

#include <array>
#include <utility>

#include "core/texto.hpp"

namespace tkavlo::fiscal {

namespace {
constexpr std::array<std::pair<int, const char*>, 27> kUFs{{
    {12, "AC"}, {27, "AL"}, {13, "AM"}, {16, "AP"}, {29, "BA"}, {23, "CE"}, {53, "DF"}, {32, "ES"}, {52, "GO"},
    {21, "MA"}, {31, "MG"}, {50, "MS"}, {51, "MT"}, {15, "PA"}, {25, "PB"}, {26, "PE"}, {22, "PI"}, {41, "PR"},
    {33, "RJ"}, {24, "RN"}, {11, "RO"}, {14, "RR"}, {43, "RS"}, {42, "SC"}, {28, "SE"}, {35, "SP"}, {17, "TO"},
}};
}  // namespace

bool UFCodigoValido(int cUF) { return !UFparaSigla(cUF).empty(); }

std::string UFparaSigla(int cUF) {
    for (auto& [c, s] : kUFs)
        if (c == cUF) return s;
    return {};
}

int SiglaParaUF(std::string_view uf) {
    std::string u = Maiusculas(Trim(uf));
    for (auto& [c, s] : kUFs)
        if (u == s) return c;
    return 0;
}

}  // namespace tkavlo::fiscal
