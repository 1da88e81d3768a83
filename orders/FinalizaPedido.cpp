#include "orders/FinalizaPedido.h"
#include "ui/BotoesFinalizacao.h"
#include "orders/CadOrcamentos.h"
#include "orders/CadPedidos.h"
#include "orders/ConclusaoPedido.h"

#include "ui/Dialogs.h"
#include "ui/Formats.h"
#include "ui/Centraliza.h"
#include "ui/WindowSession.h"
#include "ui/Protegido.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace tkavlo {

namespace {

SaleEntry &vendaDa(TelaPedido *tela)
{
    if (!tela)
        throw std::runtime_error("A tela do documento não está aberta.");
    return tela->venda();
}

} // namespace

FinalizaPedido::FinalizaPedido(WindowSession &principal, TelaPedido *tela)
    : QWidget(principal.widget()), m_principal(principal), m_tela(tela), m_fechamento(vendaDa(tela))
{
    montaTela();
}

void FinalizaPedido::montaTela()
{
    setStyleSheet(QStringLiteral(
        "#lblInformacoes { background: #1f4e79; color: white; font-size: 13pt; font-weight: bold; padding: 6px; }"
        "QPushButton { font-size: 12pt; font-weight: bold; min-height: 40px; min-width: 160px; }"
        "#btnFinalizar { background: #0b6e2e; color: white; }"));
    auto *titulo = new QLabel(QStringLiteral("Informações do Pagamento"), this);
    titulo->setObjectName(QStringLiteral("lblInformacoes"));
    titulo->setAlignment(Qt::AlignCenter);
    painel = new PainelPagamentos(PainelPagamentos::caixasPadrao(), this);
    nomeia(*painel);
    edtTotalaPagar->setReadOnly(true);
    const BotoesFinalizacao rodape(this);
    btnVoltar = rodape.voltar;
    btnFinalizar = rodape.finalizar;
    connect(btnFinalizar, &QPushButton::clicked, this, &FinalizaPedido::btnFinalizarClick);
    QHBoxLayout *botoes = rodape.linha;
    auto *corpo = new QVBoxLayout;
    corpo->setContentsMargins(24, 14, 24, 14);
    corpo->addWidget(painel);
    corpo->addLayout(botoes);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(titulo);
    raiz->addLayout(corpo);
    connect(painel, &PainelPagamentos::totalCoberto, btnFinalizar, [this] { btnFinalizar->setFocus(); });
    setTabOrder(edtTotal, btnVoltar);
    setTabOrder(btnVoltar, btnFinalizar);
    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));
}

void FinalizaPedido::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    centraNaArea(this);
    if (m_mostrada)
        return;
    m_mostrada = true;
    executaProtegido([this] {
        const double devido = m_fechamento.prepara();
        painel->defineDevido(devido);
        if (m_tela && m_tela->venda().regras().tipo == TipoDocumento::Orcamento)
            edtDinheiro->setText(formatoValor(devido));
        actAtualizaTotais();
        edtDinheiro->setFocus();
        edtDinheiro->selectAll();
    });
}

void FinalizaPedido::actAtualizaTotais() { painel->actAtualizaTotais(); }

bool FinalizaPedido::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (BotoesFinalizacao::tecla(key, btnVoltar, btnFinalizar))
            return true;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto *b = qobject_cast<QPushButton *>(watched))
                b->click();
            else
                focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FinalizaPedido::btnFinalizarClick()
{
    if (m_tela.isNull())
        return;
    QString erroImpressao;
    const bool feito = executaProtegido([&] {
        actAtualizaTotais();
        erroImpressao = ConclusaoPedido(m_principal.qryTemp()).conclui(m_fechamento.fechaComoEsta(painel->pagamentos()));
    });
    if (!feito)
        return;
    // Booked: a receipt that could not be printed is told, and the document is closed all the same.
    if (!erroImpressao.isEmpty())
        dialogs().error(erroImpressao);
    painel->zera();
    m_tela->reinicia();
    close();
}

void FinalizaPedido::closeEvent(QCloseEvent *event)
{
    if (m_tela) {
        // The header stays open (in memory) for further entry after "Voltar".
        m_tela->Label7->clear();
        if (auto *sub = qobject_cast<QMdiSubWindow *>(m_tela->parentWidget()))
            sub->showMaximized();
        m_tela->edtCodigoBarras->setFocus();
    }
    QWidget::closeEvent(event);
}

TfrmCadNfeFinalizaPedido::TfrmCadNfeFinalizaPedido(WindowSession &principal)
    : FinalizaPedido(principal, frmCadPedidos)
{
    setObjectName(QStringLiteral("frmCadNfeFinalizaPedido"));
    setWindowTitle(QStringLiteral("TRAVEK - Finaliza Pedido"));
}

TfrmCadFinalizaOrcamento::TfrmCadFinalizaOrcamento(WindowSession &principal)
    : FinalizaPedido(principal, frmCadOrcamentos)
{
    setObjectName(QStringLiteral("frmCadFinalizaOrcamento"));
    setWindowTitle(QStringLiteral("TRAVEK - Finaliza Orçamento"));
}

} // namespace tkavlo
