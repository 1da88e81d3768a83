#pragma once
// What the simulated authority has on record, shared by its services: authorised documents
// (autorizadas/<key>.xml, their protocol), registered events and voided ranges.
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "fiscal/exchange/Assinador.h"

namespace sefazsim {

// The services' common needs, handed over by the simulator.
struct Contexto {
    std::filesystem::path dados;     // persistence folder
    std::filesystem::path schemas;   // official schema folder
    tkavlo::fiscal::exchange::VerificadorAssinatura* verificador = nullptr;
    std::function<std::string()> agora;            // AAAA-MM-DDThh:mm:ss-03:00
    std::function<std::string(int cUF)> novoProtocolo;
};

// The protocol stored for an authorised key ("" when the authority never authorised it).
std::string protocoloArmazenado(const Contexto& c, const std::string& chave);
// cStat, nProt and dhRecbto of a stored protocol.
int statusDoProtocolo(const std::string& protocolo);
std::string campoDoProtocolo(const std::string& protocolo, const std::string& campo);
// Seconds since the epoch of a date-time with offset (AAAA-MM-DDThh:mm:ss±hh:mm); -1 when unreadable.
std::time_t instante(const std::string& dataHora);

// Keys of authorised (or denied) documents on record, whatever their state.
std::vector<std::string> chavesArmazenadas(const Contexto& c);

// Verifies the signature of `documento` (one element of a request) on its own, as canonical
// XML would otherwise take in the envelope's namespaces. Empty when valid, else the reason;
// `cnpj` receives the signing certificate's CNPJ.
std::string verificarAssinatura(const Contexto& c, xmlNodePtr documento, const char* elementoAssinado,
                                std::string& cnpj);

std::string lerArquivo(const std::filesystem::path& p);

}  // namespace sefazsim
