#include "RegrasDocumento.h"

#include <cmath>
#include <cstdlib>

#include "core/gtin.hpp"
#include "fiscal/exchange/Soap.h"

namespace sefazsim {

using tkavlo::fiscal::exchange::XmlLido;

namespace {

// A GTIN field: "SEM GTIN" or a code with the right check digit.
bool gtinAceito(const std::string& valor) {
    return valor == tkavlo::fiscal::kSemGtin || tkavlo::fiscal::GtinValido(valor);
}

long long centavos(const std::string& valor) { return std::llround(std::strtod(valor.c_str(), nullptr) * 100.0); }

}  // namespace

std::optional<RejeicaoDocumento> rejeicaoDoConteudo(xmlNodePtr inf, long long limiteIdentificacaoCentavos) {
    for (xmlNodePtr det : XmlLido::filhos(inf, "det")) {
        xmlNodePtr prod = XmlLido::filho(det, "prod");
        const std::string item = XmlLido::atributo(det, "nItem");
        if (!gtinAceito(XmlLido::texto(prod, "cEAN")))
            return RejeicaoDocumento{611, "Rejeicao: GTIN do item (cEAN) invalido [nItem:" + item + "]"};
        if (!gtinAceito(XmlLido::texto(prod, "cEANTrib")))
            return RejeicaoDocumento{612, "Rejeicao: GTIN da unidade tributavel (cEANTrib) invalido [nItem:" + item + "]"};
    }
    const std::string modelo = XmlLido::texto(XmlLido::filho(inf, "ide"), "mod");
    const long long total = centavos(XmlLido::texto(XmlLido::procurar(inf, "ICMSTot"), "vNF"));
    xmlNodePtr dest = XmlLido::filho(inf, "dest");
    const bool identificado = dest && (!XmlLido::texto(dest, "CPF").empty() || !XmlLido::texto(dest, "CNPJ").empty() ||
                                       XmlLido::filho(dest, "idEstrangeiro"));
    if (modelo == "65" && total >= limiteIdentificacaoCentavos && !identificado)
        return RejeicaoDocumento{719, "Rejeicao: NF-e sem a identificacao do destinatario"};
    return std::nullopt;
}

}  // namespace sefazsim
