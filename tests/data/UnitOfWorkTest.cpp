#include "data/Conecta.h"
#include "data/DbError.h"
#include "data/NumberedInsert.h"
#include "data/Sql.h"
#include "data/UnitOfWork.h"
#include "tests/support/TestInstallation.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace tkavlo;

namespace {

// Two tills on one database: `db` runs the units under test, `outro` plays the other till.
class UnitOfWorkTest : public ::testing::Test {
protected:
    test::TestInstallation inst{test::TestInstallation::Database::Demo};
    QSqlDatabase db = inst.module().Connection();
    TdmConecta outroCaixa{inst.settingsFile()};
    QSqlDatabase outro = [this] {
        outroCaixa.open();
        return outroCaixa.Connection();
    }();
    int contar(const QString &statement) { return sql::scalar(db, statement).toInt(); }
};

TEST_F(UnitOfWorkTest, AFailingUnitStoresNothing)
{
    const std::pair<const char *, std::function<void()>> falhas[] = {
        {"database error", [this] { sql::exec(db, "insert into TABELA_QUE_NAO_EXISTE values (1)"); }},
        {"other error", [] { throw std::runtime_error("falhou"); }},
    };
    for (const auto &[nome, falha] : falhas) {
        SCOPED_TRACE(nome);
        EXPECT_ANY_THROW(tudoOuNada(db, [&] {
            insertNumbered(db, "CUPOM", {{"COD_GERENCIADOR", 1}}, {wholeTable("SEQUENCIAL"), perCompany("COD_CUPOM")});
            // A unit inside the unit joins it: its rows go with the outer one.
            tudoOuNada(db, [&] { sql::insertRow(db, "FLUXO_DE_CAIXA", {{"COD_FLUXO_DE_CAIXA", 1}}); });
            falha();
        }));
        EXPECT_FALSE(dentroDeUnidade(db));
        EXPECT_EQ(contar("select count(*) from CUPOM"), 0);
        EXPECT_EQ(contar("select count(*) from FLUXO_DE_CAIXA"), 0);
    }
}

TEST_F(UnitOfWorkTest, WhatAnotherTillStoresMeanwhileIsSeenByTheNextAttempt)
{
    // The other till stores its row after this unit began (so this unit's view of the
    // database cannot see it) and before this unit writes the same row.
    struct Caso {
        const char *nome;
        std::function<void()> grava;
        int vendidoPeloOutro;
    };
    const Caso casos[] = {
        {"the same sale number",
         [this] {
             insertNumbered(outro, "CUPOM", {{"COD_GERENCIADOR", 1}}, {wholeTable("SEQUENCIAL"), perCompany("COD_CUPOM")});
         },
         0},
        {"the same product's stock",
         [this] { sql::exec(outro, "update PRODUTOS set ESTOQUE = ESTOQUE - 1 where COD_PRODUTO = 1"); }, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        sql::exec(db, "delete from CUPOM");
        sql::exec(db, "update PRODUTOS set ESTOQUE = 100 where COD_PRODUTO = 1");
        int tentativas = 0;
        sql::Row cupom;
        tudoOuNada(db, [&] {
            // Reading first fixes this unit's view, as a scan's product look-up would.
            sql::scalar(db, "select count(*) from CUPOM");
            if (++tentativas == 1)
                c.grava();
            cupom = insertNumbered(db, "CUPOM", {{"COD_GERENCIADOR", 1}}, {wholeTable("SEQUENCIAL"), perCompany("COD_CUPOM")});
            sql::exec(db, "update PRODUTOS set ESTOQUE = ESTOQUE - 2 where COD_PRODUTO = 1");
        });
        EXPECT_EQ(tentativas, 2) << "the unit ran again once";
        EXPECT_EQ(cupom.value("COD_CUPOM").toInt(), contar("select max(COD_CUPOM) from CUPOM"));
        EXPECT_EQ(contar("select count(distinct COD_CUPOM) from CUPOM"), contar("select count(*) from CUPOM"));
        EXPECT_EQ(contar("select ESTOQUE from PRODUTOS where COD_PRODUTO = 1"), 100 - 2 - c.vendidoPeloOutro)
            << "both tills' sales lowered the stock";
    }
}

TEST_F(UnitOfWorkTest, AStatementUsedAgainSeesWhatOtherTillsCommittedSinceAndWorksAfterEveryEnding)
{
    // Statements are prepared once per connection: each use must run in the transaction of
    // that moment, never in the one it was first prepared or run in.
    const QString conta = QStringLiteral("select count(*) from FLUXO_DE_CAIXA where COD_GERENCIADOR = ?");
    const QString grava = QStringLiteral("insert into FLUXO_DE_CAIXA (COD_FLUXO_DE_CAIXA, COD_GERENCIADOR) values (?, 1)");
    int proximo = 1;
    auto outroGrava = [&] { sql::exec(outro, grava, {proximo++}); };
    auto contaAqui = [&] { return sql::scalar(db, conta, {1}).toInt(); };
    auto gravaAqui = [&] { sql::exec(db, grava, {proximo++}); };

    EXPECT_EQ(contaAqui(), 0);
    outroGrava();
    EXPECT_EQ(contaAqui(), 1) << "outside a unit";
    tudoOuNada(db, [&] { gravaAqui(); });
    outroGrava();
    EXPECT_EQ(contaAqui(), 3) << "after a unit that committed";
    EXPECT_ANY_THROW(tudoOuNada(db, [&] {
        gravaAqui();
        throw std::runtime_error("desiste");
    }));
    outroGrava();
    EXPECT_EQ(contaAqui(), 4) << "after a unit rolled back: its row is gone, the other's is seen";
    tudoOuNada(db, [&] {
        EXPECT_EQ(contaAqui(), 4);
        gravaAqui();
        EXPECT_EQ(contaAqui(), 5) << "a unit sees its own rows";
    });
    gravaAqui();
    EXPECT_EQ(sql::scalar(outro, conta, {1}).toInt(), 6) << "the other till sees every commit";
    // Affected-row counts and RETURNING come from the statement used again, too.
    for (int vez = 0; vez < 2; ++vez)
        EXPECT_EQ(sql::updateRows(db, "FLUXO_DE_CAIXA", {{"COMPLEMENTO", QStringLiteral("ç %1").arg(vez)}},
                                  {{"COD_GERENCIADOR", 1}}), 6);
    EXPECT_EQ(sql::scalar(outro, "select max(COMPLEMENTO) from FLUXO_DE_CAIXA").toString(), QStringLiteral("ç 1"));
}

TEST_F(UnitOfWorkTest, ThreadsOnConnectionsOfTheirOwnRunUnitsAtOnceAndShareNothing)
{
    // The background worker's way: a connection cloned for each run, in a thread of its own,
    // while the interface thread goes on with its own unit. Statements, transactions and
    // units belong to one connection; nothing of one thread's reaches another's.
    constexpr int kThreads = 3, kUnits = 15;
    const auto marca = [](int t) { return QStringLiteral("thread %1").arg(t); };
    std::mutex errosMutex;
    QStringList erros;
    tudoOuNada(db, [&] {
        insertNumbered(db, "FLUXO_DE_CAIXA", {{"COD_GERENCIADOR", 1}, {"COMPLEMENTO", QStringLiteral("principal")}},
                       {wholeTable("COD_FLUXO_DE_CAIXA")});
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int u = 0; u < kUnits; ++u) {
                    const QString nome = QStringLiteral("unidade-thread-%1-%2").arg(t).arg(u);
                    {
                        QSqlDatabase c = QSqlDatabase::cloneDatabase(db.connectionName(), nome);
                        try {
                            if (!c.open())
                                throw DbError(QStringLiteral("não abriu"));
                            if (dentroDeUnidade(c))
                                throw DbError(QStringLiteral("joined a unit of another thread"));
                            tudoOuNada(c, [&] {
                                insertNumbered(c, "FLUXO_DE_CAIXA", {{"COD_GERENCIADOR", 1}, {"COMPLEMENTO", marca(t)}},
                                               {wholeTable("COD_FLUXO_DE_CAIXA")});
                                // Its own rows so far, and none of the interface thread's open unit.
                                const int minhas = sql::scalar(c, "select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO = ?",
                                                               {marca(t)}).toInt();
                                if (minhas != u + 1)
                                    throw DbError(QStringLiteral("%1 rows of its own, expected %2").arg(minhas).arg(u + 1));
                                if (sql::scalar(c, "select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO = 'principal'").toInt() != 0)
                                    throw DbError(QStringLiteral("saw the interface thread's uncommitted row"));
                            });
                        } catch (const DbError &e) {
                            const std::lock_guard lock(errosMutex);
                            erros << QStringLiteral("%1: %2").arg(nome, e.message());
                        }
                        c.close();
                    }
                    QSqlDatabase::removeDatabase(nome);
                }
            });
        for (std::thread &t : threads)
            t.join();
        // This unit is still open on its own transaction: the threads' commits came after it began.
        EXPECT_TRUE(dentroDeUnidade(db));
        EXPECT_EQ(contar("select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO starting with 'thread'"), 0);
    });
    EXPECT_EQ(erros, QStringList());
    EXPECT_EQ(contar("select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO starting with 'thread'"), kThreads * kUnits);
    EXPECT_EQ(contar("select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO = 'principal'"), 1);
    EXPECT_EQ(contar("select count(distinct COD_FLUXO_DE_CAIXA) from FLUXO_DE_CAIXA"),
              contar("select count(*) from FLUXO_DE_CAIXA"));
}

} // namespace
