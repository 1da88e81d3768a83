#pragma once
// NotaFiscal: one document of the engine (model + XML texts + file name + alerts), and
// NotasFiscais, the ordered collection the engine owns.
//
//   NotaFiscal& nf = engine.NotasFiscais.Add();   // defaults from the configuration
//   nf.NFe.ide.nNF = 42; ...                      // fill the model
//   nf.GerarXML();                                // key + XML -> XMLOriginal, Alertas
//   nf.GravarXML();                               // <folder>/<key>-nfe.xml -> NomeArq
//
//   nf.Assinar();                                 // signature, QR code, saved (item of an engine)
//   nf.Validar();                                 // schema of the signed text
//
// XMLAssinado follows XMLOriginal whenever that holds a signature (SetXMLOriginal).
#include <memory>
#include <string>
#include <vector>

#include "model/configuracoes.hpp"
#include "model/nfe.hpp"
#include "xml/nfe_writer.hpp"

namespace tkavlo::fiscal {

namespace exchange {
class Certificado;
}

class NFeEngine;

// Raises EFiscalError when the issuer's CNPJ cannot sign with `certificado`: an invalid CNPJ
// ("Erro CNPJ Documento: ..."), or one of another company than the certificate's ("O CNPJ do
// Documento é diferente do CNPJ do Certificado Digital"). Nothing is checked unless both are CNPJs.
void ConferirCNPJDoCertificado(const std::string& cnpjEmitente, const exchange::Certificado& certificado);

inline constexpr const char* kDeclaracaoUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class NotaFiscal {
public:
    // `engine` gives the certificate and the QR-code settings to Assinar (items of
    // NFeEngine::NotasFiscais have it).
    explicit NotaFiscal(const Configuracoes& cfg, NFeEngine* engine = nullptr);

    tkavlo::fiscal::NFe NFe;  // the document model, filled by the caller

    const std::string& XMLOriginal() const { return xmlOriginal_; }
    // Puts the UTF-8 declaration in front when missing; XMLAssinado follows (see above).
    void SetXMLOriginal(std::string xml);
    const std::string& XMLAssinado() const { return xmlAssinado_; }

    std::string NomeArq;  // full path of the last save or load
    std::string Alertas;  // writer alerts of the last generation, one per line
    std::string ErroValidacao, ErroValidacaoCompleto;  // filled by schema validation

    // Runs the writer: builds the key, stores the XML (with declaration) in XMLOriginal and
    // the alerts in Alertas; returns the XML. When NomeArq is set and the Id changed, the
    // file name is recomputed in the same folder.
    std::string GerarXML();
    bool SemAlertas() const { return Alertas.empty(); }

    // Saves XMLOriginal (generated first when empty) and sets NomeArq. Throws EFiscalError
    // ("ID Inválido. Impossível Salvar XML", "Erro ao salvar.\n<motivo>").
    bool GravarXML(const std::string& nomeArquivo = "", const std::string& pasta = "");
    // Signs infNFe with the engine's certificate (issuer CNPJ checked against it), reads the
    // signature back into NFe.signature, and for model 65 puts the QR code and urlChave into
    // infNFeSupl and regenerates (the signature stays valid). Saved when Arquivos.salvar is
    // on and salvarApenasNFeProcessadas off. Throws EFiscalError.
    void Assinar();
    // Assinar without the save: the signed text stays in memory (the caller saves it).
    void AssinarSemGravar();
    // Signs infNFe as it stands in XMLOriginal with `certificado` and puts the signature into
    // NFe.signature (XMLOriginal is left as it is: GerarXML writes the Signature from there).
    // When XMLOriginal is the writer's own output, the canonical form the writer produced is
    // digested as it is; otherwise (text read or set from outside) the text is parsed and
    // canonicalised. Throws on a text that cannot be signed.
    void AssinarInfNFe(const exchange::Certificado& certificado);
    // Validates XMLAssinado (else XMLOriginal) against the schema folder; on failure fills
    // ErroValidacao / ErroValidacaoCompleto and throws "Falha na validação dos dados da nota: ...".
    void Validar();

    std::string CalcularNomeArquivoCompleto(const std::string& nomeArquivo = "", const std::string& pasta = "") const;
    // The document folder of the configuration (created by GravarXML when missing).
    std::string PastaDocumentos() const;

private:
    const Configuracoes& cfg_;
    NFeEngine* engine_;
    std::string xmlOriginal_, xmlAssinado_;
    InfNFeCanonico canonico_;  // infNFe in xmlOriginal_, when the writer produced it
};

class NotasFiscais {
public:
    explicit NotasFiscais(const Configuracoes& cfg, NFeEngine* engine = nullptr) : cfg_(cfg), engine_(engine) {}

    NotaFiscal& Add();
    NotaFiscal& Items(std::size_t i) { return *itens_.at(i); }
    NotaFiscal& operator[](std::size_t i) { return *itens_.at(i); }
    std::size_t Count() const { return itens_.size(); }
    void Clear() { itens_.clear(); }

    // Assinar / Validar of every item, in order (the first failure raises).
    void Assinar();
    void Validar();

    // Reads one or several documents and appends one item per document, each with NomeArq
    // = caminho. Returns true when this call added at least one item. All or nothing: a
    // document that cannot be read adds no item and raises EFiscalError.
    bool LoadFromFile(const std::string& caminho, bool gerarXML = false);
    bool LoadFromString(std::string_view texto, bool gerarXML = false);

private:
    bool Carregar(std::string_view bytes, const std::string& caminho, bool gerarXML);
    const Configuracoes& cfg_;
    NFeEngine* engine_;
    std::vector<std::unique_ptr<NotaFiscal>> itens_;
};

// Writes a text file replacing any existing one (through a temporary file in the same
// folder); creates the folder. Throws "Nome de arquivo não informado" / "Erro ao salvar.".
void GravarArquivoTexto(const std::string& caminho, std::string_view texto);

}  // namespace tkavlo::fiscal
