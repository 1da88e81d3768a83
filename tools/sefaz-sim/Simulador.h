#pragma once
// The local tax authority's behaviour: answers to the four NFC-e services, independent of HTTP.
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "fiscal/exchange/Assinador.h"
#include "ServicoEventos.h"
#include "ServicoInutilizacao.h"

namespace sefazsim {

// What the authority does with a request. Parsed from "token,token,..." texts:
//   100 | 110 | 150                 protocol with that status
//   rejeicao:CODIGO:MOTIVO          protocol with a rejection
//   autoriza:CODIGO:CMSG:MENSAGEM   authorised (protocol number, stored) under a status code the
//                                   client may not know, with the message cMsg/xMsg to the issuer
//   recibo:N                        103 with a receipt, then N answers 105, then 104
//   lento-antes | lento-depois      stall past the client's time-out, before or after storing
//   http500 | malformado | vazio | sem-resultado | namespace-errado | corte
//   aspas-simples | digest-caixa    consultation answers with single quotes / digest case changed
//   consulta:217 | 656 | 108 | 109  the consultation answers that status, without a verdict
//   paralisado | paralisado:109     every service answers 108 (or 109), status included
//   fora-do-ar                      the listener is closed: connections are refused
struct Cenario {
    int status = 100;
    std::string motivo;
    int recibos105 = -1;  // >= 0: answer 103 first
    bool lentoAntes = false, lentoDepois = false;
    std::string falha;    // http500, malformado, vazio, sem-resultado, namespace-errado, corte
    bool aspasSimples = false, digestCaixa = false;
    int consultaSemVeredito = 0;  // > 0: the consultation's cStat
    int paralisado = 0;           // 108 or 109: the service is paused
    bool foraDoAr = false;        // read by the listener (ServicoFora), not by the services
    bool autoriza = false;        // authorises whatever `status` is (autoriza:...)
    std::string cMsg, xMsg;       // the protocol's message to the issuer

    static std::optional<Cenario> ler(const std::string& texto, std::string* erro = nullptr);
};

struct Resposta {
    int statusHttp = 200;
    std::string corpo;
    bool cortar = false;   // close the connection after half the body
    int atrasoMs = 0;      // stall before answering
};

struct ConfigSimulador {
    std::filesystem::path schemas;      // official schema folder
    std::filesystem::path caClientes;   // CA of the signing certificates
    std::filesystem::path dados;        // persistence folder
    std::string cenario = "100";        // default scenario
    std::filesystem::path arquivoCenario;  // re-read at every request when set
    int atrasoMs = 8000;
    // Largest request body: a batch message may hold 500 KB, the envelope a little more.
    size_t tamanhoMaximo = 1024 * 1024;
    // Cancellation deadline in minutes after the authorisation (0 or less: none is in time);
    // <dados>/prazo-cancelamento, when present, overrides it at every request.
    int prazoCancelamentoMin = 30;
    std::function<std::time_t()> relogio;  // the events' and voiding's clock; empty: the system's
    // NFC-e total from which the consumer must be identified: R$ 10.000,00 unless the state
    // sets a lower one.
    long long limiteIdentificacaoCentavos = 1'000'000;
};

class Simulador {
public:
    explicit Simulador(ConfigSimulador config);
    Resposta atender(const std::string& caminho, const std::string& corpo);

private:
    // The scenario of a request: an item description's "SIM:", else the scenario file, else the
    // default. Empty (with `erro`) when the text names no known scenario.
    std::optional<Cenario> cenarioAtual(const std::string& descricaoItem, std::string& erro);
    std::string autorizar(void* doc, void* envi, const Cenario& cenario, bool& armazenar, Resposta& resposta);
    // Another stored key with the same issuer, model, series and number ("" when none).
    std::string chaveDoMesmoNumero(const std::string& chave) const;
    std::string consultarRecibo(const std::string& nRec, int tpAmb);
    std::string consultarSituacao(const std::string& chave, int tpAmb, const Cenario& cenario);
    std::string novoProtocolo(int cUF);
    void registrar(const std::string& linha);
    int prazoCancelamento() const;

    ConfigSimulador config_;
    std::unique_ptr<tkavlo::fiscal::exchange::VerificadorAssinatura> verificador_;
    std::mutex trava_;
    std::unique_ptr<ServicoEventos> eventos_;
    std::unique_ptr<ServicoInutilizacao> inutilizacao_;
};

}  // namespace sefazsim
