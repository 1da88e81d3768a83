#pragma once
// Validation of a whole document against the official XSD files, with per-line messages, on
// top of the exchange layer's validator (exchange/Validador.h: one compiled-schema cache for
// the engine, NotaFiscal::Validar and the simulator). The schema of a bare NFe is
// nfe_v4.00.xsd, of an nfeProc procNFe_v4.00.xsd.
#include <string>
#include <string_view>
#include <vector>

namespace tkavlo::fiscal {

// Messages of the failed checks ("linha N: ..."); empty when the document is valid.
// Throws EFiscalError when the schema cannot be loaded or the XML is not well-formed.
std::vector<std::string> ValidarSchema(std::string_view xml, const std::string& arquivoXsd);

// Picks the schema file by the root element (NFe / nfeProc) inside `pastaSchemas`.
std::vector<std::string> ValidarNFeSchema(std::string_view xml, const std::string& pastaSchemas);

}  // namespace tkavlo::fiscal
