#pragma once
// The tax authority's web services used by the till: authorisation (NfeAutorizacao), receipt
// query (NfeRetAutorizacao) and protocol consultation (NfeConsultaProtocolo).
//
// This layer works on signed XML text and small structs (`DocumentoNFe`); the engine maps its
// document model onto them. Every failure is an ErroFiscal with the Portuguese message.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fiscal/exchange/Certificado.h"
#include "fiscal/exchange/Erro.h"
#include "fiscal/exchange/ProtocoloAnexado.h"
#include "fiscal/exchange/StatusSefaz.h"
#include "fiscal/exchange/Transporte.h"

namespace tkavlo::fiscal::exchange {

// The protocol authorises its document although its status is none the till knows (the
// authorities add codes): it carries a protocol number of 15 or 17 digits and a digest, which is
// checked against the document's when the protocol is attached, as for any authorisation.
bool autorizaComStatusDesconhecido(const ProtocoloNFe& p);

// One document as the web services see it.
struct DocumentoNFe {
    std::string chave;        // 44 digits
    std::string nNF;          // document number, for messages
    int modelo = 65;
    int cUF = 0;
    int tpAmb = 0;            // 1 production, 2 homologation
    std::string versao = "4.00";
    std::string xmlAssinado;  // signed NFe (becomes the nfeProc once authorised)
    std::string digestValue;  // of the signature
    std::filesystem::path nomeArq;  // file of the document ("" when none)
    ProtocoloNFe procNFe;     // authorisation result
    // Called when a cancelled status must regenerate the document with the cancellation
    // data (AtualizarXMLCancelado); returns the new text. Optional.
    std::function<std::string(const DocumentoNFe&)> regenerarCancelado;
};

// Address of a service, as the service table gives it.
struct EnderecoServico {
    std::string url;
    std::string namespaceServico;  // empty: the default of the service
    std::string soapAction;        // empty: the default; "*": no action
};

// (service name, model "NFCe"/"NFe", state abbreviation, environment) -> address.
using ResolvedorServico =
    std::function<EnderecoServico(const std::string& servico, const std::string& modelo, const std::string& uf, int ambiente)>;

struct ConfigWebServices {
    std::string uf;                 // configured state
    int ambiente = 1;               // 1 production, 2 homologation
    int modelo = 65;
    std::string versao = "4.00";    // layout version
    ResolvedorServico resolvedor;
    ConfigTransporte transporte;    // certificate, CA bundle, time-out, TLS 1.2
    bool verificarValidadeCertificado = true;
    std::filesystem::path pastaArquivos;   // exchange files
    bool salvar = true;                    // message and extracted answer
    bool salvarSoap = true;                // envelope and raw answer
    bool salvarApenasProcessadas = false;
    bool validarDigest = true;
    bool atualizarXMLCancelado = false;
    int aguardarConsultaRet = 0;     // ms before the first receipt query
    int intervaloTentativas = 1000;  // ms between receipt queries (at least 1000)
    int tentativas = 5;              // repeated receipt queries (0 or less: 5)
    std::function<void(const std::string&)> log;       // never receives the PIN or the CSC
    // Transmit hook: when set, carries the envelope instead of the HTTPS transport (the
    // answer-parser fuzz target feeds its answers through it).
    std::function<RespostaHttp(const std::string& url, const std::string& acao, const std::string& envelope)> transmitir;
    std::function<void(int ms)> esperar;               // default: sleeps
};

// Common results of an operation.
struct ResultadoWS {
    int cStat = 0;
    std::string xMotivo, cMsg, xMsg, verAplic, dhRecbto, Msg;
    int tpAmb = 0, cUF = 0;
    std::string envelope, respostaBruta, retWS;  // last exchange
};

struct ResultadoEnviar : ResultadoWS {
    std::string lote, Recibo, Protocolo;
    int TMed = 0;
    bool sincrono = true;
};

struct ResultadoRetorno : ResultadoWS {
    std::string Recibo, ChaveNFe, Protocolo;
    std::vector<ProtocoloNFe> protocolos;
    int consultas = 0;  // requests made in the last run
};

struct ResultadoStatus : ResultadoWS {
    int TMed = 0;            // average answer time of the last minutes, in seconds
    std::string dhRetorno, xObs;
};

struct ResultadoConsulta : ResultadoWS {
    std::string NFeChave, Protocolo, DhRecbto;
    ProtocoloNFe protNFe;
    std::string protNFeTexto;
    bool temEventos = false;
};

// One request of a service whose answer is a single element (events, number voiding): the
// caller builds the message; the exchange is carried, saved and checked like the others.
struct PedidoServico {
    std::string operacao;            // name in the service table, e.g. "RecepcaoEvento"
    std::string modelo = "NFCe";     // "NFCe" / "NFe"
    std::string uf;                  // empty: the configured state
    int ambiente = 0;                // 0: the configured environment
    std::string namespacePadrao, acaoPadrao;  // when the service table gives none
    std::string dadosMsg;            // the message inside nfeDadosMsg
    std::vector<std::string> elementosResposta{"nfeResultMsg"};
    std::string prefixo, parteEnvio, parteResposta;  // exchange files <prefixo>-<parte>[-soap].xml
};

class WebServicesNFe {
public:
    explicit WebServicesNFe(ConfigWebServices config);
    ~WebServicesNFe();

    ConfigWebServices& config() { return config_; }

    // Sends a batch (authorisation, then the receipt query when a receipt comes back).
    // True when a verdict was attached; raises the authority's reason otherwise.
    bool autorizarOuFalhar(std::vector<DocumentoNFe>& documentos, const std::string& lote, bool sincrono = true);

    // The authorisation request alone: true on 104 + processed protocol, or 103 with a receipt.
    bool pedirAutorizacao(std::vector<DocumentoNFe>& documentos, const std::string& lote, bool sincrono = true);
    // WebServices.Retorno: the receipt-query loop.
    bool retorno(std::vector<DocumentoNFe>& documentos, const std::string& recibo);
    // WebServices.Consulta: protocol consultation of one key (digits kept, validated).
    bool consulta(std::vector<DocumentoNFe>& documentos, const std::string& chave);

    // NFeStatusServico4 of the configured state and environment: the answer's cStat (107 in
    // operation, 108 paused for a short time, 109 paused without forecast). Raises on a transport
    // failure or an unreadable answer.
    int statusServico();

    const ResultadoStatus& resultadoStatus() const { return status_; }
    // Sends a prepared request. Returns the answer element (NF-e namespace) as text, also in
    // `resultado.retWS`, with the raw answer in `resultado.respostaBruta`; raises ErroFiscal
    // when the transport fails or the answer holds no such element.
    std::string trocar(const PedidoServico& pedido, ResultadoWS& resultado);

    const ResultadoEnviar& resultadoEnviar() const { return enviar_; }
    const ResultadoRetorno& resultadoRetorno() const { return retorno_; }
    const ResultadoConsulta& resultadoConsulta() const { return consulta_; }

private:
    struct Troca;
    std::string executar(Troca& troca, ResultadoWS& resultado);
    // Attaches the protocol to `doc` (its text becomes the nfeProc) and saves it.
    void anexarProtocoloAoDocumento(DocumentoNFe& doc, const ProtocoloNFe& prot, const std::string& protTexto,
                         const std::string& versao, bool digestSemCaixa);
    void salvarDocumento(const DocumentoNFe& doc);
    // <key>-NFeDFe.xml in the document's folder: the nfeProc content and the answer's events.
    void gravarNFeDFe(const DocumentoNFe& doc, const std::string& versao, const std::string& eventos,
                      const std::string& versaoEventos);
    void log(const std::string& texto);

    ConfigWebServices config_;
    std::unique_ptr<Transporte> transporte_;
    ResultadoEnviar enviar_;
    ResultadoRetorno retorno_;
    ResultadoConsulta consulta_;
    ResultadoStatus status_;
};

// The authority's size limit for the authorisation batch message (enviNFe): 500 KB. A larger
// message is rejected with 214 ("Tamanho da mensagem excedeu o limite estabelecido").
constexpr std::size_t kTamanhoMaximoLote = 500 * 1024;

// The authorisation batch message (enviNFe) holding each signed document cut from "<NFe" to
// "</NFe>"; raises ErroFiscal when a document has no NFe element.
std::string mensagemDoLote(const std::string& versao, const std::string& lote, bool sincrono,
                           const std::vector<std::string>& documentosAssinados);

// A key of 44 characters (digits, capital letters in the issuer CNPJ's positions 7-18) that passes
// the engine's ValidarChave (key/chave.hpp: check digit, state code, month, issuer's CNPJ/CPF).
bool chaveValida(std::string_view chave44);

}  // namespace tkavlo::fiscal::exchange
