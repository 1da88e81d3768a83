#include "till/CadNfeFinaliza.h"
#include "ui/BotoesFinalizacao.h"
#include "till/ConclusaoVenda.h"
#include "checkout/NfceSettings.h"
#include "till/PerguntaIdentificacao.h"
#include "settings/InstallFolder.h"

#include "ui/Dialogs.h"
#include "ui/KeyboardHelpers.h"
#include "ui/Centraliza.h"
#include "ui/WindowSession.h"
#include "ui/Protegido.h"
#include "till/CadNFCe.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>



namespace tkavlo {

QPointer<TfrmCadNfeFinaliza> frmCadNfeFinaliza;

TfrmCadNfeFinaliza::TfrmCadNfeFinaliza(WindowSession &principal)
    : QWidget(principal.widget()), m_principal(principal), m_venda(frmCadNFCe),
      m_fechamento(frmCadNFCe ? frmCadNFCe->venda() : throw std::runtime_error("A tela de venda não está aberta."))
{
    setObjectName(QStringLiteral("frmCadNfeFinaliza"));
    setWindowTitle(QStringLiteral("TRAVEK - Finaliza Venda"));
    montaTela();
}

void TfrmCadNfeFinaliza::montaTela()
{
    setStyleSheet(QStringLiteral(
        "#frmCadNfeFinaliza { background: #eef2f6; }"
        "#lblInformacoes { background: #1f4e79; color: white; font-size: 13pt; font-weight: bold; padding: 6px; }"
        "QPushButton { font-size: 12pt; font-weight: bold; min-height: 40px; min-width: 160px; }"
        "#btnFinalizar { background: #0b6e2e; color: white; }"));

    auto *titulo = new QLabel(QStringLiteral("Informações do Pagamento"), this);
    titulo->setObjectName(QStringLiteral("lblInformacoes"));
    titulo->setAlignment(Qt::AlignCenter);

    painel = new PainelPagamentos(PainelPagamentos::caixasPadrao(), this);
    nomeia(*painel);

    const BotoesFinalizacao rodape(this);
    btnVoltar = rodape.voltar;
    btnFinalizar = rodape.finalizar;
    connect(btnFinalizar, &QPushButton::clicked, this, &TfrmCadNfeFinaliza::btnFinalizarClick);
    QHBoxLayout *botoes = rodape.linha;

    MemoResp = new QPlainTextEdit(this);
    MemoResp->setObjectName(QStringLiteral("MemoResp"));
    MemoResp->setReadOnly(true);
    MemoResp->setMaximumHeight(110);

    auto *corpo = new QVBoxLayout;
    corpo->setContentsMargins(24, 14, 24, 14);
    corpo->setSpacing(12);
    corpo->addWidget(painel);
    corpo->addLayout(botoes);
    corpo->addWidget(MemoResp);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(titulo);
    raiz->addLayout(corpo);

    connect(painel, &PainelPagamentos::totalCoberto, btnFinalizar, [this] { btnFinalizar->setFocus(); });
    setTabOrder(edtTotal, btnVoltar);
    setTabOrder(btnVoltar, btnFinalizar);
    setTabOrder(btnFinalizar, MemoResp);
    setTabOrder(MemoResp, edtTotalaPagar);

    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    EnterMovesFocus::install(this);
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));
}

bool TfrmCadNfeFinaliza::protegido(const std::function<void()> &acao)
{
    return executaProtegido(acao);
}

void TfrmCadNfeFinaliza::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    centraNaArea(this);
    if (m_mostrada)
        return;
    m_mostrada = true;
    protegido([this] { FormShow(); });
}

void TfrmCadNfeFinaliza::FormShow()
{
    m_codCupom = m_venda->lblCupom->text();
    painel->defineDevido(m_fechamento.prepara());
    actAtualizaTotais();
    // The cashier types the amount straight away: it replaces the "0,00" instead of joining it.
    edtDinheiro->setFocus();
    edtDinheiro->selectAll();
}

void TfrmCadNfeFinaliza::actAtualizaTotais() { painel->actAtualizaTotais(); }

bool TfrmCadNfeFinaliza::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // The keys the two captions announce.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (BotoesFinalizacao::tecla(key, btnVoltar, btnFinalizar))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmCadNfeFinaliza::btnFinalizarClick()
{
    if (m_venda.isNull())
        return;
    if (protegido([this] { finaliza(); }))
        reinicia();
}

void TfrmCadNfeFinaliza::finaliza()
{
    actAtualizaTotais(); // the payments concluded are those of the boxes as they are now
    VendaFechada venda = m_fechamento.fecha(painel->pagamentos(), m_venda->lblCPF->text());
    const int tipoCupom = venda.gerenciador.value(QStringLiteral("TIPO_CUPOM")).toInt();
    // From the state's limit the NFC-e names its consumer: asked here, before a number is drawn.
    if (tipoCupom == 1)
        if (const std::optional<QString> cpf =
                checkout::pedeCpfAcimaDoLimite(venda.totalAPagar, venda.documento.value(QStringLiteral("CPF")).toString(),
                                               checkout::NfceLocalSettings::limiteIdentificacao(InstallFolder::settingsFile()))) {
            m_fechamento.identificaComprador(*cpf);
            m_venda->lblCPF->setText(*cpf);
            venda = m_fechamento.fecha(painel->pagamentos(), *cpf);
        }
    if (tipoCupom == 2)
        dialogs().message(QString::number(venda.itens.size()));
    if (tipoCupom == 1)
        MemoResp->clear();
    QPlainTextEdit *memo = MemoResp;
    ProgressoNfce progresso;
    progresso.appendLine = [memo](const QString &linha) {
        memo->appendPlainText(linha);
        memo->repaint(); // the road blocks the event loop while it waits for the authority
    };
    progresso.replaceText = [memo](const QString &texto) {
        memo->setPlainText(texto);
        memo->repaint();
    };
    // The sale is concluded once the closing returns: a printing failure after the NFC-e outcome
    // was recorded is reported as such, and both windows are reset all the same.
    const ResultadoConclusao r = ConclusaoVenda(m_principal.qryTemp(), recibos()).conclui(venda, progresso);
    if (!r.erroImpressao.isEmpty())
        dialogs().error(r.erroImpressao);
}

void TfrmCadNfeFinaliza::reinicia()
{
    painel->zera();
    if (m_venda)
        m_venda->reiniciaVenda();
    close();
}

void TfrmCadNfeFinaliza::closeEvent(QCloseEvent *event)
{
    if (m_venda) {
        m_venda->Label7->clear();
        m_principal.CriaForm(QStringLiteral("frmCadNFCe"));
        if (auto *venda = qobject_cast<QMdiSubWindow *>(m_venda->parentWidget()); venda && !venda->isMaximized())
            venda->showMaximized();
        m_venda->edtCodigoBarras->setFocus();
    }
    QWidget::closeEvent(event);
}

} // namespace tkavlo
