#pragma once
#include "data/Sql.h"

#include <QSqlDatabase>

namespace tkavlo {

// Lowers ESTOQUE of each item's product (COD_PRODUTO and COD_GERENCIADOR of the
// item row) by the item's QUANTIDADE, in one statement per item so that two tills
// never lose each other's change. A product that no longer exists is skipped;
// stock may go negative. Returns the number of products changed.
int baixaEstoque(QSqlDatabase db, const QList<sql::Row> &itens);

} // namespace tkavlo
