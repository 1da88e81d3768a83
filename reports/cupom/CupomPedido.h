#pragma once
// The non-fiscal receipts of orders and quotations (80 mm roll, printer):
//
//   CupomPedidoDados d{gerenciadorRow, pedidoRow, linhaRows, "50,00", "2,50", false};
//   pprCupomPedido(d).print();
#include "../Report.h"
#include "CupomDados.h"

namespace tkavlo::reports {

struct CupomPedidoDados {
    DataRow gerenciador;   // the company's GERENCIADOR row
    DataRow documento;     // the PEDIDOS or ORCAMENTOS row as posted
    QList<DataRow> itens;  // its PEDIDOS_PRODUTOS or ORCAMENTOS_PRODUTOS rows, in item order
    QString recebido;      // the amount tendered as the finalisation shows it
    QString troco;         // the change as shown (negative while short)
    bool orcamento = false;
};

Report pprCupomPedido(const CupomPedidoDados &dados, Clock clock = {});

} // namespace tkavlo::reports
