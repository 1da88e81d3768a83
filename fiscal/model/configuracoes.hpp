#pragma once
// Engine settings, applied by the application before every use.
#include <string>
#include <vector>

#include "core/tipos.hpp"

namespace tkavlo::fiscal {

// Security token (CSC), document defaults and QR-code version.
class ConfigGeral {
public:
    ModeloDF modeloDF = ModeloDF::moNFCe;
    TpAmb ambiente = TpAmb::taHomologacao;
    TpEmis formaEmissao = TpEmis::teNormal;
    VersaoQRCode versaoQRCode = VersaoQRCode::veqr200;
    double versaoDF = 4.00;

    const std::string& CSC() const { return csc_; }
    void SetCSC(const std::string& csc);  // leading/trailing blanks removed
    const std::string& IdCSC() const { return idCSC_; }
    void SetIdCSC(const std::string& id);  // integer (non-numeric = 0), six digits zero-padded

private:
    std::string csc_;
    std::string idCSC_ = "000000";
};

enum class TipoPasta { tpCNPJ, tpIE, tpModelo, tpData, tpLiteral };

// Where documents are saved (see NotaFiscal::CalcularNomeArquivoCompleto).
struct ConfigArquivos {
    std::string pathNFe;        // document folder; empty = pathSalvar
    std::string pathSalvar;     // general save folder; empty = program folder + "Docs"
    std::string pastaPrograma;  // empty = folder of the running executable
    bool separarPorCNPJ = false, separarPorIE = false, separarPorModelo = false;
    bool separarPorAno = false, separarPorMes = false, separarPorDia = false;
    bool adicionarLiteral = false;
    bool emissaoPathNFe = false;           // date folders from the emission date (else today)
    std::vector<TipoPasta> ordenacaoPath;  // empty = CNPJ, IE, model, date, literal
};

// Writer options.
struct ConfigGerador {
    std::string formatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    bool retirarAcentos = true;  // fold accents as code page 1252 does, drop non-printables
    bool retirarEspacos = true;  // collapse blank runs and trim
};

struct Configuracoes {
    ConfigGeral Geral;
    ConfigArquivos Arquivos;
    ConfigGerador Gerador;
    // Folder of the official .xsd files (the application passes installation folder + "/Schemas").
    std::string pathSchemas;
    // Installation folder: a "NFeServicos.ini" there replaces the compiled-in service table.
    std::string pastaInstalacao;
    // Explicit service table file (optional, takes precedence).
    std::string arquivoServicos;

    // pathSchemas, or pastaInstalacao + "/Schemas" when pathSchemas is empty.
    std::string PastaSchemas() const {
        if (!pathSchemas.empty() || pastaInstalacao.empty()) return pathSchemas;
        return pastaInstalacao + (pastaInstalacao.back() == '/' ? "Schemas" : "/Schemas");
    }
};

}  // namespace tkavlo::fiscal
