#pragma once
// Content rules the authority checks on an NFC-e that passed the schema and the signature:
// the items' GTIN check digits and the consumer's identification from the state's limit.
#include <libxml/tree.h>

#include <optional>
#include <string>

namespace sefazsim {

struct RejeicaoDocumento {
    int cStat = 0;
    std::string xMotivo;
};

// The first rule the document (its infNFe) breaks, checked in the authority's order; none
// when it breaks none. `limiteIdentificacaoCentavos`: total from which a model-65 document
// must identify the consumer (CPF, CNPJ or foreign id).
std::optional<RejeicaoDocumento> rejeicaoDoConteudo(xmlNodePtr infNFe, long long limiteIdentificacaoCentavos);

}  // namespace sefazsim
