/*
 * Runs the payment window that closes an order or quotation. The first showing asks m_fechamento
 * for the amount due and passes it to the payment panel; finishing turns the payments into a
 * closed sale, hands that to ConclusaoPedido and then resets the entry window. The two derived
 * windows set names and titles, while the prefilled cash depends on the document type.
 */
#include "orders/FinalizaPedido.h"
#include "orders/ConclusaoPedido.h"

#include "ui/Dialogs.h"
#include "ui/Formats.h"
#include "ui/WindowSession.h"
#include "ui/Protegido.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace tkavlo {

FinalizaPedido::FinalizaPedido(WindowSession &principal, TelaPedido &tela)
    : JanelaFinalizacao(principal, &tela), m_tela(&tela), m_fechamento(tela.venda())
{
    montaTela();
}

void FinalizaPedido::montaTela()
{
    painel = new PainelPagamentos(PainelPagamentos::caixasPadrao(), this);
    nomeia(*painel);
    edtTotalaPagar->setReadOnly(true);
    connect(btnFinalizar, &QPushButton::clicked, this, &FinalizaPedido::btnFinalizarClick);
    auto *corpo = new QVBoxLayout;
    corpo->addWidget(painel);
    montaJanela(corpo, {{24, 14, 24, 14}, -1, 0, 520});
    connect(painel, &PainelPagamentos::totalCoberto, btnFinalizar, [this] { btnFinalizar->setFocus(); });
    setTabOrder(edtTotal, btnVoltar);
    setTabOrder(btnVoltar, btnFinalizar);
}

void FinalizaPedido::primeiraExibicao()
{
    const double devido = m_fechamento.prepara();
    painel->defineDevido(devido);
    // The cash box is filled before the totals are worked out, so a quotation of 80.00 opens as
    // fully paid.
    if (m_tela && m_tela->venda().regras().tipo == TipoDocumento::Orcamento)
        edtDinheiro->setText(formatoValor(devido));
    actAtualizaTotais();
    edtDinheiro->setFocus();
    edtDinheiro->selectAll();
}

void FinalizaPedido::actAtualizaTotais() { painel->actAtualizaTotais(); }

bool FinalizaPedido::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter presses a focused button and elsewhere moves on to the next field; returning true
        // keeps the key from being handled a second time.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto *b = qobject_cast<QPushButton *>(watched))
                b->click();
            else
                focusNextChild();
            return true;
        }
    }
    return JanelaFinalizacao::eventFilter(watched, event);
}

void FinalizaPedido::btnFinalizarClick()
{
    // m_tela turns null when the entry window is destroyed, and then there is no document left to
    // close.
    if (m_tela.isNull())
        return;
    QString erroImpressao;
    const bool feito = executaProtegido([&] {
        actAtualizaTotais();
        // The sale is closed before it is booked, and an exception from either step leaves feito
        // false, so this window stays open with its payments. A print failure comes back as text
        // instead, and the closing goes on.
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

TfrmCadNfeFinalizaPedido::TfrmCadNfeFinalizaPedido(WindowSession &principal, TelaPedido &tela)
    : FinalizaPedido(principal, tela)
{
    setObjectName(QStringLiteral("frmCadNfeFinalizaPedido"));
    setWindowTitle(QStringLiteral("TRAVEK - Finaliza Pedido"));
}

TfrmCadFinalizaOrcamento::TfrmCadFinalizaOrcamento(WindowSession &principal, TelaPedido &tela)
    : FinalizaPedido(principal, tela)
{
    setObjectName(QStringLiteral("frmCadFinalizaOrcamento"));
    setWindowTitle(QStringLiteral("TRAVEK - Finaliza Orçamento"));
}

} // namespace tkavlo
