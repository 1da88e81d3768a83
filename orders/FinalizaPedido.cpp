#include "orders/FinalizaPedido.h"
#include "orders/CadOrcamentos.h"
#include "orders/CadPedidos.h"
#include "orders/ConclusaoPedido.h"

#include "sale/NumeroDigitado.h"
#include "shell/Formats.h"
#include "shell/Principal.h"
#include "shell/Protegido.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace tkavlo {

namespace {

const QString kZero = QStringLiteral("0,00");

QLineEdit *caixaValor(QWidget *parent, const char *nome)
{
    auto *e = new QLineEdit(kZero, parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(190);
    return e;
}

double valorDaCaixa(const QLineEdit *box, const QString &nome)
{
    if (box->text().trimmed().isEmpty())
        return 0;
    return numeroDigitado(box->text(), {nome, true, false});
}

SaleEntry &vendaDa(TelaPedido *tela)
{
    if (!tela)
        throw std::runtime_error("A tela do documento não está aberta.");
    return tela->venda();
}

} // namespace

FinalizaPedido::FinalizaPedido(TfrmPrincipal &principal, TelaPedido *tela)
    : QWidget(&principal), m_principal(principal), m_tela(tela), m_fechamento(vendaDa(tela))
{
    montaTela();
}

void FinalizaPedido::montaTela()
{
    setStyleSheet(QStringLiteral(
        "#lblInformacoes { background: #1f4e79; color: white; font-size: 13pt; font-weight: bold; padding: 6px; }"
        "QLabel { font-size: 12pt; }"
        "QLineEdit { font-size: 14pt; padding: 2px 4px; }"
        "#edtTotalaPagar, #edtTroco { font-size: 22pt; font-weight: bold; }"
        "#lblTroco, #lblTotalaPagar { font-size: 16pt; font-weight: bold; }"
        "QPushButton { font-size: 12pt; font-weight: bold; min-height: 40px; min-width: 160px; }"
        "#btnFinalizar { background: #0b6e2e; color: white; }"));
    auto *titulo = new QLabel(QStringLiteral("Informações do Pagamento"), this);
    titulo->setObjectName(QStringLiteral("lblInformacoes"));
    titulo->setAlignment(Qt::AlignCenter);
    edtTotalaPagar = caixaValor(this, "edtTotalaPagar");
    edtTotalaPagar->setReadOnly(true);
    edtDinheiro = caixaValor(this, "edtDinheiro");
    edtCartaoCredito = caixaValor(this, "edtCartaoCredito");
    edtCartaoDebito = caixaValor(this, "edtCartaoDebito");
    edtCheque = caixaValor(this, "edtCheque");
    edtTotal = caixaValor(this, "edtTotal");
    edtTroco = caixaValor(this, "edtTroco");
    edtTroco->setFocusPolicy(Qt::ClickFocus);
    lblTroco = new QLabel(QStringLiteral("Troco:"), this);
    lblTroco->setObjectName(QStringLiteral("lblTroco"));
    auto *lblTotalaPagar = new QLabel(QStringLiteral("Total a Pagar:"), this);
    lblTotalaPagar->setObjectName(QStringLiteral("lblTotalaPagar"));
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(lblTotalaPagar, edtTotalaPagar);
    form->addRow(QStringLiteral("Dinheiro:"), edtDinheiro);
    form->addRow(QStringLiteral("Cartão Crédito:"), edtCartaoCredito);
    form->addRow(QStringLiteral("Cartão Débito:"), edtCartaoDebito);
    form->addRow(QStringLiteral("Cheque:"), edtCheque);
    form->addRow(QStringLiteral("Total:"), edtTotal);
    form->addRow(lblTroco, edtTroco);
    btnVoltar = new QPushButton(QStringLiteral("&Voltar (ESC)"), this);
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    btnFinalizar = new QPushButton(QStringLiteral("&Finalizar (F8)"), this);
    btnFinalizar->setObjectName(QStringLiteral("btnFinalizar"));
    connect(btnVoltar, &QPushButton::clicked, this, &QWidget::close);
    connect(btnFinalizar, &QPushButton::clicked, this, &FinalizaPedido::btnFinalizarClick);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnVoltar);
    botoes->addStretch();
    botoes->addWidget(btnFinalizar);
    auto *corpo = new QVBoxLayout;
    corpo->setContentsMargins(24, 14, 24, 14);
    corpo->addLayout(form);
    corpo->addLayout(botoes);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(titulo);
    raiz->addLayout(corpo);
    setTabOrder(edtDinheiro, edtCartaoCredito);
    setTabOrder(edtCartaoCredito, edtCartaoDebito);
    setTabOrder(edtCartaoDebito, edtCheque);
    setTabOrder(edtCheque, edtTotal);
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
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        sub->adjustSize();
        if (QMdiArea *mdi = sub->mdiArea())
            sub->move((mdi->viewport()->width() - sub->width()) / 2, (mdi->viewport()->height() - sub->height()) / 2);
    }
    if (m_mostrada)
        return;
    m_mostrada = true;
    executaProtegido([this] {
        const double devido = m_fechamento.prepara();
        edtTotalaPagar->setText(formatoValor(devido));
        if (m_tela && m_tela->venda().regras().tipo == TipoDocumento::Orcamento)
            edtDinheiro->setText(formatoValor(devido));
        actAtualizaTotais();
        edtDinheiro->setFocus();
        edtDinheiro->selectAll();
    });
}

Pagamentos FinalizaPedido::pagamentos() const
{
    Pagamentos p(m_fechamento.totalAPagar());
    p.define(MeioPagamento::Dinheiro, valorDaCaixa(edtDinheiro, QStringLiteral("Dinheiro")));
    p.define(MeioPagamento::Credito, valorDaCaixa(edtCartaoCredito, QStringLiteral("Cartão Crédito")));
    p.define(MeioPagamento::Debito, valorDaCaixa(edtCartaoDebito, QStringLiteral("Cartão Débito")));
    p.define(MeioPagamento::Cheque, valorDaCaixa(edtCheque, QStringLiteral("Cheque")));
    return p;
}

void FinalizaPedido::actAtualizaTotais()
{
    const Pagamentos p = pagamentos();
    edtTotal->setText(formatoValor(p.pago()));
    edtTroco->setText(formatoValor(p.diferenca()));
    if (p.suficiente()) {
        lblTroco->setText(QStringLiteral("Troco:"));
        btnFinalizar->setFocus();
    } else {
        lblTroco->setText(QStringLiteral("Falta:"));
    }
}

void FinalizaPedido::normaliza(QLineEdit *box)
{
    if (m_normalizando)
        return;
    m_normalizando = true;
    executaProtegido([&] {
        box->setText(box->text().trimmed().isEmpty() ? kZero
                                                     : formatoValor(numeroDigitado(box->text(), {QStringLiteral("pagamento")})));
        actAtualizaTotais();
    });
    m_normalizando = false;
}

bool FinalizaPedido::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        auto *box = qobject_cast<QLineEdit *>(watched);
        if (box == edtDinheiro || box == edtCartaoCredito || box == edtCartaoDebito || box == edtCheque)
            normaliza(box);
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_F8) {
            btnFinalizar->click();
            return true;
        }
        if (key == Qt::Key_Escape) {
            btnVoltar->click();
            return true;
        }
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
    const bool feito = executaProtegido([this] {
        actAtualizaTotais();
        ConclusaoPedido(m_principal.qryTemp()).conclui(m_fechamento.fechaComoEsta(pagamentos()));
    });
    if (!feito)
        return;
    for (QLineEdit *e : {edtTotalaPagar, edtDinheiro, edtCartaoCredito, edtCartaoDebito, edtCheque, edtTotal, edtTroco})
        e->setText(kZero);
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

TfrmCadNfeFinalizaPedido::TfrmCadNfeFinalizaPedido(TfrmPrincipal &principal)
    : FinalizaPedido(principal, frmCadPedidos)
{
    setObjectName(QStringLiteral("frmCadNfeFinalizaPedido"));
    setWindowTitle(QStringLiteral("TRAVEK - Finaliza Pedido"));
}

TfrmCadFinalizaOrcamento::TfrmCadFinalizaOrcamento(TfrmPrincipal &principal)
    : FinalizaPedido(principal, frmCadOrcamentos)
{
    setObjectName(QStringLiteral("frmCadFinalizaOrcamento"));
    setWindowTitle(QStringLiteral("TRAVEK - Finaliza Orçamento"));
}

} // namespace tkavlo
