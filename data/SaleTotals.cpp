/*
 * Adds up the quantity, value, approximate tax and discount of one coupon's item rows in a single
 * aggregate query.
 */
#include "SaleTotals.h"
#include "Sql.h"

namespace tkavlo {

CupomTotals sumCupomItens(QSqlDatabase db, int codGerenciador, int codCupom)
{
    const auto rows = sql::select(db, QStringLiteral(
        "select sum(cast(QUANTIDADE as numeric(12,2))) as QUANTIDADE, "
        "sum(cast(VALOR_TOTAL as numeric(12,2))) as VALOR_TOTAL, "
        "sum(cast(VLR_APROX_IMPOSTOS as numeric(12,2))) as VLR_APROX_IMPOSTOS, "
        "sum(cast(DESCONTO as numeric(12,2))) as DESCONTO "
        "from CUPOM_ITENS where COD_CUPOM = ? and COD_GERENCIADOR = ?"), {codCupom, codGerenciador});
    CupomTotals t;
    if (rows.isEmpty())
        return t;
    const auto &r = rows.first();
    t.quantidade = r.value("QUANTIDADE").toDouble();
    t.valorTotal = r.value("VALOR_TOTAL").toDouble();
    t.vlrAproxImpostos = r.value("VLR_APROX_IMPOSTOS").toDouble();
    t.desconto = r.value("DESCONTO").toDouble();
    return t;
}

} // namespace tkavlo
