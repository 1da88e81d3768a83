/*
 * Escapes outgoing values, reads incoming numbers leniently, and turns schema messages into
 * exceptions.
 */
#include "fiscal/exchange/MensagemXml.h"

#include <libxml/entities.h>

#include "fiscal/exchange/Erro.h"
#include "fiscal/exchange/Validador.h"

namespace tkavlo::fiscal::exchange {

std::string escaparXml(std::string_view texto) {
    // The copy supplies the terminating NUL that libxml2 needs and a string_view may lack; it
    // lives until the call ends.
    xmlChar* e = xmlEncodeSpecialChars(nullptr, reinterpret_cast<const xmlChar*>(std::string(texto).c_str()));
    std::string r = e ? reinterpret_cast<const char*>(e) : "";
    xmlFree(e);
    return r;
}

// Parsing stops at the first non-digit, so "12a" gives 12; a number too large for int gives 0.
int numeroXml(const std::string& texto) {
    try {
        return texto.empty() ? 0 : std::stoi(texto);
    } catch (...) {
        return 0;
    }
}

std::string_view semDeclaracao(std::string_view xml) {
    if (!xml.starts_with("<?xml")) return xml;
    const size_t fim = xml.find("?>");
    // A declaration that is never closed leaves the text whole.
    return fim == std::string_view::npos ? xml : xml.substr(fim + 2);
}

void validarMensagem(std::string_view xml, const std::filesystem::path& arquivoXsd, const std::string& prefixoErro) {
    const std::string erros = Schema::carregar(arquivoXsd)->validarTexto(xml);
    if (!erros.empty()) throw ErroValidacaoLocal(prefixoErro + erros);
}

}  // namespace tkavlo::fiscal::exchange
