#pragma once
#include "TefBackend.h"

#include <QList>

#include <functional>
#include <memory>

namespace tkavlo::tef {

// The answers of the current operation, kept in the engine's work folder so
// that a transaction left unconfirmed survives a restart.
class TRespostasTEF {
public:
    int Count() const { return static_cast<int>(m_itens.size()); }
    TTEFResposta &Items(int i) { return m_itens[i]; }
    const TTEFResposta &Items(int i) const { return m_itens[i]; }
    // Position of the answer with that network, NSU and finalisation code (an
    // empty code matches any); negative when absent.
    int AcharTransacao(const QString &rede, const QString &nsu, const QString &finalizacao = {}) const;
    void Clear() { m_itens.clear(); }
    void Add(const TTEFResposta &r) { m_itens.append(r); }

    void gravar(const QString &arquivo) const;
    void ler(const QString &arquivo);

private:
    QList<TTEFResposta> m_itens;
};

// The card-payment engine: operations for the automation, events towards it,
// and a backend per model that does the talking to the card network.
class TTEFAPI : private TefHost {
public:
    TTEFAPI();
    ~TTEFAPI() override;

    // Events. QuandoGravarLog answers whether it handled the line.
    std::function<bool(const QString &linha)> QuandoGravarLog;
    std::function<void(const QString &mensagem, TTEFTerminal terminal, int milissegundos)> QuandoExibirMensagem;
    std::function<void(const QString &dados)> QuandoExibirQRCode;
    std::function<void(TTEFOperacaoAPI operacao, bool &cancelar)> QuandoEsperarOperacao;
    std::function<void(const TDefinicaoCampo &campo, QString &resposta, bool &validado, bool &cancelado)>
        QuandoPerguntarCampo;
    std::function<void(const QString &titulo, const QStringList &opcoes, int &itemSelecionado)> QuandoPerguntarMenu;
    std::function<void(const TTEFResposta &resposta)> QuandoFinalizarOperacao;
    std::function<void(const TTEFResposta &resposta, TTEFStatusTransacao status)> QuandoFinalizarTransacao;
    std::function<void(const TTEFResposta &resposta, const QString &erro)> QuandoDetectarTransacaoPendente;

    // Settings, applied at Inicializar.
    TTEFAPIModelo Modelo = tefApiSimulador;
    QString ArqLOG;
    QString DiretorioTrabalho; // empty: "TEF" in the installation folder
    TTEFTratamentoPendente TratamentoTransacaoPendente = tefpenConfirmar;
    TTEFTratamentoInicializacao TratamentoTransacaoInicializacao = tefpiProcessarPendentes;
    bool ConfirmarTransacaoAutomaticamente = true;
    TTEFExibicaoQRCode ExibicaoQRCode = qrapiAuto;
    TDadosAutomacao DadosAutomacao;
    TDadosEstabelecimento DadosEstabelecimento;

    // Starts the model's backend and handles what was left pending; throws TefError.
    void Inicializar();
    void DesInicializar();
    bool Inicializado() const { return m_backend != nullptr; }

    bool EfetuarPagamento(const QString &identificacao, double valor, TTEFModalidadePagamento modalidade,
                          int cartoes, TTEFModalidadeFinanciamento financiamento, int parcelas,
                          const QDate &dataPreDatado = {});
    bool EfetuarAdministrativa(TTEFOperacao operacao);
    // Confirms (success) or reverses the stored transaction.
    void FinalizarTransacao(const QString &rede, const QString &nsu, TTEFStatusTransacao status,
                            const QString &finalizacao);
    // The same for the last answer.
    void FinalizarTransacao(TTEFStatusTransacao status);
    // Resolves the pending transaction that QuandoDetectarTransacaoPendente presents.
    void ResolverTransacaoPendente(TTEFStatusTransacao status);
    void FinalizarTransacoesPendentes(TTEFStatusTransacao status);
    // Reverses what is unconfirmed and cancels what was confirmed.
    void CancelarOuEstornarTransacoesDiretorioTrabalho();
    void LimparRespostasTEF();
    void ExibirMensagemPinPad(const QString &mensagem);
    QString ObterDadoPinPad(TTEFDadoPinPad dado, int milissegundos);

    TRespostasTEF &RespostasTEF() { return m_respostas; }
    const TTEFResposta &UltimaRespostaTEF() const { return m_ultima; }

    // Overrides the backend of the model (for an embedding program or a test).
    using FabricaBackend = std::function<std::unique_ptr<TefBackend>(TTEFAPIModelo)>;
    static void definirFabricaBackend(FabricaBackend fabrica);

private:
    void log(const QString &linha) override;
    void exibirMensagem(const QString &mensagem, TTEFTerminal terminal, int milissegundos) override;
    void exibirQRCode(const QString &dados) override;
    bool esperar(TTEFOperacaoAPI operacao) override;
    bool perguntarCampo(const TDefinicaoCampo &campo, QString &resposta) override;
    int perguntarMenu(const QString &titulo, const QStringList &opcoes) override;

    TefBackend &backend();
    QString diretorio() const;
    QString arquivoRespostas() const;
    void gravarRespostas() const;
    void exigirEventos() const;
    void resolver(int indice, TTEFStatusTransacao status);
    void tratarPendentesInicializacao();

    std::unique_ptr<TefBackend> m_backend;
    TRespostasTEF m_respostas;
    TTEFResposta m_ultima;
    int m_pendenteEmAnalise = -1;
};

} // namespace tkavlo::tef
