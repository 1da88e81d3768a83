// The Firebird server restarts in the middle of a sale: the till notices, says so,
// reconnects on the next action and finishes the sale.
#include "checkout/SaleBookkeeping.h"
#include "data/Conecta.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "tests/support/FirebirdServer.h"
#include "sale/ItemCupom.h"
#include "sale/SaleEntry.h"

#include <gtest/gtest.h>

using namespace tkavlo;

namespace {

TEST(Reconnection, ASaleSurvivesAServerRestartBetweenTwoScans)
{
    QString why;
    if (!test::FirebirdServer::available(&why))
        GTEST_SKIP() << why.toStdString();
    test::FirebirdServer server;
    ASSERT_TRUE(server.started());
    TdmConecta module(server.createDatabase(true, false));
    ASSERT_TRUE(module.open());
    QSqlDatabase db = module.Connection();
    const sql::Row empresa = sql::select(db, "select * from GERENCIADOR where COD_GERENCIADOR = 1").value(0);
    const sql::Row cafe = sql::select(db, "select * from PRODUTOS where COD_PRODUTO = 1").value(0);
    const Sessao sessao{db, empresa, {}, 1, true};
    SaleEntry venda(sessao, TipoDocumento::Cupom);
    venda.inicia(QString());
    auto escaneia = [&] {
        venda.adicionaItem(cafe, 1.0, 18.9);
        return venda.ultimosTotais();
    };
    escaneia();

    server.stop();
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(db.isOpen()) << "a dead connection still looks open";

    // The first action after the restart may fail; it says what happened and that it can be repeated.
    bool guardado = false;
    try {
        escaneia();
        guardado = true;
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("A conexão com o banco de dados foi perdida")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("pode ser repetida")));
    }
    if (!guardado) {
        EXPECT_NEAR(escaneia().total, 37.8, 1e-9) << "the repeated scan is stored";
    }

    // The open sale is still there and finishes.
    EXPECT_EQ(venda.itens().size(), 2);
    checkout::SaleBookkeeping(db).concluirCupom(1, venda.codCupom(), venda.totais().total);
    EXPECT_DOUBLE_EQ(sql::scalar(db, "select ESTOQUE from PRODUTOS where COD_PRODUTO = 1").toDouble(),
                     cafe.value("ESTOQUE").toDouble() - 2);
    EXPECT_EQ(sql::scalar(db, "select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO = ?",
                          {QStringLiteral("Venda Cupom Nº:%1").arg(venda.codCupom())}).toInt(), 1);
}

} // namespace
