#pragma once
// Rules of an authorisation request the simulated authority applies to the document itself,
// after the schema and the signature: the access key and the CNPJs by the check-digit rule of
// the alphanumeric CNPJ (NT Conjunta 2025.001), the payment's card group (NT 2025.001,
// NT 2023.004), the items' GTIN check digits and the consumer's identification from the
// state's limit. Each answers with the authority's rejection code.
#include <optional>
#include <string>

#include "Rejeicao.h"

#include <libxml/tree.h>

namespace sefazsim {

// The key of the Id ("" when the Id is no "NFe" + 44 characters): 502 a key that is not the
// concatenation of the document's fields (or names no state, month, CNPJ/CPF), 253 a wrong check
// digit, 207 an issuer CNPJ whose check digits fail.
std::optional<Rejeicao> regrasDaChave(xmlNodePtr infNFe, const std::string& chave);

// Check digits of the buyer's (208), payment institution's (437), payment establishment's (961)
// and payee's (796) CNPJ.
std::optional<Rejeicao> regrasDeCnpj(xmlNodePtr infNFe);

// YA04-10 (391): cards and instant payment carry the card group; YA04-20 (963): a form the
// group does not accept never carries it.
std::optional<Rejeicao> regrasDePagamento(xmlNodePtr infNFe);

// The items' GTIN check digits (611 cEAN, 612 cEANTrib; "SEM GTIN" is accepted), then the
// consumer's identification (719): from `limiteIdentificacaoCentavos` a model-65 document names
// its consumer by CPF, CNPJ or foreign id.
std::optional<Rejeicao> regrasDoConteudo(xmlNodePtr infNFe, long long limiteIdentificacaoCentavos);

}  // namespace sefazsim
