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

// Null when the text is empty, not well-formed, nested deeper than libxml2's default limit or
// carries a DOCTYPE.
XmlDoc lerXmlSeguro(std::string_view texto);

// First element whose local name is `nome`, in document order, among `inicio`, its following
// siblings and their descendants. Walks the tree without recursion.
xmlNodePtr procurarElemento(xmlNodePtr inicio, std::string_view nome);

}  // namespace tkavlo::fiscal::exchange
