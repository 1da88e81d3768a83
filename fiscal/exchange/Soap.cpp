/*
 * Builds the SOAP text sent to the authority, reads its answers through libxml2 and writes the
 * exchange files. An XmlLido owns the parsed document, and the nodes its look-ups return point
 * into it, so they are valid only while that object lives. The child and attribute look-ups accept
 * a null node and give an empty result, which lets callers chain them without testing each step.
 */
#include "fiscal/exchange/Soap.h"

#include <system_error>

#include <libxml/parser.h>

#include "core/arquivo.hpp"
#include "fiscal/exchange/Erro.h"
#include "fiscal/exchange/Validador.h"
#include "fiscal/exchange/XmlSeguro.h"

namespace tkavlo::fiscal::exchange {

// The pieces are inserted without escaping, so mensagem must already be well-formed XML without a
// declaration of its own. In return, a signed message goes into the envelope with its bytes
// unchanged.
std::string montarEnvelope(std::string_view ns, std::string_view corpo, std::string_view mensagem) {
    std::string e;
    e.reserve(mensagem.size() + 400);
    e += "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"";
    e += kNamespaceSoap12;
    e += "\"><soap12:Body><";
    e += corpo;
    e += " xmlns=\"";
    e += ns;
    e += "\">";
    e += mensagem;
    e += "</";
    e += corpo;
    e += "></soap12:Body></soap12:Envelope>";
    return e;
}

std::unique_ptr<XmlLido> XmlLido::ler(std::string_view texto) {
    XmlDoc d = lerXmlSeguro(texto);
    if (!d) return nullptr;
    // The private constructor rules out make_unique; release() then hands the document to r, whose
    // destructor frees it.
    std::unique_ptr<XmlLido> r(new XmlLido());
    r->doc_ = d.release();
    return r;
}

XmlLido::~XmlLido() { xmlFreeDoc(doc_); }
xmlNodePtr XmlLido::raiz() const { return xmlDocGetRootElement(doc_); }

xmlNodePtr XmlLido::procurar(xmlNodePtr de, std::string_view nome) { return procurarElemento(de, nome); }

std::vector<xmlNodePtr> XmlLido::filhos(xmlNodePtr pai, std::string_view nome) {
    std::vector<xmlNodePtr> r;
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && reinterpret_cast<const char*>(n->name) == nome) r.push_back(n);
    return r;
}

xmlNodePtr XmlLido::filho(xmlNodePtr pai, std::string_view nome) {
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && reinterpret_cast<const char*>(n->name) == nome) return n;
    return nullptr;
}

std::string XmlLido::texto(xmlNodePtr pai, std::string_view nome) {
    xmlNodePtr n = filho(pai, nome);
    if (!n) return {};
    xmlChar* c = xmlNodeGetContent(n);
    std::string r = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return r;
}

std::string XmlLido::atributo(xmlNodePtr no, std::string_view nome) {
    if (!no) return {};
    // xmlGetProp needs a terminated string, which a string_view may not be; the temporary copy
    // lives until the call returns.
    xmlChar* c = xmlGetProp(no, reinterpret_cast<const xmlChar*>(std::string(nome).c_str()));
    std::string r = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return r;
}

std::string XmlLido::serializar(xmlNodePtr no) {
    xmlBufferPtr buf = xmlBufferCreate();
    // Level 0 and format 0 add no indentation, so the text gets no white space that the document
    // did not have.
    xmlNodeDump(buf, no->doc, no, 0, 0);
    std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return r;
}

bool XmlLido::noNamespaceNFe(xmlNodePtr no) {
    return no && no->ns && xmlStrEqual(no->ns->href, BAD_CAST kNamespaceNFe);
}

// The start matches as a prefix, so a start tag with attributes is found too, while the end tag
// must match exactly. The cut stops at the first such end tag after the start; a missing start or
// end gives empty text.
std::string recortar(std::string_view texto, std::string_view inicio, std::string_view elemento, size_t aPartirDe) {
    size_t a = texto.find(std::string("<") + std::string(inicio), aPartirDe);
    if (a == std::string_view::npos) return {};
    std::string fim = "</" + std::string(elemento) + ">";
    size_t b = texto.find(fim, a);
    if (b == std::string_view::npos) return {};
    return std::string(texto.substr(a, b + fim.size() - a));
}

void gravarArquivo(const std::filesystem::path& arquivo, std::string_view conteudo) {
    std::string texto;
    if (!conteudo.starts_with("<?xml")) texto = kDeclaracaoUtf8;
    texto += conteudo;
    try {
        GravarArquivoDuravel(arquivo, texto);
    } catch (const std::system_error& e) {
        throw ErroFiscal("Não foi possível gravar o arquivo " + arquivo.string() + ": " + e.code().message());
    }
}

}  // namespace tkavlo::fiscal::exchange
