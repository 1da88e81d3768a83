#pragma once
// Number voiding (NFeInutilizacao4) of the simulated authority. Voided ranges are kept in
// <dados>/inutilizadas/<CNPJ>-<mod>-<serie>-<first>-<last>.xml (ProcInutNFe).
#include <ctime>
#include <functional>
#include <string>

#include "Registros.h"

namespace sefazsim {

class ServicoInutilizacao {
public:
    ServicoInutilizacao(Contexto contexto, std::function<std::time_t()> relogio);

    // The retInutNFe for an inutNFe message.
    std::string atender(xmlNodePtr inutNFe);

    // Whether a voided range of that issuer, model and series holds a number of [de, ate].
    bool inutilizado(const std::string& cnpj, int modelo, int serie, long de, long ate) const;

private:
    Contexto c_;
    std::function<std::time_t()> relogio_;
};

}  // namespace sefazsim
