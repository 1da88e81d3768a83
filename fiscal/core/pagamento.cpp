/*
 * Answers the two card-group questions by comparing the payment code, as text, with one fixed list
 * for each. The match is exact, so "3" or " 03" is found in neither list.
 */
#include "core/pagamento.hpp"

#include <array>
#include <string_view>

namespace tkavlo::fiscal {

namespace {
template <std::size_t N>
bool Entre(std::string_view tPag, const std::array<std::string_view, N>& codigos) {
    for (std::string_view c : codigos)
        if (c == tPag) return true;
    return false;
}
}  // namespace

bool PagamentoExigeGrupoCartao(std::string_view tPag) {
    static constexpr std::array<std::string_view, 3> kExigem{"03", "04", "17"};
    return Entre(tPag, kExigem);
}

bool PagamentoAceitaGrupoCartao(std::string_view tPag) {
    static constexpr std::array<std::string_view, 9> kAceitam{"03", "04", "10", "11", "12", "13", "15", "17", "18"};
    return Entre(tPag, kAceitam);
}

}  // namespace tkavlo::fiscal
