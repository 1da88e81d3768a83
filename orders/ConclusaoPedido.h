#pragma once
#include "reports/Report.h"
#include "reports/cupom/CupomDados.h"
#include "sale/VendaFechada.h"

#include <QSqlDatabase>

#include <functional>

namespace tkavlo {

// The closing steps of an order or a quotation: its non-fiscal roll receipt (pprCupom), then
// the stock and, for an order, the cash flow, together (all or none). An order books them
// only when the company's FINALIZA_ESTOQUE is 0 or 3; a quotation always lowers the stock
// and never writes a cash-flow row. A short payment still closes the document.
class ConclusaoPedido {
public:
    using Saida = std::function<void(const reports::Report &)>;
    explicit ConclusaoPedido(QSqlDatabase db) : m_db(db) {}

    // Throws with the Portuguese reason when the receipt could not be printed; nothing is
    // booked then.
    void conclui(const VendaFechada &documento) const;

    // Where the receipts go: the template's printer unless replaced (tests: a PDF file);
    // an empty function restores the printer.
    static void setSaida(Saida saida);

private:
    QSqlDatabase m_db;
};

// What the receipt prints of a closed order or quotation.
reports::Report reciboDoPedido(const VendaFechada &documento, reports::Clock relogio = {});

} // namespace tkavlo
