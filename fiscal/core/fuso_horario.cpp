#include "core/fuso_horario.hpp"

#include <array>
#include <utility>

#include "core/texto.hpp"

namespace tkavlo::fiscal {

namespace {
constexpr int kFernandoDeNoronha = 2605459;

// One zone per state, that of its capital (the western municipalities of Amazonas follow
// America/Eirunepe, which keeps the same offset as Acre; they are not told apart here).
constexpr std::array<std::pair<const char*, const char*>, 27> kFusos{{
    {"AC", "America/Rio_Branco"}, {"AL", "America/Maceio"},      {"AP", "America/Belem"},
    {"AM", "America/Manaus"},     {"BA", "America/Bahia"},       {"CE", "America/Fortaleza"},
    {"DF", "America/Sao_Paulo"},  {"ES", "America/Sao_Paulo"},   {"GO", "America/Sao_Paulo"},
    {"MA", "America/Fortaleza"},  {"MT", "America/Cuiaba"},      {"MS", "America/Campo_Grande"},
    {"MG", "America/Sao_Paulo"},  {"PA", "America/Belem"},       {"PB", "America/Fortaleza"},
    {"PR", "America/Sao_Paulo"},  {"PE", "America/Recife"},      {"PI", "America/Fortaleza"},
    {"RJ", "America/Sao_Paulo"},  {"RN", "America/Fortaleza"},   {"RS", "America/Sao_Paulo"},
    {"RO", "America/Porto_Velho"}, {"RR", "America/Boa_Vista"},  {"SC", "America/Sao_Paulo"},
    {"SP", "America/Sao_Paulo"},  {"SE", "America/Maceio"},      {"TO", "America/Araguaina"},
}};
}  // namespace

std::string FusoHorarioDaUF(std::string_view uf, int cMun) {
    if (cMun == kFernandoDeNoronha) return "America/Noronha";
    const std::string sigla = Maiusculas(Trim(uf));
    for (const auto& [s, fuso] : kFusos)
        if (sigla == s) return fuso;
    return {};
}

}  // namespace tkavlo::fiscal
