/*
 * Takes sold item rows one by one, looks the product up by its two keys and, if found, subtracts
 * the quantity in the database.
 */
#include "BaixaEstoque.h"

namespace tkavlo {

int baixaEstoque(QSqlDatabase db, const QList<sql::Row> &itens)
{
    int alterados = 0;
    for (const sql::Row &item : itens) {
        const QVariant produto = item.value(QStringLiteral("COD_PRODUTO"));
        if (produto.isNull() || produto.toString().isEmpty())
            continue;
        const QList<sql::Row> achados = sql::select(
            db, QStringLiteral("select COD_PRODUTO from PRODUTOS where COD_PRODUTO = ? and COD_GERENCIADOR = ?"),
            {produto, item.value(QStringLiteral("COD_GERENCIADOR"))});
        if (achados.isEmpty())
            continue;
        // The subtraction runs on the stored value; a null ESTOQUE counts as 0, so selling 3
        // leaves -3.
        sql::exec(db,
                  QStringLiteral("update PRODUTOS set ESTOQUE = coalesce(ESTOQUE, 0) - ? "
                                 "where COD_PRODUTO = ? and COD_GERENCIADOR = ?"),
                  {item.value(QStringLiteral("QUANTIDADE")).toDouble(), produto,
                   item.value(QStringLiteral("COD_GERENCIADOR"))});
        // Counts rows: a product on two rows is lowered twice and counts 2.
        ++alterados;
    }
    return alterados;
}

} // namespace tkavlo
