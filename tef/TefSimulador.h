#pragma once
#include "TefBackend.h"

namespace tkavlo::tef {

// A card network on this machine, for the demo and the tests. What happens to
// a payment follows a script: the one named in TEFSimulador.ini (section
// [Roteiro], key Proximo; used once) in the engine's work folder, else the one
// the amount's cents choose (see the README of this folder).
class TefSimulador : public TefBackend {
public:
    enum class Roteiro { Aprovada, Negada, ValorMaior, Saque, Desconto, Menu, Espera, QRCode };
    static Roteiro roteiroPorValor(double valor);
    // NEGADA, VALOR_MAIOR ... (case-insensitive); false for an unknown name.
    static bool roteiroPorNome(const QString &nome, Roteiro &roteiro);
    static QString arquivoRoteiro(const QString &diretorio);

    void inicializar(const TTEFConfiguracao &config, TefHost &host) override;
    void desinicializar() override {}
    TTEFResposta executar(const TTEFRequisicao &req, TefHost &host) override;
    void resolver(const TTEFResposta &resposta, bool confirmar, TefHost &host) override;
    TTEFResposta cancelar(const TTEFResposta &confirmada, TefHost &host) override;
    void exibirMensagemPinPad(const QString &mensagem) override;
    QString obterDadoPinPad(TTEFDadoPinPad dado, int milissegundos, TefHost &host) override;

private:
    TTEFResposta pagamento(const TTEFRequisicao &req, TefHost &host);
    TTEFResposta administrativa(const TTEFRequisicao &req, TefHost &host);
    Roteiro proximoRoteiro(double valor);
    QString proximoNSU();
    void aprovar(TTEFResposta &r, const QString &titulo);
    static TTEFResposta falha(const QString &texto);
    bool esperarCartao(TTEFOperacaoAPI operacao, int vezes, TefHost &host);

    TTEFConfiguracao m_config;
    QString m_ultimaMensagemPinPad;
};

} // namespace tkavlo::tef
