#pragma once
// NFeXmlWriter: turns the document model into the layout 4.00 XML text.
//
// GerarXml() first builds the access key (GerarChaveAcesso) and writes it back into the
// model (infNFe.ID, ide.cDV, ide.cNF), then writes NFe (wrapped in nfeProc with protNFe when
// procNFe.nProt is set), infNFeSupl when a QR code is present and Signature when the model
// holds the digest, signature value and certificate. No declaration, no line breaks.
#include <string>
#include <vector>

#include "model/configuracoes.hpp"
#include "model/nfe.hpp"
#include "xml/gerador.hpp"

namespace tkavlo::fiscal {

inline constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char* kNamespaceDSig = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* kTextoHomologacaoDest = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
inline constexpr const char* kTextoHomologacaoProd = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// Where infNFe sits in the text GerarXml returned, so that it can be digested without
// parsing: its C14N 1.0 form (as the apex of the signed subset, inheriting the namespace of
// NFe) is `abertura` followed by the text's bytes [inicio, fim). Not `valido` when something
// inside infNFe was written in a form the canonicaliser would change.
struct InfNFeCanonico {
    std::string id;  // its Id
    std::string abertura;
    std::size_t inicio = 0;
    std::size_t fim = 0;
    bool valido = false;
};

class NFeXmlWriter {
public:
    NFeXmlWriter(NFe& nfe, const ConfigGerador& cfg) : nfe_(nfe), g_(cfg) {}

    std::string GerarXml();
    const std::vector<std::string>& Alertas() const { return g_.Alertas(); }
    bool SemAlertas() const { return g_.Alertas().empty(); }
    // infNFe of the last GerarXml.
    const InfNFeCanonico& Canonico() const { return canonico_; }

private:
    void GerarIde();
    void GerarEmit();
    void GerarEndereco(const Endereco& e, bool emitente);
    void GerarDest();
    void GerarDet(const Det& d, std::size_t indice);
    void GerarProd(const Prod& p, std::size_t indice);
    void GerarICMS(const ICMS& i);
    void GerarPISCOFINS(const PISCOFINS& p, bool pis);
    void GerarIBSCBS(const IBSCBS& g);
    void GerarTotal();
    void GerarPag();
    void GerarInfAdic();
    void GerarInfRespTec();
    void GerarSupl();
    void GerarSignature();
    void GerarProtNFe();

    NFe& nfe_;
    GeradorXml g_;
    std::string chave_;
    InfNFeCanonico canonico_;
};

}  // namespace tkavlo::fiscal
