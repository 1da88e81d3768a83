#include "fiscal/exchange/Soap.h"

#include <fstream>

#include <libxml/parser.h>

#include "fiscal/exchange/Erro.h"
#include "fiscal/exchange/Validador.h"

namespace tkavlo::fiscal::exchange {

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
    if (texto.empty()) return nullptr;
    xmlDocPtr d = xmlReadMemory(texto.data(), static_cast<int>(texto.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (!d) return nullptr;
    std::unique_ptr<XmlLido> r(new XmlLido());
    r->doc_ = d;
    return r;
}

XmlLido::~XmlLido() { xmlFreeDoc(doc_); }
xmlNodePtr XmlLido::raiz() const { return xmlDocGetRootElement(doc_); }

xmlNodePtr XmlLido::procurar(xmlNodePtr de, std::string_view nome) {
    for (xmlNodePtr n = de; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (reinterpret_cast<const char*>(n->name) == nome) return n;
        if (xmlNodePtr a = procurar(n->children, nome)) return a;
    }
    return nullptr;
}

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
    xmlChar* c = xmlGetProp(no, reinterpret_cast<const xmlChar*>(std::string(nome).c_str()));
    std::string r = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return r;
}

std::string XmlLido::serializar(xmlNodePtr no) {
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, no->doc, no, 0, 0);
    std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return r;
}

bool XmlLido::noNamespaceNFe(xmlNodePtr no) {
    return no && no->ns && xmlStrEqual(no->ns->href, BAD_CAST kNamespaceNFe);
}

std::string recortar(std::string_view texto, std::string_view inicio, std::string_view elemento, size_t aPartirDe) {
    size_t a = texto.find(std::string("<") + std::string(inicio), aPartirDe);
    if (a == std::string_view::npos) return {};
    std::string fim = "</" + std::string(elemento) + ">";
    size_t b = texto.find(fim, a);
    if (b == std::string_view::npos) return {};
    return std::string(texto.substr(a, b + fim.size() - a));
}

void gravarArquivo(const std::filesystem::path& arquivo, std::string_view conteudo) {
    std::error_code ec;
    if (arquivo.has_parent_path()) std::filesystem::create_directories(arquivo.parent_path(), ec);
    auto temporario = arquivo;
    temporario += ".tmp";
    {
        std::ofstream out(temporario, std::ios::binary | std::ios::trunc);
        if (!out) throw ErroFiscal("Não foi possível gravar o arquivo " + arquivo.string());
        if (!conteudo.starts_with("<?xml")) out << kDeclaracaoUtf8;
        out.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
        if (!out.flush()) throw ErroFiscal("Não foi possível gravar o arquivo " + arquivo.string());
    }
    std::filesystem::rename(temporario, arquivo, ec);
    if (ec) throw ErroFiscal("Não foi possível gravar o arquivo " + arquivo.string());
}

}  // namespace tkavlo::fiscal::exchange
