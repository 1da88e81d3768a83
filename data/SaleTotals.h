#pragma once
#include <QSqlDatabase>

namespace tkavlo {

// Sums over one sale's items, computed by the server with each value cast to
// NUMERIC(12,2) before summing; an empty sale sums to 0.
struct CupomTotals {
    double quantidade = 0;
    double valorTotal = 0;
    double vlrAproxImpostos = 0;
    double desconto = 0;
};

CupomTotals sumCupomItens(QSqlDatabase db, int codGerenciador, int codCupom);

} // namespace tkavlo
