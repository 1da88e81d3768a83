/*
 * Checks which sale vendaDeixadaAberta offers to a till, and what happens when that sale is
 * resumed or cancelled. Every case plays its steps on a database of its own and the question is
 * then asked through a new session for till 3 of company 1, so the answer has to come from the
 * stored rows. The header row it returns is what retoma needs to go on with the sale in another
 * SaleEntry.
 */
#include "sale/FechamentoVenda.h"
#include "sale/SaleEntry.h"
#include "sale/VendaDeixadaAberta.h"
#include "tests/support/TestInstallation.h"

#include "data/Conecta.h"
#include "data/Sql.h"

#include <gtest/gtest.h>

#include <functional>

namespace tkavlo::test {
namespace {

Sessao sessaoDoCaixa(QSqlDatabase db, int caixa, int empresa = 1)
{
    Sessao s;
    s.db = db;
    s.caixa = caixa;
    s.caixaValido = true;
    s.gerenciador = sql::select(db, QStringLiteral("select * from GERENCIADOR where COD_GERENCIADOR = ?"), {empresa}).value(0);
    return s;
}

// A sale of the first screen started on `sessao` with one coffee; its header.
sql::Row iniciaComUmItem(const Sessao &sessao)
{
    // The object goes out of scope with the sale neither finalised nor cancelled, which is the
    // state of a sale left open. The returned header outlives it and can be passed to retoma.
    SaleEntry venda(sessao, TipoDocumento::Cupom);
    venda.inicia(QString());
    const VerificacaoProduto p = venda.verificaProduto({QStringLiteral("7891000000014"), {}});
    venda.adicionaItem(p.produto, 1, *venda.precoDoProduto(p.produto));
    return venda.cupom();
}

// Which sale of till 3 of company 1 counts as left open, after what happened on the database.
struct Caso {
    const char *nome;
    // Returns the SEQUENCIAL expected to be offered (0: none).
    std::function<int(QSqlDatabase)> passos;
};

const Caso kCasos[] = {
    {"started and left", [](QSqlDatabase db) { return iniciaComUmItem(sessaoDoCaixa(db, 3)).value("SEQUENCIAL").toInt(); }},
    {"started without items",
     [](QSqlDatabase db) {
         const Sessao s = sessaoDoCaixa(db, 3);
         SaleEntry venda(s, TipoDocumento::Cupom);
         venda.inicia(QString());
         return venda.cupom().value("SEQUENCIAL").toInt();
     }},
    {"taken to the finalisation",
     [](QSqlDatabase db) {
         const Sessao s = sessaoDoCaixa(db, 3);
         SaleEntry venda(s, TipoDocumento::Cupom);
         venda.retoma(iniciaComUmItem(s));
         // prepara alone is enough for the sale to stop counting as left open.
         FechamentoVenda(venda).prepara();
         return 0;
     }},
    {"left on another till", [](QSqlDatabase db) { iniciaComUmItem(sessaoDoCaixa(db, 4)); return 0; }},
    {"left by another company",
     [](QSqlDatabase db) {
         // The till number is the same, 3, so only the company tells this sale apart.
         const Sessao s = sessaoDoCaixa(db, 3, 2);
         SaleEntry(s, TipoDocumento::Cupom).inicia(QString());
         return 0;
     }},
    {"an older one, the till went on with a newer sale",
     [](QSqlDatabase db) {
         const Sessao s = sessaoDoCaixa(db, 3);
         // This sale was never finalised, yet it must not be offered: only the newest sale of the
         // till counts, and that one went through prepara.
         iniciaComUmItem(s);
         SaleEntry nova(s, TipoDocumento::Cupom);
         nova.retoma(iniciaComUmItem(s));
         FechamentoVenda(nova).prepara();
         return 0;
     }},
    {"cancelled", [](QSqlDatabase db) {
         const Sessao s = sessaoDoCaixa(db, 3);
         SaleEntry venda(s, TipoDocumento::Cupom);
         venda.retoma(iniciaComUmItem(s));
         venda.cancela();
         return 0;
     }},
};

TEST(VendaDeixadaAberta, OnlyThisTillsNewestSaleNeverTakenToTheFinalisation)
{
    for (const Caso &c : kCasos) {
        SCOPED_TRACE(c.nome);
        // Created inside the loop, so that a sale from one case cannot be the newest one in the
        // next.
        TestInstallation inst;
        QSqlDatabase db = inst.module().Connection();
        const int esperado = c.passos(db);
        const std::optional<sql::Row> aberta = vendaDeixadaAberta(sessaoDoCaixa(db, 3));
        // Must be an ASSERT: the value of the optional is compared only once its presence is known
        // to be as expected.
        ASSERT_EQ(aberta.has_value(), esperado != 0);
        if (aberta) {
            EXPECT_EQ(aberta->value("SEQUENCIAL").toInt(), esperado);
        }
    }
}

// Resumed, the sale goes on under its number with its items; cancelled, nothing of it is left.
TEST(VendaDeixadaAberta, ResumedItGoesOnCancelledItIsGone)
{
    TestInstallation inst;
    QSqlDatabase db = inst.module().Connection();
    const Sessao s = sessaoDoCaixa(db, 3);
    const sql::Row deixada = iniciaComUmItem(s);

    SaleEntry retomada(s, TipoDocumento::Cupom);
    retomada.retoma(*vendaDeixadaAberta(s));
    EXPECT_EQ(retomada.codCupom(), deixada.value("COD_CUPOM").toInt());
    // The count is right straight after retoma, before anything is added, so the stored items are
    // taken into account.
    EXPECT_EQ(retomada.quantidadeDeItens(), 1);
    const VerificacaoProduto p = retomada.verificaProduto({QStringLiteral("7891000000045"), {}});
    // Numbering continues after the coffee, which is item 1.
    EXPECT_EQ(retomada.adicionaItem(p.produto, 1, *retomada.precoDoProduto(p.produto)).value("COD_ITEM").toInt(), 2);
    EXPECT_NEAR(retomada.totais().total, 18.90 + 24.90, 1e-9);

    // A second object on the same sale. Once it cancels, the rows behind retomada are gone, so
    // retomada must not be used below.
    SaleEntry cancelada(s, TipoDocumento::Cupom);
    cancelada.retoma(*vendaDeixadaAberta(s));
    cancelada.cancela();
    EXPECT_FALSE(vendaDeixadaAberta(s));
    // This installation held a single sale, so both tables must be empty.
    EXPECT_EQ(sql::scalar(db, QStringLiteral("select count(*) from CUPOM")).toInt(), 0);
    EXPECT_EQ(sql::scalar(db, QStringLiteral("select count(*) from CUPOM_ITENS")).toInt(), 0);
}

} // namespace
} // namespace tkavlo::test
