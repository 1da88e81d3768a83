/*
 * Checks a document against itself, without contacting the authority. ConferirDocumento works on
 * the filled NFe model: it splits the access key and compares each piece with the matching field,
 * then compares tpAmb with the protocol and the QR code. VerificarAssinatura works on the XML text
 * instead: it parses it, finds the first NFe and hands that node to the signature verifier. The
 * two paths share no state.
 */
#include "model/conferencia.hpp"

#include <libxml/parser.h>

#include <memory>

#include "core/texto.hpp"
#include "fiscal/exchange/Assinador.h"
#include "fiscal/exchange/XmlSeguro.h"
#include "key/chave.hpp"

namespace tkavlo::fiscal {

namespace {

// Pads the document's number to the key's column width, so that 125 and "000000125" compare equal
// as text.
std::string Digitos(int64_t v, std::size_t largura) { return PadEsquerda(std::to_string(v), largura); }

// detalhe is filled only on a mismatch, with both values as compared, such as "chave 000000124,
// documento 000000125".
Conferencia Comparar(const std::string& campo, const std::string& naChave, const std::string& noDocumento) {
    Conferencia c{"Chave x " + campo, naChave == noDocumento, {}};
    if (!c.ok) c.detalhe = "chave " + naChave + ", documento " + noDocumento;
    return c;
}

// The tpAmb field of the QR code's "p" parameter (third, after the key and the version).
// Version 1 codes name it (tpAmb=2).
std::string AmbienteDoQRCode(const std::string& qr) {
    // Tested first because version 1 codes have no bar-separated "p" value to split.
    if (std::size_t t = qr.find("tpAmb="); t != std::string::npos) return qr.substr(t + 6, 1);
    std::size_t p = qr.find("p=");
    if (p == std::string::npos) return {};
    std::string valor = qr.substr(p + 2);
    valor = valor.substr(0, valor.find('&'));
    // a, b and c are the first three bars, and npos carries through when one is missing.
    // "KEY|2|1|x" gives "1"; without a third bar the result is empty, which the caller reports as
    // "ausente".
    std::size_t a = valor.find('|');
    std::size_t b = a == std::string::npos ? a : valor.find('|', a + 1);
    std::size_t c = b == std::string::npos ? b : valor.find('|', b + 1);
    return c == std::string::npos ? std::string() : valor.substr(b + 1, c - b - 1);
}

// Depth-first in document order, so an NFe inside an nfeProc is found as well as one at the root.
// A null n, as from an empty element, gives null.
xmlNodePtr PrimeiroNFe(xmlNodePtr n) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (n->name && std::string_view(reinterpret_cast<const char*>(n->name)) == "NFe") return n;
        if (xmlNodePtr achado = PrimeiroNFe(n->children)) return achado;
    }
    return nullptr;
}

// Looks at direct children only; a Signature nested deeper does not count. nfe must not be null.
bool TemAssinatura(xmlNodePtr nfe) {
    for (xmlNodePtr n = nfe->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && std::string_view(reinterpret_cast<const char*>(n->name)) == "Signature")
            return true;
    return false;
}

// Every value other than taProducao counts as 2.
int Codigo(TpAmb a) { return a == TpAmb::taProducao ? 1 : 2; }
int Codigo(TpEmis e) { return static_cast<int>(e); }

}  // namespace

std::vector<Conferencia> ConferirDocumento(const NFe& n) {
    std::vector<Conferencia> r;
    const std::string chave = ChaveDe(n.infNFe.ID);
    // MotivoChaveInvalida is asked only about a key of full length; an empty motivo means the key
    // passed.
    const std::string motivo = chave.size() == 44 ? MotivoChaveInvalida(chave) : "a chave não tem 44 dígitos";
    r.push_back({"Dígito verificador da chave", motivo.empty(), motivo});
    // With another length there are no columns to compare, so the result holds just the check
    // digit entry and the tpAmb ones.
    if (chave.size() == 44) {
        const PartesChave k = DecomporChave(chave);
        r.push_back(Comparar("CNPJ do emitente", k.documento, PadEsquerda(SomenteAlfanumericos(n.emit.CNPJCPF), 14)));
        r.push_back(Comparar("mod", Digitos(k.modelo, 2), Digitos(n.ide.modelo, 2)));
        r.push_back(Comparar("serie", Digitos(k.serie, 3), Digitos(n.ide.serie, 3)));
        r.push_back(Comparar("nNF", Digitos(k.nNF, 9), Digitos(n.ide.nNF, 9)));
        r.push_back(Comparar("tpEmis", std::to_string(k.tpEmis), std::to_string(Codigo(n.ide.tpEmis))));
        r.push_back(Comparar("cNF", Digitos(k.cNF, 8), Digitos(n.ide.cNF, 8)));
        r.push_back(Comparar("cUF", Digitos(k.cUF, 2), Digitos(n.ide.cUF, 2)));
    }
    const std::string ide = std::to_string(Codigo(n.ide.tpAmb));
    // An empty nProt means there is no protocol; its tpAmb would then be only the default.
    if (!n.procNFe.nProt.empty()) {
        const std::string protocolo = std::to_string(Codigo(n.procNFe.tpAmb));
        Conferencia c{"tpAmb x protocolo", protocolo == ide, {}};
        if (!c.ok) c.detalhe = "ide " + ide + ", protocolo " + protocolo;
        r.push_back(c);
    }
    if (!n.infNFeSupl.qrCode.empty()) {
        const std::string qr = AmbienteDoQRCode(n.infNFeSupl.qrCode);
        Conferencia c{"tpAmb x QR-Code", qr == ide, {}};
        if (!c.ok) c.detalhe = "ide " + ide + ", QR-Code " + (qr.empty() ? std::string("ausente") : qr);
        r.push_back(c);
    }
    return r;
}

ResultadoAssinatura VerificarAssinatura(std::string_view xml) {
    exchange::iniciarXmlSec();
    // Runs before the parser, whose pairwise duplicate check is what makes huge attribute lists
    // slow.
    if (!exchange::atributosDentroDoLimite(xml)) return {EstadoAssinatura::Invalida, "XML mal formado"};
    // Owns the tree until return; nfe points into it and must not outlive it.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                                                      XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!doc) return {EstadoAssinatura::Invalida, "XML mal formado"};
    xmlNodePtr nfe = PrimeiroNFe(xmlDocGetRootElement(doc.get()));
    // Decided before verification, so an unsigned document is reported as Ausente rather than
    // Invalida.
    if (!nfe || !TemAssinatura(nfe)) return {EstadoAssinatura::Ausente, {}};
    exchange::VerificadorAssinatura verificador;
    const std::string motivo = verificador.verificar(doc.get(), nfe);
    return motivo.empty() ? ResultadoAssinatura{EstadoAssinatura::Valida, {}}
                          : ResultadoAssinatura{EstadoAssinatura::Invalida, motivo};
}

const char* TextoAssinatura(EstadoAssinatura e) {
    switch (e) {
    case EstadoAssinatura::Valida: return "válida";
    case EstadoAssinatura::Invalida: return "inválida";
    // Shares the final return, which also covers values outside the enum.
    case EstadoAssinatura::Ausente: break;
    }
    return "ausente";
}

}  // namespace tkavlo::fiscal
