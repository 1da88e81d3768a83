#pragma once
#include "sale/Sessao.h"

#include "data/Sql.h"

#include <optional>

namespace tkavlo {

// The sale of the first screen this till left open when the program closed: the company's newest
// CUPOM row of this till (CAIXA), never taken to the finalisation (STATUS still null) and without an
// NFC-e of its own. Its items are still stored. The next opening of the sale screen lets the
// cashier resume it (SaleEntry::retoma) or cancel it (then SaleEntry::cancela: items, header and
// the orders imported into it freed, all or none). Nothing when this till left none open.
std::optional<sql::Row> vendaDeixadaAberta(const Sessao &sessao);

} // namespace tkavlo
