/*
 * Keeps one open sale as a row in memory and its items as rows in the database. inicia inserts the
 * sale and fills m_cupom; the item methods then find their rows through its COD_CUPOM and the
 * company code. Apart from registraItem, item changes leave the totals in m_cupom as they were, so
 * totais() has to run after them and before grava(), which writes the row as it stands.
 */
#include "VendaCupom.h"
#include "ItemCupom.h"

#include "data/DbError.h"
#include "data/Funcoes.h"
#include "data/NumberedInsert.h"
#include "data/UnitOfWork.h"

#include <QDate>
#include <QSqlError>

namespace tkavlo {

namespace {

const QList<NumberRule> kRegrasItem{wholeTable(QStringLiteral("SEQUENCIAL")),
                                    {QStringLiteral("COD_ITEM"), {QStringLiteral("COD_GERENCIADOR"), QStringLiteral("COD_CUPOM")}}};

} // namespace

void VendaCupom::inicia(const QString &cpf, int caixa)
{
    // An empty `cpf` is stored as null, not as empty text.
    sql::Row row{{"COD_GERENCIADOR", m_codGerenciador},
                 {"CAIXA", caixa},
                 {"DATA_EMISSAO", QDate::currentDate()},
                 {"CPF", cpf.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(cpf)}};
    // The returned row carries the numbers it was given; SEQUENCIAL is the key that grava and
    // cancela use later.
    m_cupom = insertNumbered(m_db, QStringLiteral("CUPOM"), row,
                             {wholeTable(QStringLiteral("SEQUENCIAL")), perCompany(QStringLiteral("COD_CUPOM"))});
}

void VendaCupom::cancela()
{
    if (!aberta())
        return;
    // m_cupom is cleared after the delete, so an error thrown by it leaves the sale open in
    // memory.
    sql::deleteRows(m_db, QStringLiteral("CUPOM"), {{"SEQUENCIAL", m_cupom.value("SEQUENCIAL")}});
    m_cupom.clear();
}

void VendaCupom::grava()
{
    // SEQUENCIAL identifies the row, so it is removed from this copy of the values; m_cupom itself
    // keeps it.
    sql::Row valores = m_cupom;
    valores.remove(QStringLiteral("SEQUENCIAL"));
    sql::updateRows(m_db, QStringLiteral("CUPOM"), valores, {{"SEQUENCIAL", m_cupom.value("SEQUENCIAL")}});
}

sql::Row VendaCupom::insereItem(sql::Row item)
{
    item["COD_CUPOM"] = codCupom();
    item["COD_GERENCIADOR"] = m_codGerenciador;
    return insertNumbered(m_db, QStringLiteral("CUPOM_ITENS"), item, kRegrasItem);
}

sql::Row VendaCupom::registraItem(const std::function<sql::Row()> &monta, CupomTotals &totais)
{
    // With forced writes every commit, even a reading one, waits for the disk.
    sql::Row gravado;
    // `monta` runs inside the transaction, so an error while building the item rolls back just as
    // a failed insert does.
    tudoOuNada(m_db, [&] {
        gravado = insereItem(monta());
        totais = this->totais();
    });
    return gravado;
}

void VendaCupom::insereItens(const QList<sql::Row> &itens)
{
    tudoOuNada(m_db, [&] {
        for (const sql::Row &item : itens)
            insereItem(item);
    });
}

QList<sql::Row> VendaCupom::itens() const
{
    if (!aberta())
        return {};
    return sql::select(m_db,
                       QStringLiteral("select * from CUPOM_ITENS where COD_CUPOM = ? and COD_GERENCIADOR = ? order by COD_ITEM"),
                       {codCupom(), m_codGerenciador});
}

CupomTotals VendaCupom::totais()
{
    const CupomTotals t = sumCupomItens(m_db, m_codGerenciador, codCupom());
    if (aberta()) {
        m_cupom["VLR_APROX_IMPOSTOS"] = double(RoundFin(2, t.vlrAproxImpostos));
        m_cupom["VALOR_TOTAL"] = t.valorTotal;
    }
    return t;
}

bool VendaCupom::cancelaItem(int codItem)
{
    if (!aberta())
        return false;
    return sql::deleteRows(m_db, QStringLiteral("CUPOM_ITENS"),
                           {{"COD_CUPOM", codCupom()}, {"COD_GERENCIADOR", m_codGerenciador}, {"COD_ITEM", codItem}})
           > 0;
}

void VendaCupom::descontaItem(sql::Row item, const Desconto &desconto)
{
    const double quantidade = item.value("QUANTIDADE").toDouble();
    const double unitario = item.value("VALOR_UNITARIO").toDouble();
    // A percentage applies to the item's total as it is now (net of an earlier discount).
    const double valor = desconto.percentual
        ? double(RoundFin(2, static_cast<long double>(item.value("VALOR_TOTAL").toDouble()) * desconto.valor / 100.0L))
        : desconto.valor;
    // For a percentage, an item total of 50.00 at 10 gives a `valor` of 5.00; an amount arrives
    // unchanged. The tax is worked out from the new total, so all three columns are written
    // together.
    const double total = itemcupom::valorLiquido(unitario, quantidade, valor);
    const double imposto = itemcupom::impostoAproximado(
        total, itemcupom::aliquotaAproximada(m_db, item.value("COD_PRODUTO"), item.value("NCM")));
    sql::updateRows(m_db, QStringLiteral("CUPOM_ITENS"),
                    {{"DESCONTO", valor}, {"VALOR_TOTAL", total}, {"VLR_APROX_IMPOSTOS", imposto}},
                    {{"SEQUENCIAL", item.value("SEQUENCIAL")}});
}

bool VendaCupom::aplicaDesconto(std::optional<int> codItem, const Desconto &desconto)
{
    if (!aberta())
        return false;
    if (codItem) {
        const QList<sql::Row> rows = sql::select(
            m_db, QStringLiteral("select * from CUPOM_ITENS where COD_CUPOM = ? and COD_GERENCIADOR = ? and COD_ITEM = ?"),
            {codCupom(), m_codGerenciador, *codItem});
        if (rows.isEmpty())
            return false;
        descontaItem(rows.first(), desconto);
        return true;
    }
    const QList<sql::Row> todos = itens();
    // An amount is not shared out: 2.00 on a sale with three items gives each a DESCONTO of 2.00.
    // A failure on one item undoes the others.
    tudoOuNada(m_db, [&] {
        for (const sql::Row &item : todos)
            descontaItem(item, desconto);
    });
    return !todos.isEmpty();
}

} // namespace tkavlo
