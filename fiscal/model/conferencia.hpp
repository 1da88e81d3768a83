#pragma once
// What a reader of an NFC-e can check without the authority: the access key against the
// document's own fields, and the environment (tpAmb) declared in the identification, the
// protocol and the QR code.
#include <string>
#include <string_view>
#include <vector>

#include "model/nfe.hpp"

namespace tkavlo::fiscal {

struct Conferencia {
    std::string item;     // "Dígito verificador da chave", "Chave x nNF", ...
    bool ok = false;
    std::string detalhe;  // why it failed ("chave 000000124, documento 125")
};

// One entry per check, in a fixed order: the key's check digit, then the key against
// emit/CNPJ, mod, serie, nNF, tpEmis, cNF and cUF, then tpAmb of ide against the protocol
// and the QR code (each only when the document has it).
std::vector<Conferencia> ConferirDocumento(const NFe& nfe);

// The document's signature verified with the certificate it carries (the text as it is:
// one changed character after signing makes it invalid). The first NFe of `xml` (alone or
// inside an nfeProc) is checked.
enum class EstadoAssinatura { Valida, Invalida, Ausente };
struct ResultadoAssinatura {
    EstadoAssinatura estado = EstadoAssinatura::Ausente;
    std::string motivo;  // why it is invalid
};
ResultadoAssinatura VerificarAssinatura(std::string_view xml);
// "válida", "inválida", "ausente".
const char* TextoAssinatura(EstadoAssinatura e);

}  // namespace tkavlo::fiscal
