#pragma once
#include "TefTipos.h"

// The seam between the card-payment engine and whatever talks to the card
// network: the simulator, or a vendor library loaded at run time.
namespace tkavlo::tef {

// What a backend may ask of the operator and the customer while it works; the
// engine answers through its events.
class TefHost {
public:
    virtual ~TefHost() = default;
    virtual void log(const QString &linha) = 0;
    virtual void exibirMensagem(const QString &mensagem, TTEFTerminal terminal, int milissegundos) = 0;
    virtual void exibirQRCode(const QString &dados) = 0;
    // True when the operator asked to cancel the wait.
    virtual bool esperar(TTEFOperacaoAPI operacao) = 0;
    // The typed answer, or false when the operator cancelled.
    virtual bool perguntarCampo(const TDefinicaoCampo &campo, QString &resposta) = 0;
    // The chosen position; -1 cancel, -2 back.
    virtual int perguntarMenu(const QString &titulo, const QStringList &opcoes) = 0;
};

struct TTEFRequisicao {
    QString Header;            // "CRT" or "ADM"
    QString ID;
    double Valor = 0;
    TTEFModalidadePagamento Modalidade = tefmpNaoDefinido;
    int Cartoes = teftcNaoDefinido;   // or-ed TTEFTipoCartao
    TTEFModalidadeFinanciamento Financiamento = tefmfNaoDefinido;
    int Parcelas = 0;
    QDate DataPreDatado;
    TTEFOperacao Operacao = tefopAdministrativo;
};

struct TTEFConfiguracao {
    QString DiretorioTrabalho;
    TDadosAutomacao DadosAutomacao;
    TDadosEstabelecimento DadosEstabelecimento;
    TTEFExibicaoQRCode ExibicaoQRCode = qrapiAuto;
};

class TefBackend {
public:
    virtual ~TefBackend() = default;
    // Throws TefError when the library or the network cannot start.
    virtual void inicializar(const TTEFConfiguracao &config, TefHost &host) = 0;
    virtual void desinicializar() = 0;
    // Runs a payment or an administrative operation to its end.
    virtual TTEFResposta executar(const TTEFRequisicao &req, TefHost &host) = 0;
    // Confirms (true) or reverses (false) an approved transaction not yet confirmed.
    virtual void resolver(const TTEFResposta &resposta, bool confirmar, TefHost &host) = 0;
    // Cancels a confirmed transaction: the answer of the cancellation ("CNC").
    virtual TTEFResposta cancelar(const TTEFResposta &confirmada, TefHost &host) = 0;
    virtual void exibirMensagemPinPad(const QString &mensagem) = 0;
    // The data typed on the PIN pad, or empty.
    virtual QString obterDadoPinPad(TTEFDadoPinPad dado, int milissegundos, TefHost &host) = 0;
};

} // namespace tkavlo::tef

// A vendor backend is a shared library exporting this C entry point; it returns
// a new backend (owned by the caller) built against this header, or nullptr.
// `versao` is kTefBackendVersao of the caller.
extern "C" {
using TkavloTefCriarBackend = tkavlo::tef::TefBackend *(*)(int versao);
}
inline constexpr int kTefBackendVersao = 1;
inline constexpr const char *kTefBackendSimbolo = "tkavlo_tef_criar_backend";
