// Several tills numbering the same tables at the same moment, against a real
// Firebird server on loopback.
#include "data/DatabaseFile.h"
#include "data/Conecta.h"
#include "data/SchemaBuilder.h"
#include "data/Sql.h"
#include "app/IniFile.h"
#include "app/LocalSettings.h"
#include "tests/support/FirebirdServer.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace tkavlo;

namespace {

TEST(ConcurrentNumbering, FourTillsGetUniqueGaplessNumbers)
{
    if (!test::FirebirdServer::available())
        GTEST_SKIP() << "needs root and firebird3.0-server to start a private server";
    test::FirebirdServer server;
    ASSERT_TRUE(server.started()) << "Firebird server did not start";

    // Database file created and structured before the server serves it.
    const QString dbFile = server.folder() + "/KAVLO.GDB";
    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", server.password().toUtf8());
    const QString settings = server.folder() + "/travek.ini";
    IniFile ini(settings);
    ini.writeString(ini::CaminhoBanco, ini::Server, server.serverPrefix());
    ini.writeString(ini::CaminhoBanco, ini::Caminho, server.folder() + "/");
    createDatabaseFile(server.serverPrefix() + dbFile);
    TdmConecta module(settings);
    QString error;
    ASSERT_TRUE(module.open(&error)) << error.toStdString();
    QSqlDatabase db = module.Connection();
    applySchema(db);

    constexpr int kTills = 4, kSales = 25, kItems = 3;
    QList<QProcess *> tills;
    for (int i = 0; i < kTills; ++i) {
        auto *p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Two tills per company: document numbers are contested within each company.
        p->start(TKAVLO_WORKER, {settings, QString::number(1 + i % 2), QString::number(kSales), QString::number(kItems)});
        tills << p;
    }
    for (QProcess *p : tills) {
        EXPECT_TRUE(p->waitForFinished(240000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        delete p;
    }

    const int sales = kTills * kSales;
    auto gapless = [&](const QString &table, const QString &field, const QString &where, int expected) {
        SCOPED_TRACE((table + "." + field + " " + where).toStdString());
        const auto row = sql::select(db, QStringLiteral("select count(*) as N, count(distinct %1) as D, min(%1) as LO, max(%1) as HI from %2 %3")
                                             .arg(field, table, where)).first();
        EXPECT_EQ(row.value("N").toInt(), expected);
        EXPECT_EQ(row.value("D").toInt(), expected);
        EXPECT_EQ(row.value("LO").toInt(), 1);
        EXPECT_EQ(row.value("HI").toInt(), expected);
    };
    gapless("CUPOM", "SEQUENCIAL", "", sales);
    gapless("CUPOM", "COD_CUPOM", "where COD_GERENCIADOR = 1", sales / 2);
    gapless("CUPOM", "COD_CUPOM", "where COD_GERENCIADOR = 2", sales / 2);
    gapless("CUPOM_ITENS", "SEQUENCIAL", "", sales * kItems);
    gapless("FLUXO_DE_CAIXA", "COD_FLUXO_DE_CAIXA", "", sales);
    // Every sale holds exactly its own items, numbered 1..kItems.
    EXPECT_EQ(sql::scalar(db, QStringLiteral("select count(*) from (select COD_GERENCIADOR, COD_CUPOM from CUPOM_ITENS "
                                             "group by 1, 2 having count(*) <> %1 or min(COD_ITEM) <> 1 or max(COD_ITEM) <> %1)")
                                  .arg(kItems)).toInt(), 0);
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
}

} // namespace
