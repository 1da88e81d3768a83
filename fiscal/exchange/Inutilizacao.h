#pragma once
// Voiding of a range of unused NF-e/NFC-e numbers (service NFeInutilizacao4, layout 4.00).
#include <filesystem>
#include <string>
#include <string_view>

#include "fiscal/exchange/Certificado.h"
#include "fiscal/exchange/WebServices.h"

namespace tkavlo::fiscal::exchange {

struct PedidoInutilizacao {
    int cUF = 0;
    int tpAmb = 2;
    int ano = 0;           // year of the numbers, four digits (the message carries two)
    std::string cnpj;      // the issuer's
    int modelo = 65;
    int serie = 0;
    long nNFIni = 0, nNFFin = 0;
    std::string xJust;     // 15 to 255 characters

    // "ID" + cUF + yy + CNPJ + mod + serie (3) + nNFIni (9) + nNFFin (9): 43 characters.
    std::string id() const;
};

struct ResultadoInutilizacao : ResultadoWS {
    std::string nProt;
    std::string retInutNFe;   // the answer element as received
    std::string procInutNFe;  // built when the voiding was accepted (102); empty otherwise
    bool homologada() const { return cStat == 102; }
};

// The unsigned <inutNFe versao="4.00" xmlns="…/nfe">; text values escaped.
std::string montarInutilizacao(const PedidoInutilizacao& p);
// Signed (Signature over infInut, last child of inutNFe); one line, UTF-8.
std::string assinarInutilizacao(const PedidoInutilizacao& p, const Certificado& certificado);
// <ProcInutNFe versao="4.00" xmlns="…/nfe"> + the signed request + the retInutNFe received.
std::string montarProcInutNFe(std::string_view inutAssinado, std::string_view retInutNFe);
// Validates a signed inutNFe against inutNFe_v4.00.xsd of the folder; raises
// "Falha na validação da inutilização: " + the validator's messages.
void validarInutilizacao(std::string_view inutAssinado, const std::filesystem::path& pastaSchemas);
// Reads a retInutNFe text.
ResultadoInutilizacao lerRetInutNFe(std::string_view retInutNFe);

// Sends a signed request (after validating it when `pastaSchemas` is not empty). Exchange
// files: <id without "ID">-ped-inu.xml and -inu.xml. Raises ErroFiscal when the transport
// fails or the answer cannot be read; a refusal comes back as cStat/xMotivo.
ResultadoInutilizacao inutilizar(WebServicesNFe& ws, const PedidoInutilizacao& pedido, const std::string& inutAssinado,
                                 const std::filesystem::path& pastaSchemas);

}  // namespace tkavlo::fiscal::exchange
