#pragma once
// The rich example sale as the engine writes it, wrapped in an nfeProc with its protocol as
// the authority returns it, and read back with the reader: what a reprint starts from.
#include "model/nfe.hpp"

#include <string>

namespace tkavlo::test {

struct NfceAutorizada {
    fiscal::NFe nfe;
    std::string chave;
};
NfceAutorizada nfceAutorizadaLida(const std::string &qrCode, const std::string &urlChave);

} // namespace tkavlo::test
