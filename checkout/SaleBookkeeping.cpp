#include "checkout/SaleBookkeeping.h"

#include "checkout/NfceRecords.h"
#include "data/NumberedInsert.h"
#include "data/UnitOfWork.h"

#include <QDateTime>

namespace tkavlo::checkout {

void SaleBookkeeping::baixarEstoque(const QString &tabelaItens, const QString &campoDocumento, int codGerenciador,
                                    int numero)
{
    sql::requireIdentifier(tabelaItens);
    sql::requireIdentifier(campoDocumento);
    // One statement, each product once and in code order: a till holds the rows of its
    // products only while it commits, and two tills always take them in the same order.
    sql::exec(m_db,
              QStringLiteral("merge into PRODUTOS p "
                             "using (select COD_PRODUTO, COD_GERENCIADOR, sum(QUANTIDADE) as VENDIDO from %1 "
                             "where COD_GERENCIADOR = ? and %2 = ? and COD_PRODUTO is not null "
                             "group by COD_PRODUTO, COD_GERENCIADOR order by COD_PRODUTO) v "
                             "on p.COD_PRODUTO = v.COD_PRODUTO and p.COD_GERENCIADOR = v.COD_GERENCIADOR "
                             "when matched then update set ESTOQUE = coalesce(p.ESTOQUE, 0) - v.VENDIDO")
                  .arg(tabelaItens, campoDocumento),
              {codGerenciador, numero});
}

void SaleBookkeeping::baixarEstoqueDoCupom(int codGerenciador, int codCupom)
{
    baixarEstoque(QStringLiteral("CUPOM_ITENS"), QStringLiteral("COD_CUPOM"), codGerenciador, codCupom);
}

void SaleBookkeeping::baixarEstoqueDaNfce(int codGerenciador, int codNfce)
{
    baixarEstoque(QStringLiteral("NFCE_PRODUTOS"), QStringLiteral("COD_NFCE"), codGerenciador, codNfce);
}

void SaleBookkeeping::lancarFluxoDeCaixa(int codGerenciador, double valor, int codCupom)
{
    insertNumbered(m_db, QStringLiteral("FLUXO_DE_CAIXA"),
                   {{"COD_GERENCIADOR", codGerenciador},
                    {"CREDITO", valor},
                    {"COMPLEMENTO", QStringLiteral("Venda Cupom Nº:%1").arg(codCupom)},
                    {"DATA", QDate::currentDate()}},
                   {wholeTable(QStringLiteral("COD_FLUXO_DE_CAIXA"))});
}

void SaleBookkeeping::concluirCupom(int codGerenciador, int codCupom, double valor)
{
    tudoOuNada(m_db, [&] {
        lancarFluxoDeCaixa(codGerenciador, valor, codCupom);
        baixarEstoqueDoCupom(codGerenciador, codCupom); // last: product rows are held the shortest time
    });
}

SaleBookkeeping::Lancamentos SaleBookkeeping::lancamentos(const sql::Row &nfce, const sql::Row &gerenciador)
{
    if (gerenciador.value(QStringLiteral("TIPO_CUPOM")).toInt() != 3)
        return {true, nfce.value(QStringLiteral("COD_CUPOM")).toInt()};
    const int finaliza = gerenciador.value(QStringLiteral("FINALIZA_ESTOQUE")).toInt();
    return {finaliza == 2 || finaliza == 3, nfce.value(QStringLiteral("COD_NFCE")).toInt()};
}

void SaleBookkeeping::registrarAutorizacao(const sql::Row &nfce, const QString &chave, const QString &protocolo,
                                           int cStat, const sql::Row &gerenciador)
{
    const int codGerenciador = nfce.value(QStringLiteral("COD_GERENCIADOR")).toInt();
    const Lancamentos l = lancamentos(nfce, gerenciador);
    // A failure leaves the row at STATUS 0, and the next "Finalizar" or the reconciliation
    // completes the sale from the authority's answer. A row already recorded books nothing again.
    tudoOuNada(m_db, [&] {
        if (!NfceRecords(m_db).marcarAutorizada(nfce.value(QStringLiteral("SEQUENCIAL")).toInt(), chave, protocolo,
                                                cStat))
            return;
        if (!l.estoqueECaixa)
            return;
        lancarFluxoDeCaixa(codGerenciador, nfce.value(QStringLiteral("VALOR_TOTAL_NFCE")).toDouble(), l.numeroDaVenda);
        baixarEstoqueDaNfce(codGerenciador, nfce.value(QStringLiteral("COD_NFCE")).toInt());
    });
}

} // namespace tkavlo::checkout
