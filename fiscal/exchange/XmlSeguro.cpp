#include "fiscal/exchange/XmlSeguro.h"

#include <climits>

#include <libxml/parser.h>

namespace tkavlo::fiscal::exchange {

namespace {

// SAX callback at "<!DOCTYPE": stops the parser before the internal subset is read.
void recusarDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    *static_cast<bool*>(ctxt->_private) = true;
    xmlStopParser(ctxt);
}

// Position just past `fim` searched from `de`; npos when it is missing.
size_t depois(std::string_view texto, size_t de, std::string_view fim) {
    const size_t p = texto.find(fim, de);
    return p == std::string_view::npos ? p : p + fim.size();
}

}  // namespace

bool atributosDentroDoLimite(std::string_view texto) {
    size_t i = 0;
    while ((i = texto.find('<', i)) != std::string_view::npos) {
        const std::string_view resto = texto.substr(i);
        if (resto.starts_with("<!--")) {
            i = depois(texto, i + 4, "-->");
        } else if (resto.starts_with("<![CDATA[")) {
            i = depois(texto, i + 9, "]]>");
        } else if (resto.starts_with("<?")) {
            i = depois(texto, i + 2, "?>");
        } else if (resto.starts_with("<!") || resto.starts_with("</")) {
            i = depois(texto, i + 2, ">");
        } else {
            // A start tag: each attribute has one '=' outside its quoted value.
            int atributos = 0;
            char aspas = 0;
            for (++i; i < texto.size(); ++i) {
                const char c = texto[i];
                if (aspas) {
                    if (c == aspas) aspas = 0;
                } else if (c == '"' || c == '\'') {
                    aspas = c;
                } else if (c == '=') {
                    if (++atributos > kMaximoAtributosPorElemento) return false;
                } else if (c == '>') {
                    break;
                }
            }
        }
        if (i == std::string_view::npos) break;
    }
    return true;
}

XmlDoc lerXmlSeguro(std::string_view texto) {
    if (texto.empty() || texto.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    if (!atributosDentroDoLimite(texto)) return nullptr;
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt || !ctxt->sax) return nullptr;
    bool doctype = false;
    ctxt->_private = &doctype;
    ctxt->sax->internalSubset = recusarDoctype;
    // No XML_PARSE_HUGE (it lifts the depth and amplification limits), no DTD loading, no
    // entity substitution, no network.
    XmlDoc doc(xmlCtxtReadMemory(ctxt.get(), texto.data(), static_cast<int>(texto.size()), nullptr, "UTF-8",
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (doctype || (doc && (doc->intSubset || doc->extSubset))) return nullptr;
    return doc;
}

xmlNodePtr procurarElemento(xmlNodePtr inicio, std::string_view nome) {
    if (!inicio) return nullptr;
    const xmlNodePtr limite = inicio->parent;  // the walk never climbs above the starting level
    xmlNodePtr n = inicio;
    while (n) {
        if (n->type == XML_ELEMENT_NODE) {
            if (n->name && reinterpret_cast<const char*>(n->name) == nome) return n;
            if (n->children) {
                n = n->children;
                continue;
            }
        }
        while (!n->next) {
            n = n->parent;
            if (!n || n == limite) return nullptr;
        }
        n = n->next;
    }
    return nullptr;
}

}  // namespace tkavlo::fiscal::exchange
