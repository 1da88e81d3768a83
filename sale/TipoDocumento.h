#pragma once
#include <QString>

namespace tkavlo {

// The four documents a sale is entered as: the sale of the first screen (CUPOM, becomes an
// NFC-e or a receipt at the finalisation), the NFC-e entered directly (NFCE, second layout),
// the order (PEDIDOS) and the quotation (ORCAMENTOS).
enum class TipoDocumento { Cupom, Nfce, Pedido, Orcamento };

// What the kind decides: tables, numbering, price rounding, the columns the rules read.
struct RegrasDocumento {
    TipoDocumento tipo;
    QString cabecalho;       // header table
    QString itens;           // item table
    QString numero;          // per-company document number (header and items)
    QString numeroItem;      // item number within the document
    int casasPreco;          // RoundFin places of the product's sale price
    QString descricao;       // item description column
    QString valorProdutos;   // item gross amount (empty: the item has none)
    QString valorLiquido;    // item amount net of its discount
    QString impostos;        // item approximate tax (empty: none)
    QString despesas;        // item share of expenses (empty: none)
    QString totalCabecalho;  // header column of the document total
    bool exigeNcmDeOitoDigitos;
    bool descontoEmTodos;    // "@" as the item of a discount means every item
};

const RegrasDocumento &regrasDo(TipoDocumento tipo);

// An NFC-e holds at most this many items (nItem 1 to 990).
constexpr int kMaximoItensNfce = 990;

} // namespace tkavlo
