#pragma once
// Validation of NF-e messages against the official XSD schema files (libxml2): the one
// validator of the engine (fiscal/schema builds on it), compiled schemas cached per process.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

namespace tkavlo::fiscal::exchange {

inline constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// A compiled schema, shared and reused (compiling the NF-e schema takes a while).
class Schema {
public:
    // Compiled once per file and kept for the life of the process.
    static std::shared_ptr<Schema> carregar(const std::filesystem::path& arquivoXsd);
    ~Schema();
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;

    // One message of the validator, with the line of the text it refers to (0 when unknown).
    struct Erro {
        int linha = 0;
        std::string mensagem;
    };
    // Validates `elemento` (and its subtree), appending the validator's messages to `erros`.
    // Returns libxml2's code: 0 when valid.
    int validar(xmlNodePtr elemento, std::vector<Erro>& erros) const;
    // Validates `elemento` (and its subtree). Empty text when valid, else the validator's
    // messages, one per line.
    std::string validar(xmlNodePtr elemento) const;
    // Parses and validates a whole text; a text that is not XML is reported as such.
    std::string validarTexto(std::string_view xml) const;

    const std::filesystem::path& arquivo() const { return arquivo_; }

private:
    Schema() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path arquivo_;
};

// Finds the schema file `nome` + "_v" + versão + ".xsd" in `pasta` (case-insensitive), or the
// highest version not above the requested one. Raises "Nenhum arquivo de Schema encontrado
// na pasta: " + line break + folder, or "Arquivo de Schema não especificado".
std::filesystem::path localizarSchema(const std::filesystem::path& pasta, std::string_view nome,
                                      std::string_view versao);

// Validates the NFe element of a (signed) NF-e document against `nfe_v<versão>.xsd` of the
// folder. Raises "NFe não encontrada no XML", the schema-file messages, or
// "Falha na validação dos dados da nota: " + nNF + line break + alertas + line break + messages.
void validarNFe(std::string_view xml, const std::filesystem::path& pastaSchemas,
                std::string_view versao = "4.00", std::string_view alertas = {});

}  // namespace tkavlo::fiscal::exchange
