#pragma once
#include "reports/Report.h"
#include "reports/cupom/CupomDados.h"
#include "sale/VendaFechada.h"

#include <QSqlDatabase>

#include <functional>

namespace tkavlo {

// The closing steps of an order or a quotation: the stock and, for an order, the cash flow,
// together (all or none), then its non-fiscal roll receipt (pprCupom). An order books them
// only when the company's FINALIZA_ESTOQUE is 0 or 3; a quotation always lowers the stock
// and never writes a cash-flow row. A short payment still closes the document.
class ConclusaoPedido {
public:
    using Saida = std::function<void(const reports::Report &)>;
    explicit ConclusaoPedido(QSqlDatabase db) : m_db(db) {}

    // Throws with the Portuguese reason when the booking failed (nothing is booked then).
    // Returns the printing failure after the booking (empty when the receipt went out).
    QString conclui(const VendaFechada &documento) const;

    // Where the receipts go: the template's printer (the preview when the machine has none) unless replaced (tests: a PDF file);
    // an empty function restores the printer.
    static void setSaida(Saida saida);

private:
    void lanca(const VendaFechada &documento) const;
    QSqlDatabase m_db;
};

// What the receipt prints of a closed order or quotation.
reports::Report reciboDoPedido(const VendaFechada &documento, reports::Clock relogio = {});

} // namespace tkavlo
