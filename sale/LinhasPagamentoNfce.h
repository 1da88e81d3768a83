#pragma once
#include "sale/Pagamentos.h"

#include "data/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace tkavlo {

// NFCE_PAGAMENTOS.FORMA_PAGAMENTO codes.
namespace formapagamento {
constexpr int kDinheiro = 1;
constexpr int kCheque = 2;
constexpr int kCredito = 3;
constexpr int kDebito = 4;
constexpr int kPix = 5;
constexpr int kDeposito = 6;
constexpr int kOutros = 99;
} // namespace formapagamento

// "01 - Dinheiro" ... "99 - Outros" (FORMA_PAGAMENTO_STRING); empty for a code without a name.
QString textoFormaPagamento(const QVariant &codigo);
// "01 - Visa" ... "99 - Outros" (BANDEIRA_STRING); empty for a code without a name.
QString textoBandeira(const QVariant &codigo);
// The means a payment row counts as in the paid total.
MeioPagamento meioDoCodigo(int formaPagamento);
// NFCE_PAGAMENTOS rows against the amount due.
Pagamentos resumoDe(const QList<sql::Row> &linhas, double devido);

// A FORMAS_PAGAMENTO row as the payment selection offers it: texts whose first two
// characters are the NF-e payment code ("03 - Cartão de Crédito") and the card brand
// ("01 - Visa"), and the card processor's CNPJ.
struct FormaEscolhida {
    QString formaPagamento;
    QString bandeira;
    QString cnpj;
};

// The payment rows (NFCE_PAGAMENTOS) of one NFC-e of the second layout. The cashier's rows
// come from the payment boxes and the selection window; the card console adds the rows of the
// cards it charged. A row carrying an authorisation (CAUT or NREF) stands for money already
// charged on a card: the boxes never rewrite it, and showing the finalisation again keeps it.
class LinhasPagamentoNfce {
public:
    LinhasPagamentoNfce(QSqlDatabase db, int codGerenciador, int codNfce)
        : m_db(db), m_codGerenciador(codGerenciador), m_codNfce(codNfce) {}

    int codGerenciador() const { return m_codGerenciador; }
    int codNfce() const { return m_codNfce; }

    // The rows in ITEM order, each with FORMA_PAGAMENTO_STRING and BANDEIRA_STRING.
    QList<sql::Row> linhas() const;
    // Deletes the rows without an authorisation (the cashier's own); returns how many stay.
    int descartaDoCaixa();
    // The cash box: the cashier's cash row takes the amount (appended when there is none);
    // 0 deletes it.
    void registraDinheiro(double valor);
    // The selection window's Enter for the box that records `codigoDaCaixa`: the cashier's row
    // of that code takes the amount; otherwise a row is appended with the chosen form's code
    // (which may differ from the box's), brand, processor and the authorisation typed (may be
    // empty). Throws ErroConversao, writing nothing, when a code text does not start with two digits.
    void registraEscolha(int codigoDaCaixa, const FormaEscolhida &forma, double valor, const QString &caut);
    // Deletes one row of this NFC-e; false when it is not there.
    bool exclui(int sequencial);
    // The rows' amounts against the amount due.
    Pagamentos resumo(double devido) const;

private:
    // SEQUENCIAL of the cashier's first row with that code (0: none).
    int linhaDoCaixa(int formaPagamento) const;
    void acrescenta(const sql::Row &valores);

    QSqlDatabase m_db;
    int m_codGerenciador;
    int m_codNfce;
};

} // namespace tkavlo
