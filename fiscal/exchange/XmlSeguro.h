#pragma once
// Parsing of XML that comes from outside (the authority's answers, the simulator's requests,
// documents loaded for signing): libxml2's limits stay on, and a document that carries a
// DOCTYPE is refused before any of its declarations is read, so no entity can expand.
#include <memory>
#include <string_view>

#include <libxml/tree.h>

namespace tkavlo::fiscal::exchange {

struct LiberaXmlDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using XmlDoc = std::unique_ptr<xmlDoc, LiberaXmlDoc>;

// More attributes (namespace declarations included) than any element of the NF-e messages, their
// SOAP envelopes and signatures carries. libxml2 checks an element's attributes for duplicates
// pairwise, so an element with tens of thousands of them costs minutes of CPU.
constexpr int kMaximoAtributosPorElemento = 64;

// False when an element of the text carries more than kMaximoAtributosPorElemento attributes.
// One linear pass over the text, before any parser sees it (comments, CDATA sections,
// processing instructions and quoted values are skipped).
bool atributosDentroDoLimite(std::string_view texto);

// Null when the text is empty, not well-formed, nested deeper than libxml2's default limit,
// carries a DOCTYPE or an element with too many attributes.
XmlDoc lerXmlSeguro(std::string_view texto);

// First element whose local name is `nome`, in document order, among `inicio`, its following
// siblings and their descendants. Walks the tree without recursion.
xmlNodePtr procurarElemento(xmlNodePtr inicio, std::string_view nome);

}  // namespace tkavlo::fiscal::exchange
