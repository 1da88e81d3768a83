#pragma once
#include "data/Sql.h"

#include <QSqlDatabase>
#include <optional>

// The CUPOM_ITENS row of one item rung up on the sale screen, built from the
// product (or an imported order line) and the company record.
namespace tkavlo::itemcupom {

// CSOSN code for the company's CSOSN index (0 -> "101" ... 9 -> "900");
// an index outside 0-9 has none (null).
QVariant codigoCsosn(const QVariant &indice);

// The text cut to the column's width; null stays null.
QVariant textoAte(const QVariant &valor, int largura);
// The NCM an item row keeps: the digits of the product's code (stored with or without dots),
// at most 8; null stays null.
QVariant ncmDoProduto(const QVariant &ncm);
// PRODUTOS.TIPO_PRODUTO of a service (its NFC-e item declares the NCM "00").
constexpr int kTipoProdutoServico = 2;
// Tax columns and barcode copied from the product; CSOSN or CST by the company's regime.
void colunasDoProduto(sql::Row &item, const sql::Row &produto, const sql::Row &gerenciador);

// RoundFin to 2 places of unit price x quantity, multiplied in single precision.
double valorTotal(double valorUnitario, double quantidade);
// RoundFin to 2 places of quantity x unit price - discount.
double valorLiquido(double valorUnitario, double quantidade, double desconto);
// RoundFin to 2 places of total x rate / 100 (0 without a rate).
double impostoAproximado(double valorTotal, const std::optional<double> &aliquota);

// ALIQNACIONAL_IBPT of the IBPT row for the NCM, if there is one.
std::optional<double> aliquotaIbpt(QSqlDatabase db, const QVariant &ncm);

// Rate of the approximate tax (Lei 12.741/2012) of an item: the product's own
// VLR_APROX_TRIBUTOS when it has one, failing that the IBPT rate of the NCM. The scan, the
// order import and a discount all take it from here, so an item's tax never depends on
// which of them wrote it last.
std::optional<double> aliquotaAproximada(QSqlDatabase db, const QVariant &codProduto, const QVariant &ncm);
// The same for a product row already read: its own rate when the row carries the column
// (no second read of the product), else as aliquotaAproximada.
std::optional<double> aliquotaDoProduto(QSqlDatabase db, const sql::Row &produto);

// Item of a scanned or searched product; COD_ITEM and SEQUENCIAL are numbered on insert.
// `aliquota` is the product's approximate-tax rate (aliquotaAproximada).
sql::Row doProduto(const sql::Row &produto, const sql::Row &gerenciador, int codCupom, double quantidade,
                   double valorUnitario, const std::optional<double> &aliquota);

// Item of an imported order line (PEDIDOS_PRODUTOS); `produto` is the line's product
// (empty when it no longer exists), `aliquota` its approximate-tax rate (aliquotaAproximada).
sql::Row doPedido(const sql::Row &linha, const sql::Row &produto, const sql::Row &gerenciador, int codCupom,
                  const std::optional<double> &aliquota);

} // namespace tkavlo::itemcupom
