#pragma once
#include "data/SaleTotals.h"
#include "data/Sql.h"

#include <QSqlDatabase>
#include <functional>
#include <optional>

namespace tkavlo {

// A discount as typed: an amount, or a percentage ("%10").
struct Desconto {
    double valor = 0;
    bool percentual = false;
};

// The stored side of the open sale of the first sale screen: its CUPOM row (kept
// in memory, "in edit mode", until the finalisation posts it) and its CUPOM_ITENS
// rows, which are written the moment they are rung up, changed or cancelled.
class VendaCupom {
public:
    VendaCupom(QSqlDatabase db, int codGerenciador) : m_db(std::move(db)), m_codGerenciador(codGerenciador) {}

    bool aberta() const { return !m_cupom.isEmpty(); }
    int codCupom() const { return m_cupom.value("COD_CUPOM").toInt(); }
    int codGerenciador() const { return m_codGerenciador; }
    sql::Row &cupom() { return m_cupom; }
    const sql::Row &cupom() const { return m_cupom; }

    // Inserts a CUPOM row with the company's next sale number and keeps it as the open sale.
    void inicia(const QString &cpf, int caixa);
    // Forgets the open sale (nothing is written).
    void fecha() { m_cupom.clear(); }
    // Deletes the open sale's CUPOM row (its items go with it) and forgets it.
    void cancela();
    // Writes the open CUPOM row as it is in memory.
    void grava();

    // Stores one item with the sale's next item number; returns the row as stored.
    sql::Row insereItem(sql::Row item);
    // A scanned item: built by `monta` (which may read the database), stored with the
    // sale's next item number and the sale's totals summed again, as one unit of work:
    // one commit per scan. Returns the item as stored.
    sql::Row registraItem(const std::function<sql::Row()> &monta, CupomTotals &totais);
    // Stores several items, all or none.
    void insereItens(const QList<sql::Row> &itens);
    // The sale's items in item-number order.
    QList<sql::Row> itens() const;
    // Sums on the server; also sets the open row's VALOR_TOTAL and VLR_APROX_IMPOSTOS.
    CupomTotals totais();
    // Deletes the item with that number; false when the sale has no such item.
    bool cancelaItem(int codItem);
    // Applies the discount to one item (false when the sale has no such item), or
    // to every item of the sale when codItem is empty (all or none).
    bool aplicaDesconto(std::optional<int> codItem, const Desconto &desconto);

private:
    void descontaItem(sql::Row item, const Desconto &desconto);

    QSqlDatabase m_db;
    int m_codGerenciador;
    sql::Row m_cupom;
};

} // namespace tkavlo
