#pragma once
#include "orders/TelaPedido.h"
#include "sale/FechamentoVenda.h"
#include "ui/JanelaFinalizacao.h"
#include "ui/PainelPagamentos.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tkavlo {

// What the order and quotation finalisations share: on showing the header is posted with its
// totals; the four payment boxes give the change ("Troco:") or the amount missing ("Falta:");
// "Finalizar (F8)" prints the receipt and books stock and cash flow through the closing core
// whatever was paid, then clears the entry window; "Voltar (ESC)" goes back with the document
// still open. F8 and Esc press the two buttons.
class FinalizaPedido : public JanelaFinalizacao, public CaixasPadrao {
    Q_OBJECT
public:
    // The document open on `tela`, handed over by the entry window.
    FinalizaPedido(WindowSession &principal, TelaPedido &tela);

    void actAtualizaTotais();
    void btnFinalizarClick();

    PainelPagamentos *painel;

protected:
    void primeiraExibicao() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void montaTela();

    QPointer<TelaPedido> m_tela;
    FechamentoVenda m_fechamento;
};

// "TRAVEK - Finaliza Pedido".
class TfrmCadNfeFinalizaPedido : public FinalizaPedido {
    Q_OBJECT
public:
    TfrmCadNfeFinalizaPedido(WindowSession &principal, TelaPedido &tela);
};

// "TRAVEK - Finaliza Orçamento": the whole amount starts as paid in cash.
class TfrmCadFinalizaOrcamento : public FinalizaPedido {
    Q_OBJECT
public:
    TfrmCadFinalizaOrcamento(WindowSession &principal, TelaPedido &tela);
};

} // namespace tkavlo
