/*
 * Holds one parsed XML document per thread beside its text; a lookup compares the whole text, so
 * one differing byte is a miss.
 */
#include "fiscal/exchange/DocumentoRecente.h"

#include <memory>
#include <string>

namespace tkavlo::fiscal::exchange {

namespace {

struct Recente {
    std::string texto;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc{nullptr, xmlFreeDoc};
};

Recente& recente() {
    // One slot per thread needs no lock; the document is freed when the thread ends.
    thread_local Recente r;
    return r;
}

}  // namespace

void guardarDocumentoRecente(std::string_view texto, xmlDocPtr doc) {
    Recente& r = recente();
    r.doc.reset(doc);
    r.texto.assign(texto);
}

xmlDocPtr documentoRecente(std::string_view texto) {
    const Recente& r = recente();
    return r.doc && r.texto == texto ? r.doc.get() : nullptr;
}

}  // namespace tkavlo::fiscal::exchange
