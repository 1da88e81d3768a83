#pragma once
#include "orders/TelaPedido.h"
#include "sale/FechamentoVenda.h"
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
class FinalizaPedido : public QWidget, public CaixasPadrao {
    Q_OBJECT
public:
    // Throws when the entry window is not open.
    FinalizaPedido(WindowSession &principal, TelaPedido *tela);

    void actAtualizaTotais();
    void btnFinalizarClick();

    PainelPagamentos *painel;
    QPushButton *btnVoltar;
    QPushButton *btnFinalizar;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void montaTela();

    WindowSession &m_principal;
    QPointer<TelaPedido> m_tela;
    FechamentoVenda m_fechamento;
    bool m_mostrada = false;
};

// "TRAVEK - Finaliza Pedido".
class TfrmCadNfeFinalizaPedido : public FinalizaPedido {
    Q_OBJECT
public:
    explicit TfrmCadNfeFinalizaPedido(WindowSession &principal);
};

// "TRAVEK - Finaliza Orçamento": the whole amount starts as paid in cash.
class TfrmCadFinalizaOrcamento : public FinalizaPedido {
    Q_OBJECT
public:
    explicit TfrmCadFinalizaOrcamento(WindowSession &principal);
};

} // namespace tkavlo
