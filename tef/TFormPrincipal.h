#pragma once
#include "device/TPosPrinter.h"
#include "TTEFAPI.h"
#include "VendaClass.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;

namespace tkavlo::tef {

enum TTipoBotaoOperacao { bopNaoExibir, bopCancelarVenda, bopLiberarCaixa, bopCancelarEsperaTEF };

// Told whenever the console's payments change, so that a sale being finalised
// can keep its payment rows in step with them.
class DestinoPagamentosTEF {
public:
    virtual ~DestinoPagamentosTEF() = default;
    virtual void pagamentosMudaram(const TVenda &venda) = 0;
};

// The card-payment console ("TEF API - Demo"): takes one operation's payments
// through the TEF engine and prints the receipts.
class TFormPrincipal : public QWidget {
    Q_OBJECT
public:
    explicit TFormPrincipal(QWidget *parent = nullptr);
    ~TFormPrincipal() override;

    // The settings file (program name + ".ini") and the operation file, both in
    // the installation folder.
    static QString arquivoConfiguracao();
    static QString arquivoVenda();

    TVenda &Venda() { return *m_venda; }
    TTEFAPI &TEFAPI() { return m_tef; }
    TPosPrinter &PosPrinter() { return m_posPrinter; }
    TStatusVenda StatusVenda() const { return m_venda->Status; }
    TTipoBotaoOperacao TipoBotaoOperacao() const { return m_tipoBotao; }
    bool paginaOperacao() const;
    void setDestinoPagamentos(DestinoPagamentosTEF *destino) { m_destino = destino; }
    // The payment code ("03" credit, "04" debit...) the next add-payment dialog starts on; it
    // serves one dialog, then credit again.
    void sugerePagamento(const QString &codigo) { m_pagamentoSugerido = codigo; }

    // Page switch ("Operação TEF" / "Configuração").
    void MudarPagina();
    void SetStatusVenda(TStatusVenda status);
    void LerConfiguracao();
    void GravarConfiguracao();
    void AdicionarLinhaLog(const QString &linha);
    // A line for support staff: in the console's log and in the technical log.
    void tecnico(const QString &linha);
    void AdicionarLinhaImpressao(const QString &linha);
    void TratarException(const char *classe, const QString &mensagem);

    // Configuração page
    QComboBox *cbxGP;
    QComboBox *cbxQRCode;
    QLineEdit *edLog;
    QPushButton *sbArqLog;
    QComboBox *cbxImpressaoViaCliente;
    QComboBox *cbxTransacaoPendente;
    QComboBox *cbxTransacaoPendenteInicializacao;
    QCheckBox *cbAutoAtendimento;
    QCheckBox *cbSuportaDesconto;
    QCheckBox *cbSuportaSaque;
    QCheckBox *cbImprimirViaReduzida;
    QCheckBox *cbConfirmarAutomaticamente;
    QPushButton *btTestarTEF;
    QPushButton *btSalvarParametros;
    QPushButton *btLerParametros;
    QLineEdit *edRazaoSocial;
    QLineEdit *edAplicacaoNome;
    QLineEdit *edAplicacaoVersao;
    QLineEdit *edSHCNPJ;
    QLineEdit *edEstabRazao;
    QLineEdit *edEstabCNPJ;
    QComboBox *cbxModeloPosPrinter;
    QComboBox *cbxPorta;
    QPushButton *btSerial;
    QPushButton *btProcuraImpressoras;
    QSpinBox *seColunas;
    QSpinBox *seEspLinhas;
    QSpinBox *seLinhasPular;
    QComboBox *cbxPagCodigo;
    QPushButton *btTestarPosPrinter;
    // Operação page
    QLabel *lStatus;
    QLabel *lNumOperacao;
    QPushButton *btOperacao;
    QGroupBox *gbValores;
    QLineEdit *seValorInicialVenda;
    QLineEdit *seTotalDesconto;
    QLineEdit *seTotalAcrescimo;
    QLineEdit *edTotalVenda;
    QLineEdit *edTotalPago;
    QLineEdit *edTroco;
    QPushButton *btEfetuarPagamentos;
    QPushButton *btAdministrativo;
    QCheckBox *cbSimularErroNoDoctoFiscal;
    QPushButton *btObterCPF;
    QPushButton *btMsgPinPad;
    QGroupBox *gbPagamentos;
    QTableWidget *sgPagamentos;
    QPushButton *btIncluirPagamento;
    QPushButton *btExcluirPagamento;
    // Output column, log, messages
    QWidget *pSaida;
    QLabel *lSaidaImpressao;
    QPlainTextEdit *mImpressao;
    QPushButton *btImprimir;
    QPushButton *btLimparImpressora;
    QCheckBox *cbEnviarImpressora;
    QPushButton *btMudaPagina;
    QWidget *pMensagem;
    QLabel *pMensagemOperador;
    QLabel *pMensagemCliente;
    QLabel *pQRCode;
    QLabel *lURLTEF;
    QPlainTextEdit *mLog;
    // The state of the operation in the cashier's words, beside the technical log.
    QLabel *lSituacao;
    QPushButton *btLimparLog;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *criarPaginaConfiguracao();
    QWidget *criarPaginaOperacao();
    QWidget *criarColunaSaida();
    void conectar();
    // Runs an action; an error ends it and is written to the log.
    template <typename F> void protegido(F &&acao);

    void IrParaOperacaoTEF();
    void IrParaConfiguracao();
    void AtivarPosPrinter();
    void ConfigurarPosPrinter();
    void AtivarTEF();
    void ConfigurarTEF();
    void SetTipoBotaoOperacao(TTipoBotaoOperacao tipo);
    void AtualizarCaixaLivreNaInterface();
    void AtualizarVendaNaInterface();
    void AtualizarPagamentosVendaNaInterface();
    void AtualizarTotaisVendaNaInterface();
    void IniciarOperacao();
    void valorDigitado(QLineEdit *campo);
    void EfetuarPagamentos();
    void IncluirPagamento();
    void AdicionarPagamento(const QString &codigo, double valor);
    void FinalizarVenda();
    void CancelarVenda();
    void ExcluirPagamento(int indice);
    void OperacaoClick();
    void Administrativo();
    void ObterCPF();
    void MsgPinPad();
    void TestarTEF();
    void TestarPosPrinter();
    void ConfigurarSerial();
    void ProcurarPortas();
    void AbrirLog();
    void ImprimirRelatorio(const QString &texto);
    void ImprimirComprovantes(const TTEFResposta &resposta);
    void ImprimirTodosComprovantes();
    // A panel given nothing keeps its text.
    void MensagemTEF(const std::optional<QString> &operador, const std::optional<QString> &cliente);
    void ExibirQRCode(const QString &dados);
    void instalarEventosTEF();
    bool erroDoConsole() const;

    TTEFAPI m_tef;
    TPosPrinter m_posPrinter;
    std::unique_ptr<TVenda> m_venda;
    QStackedWidget *m_paginas;
    TTipoBotaoOperacao m_tipoBotao = bopNaoExibir;
    bool m_cancelarEspera = false;
    bool m_atualizando = false;
    bool m_mostrado = false;
    DestinoPagamentosTEF *m_destino = nullptr;
    QString m_pagamentoSugerido = QStringLiteral("03");
};

// The console of this run (the newest one made), or nullptr.
TFormPrincipal *FormPrincipal();

} // namespace tkavlo::tef
