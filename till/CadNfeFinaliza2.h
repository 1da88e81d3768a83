#pragma once
#include "till/TelaVendaNfce.h"
#include "sale/FechamentoVenda.h"
#include "sale/PagamentosDaNfce.h"
#include "ui/JanelaFinalizacao.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tkavlo {

class PainelPagamentos;
class WindowSession;
namespace history {
class GradeModel;
}

// "TRAVEK - Finaliza Venda" of the second sale screen (TIPO_CUPOM 3): the NFC-e the screen
// entered is paid in several forms, each an NFCE_PAGAMENTOS row, and issued with all of them.
// " Principal ": cash ("Dinheiro:") and three boxes "Pagto 01:" (credit card), "Pagto 02:"
// (debit card), "Pagto 03:" (instant payment); "Total:" and "Troco:" are those of the payment
// rows. Leaving the cash box records the cash row; leaving a card box with a new amount hands
// it to the card console (attendance type 1) or to the payment selection window (0 and 2).
// "Múltiplos": the rows, and "Excluir " for the selected one. "CPF" is checked by the CPF or
// CNPJ rule before it reaches the NFC-e; "&Consultar" opens the NFC-e query.
// "Finalizar" is refused while the rows do not cover the amount due; it issues the NFC-e
// through the closing core and resets the sale screen, or shows the error and stays.
class TfrmCadNfeFinaliza2 : public JanelaFinalizacao {
    Q_OBJECT
public:
    // Throws when the sale screen has no NFC-e open.
    TfrmCadNfeFinaliza2(WindowSession &principal, std::unique_ptr<TelaVendaNfce> tela);
    ~TfrmCadNfeFinaliza2() override;

    // "Total:" and the change (or what is missing) of the payment rows; the grid reloaded.
    void actAtualizaTotais();
    void actChamaTEF();
    void btnExcluirClick();
    void btnFinalizarClick();

    // The payment selection's side: the box whose flag is on (credit first, then debit, then the
    // third), the code it records and its amount; nothing when no flag is on.
    struct PedidoDePagamento {
        int codigo;
        double valor;
    };
    std::optional<PedidoDePagamento> pagamentoPedido() const;
    // The selection recorded the row for `codigo`: its flag goes off and the totals follow.
    void pagamentoRegistrado(int codigo);
    // The selection window or the card console has returned (recorded or not).
    void encerraPendencia();
    int tipoAtendimento() const;
    PagamentosDaNfce &pagamentos() { return *m_pagamentos; }

    WindowSession &principal() { return m_principal; }

    // Flags of the box that opened the payment selection; one at a time.
    bool cartao_credito = false;
    bool cartao_debito = false;
    bool pix = false;
    // The amount handed to the card console, and the card it is for ("03" credit, "04" debit).
    QString valorVendaTef = QStringLiteral("0");
    QString pagamentoTef = QStringLiteral("03");

    PainelPagamentos *painel;
    QLineEdit *edtDinheiro;
    QLineEdit *edtPagto01;
    QLineEdit *edtPagto02;
    QLineEdit *edtPagto03;
    QTabWidget *pgcPagamentos;
    QTableView *grdPagamentos;
    QPushButton *btnExcluir;
    QLineEdit *edtCPF;
    QPushButton *btnConsultar;

protected:
    void primeiraExibicao() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class DestinoTef;

    void montaTela();
    void caixaEntrada(QLineEdit *caixa);
    void caixaDeixada(QLineEdit *caixa);
    void pedeSelecao(QLineEdit *caixa);
    // Leaving the CPF box: checked by the CPF or CNPJ rule, then into the NFC-e row.
    void cpfDeixado(bool avanca);
    // The box's CPF/CNPJ (digits) into the NFC-e row; throws when the rule refuses it.
    void aplicaCpf();
    void finaliza();
    void reinicia();
    QLineEdit *caixaDoCodigo(int codigo) const;
    Pagamentos resumo() const;

    std::unique_ptr<TelaVendaNfce> m_tela;
    FechamentoVenda m_fechamento;
    std::unique_ptr<PagamentosDaNfce> m_pagamentos;
    std::unique_ptr<DestinoTef> m_destinoTef;
    history::GradeModel *m_grade;
    // The amount each card box last recorded in this showing: leaving it unchanged records nothing again.
    QHash<QLineEdit *, QString> m_registrado;
    bool m_pendente = false;
    bool m_saidaDoCaixa = false;  // the last focus change was the cashier's (Tab, Enter, a click)  // the selection window or the card console is taking a card box's amount
    bool m_lendoCpf = false;
};

extern QPointer<TfrmCadNfeFinaliza2> frmCadNfeFinaliza2;

} // namespace tkavlo
