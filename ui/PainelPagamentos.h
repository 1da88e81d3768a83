#pragma once
#include "sale/Pagamentos.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace tkavlo {

// One payment box: its object name, the caption beside it and the means its amount records.
struct CaixaPagamento {
    QString nome;
    QString legenda;
    MeioPagamento meio = MeioPagamento::Dinheiro;
};

// The payment boxes of a finalisation window, one under the other: "Total a Pagar:", one box
// per means (captions and means as the window chooses), "Total:" (the sum of the boxes) and
// the change, captioned "Troco:", or while money is missing "Falta:" with a negative amount.
// Every box starts as "0,00". Leaving a payment box writes it back as "0,00" when empty or
// with two decimals, and recomputes; a text that is not a number is reported and stays.
// Tab order: the payment boxes, then "Total:"; the change box takes no tab stop.
class PainelPagamentos : public QWidget {
    Q_OBJECT
public:
    // "Dinheiro:", "Cartão Crédito:", "Cartão Débito:", "Cheque:" (edtDinheiro, edtCartaoCredito,
    // edtCartaoDebito, edtCheque).
    static QList<CaixaPagamento> caixasPadrao();

    explicit PainelPagamentos(const QList<CaixaPagamento> &caixas = caixasPadrao(), QWidget *parent = nullptr);

    // The amount due, shown in "Total a Pagar:" (the box stays editable: the owner may lock it).
    void defineDevido(double devido);
    double devido() const { return m_devido; }
    // The boxes as they are now against the amount due; throws the number parser's error when a
    // box does not hold a number.
    Pagamentos pagamentos() const;
    // "Total:" and the change or the amount missing; emits totalCoberto() when nothing is missing.
    void actAtualizaTotais();
    // Every box, the amount due's included, back to "0,00".
    void zera();
    // Whether leaving a box refuses an amount that takes the means other than cash above the
    // amount due (change comes only out of cash). On by default; off for a window whose boxes
    // only hand amounts over to records of its own, which it checks itself.
    void defineRecusaDoTroco(bool recusa) { m_recusaDoTroco = recusa; }

    // The payment boxes in the order given; the box that records `meio` (nullptr when none does).
    const QList<QLineEdit *> &caixas() const { return m_caixas; }
    QLineEdit *caixa(MeioPagamento meio) const;
    MeioPagamento meioDa(const QLineEdit *caixa) const;

    QLineEdit *edtTotalaPagar;
    QLineEdit *edtTotal;
    QLineEdit *edtTroco;
    QLabel *lblTroco;

Q_SIGNALS:
    // The amount paid covers the amount due (the window usually moves the focus to "Finalizar").
    void totalCoberto();
    // The focus entered a payment box.
    void caixaEntrada(QLineEdit *caixa, MeioPagamento meio);
    // A payment box was left, normalised and the totals recomputed.
    void caixaDeixada(QLineEdit *caixa, MeioPagamento meio);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void normaliza(QLineEdit *box);

    QList<QLineEdit *> m_caixas;
    QList<MeioPagamento> m_meios;
    double m_devido = 0;
    bool m_normalizando = false;
    bool m_recusaDoTroco = true;
};

// The boxes of a panel made with caixasPadrao() under the names the finalisation windows of
// the first layout give them.
struct CaixasPadrao {
    void nomeia(const PainelPagamentos &painel);

    QLineEdit *edtTotalaPagar = nullptr;
    QLineEdit *edtDinheiro = nullptr;
    QLineEdit *edtCartaoCredito = nullptr;
    QLineEdit *edtCartaoDebito = nullptr;
    QLineEdit *edtCheque = nullptr;
    QLineEdit *edtTotal = nullptr;
    QLineEdit *edtTroco = nullptr;
    QLabel *lblTroco = nullptr;
};

} // namespace tkavlo
