#pragma once
#include "sale/Pagamentos.h"
#include "sale/SaleEntry.h"
#include "sale/VendaFechada.h"

namespace tkavlo {

// The closing of an open document, before its receipt or NFC-e: the totals recomputed from
// the items and posted, then the payments checked against the amount due.
class FechamentoVenda {
public:
    explicit FechamentoVenda(SaleEntry &venda) : m_venda(venda) {}

    // Recomputes the totals from the items and posts the header; returns the amount due.
    double prepara();
    double totalAPagar() const { return m_totalAPagar; }
    // The buyer's CPF asked at the closing: kept in the header (CPF) and posted.
    void identificaComprador(const QString &cpf);
    // The closed sale for these payments. Throws with the Portuguese reason when the amount
    // tendered is less than the amount due (whatever the receipt kind), when the means other
    // than cash exceed it (change comes only out of cash) or no document is open.
    VendaFechada fecha(const Pagamentos &pagamentos, const QString &comprador) const;
    // The closed document whatever was tendered: orders and quotations close even when short.
    VendaFechada fechaComoEsta(const Pagamentos &pagamentos, const QString &comprador = QString()) const;

private:
    SaleEntry &m_venda;
    double m_totalAPagar = 0;
};

} // namespace tkavlo
