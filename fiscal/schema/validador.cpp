#include "schema/validador.hpp"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "core/erro.hpp"
#include "core/texto.hpp"

namespace tkavlo::fiscal {

namespace {

void Coletar(void* ctx, const xmlError* e) {
    auto* v = static_cast<std::vector<std::string>*>(ctx);
    if (!e || !e->message) return;
    std::string m = Trim(e->message);
    v->push_back(e->line > 0 ? "linha " + std::to_string(e->line) + ": " + m : m);
}
void ColetarMut(void* ctx, xmlError* e) { Coletar(ctx, e); }

// Parsed schemas are kept for the life of the process (parsing nfe_v4.00.xsd is slow).
struct SchemaCache {
    std::mutex m;
    std::map<std::string, xmlSchemaPtr> schemas;
    ~SchemaCache() {
        for (auto& [arquivo, s] : schemas) xmlSchemaFree(s);
    }
};
SchemaCache& Cache() {
    static SchemaCache c;
    return c;
}

xmlSchemaPtr Carregar(const std::string& arquivo) {
    SchemaCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.m);
    auto it = c.schemas.find(arquivo);
    if (it != c.schemas.end()) return it->second;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(arquivo, ec)) throw EFiscalError("Arquivo de Schema não encontrado: " + arquivo);
    std::vector<std::string> erros;
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(arquivo.c_str());
    if (!pc) throw EFiscalError("Erro ao carregar o Schema: " + arquivo);
    xmlSchemaSetParserStructuredErrors(pc, ColetarMut, &erros);
    xmlSchemaPtr s = xmlSchemaParse(pc);
    xmlSchemaFreeParserCtxt(pc);
    if (!s) throw EFiscalError("Erro ao carregar o Schema: " + arquivo + (erros.empty() ? "" : "\n" + erros.front()));
    c.schemas[arquivo] = s;
    return s;
}

struct DocLivre {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

}  // namespace

std::vector<std::string> ValidarSchema(std::string_view xml, const std::string& arquivoXsd) {
    xmlSchemaPtr schema = Carregar(arquivoXsd);
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    std::unique_ptr<xmlDoc, DocLivre> doc(xmlCtxtReadMemory(ctxt.get(), xml.data(), static_cast<int>(xml.size()), nullptr,
                                                            nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc || !ctxt->wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(ctxt.get());
        throw EFiscalError("XML mal formado: " + (e && e->message ? Trim(e->message) : std::string("estrutura inválida")));
    }
    std::vector<std::string> erros;
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
    if (!vc) throw EFiscalError("Erro ao preparar a validação do Schema");
    xmlSchemaSetValidStructuredErrors(vc, ColetarMut, &erros);
    int r = xmlSchemaValidateDoc(vc, doc.get());
    xmlSchemaFreeValidCtxt(vc);
    if (r != 0 && erros.empty()) erros.push_back("Documento inválido para o Schema " + arquivoXsd);
    return erros;
}

std::vector<std::string> ValidarNFeSchema(std::string_view xml, const std::string& pastaSchemas) {
    std::string_view t = xml;
    std::size_t p = t.find("<nfeProc");
    std::size_t q = t.find("<NFe");
    bool proc = p != std::string_view::npos && (q == std::string_view::npos || p < q);
    std::filesystem::path arq = std::filesystem::path(pastaSchemas) / (proc ? "procNFe_v4.00.xsd" : "nfe_v4.00.xsd");
    return ValidarSchema(xml, arq.string());
}

}  // namespace tkavlo::fiscal
