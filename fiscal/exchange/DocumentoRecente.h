#pragma once
// The last document signed by this thread, kept parsed, so that validating exactly the text
// just signed does not parse it again. Internal to the exchange layer.
#include <string_view>

#include <libxml/tree.h>

namespace tkavlo::fiscal::exchange {

// Keeps `doc` (ownership taken; the previous one is freed) as the parsed form of `texto`.
void guardarDocumentoRecente(std::string_view texto, xmlDocPtr doc);

// The kept document when `texto` is exactly its text, else null. Owned by the cache: valid
// until the next call of guardarDocumentoRecente in this thread; must not be changed.
xmlDocPtr documentoRecente(std::string_view texto);

}  // namespace tkavlo::fiscal::exchange
