/*
 * Checks an XML text against an XSD file and reports violations as a list of messages. The schema
 * is obtained first, then the attribute limit is tested, then libxml2 parses the text and the root
 * element goes to the schema. Trouble before validation is thrown as EFiscalError, while
 * violations of the schema are returned. The NFe variant only chooses the file and delegates.
 */
#include "schema/validador.hpp"

#include <libxml/parser.h>

#include <filesystem>
#include <memory>

#include "core/erro.hpp"
#include "core/texto.hpp"
#include "fiscal/exchange/Validador.h"
#include "fiscal/exchange/XmlSeguro.h"

namespace tkavlo::fiscal {

namespace {

// The compiled schema of the exchange layer's cache, with this module's messages.
std::shared_ptr<exchange::Schema> Carregar(const std::string& arquivo) {
    std::error_code ec;
    // With an error_code the test returns false instead of throwing filesystem_error, so a missing
    // path, a folder and a failed query all end in this one message.
    if (!std::filesystem::is_regular_file(arquivo, ec)) throw EFiscalError("Arquivo de Schema não encontrado: " + arquivo);
    try {
        return exchange::Schema::carregar(arquivo);
    } catch (const EFiscalError& e) {
        // "Erro ao carregar o Schema <file>\n<messages>": keep the first message.
        std::string detalhe = e.what();
        // For "A\nB\nC" the first cut leaves "B\nC" and the second "B". Without a line break the
        // detail is empty and only the file is named.
        std::size_t quebra = detalhe.find('\n');
        detalhe = quebra == std::string::npos ? std::string() : detalhe.substr(quebra + 1);
        detalhe = Trim(detalhe.substr(0, detalhe.find('\n')));
        throw EFiscalError("Erro ao carregar o Schema: " + arquivo + (detalhe.empty() ? "" : "\n" + detalhe));
    }
}

struct DocLivre {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

}  // namespace

std::vector<std::string> ValidarSchema(std::string_view xml, const std::string& arquivoXsd) {
    std::shared_ptr<exchange::Schema> schema = Carregar(arquivoXsd);
    // The limit is tested on the raw text because it has to hold before the parser starts building
    // the tree.
    if (!exchange::atributosDentroDoLimite(xml)) throw EFiscalError("XML inválido: um elemento tem atributos demais");
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    // NONET forbids network access while parsing. The other two flags stop libxml2 from printing;
    // the error stays in the context, where it is read below.
    std::unique_ptr<xmlDoc, DocLivre> doc(xmlCtxtReadMemory(ctxt.get(), xml.data(), static_cast<int>(xml.size()), nullptr,
                                                            nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc || !ctxt->wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(ctxt.get());
        throw EFiscalError("XML mal formado: " + (e && e->message ? Trim(e->message) : std::string("estrutura inválida")));
    }
    std::vector<exchange::Schema::Erro> erros;
    int r = schema->validar(xmlDocGetRootElement(doc.get()), erros);
    std::vector<std::string> mensagens;
    for (const auto& e : erros) {
        std::string m = Trim(e.mensagem);
        mensagens.push_back(e.linha > 0 ? "linha " + std::to_string(e.linha) + ": " + m : m);
    }
    // Callers take an empty list as valid, so a failing result without messages must still add
    // one.
    if (r != 0 && mensagens.empty()) mensagens.push_back("Documento inválido para o Schema " + arquivoXsd);
    return mensagens;
}

std::vector<std::string> ValidarNFeSchema(std::string_view xml, const std::string& pastaSchemas) {
    std::string_view t = xml;
    std::size_t p = t.find("<nfeProc");
    std::size_t q = t.find("<NFe");
    // The tag that comes first decides. In an nfeProc the NFe is nested, so p is less than q; a
    // text with neither tag falls to the plain NFe schema.
    bool proc = p != std::string_view::npos && (q == std::string_view::npos || p < q);
    std::filesystem::path arq = std::filesystem::path(pastaSchemas) / (proc ? "procNFe_v4.00.xsd" : "nfe_v4.00.xsd");
    return ValidarSchema(xml, arq.string());
}

}  // namespace tkavlo::fiscal
