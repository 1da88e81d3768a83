#pragma once
// Events of an authorised NF-e/NFC-e (service NFeRecepcaoEvento4, layout 1.00): cancellation
// (110111) and cancellation by substitution (110112). One signed event per request.
#include <filesystem>
#include <string>
#include <string_view>

#include "fiscal/exchange/Certificado.h"
#include "fiscal/exchange/WebServices.h"

namespace tkavlo::fiscal::exchange {

inline constexpr const char* kEventoCancelamento = "110111";
inline constexpr const char* kEventoCancelamentoSubstituicao = "110112";

// What the issuer declares in one event.
struct EventoNFe {
    std::string tpEvento = kEventoCancelamento;
    std::string chNFe;      // key of the document the event refers to
    std::string cnpj;       // author: the issuer's CNPJ
    int cOrgao = 0;         // authority: the key's state code
    int tpAmb = 2;
    std::string dhEvento;   // AAAA-MM-DDThh:mm:ss±hh:mm, the issuer's legal time
    int nSeqEvento = 1;
    std::string nProt;      // authorisation protocol of chNFe
    std::string xJust;      // 15 to 255 characters
    // 110112 only: the authorised document that replaces chNFe.
    std::string chNFeRef;
    int cOrgaoAutor = 0;    // state code of the author (the issuer's)
    std::string verAplic;   // the issuing application's version

    // "ID" + tpEvento + chNFe + nSeqEvento in two digits (54 characters).
    std::string id() const;
    // "Cancelamento" / "Cancelamento por substituicao".
    std::string descEvento() const;
};

// The authority's verdict on one event (retEvento/infEvento).
struct RetornoEvento {
    int cStat = 0;
    std::string xMotivo, chNFe, tpEvento, xEvento, dhRegEvento, nProt, verAplic;
    int nSeqEvento = 0, tpAmb = 0, cOrgao = 0;
    std::string texto;  // the retEvento element as received
};

// 135 (registered and linked), 136 (registered, not linked) and 155 (cancellation accepted
// out of time): the event exists at the authority.
bool eventoRegistrado(int cStat);

struct ResultadoEvento : ResultadoWS {
    std::string idLote;
    int cOrgao = 0;
    RetornoEvento retEvento;    // the first (only) retEvento of the answer
    std::string procEventoNFe;  // built when the event was registered; empty otherwise
    bool registrado() const { return eventoRegistrado(retEvento.cStat); }
};

// The unsigned <evento versao="1.00" xmlns="…/nfe"> of `e`. Text values are escaped.
std::string montarEvento(const EventoNFe& e);
// montarEvento signed (Signature over infEvento, last child of evento); one line, UTF-8.
std::string assinarEvento(const EventoNFe& e, const Certificado& certificado);
// <envEvento versao="1.00"> with idLote and the signed event.
std::string montarEnvEvento(std::string_view eventoAssinado, std::string_view idLote);
// <procEventoNFe versao="1.00" xmlns="…/nfe"> + the signed evento + the retEvento received.
std::string montarProcEventoNFe(std::string_view eventoAssinado, std::string_view retEvento);

// Validates an envEvento text against the official schema of its event type
// (envEventoCancNFe_v1.00.xsd for 110111, envEventoCancSubst_v1.00.xsd for 110112) in the
// folder. Raises "Falha na validação do evento: " + the validator's messages.
void validarEnvEvento(std::string_view envEvento, std::string_view tpEvento, const std::filesystem::path& pastaSchemas);

// Reads a retEnvEvento element (text): batch status and the first retEvento.
ResultadoEvento lerRetEnvEvento(std::string_view retEnvEvento);

// Sends one signed event (NFeRecepcaoEvento4), after validating the request when
// `pastaSchemas` is not empty. Exchange files: <chave>-<tpEvento>-<seq>-ped-eve.xml and
// -eve.xml. Raises ErroFiscal when the transport fails or the answer cannot be read; a
// refusal comes back as the retEvento's cStat/xMotivo (or the batch's, when it has none).
ResultadoEvento enviarEvento(WebServicesNFe& ws, const EventoNFe& evento, const std::string& eventoAssinado,
                             const std::filesystem::path& pastaSchemas, const std::string& idLote = "1");

}  // namespace tkavlo::fiscal::exchange
