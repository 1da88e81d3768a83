#pragma once
// SOAP 1.2 envelopes, reading of the authority's answers and the exchange files.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

namespace tkavlo::fiscal::exchange {

inline constexpr const char* kNamespaceSoap12 = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char* kDeclaracaoUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// SOAP 1.2 envelope of layout 4.00 (no header): Body holding `elementoCorpo` in the
// service namespace with `mensagem` inside.
std::string montarEnvelope(std::string_view namespaceServico, std::string_view elementoCorpo, std::string_view mensagem);

// Parsed XML kept alive with its document; simple look-ups by local name.
class XmlLido {
public:
    // Null when not well-formed or carrying a DOCTYPE (see XmlSeguro.h).
    static std::unique_ptr<XmlLido> ler(std::string_view texto);
    ~XmlLido();
    xmlDocPtr doc() const { return doc_; }
    xmlNodePtr raiz() const;

    // First element named `nome` in document order below `de` (or the root), any namespace.
    static xmlNodePtr procurar(xmlNodePtr de, std::string_view nome);
    static std::vector<xmlNodePtr> filhos(xmlNodePtr pai, std::string_view nome);
    static xmlNodePtr filho(xmlNodePtr pai, std::string_view nome);
    static std::string texto(xmlNodePtr pai, std::string_view filho);  // content of a direct child
    static std::string atributo(xmlNodePtr no, std::string_view nome);
    static std::string serializar(xmlNodePtr no);
    static bool noNamespaceNFe(xmlNodePtr no);

private:
    XmlLido() = default;
    xmlDocPtr doc_ = nullptr;
};

// Cuts the text from the first "<" + início up to and including "</" + elemento + ">".
std::string recortar(std::string_view texto, std::string_view inicio, std::string_view elemento, size_t aPartirDe = 0);

// Writes a file as UTF-8 with declaration (added when missing), creating folders; the
// content is written to a temporary file and renamed so a reader never sees half a file.
void gravarArquivo(const std::filesystem::path& arquivo, std::string_view conteudo);

}  // namespace tkavlo::fiscal::exchange
