#include "checkout/SaleBookkeeping.h"

#include "data/NumberedInsert.h"

#include <QDateTime>

namespace tkavlo::checkout {

void SaleBookkeeping::baixarEstoque(const QList<sql::Row> &itens)
{
    for (const sql::Row &i : itens) {
        const QVariant produto = i.value(QStringLiteral("COD_PRODUTO"));
        if (produto.isNull() || produto.toString().isEmpty())
            continue;
        // One statement: reading and writing the stock apart would lose a concurrent till's sale.
        sql::exec(m_db,
                  QStringLiteral("update PRODUTOS set ESTOQUE = coalesce(ESTOQUE, 0) - ? "
                                 "where COD_PRODUTO = ? and COD_GERENCIADOR = ?"),
                  {i.value(QStringLiteral("QUANTIDADE")).toDouble(), produto, i.value(QStringLiteral("COD_GERENCIADOR"))});
    }
}

void SaleBookkeeping::lancarFluxoDeCaixa(int codGerenciador, double valor, int codCupom)
{
    insertNumbered(m_db, QStringLiteral("FLUXO_DE_CAIXA"),
                   {{"COD_GERENCIADOR", codGerenciador},
                    {"CREDITO", valor},
                    {"COMPLEMENTO", QStringLiteral("Venda Cupom Nº:%1").arg(codCupom)},
                    {"DATA", QDate::currentDate()}},
                   {wholeTable(QStringLiteral("COD_FLUXO_DE_CAIXA"))});
}

} // namespace tkavlo::checkout
