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
    bool validarDigest = true;           // the protocol's digVal must match the document's DigestValue
    bool atualizarXMLCancelado = false;  // a consultation answering "cancelled" regenerates the XML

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
    bool salvar = true;                       // signed / authorised documents and exchange messages
    bool salvarApenasNFeProcessadas = false;  // documents only once the authority gave a verdict

    // pathSalvar, or the program folder + "/Docs" (exchange files are written there).
    std::string PastaSalvar() const;
};

// The issuer's A1 certificate: a PKCS#12 file of the folder whose serial number is NumeroSerie.
struct ConfigCertificados {
    std::string pasta;        // empty = installation folder + "/Certificados"
    std::string NumeroSerie;  // hexadecimal, any case, separators ignored
    std::string Senha;        // the PIN: a secret, never logged, shown or written
    bool verificarValidade = true;  // an expired certificate stops a send
};

// Web services. The environment is Geral.ambiente; the model is Geral.modeloDF.
struct ConfigWebServices {
    std::string UF = "RS";      // state whose services are used (the key's state for consultations)
    std::string caBundle;       // PEM file that verifies the authority's server; empty = system bundle
    long timeoutMs = 5000;
    bool somenteTls12 = true;
    bool salvar = false;        // also the SOAP envelopes and raw answers ("-soap.xml")
    int aguardarConsultaRet = 0;     // ms before the first receipt query
    int intervaloTentativas = 1000;  // ms between receipt queries (below 1000: 1000)
    int tentativas = 5;              // repeated receipt queries (0 or less: 5)
};

// Writer options.
struct ConfigGerador {
    std::string formatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    bool retirarAcentos = true;  // fold accents as code page 1252 does, drop non-printables
    bool retirarEspacos = true;  // collapse blank runs and trim
};

// Folder of the running executable.
std::string PastaDoExecutavel();

struct Configuracoes {
    ConfigGeral Geral;
    ConfigArquivos Arquivos;
    ConfigGerador Gerador;
    ConfigCertificados Certificados;
    ConfigWebServices WebServices;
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
    // Certificados.pasta, or pastaInstalacao + "/Certificados".
    std::string PastaCertificados() const {
        if (!Certificados.pasta.empty() || pastaInstalacao.empty()) return Certificados.pasta;
        return pastaInstalacao + (pastaInstalacao.back() == '/' ? "Certificados" : "/Certificados");
    }
};

}  // namespace tkavlo::fiscal
