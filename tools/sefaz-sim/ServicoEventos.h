#pragma once
// The event service (NFeRecepcaoEvento4) of the simulated authority: cancellation (110111) and
// cancellation by substitution (110112) of authorised documents. Registered events are kept
// in <dados>/eventos/<key>-<tpEvento>-<seq>.xml (procEventoNFe).
#include <ctime>
#include <functional>
#include <string>

#include "Registros.h"

namespace sefazsim {

class ServicoEventos {
public:
    // `prazoMinutos` gives the cancellation deadline, counted from the authorisation (read at
    // every request: a test may change it); `relogio` is the clock.
    ServicoEventos(Contexto contexto, std::function<int()> prazoMinutos, std::function<std::time_t()> relogio);

    // The retEnvEvento for an envEvento message.
    std::string atender(xmlNodePtr envEvento);

    // Whether a cancellation of either kind is on record for the key.
    bool cancelada(const std::string& chave) const;
    // The procEventoNFe elements on record for the key, in registration order.
    std::string eventosDaChave(const std::string& chave) const;

private:
    std::string avaliar(xmlNodePtr evento, int tpAmb, std::string& procEvento);

    Contexto c_;
    std::function<int()> prazoMinutos_;
    std::function<std::time_t()> relogio_;
};

}  // namespace sefazsim
