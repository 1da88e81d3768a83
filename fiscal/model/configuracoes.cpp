#include "model/configuracoes.hpp"

#include "core/texto.hpp"

namespace tkavlo::fiscal {

void ConfigGeral::SetCSC(const std::string& csc) { csc_ = Trim(csc); }

void ConfigGeral::SetIdCSC(const std::string& id) {
    int64_t v = StrToInt64Def(id, 0);
    if (v < 0) v = 0;
    idCSC_ = PadEsquerda(std::to_string(v), 6);
}

}  // namespace tkavlo::fiscal
