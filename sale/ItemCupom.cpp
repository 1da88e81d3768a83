/*
 * Builds the CUPOM_ITENS row of one item from a product row, or from an imported order line,
 * together with the company row. Both builders work out the line total first, let one shared step
 * add barcode and tax columns, and derive the approximate tax from that same total. The tax rate
 * comes in as an argument: the caller obtains it beforehand from the rate functions, which query
 * the database, while the row builders themselves touch no database. Nulls are passed on as typed
 * nulls, so an absent value stays distinct from an empty text or a zero.
 */
#include "sale/ItemCupom.h"

#include "data/Funcoes.h"

#include <QRegularExpression>

namespace tkavlo::itemcupom {

namespace {

double money(long double v) { return double(RoundFin(2, v)); }

// Codes held as text become integers, so "060" gives 60; blank or non-numeric text gives a null
// integer rather than 0, which would read as a real code.
QVariant inteiroDoTexto(const QVariant &texto)
{
    bool ok = false;
    const int v = texto.toString().trimmed().toInt(&ok);
    return ok ? QVariant(v) : QVariant(QMetaType(QMetaType::Int));
}

} // namespace

QVariant textoAte(const QVariant &valor, int largura)
{
    // A null converted with toString() would come out as an empty string, so it is returned early
    // as a null text.
    if (valor.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    return valor.toString().left(largura);
}

QVariant ncmDoProduto(const QVariant &ncm)
{
    if (ncm.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    QString digitos = ncm.toString();
    // For example "2202.10.00" becomes "22021000"; the dots go before the cut to 8, otherwise they
    // would use up places meant for digits.
    digitos.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    return digitos.left(8);
}

void colunasDoProduto(sql::Row &item, const sql::Row &produto, const sql::Row &gerenciador)
{
    item["COD_BARRAS"] = textoAte(produto.value("CODIGO_DE_BARRAS"), 13);
    item["IPI_ST"] = inteiroDoTexto(produto.value("ST_IPI_SAIDA"));
    item["PIS_ST"] = inteiroDoTexto(produto.value("ST_PIS"));
    item["COFINS_ST"] = inteiroDoTexto(produto.value("ST_COFINS"));
    item["SUBST_TRIB"] = textoAte(produto.value("SUBST_TRIB"), 3);
    item["ORIGEM"] = produto.value("ORIGEM");
    item["ICMS_MODALIDADE"] = produto.value("ICMS_MODALIDADE");
    item["NCM"] = ncmDoProduto(produto.value("NCM"));
    item["CEST"] = textoAte(produto.value("CEST"), 20);
    // The company's regime decides which key is written: CSOSN when ENQUADRAMENTO_FEDERAL is not
    // 0, CST otherwise. The other key is not added to the row at all.
    if (gerenciador.value("ENQUADRAMENTO_FEDERAL").toInt() != 0)
        item["CSOSN"] = codigoCsosn(gerenciador.value("CSOSN"));
    else
        item["CST"] = inteiroDoTexto(produto.value("SIT_TRIB").toString().left(3));
}

QVariant codigoCsosn(const QVariant &indice)
{
    static const char *const codigos[] = {"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
    bool ok = false;
    const int i = indice.toInt(&ok);
    // A null integer converts to 0 without an error, so without the isNull() test a company with
    // no index would get "101".
    if (indice.isNull() || !ok || i < 0 || i > 9)
        return QVariant(QMetaType(QMetaType::QString));
    return QString::fromLatin1(codigos[i]);
}

double valorTotal(double valorUnitario, double quantidade)
{
    // Both factors are narrowed to float before multiplying, so large amounts can differ by cents
    // from the long double arithmetic of valorLiquido. Widening the type here would change totals.
    const float produto = float(valorUnitario) * float(quantidade);
    return money(produto);
}

double valorLiquido(double valorUnitario, double quantidade, double desconto)
{
    // The cast on the first factor carries the whole expression in long double, and rounding
    // happens once, after the discount: 3 x 2.50 - 0.50 = 7.00.
    return money(static_cast<long double>(quantidade) * valorUnitario - desconto);
}

double impostoAproximado(double total, const std::optional<double> &aliquota)
{
    if (!aliquota)
        return 0;
    // The rate is a percentage: a total of 200.00 at 13.45 gives 26.90.
    return money(static_cast<long double>(total) * *aliquota / 100.0L);
}

std::optional<double> aliquotaIbpt(QSqlDatabase db, const QVariant &ncm)
{
    const QString digitos = ncmDoProduto(ncm).toString();  // the table is keyed by the digits
    if (digitos.isEmpty())
        return std::nullopt;
    const QVariant v = sql::scalar(db, QStringLiteral("select ALIQNACIONAL_IBPT from IBPT where NCM_IBPT = ?"),
                                   {digitos});
    // No rate found is reported as nullopt, while a stored rate of 0 is returned as 0;
    // impostoAproximado turns both into a tax of 0.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toDouble();
}

namespace {

// The product's own rate (VLR_APROX_TRIBUTOS) when it has one, else the NCM's IBPT rate.
std::optional<double> propriaOuIbpt(QSqlDatabase db, const QVariant &propria, const QVariant &ncm)
{
    // A product rate of 0 or below counts as not filled in, and the NCM decides instead.
    if (propria.isValid() && !propria.isNull() && propria.toDouble() > 0)
        return propria.toDouble();
    return aliquotaIbpt(db, ncm);
}

} // namespace

std::optional<double> aliquotaAproximada(QSqlDatabase db, const QVariant &codProduto, const QVariant &ncm)
{
    // Without a product code the query is skipped, and the invalid value left here sends
    // propriaOuIbpt on to the NCM.
    const QVariant propria = codProduto.isNull() ? QVariant()
                                                 : sql::scalar(db, QStringLiteral("select VLR_APROX_TRIBUTOS from PRODUTOS "
                                                                                  "where COD_PRODUTO = ?"),
                                                               {codProduto});
    return propriaOuIbpt(db, propria, ncm);
}

std::optional<double> aliquotaDoProduto(QSqlDatabase db, const sql::Row &produto)
{
    // The test is for the column, not its value: a row that carries the column with a null goes
    // straight to the IBPT rate without reading the product again.
    if (!produto.contains(QStringLiteral("VLR_APROX_TRIBUTOS")))
        return aliquotaAproximada(db, produto.value("COD_PRODUTO"), produto.value("NCM"));
    return propriaOuIbpt(db, produto.value("VLR_APROX_TRIBUTOS"), produto.value("NCM"));
}

sql::Row doProduto(const sql::Row &produto, const sql::Row &gerenciador, int codCupom, double quantidade,
                   double valorUnitario, const std::optional<double> &aliquota)
{
    sql::Row item;
    item["COD_CUPOM"] = codCupom;
    item["COD_GERENCIADOR"] = gerenciador.value("COD_GERENCIADOR");
    item["COD_PRODUTO"] = produto.value("COD_PRODUTO");
    item["UNIDADE_MEDIDA"] = produto.value("UNIDADE");
    item["DESCRICAO"] = textoAte(produto.value("DESCRICAO"), 100);
    item["VALOR_UNITARIO"] = valorUnitario;
    item["QUANTIDADE"] = quantidade;
    item["DESCONTO"] = 0.0;
    const double total = valorTotal(valorUnitario, quantidade);
    item["VALOR_TOTAL"] = total;
    colunasDoProduto(item, produto, gerenciador);
    item["VLR_APROX_IMPOSTOS"] = impostoAproximado(total, aliquota);
    return item;
}

sql::Row doPedido(const sql::Row &linha, const sql::Row &produto, const sql::Row &gerenciador, int codCupom,
                  const std::optional<double> &aliquota)
{
    sql::Row item;
    item["COD_CUPOM"] = codCupom;
    item["COD_GERENCIADOR"] = gerenciador.value("COD_GERENCIADOR");
    item["COD_PRODUTO"] = linha.value("COD_PRODUTO");
    item["UNIDADE_MEDIDA"] = linha.value("UNIDADE");
    item["DESCRICAO"] = textoAte(linha.value("DESCRICAO"), 100);
    // Price and discount are rounded to cents before the multiplication, so the stored columns
    // reproduce the stored total; the quantity keeps its decimals. A price of 2.499 becomes 2.50,
    // and 3 units less 0.50 give 7.00.
    const double unitario = money(linha.value("VALOR_UNITARIO").toDouble());
    const double quantidade = linha.value("QUANTIDADE").toDouble();
    const double desconto = money(linha.value("DESCONTO").toDouble());
    item["VALOR_UNITARIO"] = unitario;
    item["QUANTIDADE"] = quantidade;
    item["DESCONTO"] = desconto;
    const double total = valorLiquido(unitario, quantidade, desconto);
    item["VALOR_TOTAL"] = total;
    if (!produto.isEmpty()) {
        colunasDoProduto(item, produto, gerenciador);
    } else {
        // The product is gone: the line's own NCM, no tax codes.
        item["NCM"] = ncmDoProduto(linha.value("NCM"));
    }
    // The tax base here is the total after the discount, unlike the NFC-e item made from an order
    // line, which uses the gross amount.
    item["VLR_APROX_IMPOSTOS"] = impostoAproximado(total, aliquota);
    return item;
}

} // namespace tkavlo::itemcupom
