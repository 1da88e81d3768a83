#pragma once
#include <optional>
#include "sale/TipoDocumento.h"

#include "data/Sql.h"

// The item row of each kind of document for a product rung up: the columns of its item
// table, priced with the unit price given, numbered on insert.
namespace tkavlo::linhas {

// `aliquota` is the product's approximate-tax rate (itemcupom::aliquotaAproximada).
sql::Row doProduto(const RegrasDocumento &regras, const sql::Row &produto, const sql::Row &gerenciador,
                   double quantidade, double valorUnitario, const std::optional<double> &aliquota);

// The item of an order line (PEDIDOS_PRODUTOS) imported into a sale of the first screen or an
// NFC-e: prices to cents, the line's own description, unit and discount; `produto` is the
// line's product (empty when it no longer exists), `aliquota` its approximate-tax rate.
// An NFC-e item carries the order number in COD_CUPOM and no share of the freight yet.
sql::Row doPedido(const RegrasDocumento &regras, const sql::Row &linha, const sql::Row &produto,
                  const sql::Row &gerenciador, int codPedido, const std::optional<double> &aliquota);

// RoundFin to 2 places of unit price x quantity: the gross amount of an item of an NFC-e,
// an order or a quotation (the sale of the first screen keeps its own rule).
double valorProdutos(double valorUnitario, double quantidade);

} // namespace tkavlo::linhas
