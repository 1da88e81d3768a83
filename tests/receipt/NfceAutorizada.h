#pragma once
// The rich example sale as the engine writes it, wrapped in an nfeProc with its protocol as
// the authority returns it, and read back with the reader: what a reprint starts from.
#include "model/nfe.hpp"

#include <string>

namespace tkavlo::fiscal {
class NFeEngine;
}

namespace tkavlo::test {

struct NfceAutorizada {
    fiscal::NFe nfe;
    std::string chave;
};
NfceAutorizada nfceAutorizadaLida(const std::string &qrCode, const std::string &urlChave);

// The rich example sale in homologation with the texts a shop types (accents, typographic
// quotes, an accented city, an accented note), its XML generated into the engine's first
// document as the writer cleans it: the model keeps the sale's texts, the XML the signed ones.
void vendaComTextosDaLoja(fiscal::NFeEngine &engine);

} // namespace tkavlo::test
