#pragma once
#include "data/Sql.h"

#include <QSqlDatabase>

namespace tkavlo {

// Credit entry of a finalised sale in FLUXO_DE_CAIXA: COMPLEMENTO "Venda Cupom Nº:"
// followed by the sale number, DATA today, DEBITO empty. The key is the next
// COD_FLUXO_DE_CAIXA over the whole table, unique across tills. Returns the row.
sql::Row lancaVendaNoFluxoDeCaixa(QSqlDatabase db, int codGerenciador, double valor, const QVariant &numeroVenda);

} // namespace tkavlo
