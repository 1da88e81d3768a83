#pragma once
// What a finalised sale changes besides its documents: the products' stock and the cash flow.
#include "data/Sql.h"

#include <QList>
#include <QSqlDatabase>

namespace tkavlo::checkout {

class SaleBookkeeping {
public:
    explicit SaleBookkeeping(QSqlDatabase db) : m_db(db) {}

    // ESTOQUE -= QUANTIDADE for each item row (COD_PRODUTO, COD_GERENCIADOR, QUANTIDADE);
    // a product that no longer exists is skipped; stock may go negative.
    void baixarEstoque(const QList<sql::Row> &itens);
    // One FLUXO_DE_CAIXA row: CREDITO = amount, COMPLEMENTO "Venda Cupom Nº:" + sale number.
    void lancarFluxoDeCaixa(int codGerenciador, double valor, int codCupom);

private:
    QSqlDatabase m_db;
};

} // namespace tkavlo::checkout
