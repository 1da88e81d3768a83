#pragma once
// The simulator's listener, which can be taken off the air: while the scenario says
// "fora-do-ar" the listening socket is closed, so connections are refused as when the
// authority's address does not answer; it is opened again on the same port afterwards.
#include <functional>
#include <memory>

#include <httplib.h>

#include "Simulador.h"

namespace sefazsim {

// True when the scenario in force (the scenario file, else the default) says "fora-do-ar".
bool cenarioForaDoAr(const ConfigSimulador& config);

// Binds a server made by `criar` to 127.0.0.1:`porta` (0: any free port), prints "PORTA N" and
// serves until killed, closing and reopening the listener as `foraDoAr` says. Returns 1 when the
// port cannot be bound.
int servirComQuedas(const std::function<std::unique_ptr<httplib::SSLServer>()>& criar, int porta,
                    const std::function<bool()>& foraDoAr);

}  // namespace sefazsim
