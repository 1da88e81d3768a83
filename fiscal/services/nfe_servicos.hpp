#pragma once
// NFeServicos: the table of service addresses per model, authority and environment.
//
// An INI text: sections "<model>_<authority>_<P|H>" (e.g. "NFCe_RS_P") with keys
// "<Service>_<version>" (e.g. "NFeAutorizacao_4.00"), "URL-QRCode_2.00",
// "URL-ConsultaNFCe_2.00", "Usar" (delegate to another section), "WSDL"/"SoapAction"
// (auxiliary sections giving the SOAP namespace and action with the same key search).
// The NFC-e table is compiled in; a file "NFeServicos.ini" beside the program or in the
// installation folder (or the configured file) replaces it. Parsed once, on first lookup.
#include <memory>
#include <string>
#include <vector>

#include "core/tipos.hpp"

namespace tkavlo::fiscal {

extern const char* const kNFeServicosEmbutido;

struct ServicoEncontrado {
    std::string url;
    std::string soapAction;     // empty when the section names no SoapAction section
    std::string soapNamespace;  // empty when the section names no WSDL section
    double versao = 0;          // version found (schema version when the schema folder has one)
};

class NFeServicos {
public:
    struct Opcoes {
        std::string arquivoServicos;   // explicit override file; empty = look beside program / installation
        std::string pastaPrograma;     // empty = folder of the running executable
        std::string pastaInstalacao;   // installation folder (set by the application)
        std::string pastaSchemas;      // folder of the .xsd files (for the schema-version step)
    };

    NFeServicos();
    explicit NFeServicos(Opcoes opcoes);
    ~NFeServicos();
    NFeServicos(NFeServicos&&) noexcept;
    NFeServicos& operator=(NFeServicos&&) noexcept;

    const Opcoes& GetOpcoes() const { return opcoes_; }
    // Changing options drops the parsed table (and the schema list when the folder changes).
    void SetOpcoes(Opcoes opcoes);
    // Uses this INI text instead of files and the compiled-in table.
    void DefinirTexto(std::string ini);
    // Path of the file in use, or "" for the compiled-in table.
    std::string ArquivoEmUso();

    // Service lookup. `autoridade` is the state abbreviation or "SVRS", "SVC-AN", ...
    ServicoEncontrado LerServicoDeParams(const std::string& modelo, const std::string& autoridade, TpAmb ambiente,
                                         const std::string& servico, double versao);
    // Address lookup for "URL-QRCode" and "URL-ConsultaNFCe" (no schema step).
    std::string LerURLDeParams(const std::string& modelo, const std::string& uf, TpAmb ambiente,
                               const std::string& chave, double versao);

    static constexpr const char* NomeTabela = "NFeServicos";

private:
    ServicoEncontrado Procurar(const std::string& modelo, const std::string& autoridade, TpAmb ambiente,
                               const std::string& servico, double versao);
    double VersaoSchema(const std::string& schema, double versao);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    Opcoes opcoes_;
};

// Schema file base name of a service ("NFeAutorizacao" -> "nfe"); "" when none.
std::string SchemaDoServico(const std::string& servico);

}  // namespace tkavlo::fiscal
