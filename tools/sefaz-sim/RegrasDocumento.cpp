/*
 * Checks the content of an already parsed document in four independent passes: access key, CNPJs,
 * payment forms, then items and consumer. Each pass reads the fields it needs from the XML and
 * stops at the first broken rule, so the order of the tests decides which code the sender sees.
 * Nothing is stored between calls, and an empty result means the pass found no fault.
 */
#include "RegrasDocumento.h"

#include <cmath>
#include <cstdlib>

#include "core/documento.hpp"
#include "core/gtin.hpp"
#include "core/pagamento.hpp"
#include "fiscal/exchange/Soap.h"
#include "key/chave.hpp"

namespace sefazsim {

using tkavlo::fiscal::exchange::XmlLido;
namespace fiscal = tkavlo::fiscal;

namespace {

// Pads with zeros on the left, so 7 in width 3 becomes "007". A wider number is kept whole; the
// composed key then grows too long and fails the comparison.
std::string digitos(long valor, int largura) {
    std::string s = std::to_string(valor);
    return s.size() < static_cast<size_t>(largura) ? std::string(static_cast<size_t>(largura) - s.size(), '0') + s : s;
}

// A GTIN field: "SEM GTIN" or a code with the right check digit.
bool gtinAceito(const std::string& valor) { return valor == fiscal::kSemGtin || fiscal::GtinValido(valor); }

// Rounds because the product can fall just under the integer: "1.15" times 100 is slightly below
// 115 in binary, and truncation would lose a centavo. Empty text gives 0.
long long centavos(const std::string& valor) { return std::llround(std::strtod(valor.c_str(), nullptr) * 100.0); }

}  // namespace

std::optional<Rejeicao> regrasDaChave(xmlNodePtr infNFe, const std::string& chave) {
    const Rejeicao id{502, "Rejeicao: Erro na Chave de Acesso - Campo Id nao corresponde a concatenacao dos campos "
                           "correspondentes"};
    // Must come first: it settles the length of 44 that the fixed positions used below depend on.
    if (!fiscal::FormatoChave(chave)) return id;
    xmlNodePtr ide = XmlLido::filho(infNFe, "ide"), emit = XmlLido::filho(infNFe, "emit");
    const std::string dhEmi = XmlLido::texto(ide, "dhEmi"), cnpj = XmlLido::texto(emit, "CNPJ");
    // Year and month are cut from fixed positions, "2026-03" giving "26" and "03", so at least
    // seven characters are needed.
    if (dhEmi.size() < 7) return id;
    // A CPF has 11 digits; three zeros bring it to the 14 places a CNPJ takes in the key.
    const std::string documento = cnpj.empty() ? "000" + XmlLido::texto(emit, "CPF") : cnpj;
    // Series and number are written without leading zeros in the XML but fill fixed widths in the
    // key: series 1 becomes "001" and number 123 becomes "000000123".
    const std::string campos =
        XmlLido::texto(ide, "cUF") + dhEmi.substr(2, 2) + dhEmi.substr(5, 2) + documento + XmlLido::texto(ide, "mod") +
        digitos(std::atol(XmlLido::texto(ide, "serie").c_str()), 3) +
        digitos(std::atol(XmlLido::texto(ide, "nNF").c_str()), 9) + XmlLido::texto(ide, "tpEmis") +
        XmlLido::texto(ide, "cNF") + XmlLido::texto(ide, "cDV");
    if (campos != chave) return id;
    // Letters count as ASCII - 48, as in the alphanumeric CNPJ.
    if (fiscal::Modulo11(std::string_view(chave).substr(0, 43)) != chave[43])
        return Rejeicao{253, "Rejeicao: Digito Verificador da chave de acesso composta invalida"};
    // Skipped for an issuer identified by CPF.
    if (!cnpj.empty() && !fiscal::ValidarCNPJ(cnpj)) return Rejeicao{207, "Rejeicao: CNPJ do emitente invalido"};
    if (!fiscal::ValidarChave(chave)) return id;
    return std::nullopt;
}

std::optional<Rejeicao> regrasDeCnpj(xmlNodePtr infNFe) {
    // An absent or empty field is no fault here; only a CNPJ that was given is checked.
    const auto invalido = [](xmlNodePtr pai, const char* campo) {
        const std::string cnpj = XmlLido::texto(pai, campo);
        return !cnpj.empty() && !fiscal::ValidarCNPJ(cnpj);
    };
    if (invalido(XmlLido::filho(infNFe, "dest"), "CNPJ")) return Rejeicao{208, "Rejeicao: CNPJ do destinatario invalido"};
    for (xmlNodePtr detPag : XmlLido::filhos(XmlLido::filho(infNFe, "pag"), "detPag")) {
        if (invalido(detPag, "CNPJPag")) return Rejeicao{961, "Rejeicao: CNPJ transacional do pagamento invalido"};
        xmlNodePtr card = XmlLido::filho(detPag, "card");
        if (invalido(card, "CNPJ")) return Rejeicao{437, "Rejeicao: CNPJ da instituicao de pagamento invalido"};
        if (invalido(card, "CNPJReceb")) return Rejeicao{796, "Rejeicao: CNPJ recebedor do pagamento invalido"};
    }
    return std::nullopt;
}

std::optional<Rejeicao> regrasDePagamento(xmlNodePtr infNFe) {
    for (xmlNodePtr detPag : XmlLido::filhos(XmlLido::filho(infNFe, "pag"), "detPag")) {
        const std::string tPag = XmlLido::texto(detPag, "tPag");
        const bool cartao = XmlLido::filho(detPag, "card") != nullptr;
        // The two tests are separate questions: a form that accepts the card group without
        // requiring it passes with or without one.
        if (!cartao && fiscal::PagamentoExigeGrupoCartao(tPag))
            return Rejeicao{391, "Rejeicao: Nao informados os dados do cartao de credito / debito nas Formas de "
                                 "Pagamento da Nota Fiscal"};
        if (cartao && !fiscal::PagamentoAceitaGrupoCartao(tPag))
            return Rejeicao{963, "Rejeicao: Tipo de pagamento nao aceita o grupo de cartoes ou boletos"};
    }
    return std::nullopt;
}

std::optional<Rejeicao> regrasDoConteudo(xmlNodePtr infNFe, long long limiteIdentificacaoCentavos) {
    // Items are taken in document order and cEAN comes before cEANTrib, so the message names the
    // first faulty item.
    for (xmlNodePtr det : XmlLido::filhos(infNFe, "det")) {
        xmlNodePtr prod = XmlLido::filho(det, "prod");
        const std::string item = XmlLido::atributo(det, "nItem");
        if (!gtinAceito(XmlLido::texto(prod, "cEAN")))
            return Rejeicao{611, "Rejeicao: GTIN do item (cEAN) invalido [nItem:" + item + "]"};
        if (!gtinAceito(XmlLido::texto(prod, "cEANTrib")))
            return Rejeicao{612, "Rejeicao: GTIN da unidade tributavel (cEANTrib) invalido [nItem:" + item + "]"};
    }
    const std::string modelo = XmlLido::texto(XmlLido::filho(infNFe, "ide"), "mod");
    const long long total = centavos(XmlLido::texto(XmlLido::procurar(infNFe, "ICMSTot"), "vNF"));
    xmlNodePtr dest = XmlLido::filho(infNFe, "dest");
    // CPF and CNPJ must have text, while the mere presence of idEstrangeiro identifies a foreign
    // consumer, even when it is empty.
    const bool identificado = dest && (!XmlLido::texto(dest, "CPF").empty() || !XmlLido::texto(dest, "CNPJ").empty() ||
                                       XmlLido::filho(dest, "idEstrangeiro"));
    // The limit itself is included: with a limit of 1000000 centavos, "10000.00" needs a consumer
    // and "9999.99" does not.
    if (modelo == "65" && total >= limiteIdentificacaoCentavos && !identificado)
        return Rejeicao{719, "Rejeicao: NF-e sem a identificacao do destinatario"};
    return std::nullopt;
}

}  // namespace sefazsim
