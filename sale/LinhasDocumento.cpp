/*
 * Produces the item row for whichever kind of document is open, choosing the column set by the
 * document type in the rules. NFC-e, order and quotation rows are assembled here, while the
 * remaining kind is handed to the itemcupom builders. NFC-e and order items take their tax columns
 * from itemcupom and then adjust them, so a change there reaches these documents too. The
 * functions keep no state and only return rows; storing them is left to the caller.
 */
#include "sale/LinhasDocumento.h"
#include "sale/ItemCupom.h"

#include "data/Funcoes.h"

namespace tkavlo::linhas {

namespace {

double money(long double v) { return double(RoundFin(2, v)); }

// Tax columns of an NFC-e or order item: those of the sale's item, and CSOSN 500 for a
// product under tax substitution.
void colunasFiscais(sql::Row &item, const sql::Row &produto, const sql::Row &gerenciador)
{
    // This has to come first: the lines below remove a column it writes and read the SUBST_TRIB it
    // has just filled in.
    itemcupom::colunasDoProduto(item, produto, gerenciador);
    // These items carry the barcode in PRODUTO_EAN, set by the row builders, so the COD_BARRAS of
    // the sale's item is dropped.
    item.remove(QStringLiteral("COD_BARRAS"));
    // The regime is tested again because colunasDoProduto writes CSOSN just for a nonzero
    // ENQUADRAMENTO_FEDERAL; without the test, a company using CST would end up with both codes.
    if (gerenciador.value(QStringLiteral("ENQUADRAMENTO_FEDERAL")).toInt() != 0
        && item.value(QStringLiteral("SUBST_TRIB")).toString().trimmed() == QLatin1String("1"))
        item[QStringLiteral("CSOSN")] = QStringLiteral("500");
}

QVariant eanDoProduto(const sql::Row &produto)
{
    // The flag wins over the barcode, so a product marked this way gets the fixed text even if
    // CODIGO_DE_BARRAS is filled in.
    if (produto.value(QStringLiteral("SEM_GTIN")).toInt() != 0)
        return QStringLiteral("SEM GTIN");
    return itemcupom::textoAte(produto.value(QStringLiteral("CODIGO_DE_BARRAS")), 20);
}

sql::Row itemNfce(const sql::Row &produto, const sql::Row &gerenciador, double quantidade, double unitario,
                  const std::optional<double> &aliquota)
{
    // A newly rung item has no discount, so this one amount serves as gross total, net total and
    // tax base.
    const double total = valorProdutos(unitario, quantidade);
    sql::Row item{{"COD_CUPOM", 1},
                  {"COD_PRODUTO", produto.value("COD_PRODUTO")},
                  {"PRODUTO_EAN", eanDoProduto(produto)},
                  {"UNIDADE", itemcupom::textoAte(produto.value("UNIDADE"), 15)},
                  {"DESCRICAO_PRODUTO", itemcupom::textoAte(produto.value("DESCRICAO"), 160)},
                  {"VALOR_UNITARIO", unitario},
                  {"QUANTIDADE", quantidade},
                  {"DESCONTO", 0.0},
                  {"VALOR_TOTAL_PRODUTOS", total},
                  {"VALOR_LIQUIDO", total},
                  {"VALOR_APROX_TRIBUTOS", itemcupom::impostoAproximado(total, aliquota)}};
    colunasFiscais(item, produto, gerenciador);
    return item;
}

sql::Row itemPedido(const sql::Row &produto, const sql::Row &gerenciador, double quantidade, double unitario,
                    const std::optional<double> &aliquota)
{
    // The same undiscounted amount fills all three total columns; whatever later applies a
    // discount has to bring them back into agreement. The unit is cut to 10 characters here,
    // against 15 on an NFC-e item.
    const double total = valorProdutos(unitario, quantidade);
    sql::Row item{{"COD_PRODUTO", produto.value("COD_PRODUTO")},
                  {"PRODUTO_EAN", eanDoProduto(produto)},
                  {"UNIDADE", itemcupom::textoAte(produto.value("UNIDADE"), 10)},
                  {"DESCRICAO", itemcupom::textoAte(produto.value("DESCRICAO"), 160)},
                  {"VALOR_UNITARIO", unitario},
                  {"QUANTIDADE", quantidade},
                  {"DESCONTO", 0.0},
                  {"VALOR_PRODUTOS", total},
                  {"VALOR_TOTAL_PRODUTOS", total},
                  {"VALOR_TOTAL", total},
                  {"VALOR_APROX_TRIBUTOS", itemcupom::impostoAproximado(total, aliquota)}};
    colunasFiscais(item, produto, gerenciador);
    return item;
}

// A quotation line carries no tax column, barcode or separate product total.
sql::Row itemOrcamento(const sql::Row &produto, double quantidade, double unitario)
{
    const double total = valorProdutos(unitario, quantidade);
    return {{"COD_PRODUTO", produto.value("COD_PRODUTO")},
            {"UNIDADE", itemcupom::textoAte(produto.value("UNIDADE"), 10)},
            {"DESCRICAO", itemcupom::textoAte(produto.value("DESCRICAO"), 160)},
            {"VALOR_UNITARIO", unitario},
            {"QUANTIDADE", quantidade},
            {"DESCONTO", 0.0},
            {"VALOR_PRODUTOS", total},
            {"VALOR_TOTAL", total}};
}

// An order line as an NFC-e item; the product's barcode rule ("SEM GTIN") as when it is scanned.
sql::Row itemNfceDoPedido(const sql::Row &linha, const sql::Row &produto, const sql::Row &gerenciador, int codPedido,
                          const std::optional<double> &aliquota)
{
    // Rounding price and discount first keeps the row consistent with itself: the totals below are
    // computed from exactly the values stored.
    const double unitario = money(linha.value("VALOR_UNITARIO").toDouble());
    const double quantidade = linha.value("QUANTIDADE").toDouble();
    const double desconto = money(linha.value("DESCONTO").toDouble());
    // The gross amount is kept apart from the net one: 3 x 2.50 with a discount of 0.50 stores
    // 7.50 in VALOR_TOTAL_PRODUTOS and 7.00 in VALOR_LIQUIDO, and the approximate tax is taken on
    // the 7.50.
    const double total = valorProdutos(unitario, quantidade);
    sql::Row item{{"COD_CUPOM", codPedido},
                  {"COD_PRODUTO", linha.value("COD_PRODUTO")},
                  {"UNIDADE", itemcupom::textoAte(linha.value("UNIDADE"), 15)},
                  {"DESCRICAO_PRODUTO", itemcupom::textoAte(linha.value("DESCRICAO"), 160)},
                  {"VALOR_UNITARIO", unitario},
                  {"QUANTIDADE", quantidade},
                  {"DESCONTO", desconto},
                  {"VALOR_TOTAL_PRODUTOS", total},
                  {"VALOR_LIQUIDO", money(static_cast<long double>(total) - desconto)},
                  {"DESPESAS_ACESSORIAS", 0.0},
                  {"VALOR_APROX_TRIBUTOS", itemcupom::impostoAproximado(total, aliquota)}};
    // An empty product row means there is nothing to take a barcode or tax codes from, so the row
    // returns without PRODUTO_EAN, CST or CSOSN keys. Code reading the item must accept their
    // absence.
    if (produto.isEmpty()) {
        item["NCM"] = itemcupom::ncmDoProduto(linha.value("NCM")); // the product is gone: the line's own NCM
        return item;
    }
    item["PRODUTO_EAN"] = eanDoProduto(produto);
    colunasFiscais(item, produto, gerenciador);
    return item;
}

} // namespace

sql::Row doPedido(const RegrasDocumento &regras, const sql::Row &linha, const sql::Row &produto,
                  const sql::Row &gerenciador, int codPedido, const std::optional<double> &aliquota)
{
    if (regras.tipo == TipoDocumento::Nfce)
        return itemNfceDoPedido(linha, produto, gerenciador, codPedido, aliquota);
    // Every type other than NFC-e takes this path, where codPedido is not used and COD_CUPOM is 0.
    return itemcupom::doPedido(linha, produto, gerenciador, 0, aliquota);
}

double valorProdutos(double valorUnitario, double quantidade)
{
    // Multiplied in long double, whereas itemcupom::valorTotal multiplies in float; the two are
    // not interchangeable, since large amounts may round to different cents.
    return money(static_cast<long double>(valorUnitario) * quantidade);
}

sql::Row doProduto(const RegrasDocumento &regras, const sql::Row &produto, const sql::Row &gerenciador,
                   double quantidade, double valorUnitario, const std::optional<double> &aliquota)
{
    // With no default label, a compiler can warn when a new document type is not handled here.
    switch (regras.tipo) {
    case TipoDocumento::Nfce: return itemNfce(produto, gerenciador, quantidade, valorUnitario, aliquota);
    case TipoDocumento::Pedido: return itemPedido(produto, gerenciador, quantidade, valorUnitario, aliquota);
    case TipoDocumento::Orcamento: return itemOrcamento(produto, quantidade, valorUnitario);
    // Leaves the switch for the return below, which also covers a value outside the listed types.
    // The coupon number is passed there as 0.
    case TipoDocumento::Cupom: break;
    }
    return itemcupom::doProduto(produto, gerenciador, 0, quantidade, valorUnitario, aliquota);
}

} // namespace tkavlo::linhas
