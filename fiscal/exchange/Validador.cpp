/*
 * Checks NF-e XML against the XSD files of a folder. validarNFe gets a parsed document, finds its
 * NFe element, has localizarSchema pick the file for the version and Schema::carregar compile it,
 * and turns the validator's messages into one ErroFiscal. Located files and compiled schemas are
 * kept in two process-wide maps, each behind its own mutex, so later validations skip the folder
 * listing and the compilation.
 */
#include "fiscal/exchange/Validador.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include "fiscal/exchange/DocumentoRecente.h"
#include "fiscal/exchange/Erro.h"
#include "fiscal/exchange/XmlSeguro.h"

namespace tkavlo::fiscal::exchange {

namespace {

std::string minusculas(std::string s) {
    // The cast to unsigned char is required: std::tolower is undefined for the negative values a
    // plain char may hold for bytes above 127.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// destino must be the address of a vector of Schema::Erro, as passed where this callback is
// registered. libxml2 ends its messages with a line break, which is cut so that juntar puts
// exactly one between two messages.
void coletarErro(void* destino, const xmlError* erro) {
    auto* erros = static_cast<std::vector<Schema::Erro>*>(destino);
    if (!erro || !erro->message) return;
    std::string linha = erro->message;
    while (!linha.empty() && (linha.back() == '\n' || linha.back() == ' ')) linha.pop_back();
    erros->push_back({erro->line, linha});
}

std::string juntar(const std::vector<Schema::Erro>& erros) {
    std::string texto;
    for (const auto& e : erros) {
        if (!texto.empty()) texto += '\n';
        texto += e.mensagem;
    }
    return texto;
}

void ignorarErro(void*, const xmlError*) {}

// The schema file of localizarSchema, looked up in the folder.
std::filesystem::path procurarSchema(const std::filesystem::path& pasta, std::string_view nome, std::string_view versao);

}  // namespace

struct Schema::Impl {
    xmlSchemaPtr schema = nullptr;
};

// The destructor has to be defined here, where Impl is a complete type; the header only declares
// it.
Schema::~Schema() {
    if (impl_ && impl_->schema) xmlSchemaFree(impl_->schema);
}

std::shared_ptr<Schema> Schema::carregar(const std::filesystem::path& arquivoXsd) {
    static std::mutex trava;
    // Parsed once per process and kept until its end, never destroyed: freeing a schema at exit
    // walks every node of it just before the system takes the whole memory back.
    static auto &cache = *new std::map<std::filesystem::path, std::shared_ptr<Schema>>;
    // The lock is held through the compilation, so threads asking for the same file at once
    // compile it a single time. A failed load throws before the map is written, and the next call
    // tries again.
    std::lock_guard<std::mutex> guarda(trava);
    auto it = cache.find(arquivoXsd);
    if (it != cache.end()) return it->second;

    std::error_code ec;
    if (!std::filesystem::is_regular_file(arquivoXsd, ec))
        throw ErroFiscal("Arquivo\n" + arquivoXsd.string() + "\nNão encontrado");
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(arquivoXsd.c_str());
    std::vector<Erro> erros;
    xmlSchemaSetParserStructuredErrors(pctx, reinterpret_cast<xmlStructuredErrorFunc>(coletarErro), &erros);
    xmlSchemaPtr s = xmlSchemaParse(pctx);
    xmlSchemaFreeParserCtxt(pctx);
    if (!s) throw ErroFiscal("Erro ao carregar o Schema " + arquivoXsd.string() + "\n" + juntar(erros));
    std::shared_ptr<Schema> r(new Schema());
    r->impl_ = std::make_unique<Impl>();
    r->impl_->schema = s;
    r->arquivo_ = arquivoXsd;
    cache[arquivoXsd] = r;
    return r;
}

int Schema::validar(xmlNodePtr elemento, std::vector<Erro>& erros) const {
    // The validation context belongs to this call alone, which keeps its state and its error list
    // out of the shared schema.
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(impl_->schema);
    if (!vctx) throw ErroFiscal("Erro ao preparar a validação do Schema");
    xmlSchemaSetValidStructuredErrors(vctx, reinterpret_cast<xmlStructuredErrorFunc>(coletarErro), &erros);
    int rc = xmlSchemaValidateOneElement(vctx, elemento);
    xmlSchemaFreeValidCtxt(vctx);
    return rc;
}

std::string Schema::validar(xmlNodePtr elemento) const {
    std::vector<Erro> erros;
    int rc = validar(elemento, erros);
    // A failure without messages must still give a text, since callers read an empty one as valid:
    // a code of -1 becomes "Erro de validação -1".
    if (rc != 0 && erros.empty()) return "Erro de validação " + std::to_string(rc);
    return juntar(erros);
}

std::string Schema::validarTexto(std::string_view xml) const {
    xmlSetStructuredErrorFunc(nullptr, reinterpret_cast<xmlStructuredErrorFunc>(ignorarErro));
    XmlDoc doc = lerXmlSeguro(xml);
    if (!doc) return "XML mal formado";
    return validar(xmlDocGetRootElement(doc.get()));
}

std::filesystem::path localizarSchema(const std::filesystem::path& pasta, std::string_view nome, std::string_view versao) {
    if (nome.empty()) throw ErroFiscal("Arquivo de Schema não especificado");
    // The folder listing is slow next to a validation: a file found once is remembered while it exists.
    static std::mutex trava;
    static std::map<std::tuple<std::filesystem::path, std::string, std::string>, std::filesystem::path> achados;
    const auto chave = std::make_tuple(pasta, std::string(nome), std::string(versao));
    std::error_code ec;
    {
        std::lock_guard<std::mutex> guarda(trava);
        auto it = achados.find(chave);
        // The remembered path is returned as long as its file exists, even if a closer version was
        // added to the folder later. Once the file is gone, the folder is searched again.
        if (it != achados.end() && std::filesystem::is_regular_file(it->second, ec)) return it->second;
    }
    // The mutex is free during the listing, so two threads may search for the same key; the last
    // one to finish sets the entry.
    std::filesystem::path achado = procurarSchema(pasta, nome, versao);
    std::lock_guard<std::mutex> guarda(trava);
    achados[chave] = achado;
    return achado;
}

namespace {

std::filesystem::path procurarSchema(const std::filesystem::path& pasta, std::string_view nome, std::string_view versao) {
    std::error_code ec;
    std::vector<std::filesystem::path> xsds;
    if (std::filesystem::is_directory(pasta, ec))
        for (const auto& e : std::filesystem::directory_iterator(pasta, ec))
            if (minusculas(e.path().extension().string()) == ".xsd") xsds.push_back(e.path());
    if (xsds.empty()) throw ErroFiscal("Nenhum arquivo de Schema encontrado na pasta: \n" + pasta.string());

    const std::string prefixo = minusculas(std::string(nome)) + "_v";
    const std::string exato = prefixo + minusculas(std::string(versao)) + ".xsd";
    const double pedida = std::atof(std::string(versao).c_str());
    std::filesystem::path melhor;
    double melhorVersao = -1;
    // An exact name wins at once, otherwise the highest version not above the requested one. For
    // "nfe" and "4.00" the exact name is nfe_v4.00.xsd; if the folder has only nfe_v3.10.xsd and
    // nfe_v5.00.xsd, 5.00 is above 4.00 and is passed over, so the 3.10 file is returned.
    for (const auto& p : xsds) {
        std::string n = minusculas(p.filename().string());
        if (n == exato) return p;
        if (!n.starts_with(prefixo)) continue;
        // The 4 is the length of ".xsd", which the listing has already checked: nfe_v3.10.xsd has
        // 13 characters, and 13 - 5 - 4 leaves the four of "3.10".
        std::string v = n.substr(prefixo.size(), n.size() - prefixo.size() - 4);
        if (v.empty() || !std::isdigit(static_cast<unsigned char>(v[0]))) continue;
        double num = std::atof(v.c_str());
        if (num <= pedida && num > melhorVersao) {
            melhorVersao = num;
            melhor = p;
        }
    }
    if (melhor.empty())
        throw ErroFiscal("Arquivo\n" + (pasta / exato).string() + "\nNão encontrado");
    return melhor;
}

}  // namespace

void validarNFe(std::string_view xml, const std::filesystem::path& pastaSchemas, std::string_view versao,
                std::string_view alertas) {
    // The text just signed by this thread is already parsed.
    xmlDocPtr doc = documentoRecente(xml);
    // Stays empty when the document came from documentoRecente, which is not ours to free; it owns
    // only a document parsed here.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> guarda(nullptr, xmlFreeDoc);
    if (!doc) {
        doc = lerXmlSeguro(xml).release();
        guarda.reset(doc);
    }
    xmlNodePtr nfe = nullptr;
    // The NFe element of the NF-e namespace, at any depth (bare NFe, nfeProc, enviNFe).
    std::vector<xmlNodePtr> pilha;
    // Each stack entry is the first node of a sibling list. The inner loop walks that list and
    // pushes the children of its elements, so the search needs no recursion; an unreadable text
    // leaves the stack empty and ends in the "não encontrada" error.
    if (doc) pilha.push_back(xmlDocGetRootElement(doc));
    while (!pilha.empty() && !nfe) {
        xmlNodePtr n = pilha.back();
        pilha.pop_back();
        for (; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            if (xmlStrEqual(n->name, BAD_CAST "NFe") && n->ns && xmlStrEqual(n->ns->href, BAD_CAST kNamespaceNFe)) {
                nfe = n;
                break;
            }
            if (n->children) pilha.push_back(n->children);
        }
    }
    if (!nfe) throw ErroFiscal("NFe não encontrada no XML");

    auto schema = Schema::carregar(localizarSchema(pastaSchemas, "nfe", versao));
    std::string erros = schema->validar(nfe);
    if (erros.empty()) return;

    std::string nNF;
    // Walks the NFe element in document order to the first nNF, only to name the note in the
    // message. From a node without children or a next sibling it climbs to the nearest ancestor
    // that has one; arriving back at nfe ends the walk, so nothing outside the element is visited
    // and nNF stays empty.
    for (xmlNodePtr n = nfe; n;) {
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "nNF")) {
            xmlChar* c = xmlNodeGetContent(n);
            nNF = c ? reinterpret_cast<const char*>(c) : "";
            xmlFree(c);
            break;
        }
        if (n->children && n->type == XML_ELEMENT_NODE) n = n->children;
        else {
            while (n && !n->next && n != nfe) n = n->parent;
            if (!n || n == nfe) break;
            n = n->next;
        }
    }
    throw ErroFiscal("Falha na validação dos dados da nota: " + nNF + "\n" + std::string(alertas) + "\n" + erros);
}

}  // namespace tkavlo::fiscal::exchange
