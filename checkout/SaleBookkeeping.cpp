/*
 * Books what a sale does to cash flow and stock, and reverses it on cancellation. An NFC-e row is
 * first marked through NfceRecords; only when that changed something do the cash entry and then
 * the stock movement follow, in the same unit of work, so mark and bookings stand or fall
 * together. The `gerenciador` row decides whether an NFC-e books anything and which number its
 * sale entry cites. Stock moves through one signed merge over the document's item table.
 */
#include "checkout/SaleBookkeeping.h"

#include "checkout/NfceRecords.h"
#include "data/NumberedInsert.h"
#include "data/UnitOfWork.h"

#include <QDateTime>

#include <functional>

namespace tkavlo::checkout {

void SaleBookkeeping::baixarEstoque(const QString &tabelaItens, const QString &campoDocumento, int codGerenciador,
                                    int numero)
{
    movimentarEstoque(tabelaItens, campoDocumento, codGerenciador, numero, -1);
}

void SaleBookkeeping::reporEstoque(const QString &tabelaItens, const QString &campoDocumento, int codGerenciador,
                                   int numero)
{
    movimentarEstoque(tabelaItens, campoDocumento, codGerenciador, numero, 1);
}

// Both directions share this statement: `sinal` is -1 for a sale and 1 for a return. With ESTOQUE
// 10 and two item rows of 2 and 3 of one product, the sum is 5, so a sale leaves 5 and a return
// 15. A null ESTOQUE counts as 0, so selling 5 gives -5. Items without a product code or a
// matching product move nothing.
void SaleBookkeeping::movimentarEstoque(const QString &tabelaItens, const QString &campoDocumento, int codGerenciador,
                                        int numero, int sinal)
{
    // Table and column names cannot be bound as parameters and go into the SQL text, so they are
    // checked before it is built.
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
                             "when matched then update set ESTOQUE = coalesce(p.ESTOQUE, 0) + cast(? as integer) * v.VENDIDO")
                  .arg(tabelaItens, campoDocumento),
              {codGerenciador, numero, sinal});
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
    lancarNoFluxo(codGerenciador, QStringLiteral("CREDITO"), valor, QStringLiteral("Venda Cupom Nº:%1").arg(codCupom));
}

// `coluna` names the column that receives the amount: CREDITO for a sale, DEBITO for a
// cancellation. The date is this computer's.
void SaleBookkeeping::lancarNoFluxo(int codGerenciador, const QString &coluna, double valor, const QString &complemento)
{
    insertNumbered(m_db, QStringLiteral("FLUXO_DE_CAIXA"),
                   {{"COD_GERENCIADOR", codGerenciador}, {coluna, valor}, {"COMPLEMENTO", complemento},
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

namespace {

// The row's cash flow and stock as `l` says, after `marcar` changed it; nothing when `marcar`
// changed nothing. Returns what `marcar` returned.
bool concluirNfce(QSqlDatabase db, SaleBookkeeping &livro, const sql::Row &nfce, const SaleBookkeeping::Lancamentos &l,
                  const std::function<bool()> &marcar)
{
    const int codGerenciador = nfce.value(QStringLiteral("COD_GERENCIADOR")).toInt();
    bool marcada = false;
    tudoOuNada(db, [&] {
        // Assigned afresh on each run: a unit of work repeated after a conflict must report its
        // last run, not an earlier one.
        marcada = marcar();
        if (!marcada || !l.estoqueECaixa)
            return;
        livro.lancarFluxoDeCaixa(codGerenciador, nfce.value(QStringLiteral("VALOR_TOTAL_NFCE")).toDouble(), l.numeroDaVenda);
        livro.baixarEstoqueDaNfce(codGerenciador, nfce.value(QStringLiteral("COD_NFCE")).toInt());
    });
    return marcada;
}

} // namespace

// A TIPO_CUPOM other than 3 books stock and cash under the COD_CUPOM number. With 3,
// FINALIZA_ESTOQUE decides: 2 or 3 book under COD_NFCE, while 1, for example, gives false and the
// row is marked without bookings.
SaleBookkeeping::Lancamentos SaleBookkeeping::lancamentos(const sql::Row &nfce, const sql::Row &gerenciador)
{
    if (gerenciador.value(QStringLiteral("TIPO_CUPOM")).toInt() != 3)
        return {true, nfce.value(QStringLiteral("COD_CUPOM")).toInt()};
    const int finaliza = gerenciador.value(QStringLiteral("FINALIZA_ESTOQUE")).toInt();
    return {finaliza == 2 || finaliza == 3, nfce.value(QStringLiteral("COD_NFCE")).toInt()};
}

bool SaleBookkeeping::registrarAutorizacao(const sql::Row &nfce, const QString &chave, const QString &protocolo,
                                           int cStat, const sql::Row &gerenciador, const QString &procNfe)
{
    // A failure leaves the row at STATUS 0, and the next "Finalizar" or the reconciliation
    // completes the sale from the authority's answer. A row already recorded books nothing again.
    return concluirNfce(m_db, *this, nfce, lancamentos(nfce, gerenciador), [&] {
        return NfceRecords(m_db).marcarAutorizada(nfce.value(QStringLiteral("SEQUENCIAL")).toInt(), chave, protocolo,
                                                  cStat, procNfe);
    });
}

bool SaleBookkeeping::registrarContingencia(const sql::Row &nfce, const QString &chave, const QDateTime &emitidaEmUtc,
                                            const sql::Row &gerenciador, const QString &xmlAssinado)
{
    // An offline issue books cash and stock at once, by the same rule as an authorised sale.
    return concluirNfce(m_db, *this, nfce, lancamentos(nfce, gerenciador), [&] {
        return NfceRecords(m_db).marcarContingencia(nfce.value(QStringLiteral("SEQUENCIAL")).toInt(), chave,
                                                    emitidaEmUtc, xmlAssinado);
    });
}

bool SaleBookkeeping::registrarCancelamento(const sql::Row &nfce, const QString &protocolo, const QString &dataHora,
                                            const QString &justificativa, const QString &arquivoEvento,
                                            const sql::Row &gerenciador)
{
    const int codGerenciador = nfce.value(QStringLiteral("COD_GERENCIADOR")).toInt();
    const int codNfce = nfce.value(QStringLiteral("COD_NFCE")).toInt();
    // The same rule as at the sale decides whether there is anything to reverse. It reads the
    // settings row passed now, so TIPO_CUPOM and FINALIZA_ESTOQUE must give the answer they gave
    // then.
    const Lancamentos l = lancamentos(nfce, gerenciador);
    bool registrado = false;
    tudoOuNada(m_db, [&] {
        registrado = NfceRecords(m_db).marcarCancelada(nfce.value(QStringLiteral("SEQUENCIAL")).toInt(), protocolo,
                                                       dataHora, justificativa, arquivoEvento);
        if (!registrado || !l.estoqueECaixa)
            return;
        // The sale's credit entry stays and an equal debit offsets it: 50.00 credited, 50.00
        // debited. Stock comes last, as in a sale, to hold the product rows briefly.
        lancarNoFluxo(codGerenciador, QStringLiteral("DEBITO"), nfce.value(QStringLiteral("VALOR_TOTAL_NFCE")).toDouble(),
                      QStringLiteral("Cancelamento NFC-e Nº:%1").arg(codNfce));
        reporEstoque(QStringLiteral("NFCE_PRODUTOS"), QStringLiteral("COD_NFCE"), codGerenciador, codNfce);
    });
    return registrado;
}

} // namespace tkavlo::checkout
