#pragma once
#include "sale/Pagamentos.h"
#include "sale/TipoDocumento.h"

#include "data/Sql.h"

#include <QList>
#include <QString>

namespace tkavlo {

// A sale whose payments cover the amount due, as the closing steps (receipt, stock, cash
// flow, NFC-e) take it: nothing here is read from a window.
struct VendaFechada {
    sql::Row gerenciador;            // the company's GERENCIADOR row
    TipoDocumento tipo = TipoDocumento::Cupom;
    int codGerenciador = 0;
    int numero = 0;                  // COD_CUPOM, COD_NFCE, COD_PEDIDO or COD_ORCAMENTO
    sql::Row documento;              // the header as posted
    QList<sql::Row> itens;           // in item order
    double totalAPagar = 0;
    QList<Pagamento> pagamentos;     // the means used, each with its amount
    double troco = 0;
    QString comprador;               // the buyer: the CPF, or "Sem Identificação"
    // An NFC-e entered directly (second layout, tipo Nfce):
    QList<sql::Row> linhasPagamento; // its NFCE_PAGAMENTOS rows in ITEM order
    int tipoAtendimento = 1;         // 0 not in person, 1 in person (card console), 2 in person without PIN pad
    QString cliente;                 // the customer's name, for the additional information
};

} // namespace tkavlo
