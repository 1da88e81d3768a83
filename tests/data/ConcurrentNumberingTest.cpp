// Eight tills selling at the same moment against one Firebird server on loopback,
// through the real units of work of the sale screen and the NFC-e road.
#include "data/Conecta.h"
#include "data/Sql.h"
#include "tests/support/FirebirdServer.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace tkavlo;

namespace {

constexpr int kTills = 8, kSales = 5, kItems = 3;

class ConcurrentTills : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!test::FirebirdServer::available(&why))
            GTEST_SKIP() << why.toStdString();
        server = std::make_unique<test::FirebirdServer>();
        ASSERT_TRUE(server->started()) << "Firebird server did not start";
        // Forced writes off: the test is about who gets which number, not about the disk.
        settings = server->createDatabase(true, false);
        module = std::make_unique<TdmConecta>(settings);
        QString error;
        ASSERT_TRUE(module->open(&error)) << error.toStdString();
    }

    // count, distinct count, lowest and highest of `field` among the rows `where` selects.
    void expectGapless(const QString &table, const QString &field, const QString &where, int expected)
    {
        SCOPED_TRACE((table + "." + field + " " + where).toStdString());
        const sql::Row r = sql::select(module->Connection(),
                                       QStringLiteral("select count(*) as N, count(distinct %1) as D, min(%1) as LO, "
                                                      "max(%1) as HI from %2 %3").arg(field, table, where)).value(0);
        EXPECT_EQ(r.value("N").toInt(), expected);
        EXPECT_EQ(r.value("D").toInt(), expected) << "duplicates";
        EXPECT_EQ(r.value("LO").toInt(), 1);
        EXPECT_EQ(r.value("HI").toInt(), expected) << "gaps";
    }
    // Row numbers (the tables' keys) come from sequences: unique, and a unit rolled back
    // leaves a gap, which nothing reads. Document and item numbers are the gapless ones.
    void expectUnique(const QString &table, const QString &field, int expected)
    {
        SCOPED_TRACE((table + "." + field).toStdString());
        const sql::Row r = sql::select(module->Connection(),
                                       QStringLiteral("select count(*) as N, count(distinct %1) as D, min(%1) as LO "
                                                      "from %2").arg(field, table)).value(0);
        EXPECT_EQ(r.value("N").toInt(), expected);
        EXPECT_EQ(r.value("D").toInt(), expected) << "duplicates";
        EXPECT_GE(r.value("LO").toInt(), 1);
    }
    int scalar(const QString &statement) { return sql::scalar(module->Connection(), statement).toInt(); }

    std::unique_ptr<test::FirebirdServer> server;
    QString settings;
    std::unique_ptr<TdmConecta> module;
};

TEST_F(ConcurrentTills, EveryUnitIsStoredWithUniqueGaplessNumbersAndExactStock)
{
    const QList<sql::Row> estoqueInicial =
        sql::select(module->Connection(), "select COD_PRODUTO, ESTOQUE from PRODUTOS order by COD_PRODUTO");
    QList<QProcess *> tills;
    for (int i = 0; i < kTills; ++i) {
        auto *p = new QProcess;
        // Four tills per company: document numbers are contested within each company,
        // whole-table numbers and stock rows among all of them.
        p->start(TKAVLO_WORKER, {settings, QString::number(1 + i % 2), QString::number(kSales), QString::number(kItems)});
        tills << p;
    }
    for (QProcess *p : tills) {
        EXPECT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << "a unit failed: " << p->readAllStandardError().toStdString();
        delete p;
    }

    const int sales = kTills * kSales, perCompany = sales / 2;
    expectUnique("CUPOM", "SEQUENCIAL", sales);
    expectGapless("CUPOM", "COD_CUPOM", "where COD_GERENCIADOR = 1", perCompany);
    expectGapless("CUPOM", "COD_CUPOM", "where COD_GERENCIADOR = 2", perCompany);
    expectUnique("CUPOM_ITENS", "SEQUENCIAL", sales * kItems);
    expectUnique("NFCE", "SEQUENCIAL", sales);
    expectGapless("NFCE", "COD_NFCE", "where COD_GERENCIADOR = 1", perCompany);
    expectGapless("NFCE", "COD_NFCE", "where COD_GERENCIADOR = 2", perCompany);
    expectUnique("NFCE_PRODUTOS", "SEQUENCIAL", sales * kItems);
    expectUnique("FLUXO_DE_CAIXA", "COD_FLUXO_DE_CAIXA", sales);
    // Every sale and every NFC-e holds exactly its own items, numbered 1..kItems.
    for (const char *items : {"CUPOM_ITENS group by COD_GERENCIADOR, COD_CUPOM",
                              "NFCE_PRODUTOS group by COD_GERENCIADOR, COD_NFCE, COD_CUPOM"})
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from (select count(*) as N from %1 having count(*) <> %2 "
                                        "or min(COD_ITEM) <> 1 or max(COD_ITEM) <> %2)").arg(items).arg(kItems)), 0)
            << items;
    EXPECT_EQ(scalar("select count(*) from NFCE where STATUS = 1 and CSTAT = 100"), sales) << "every NFC-e authorised";
    EXPECT_EQ(scalar("select count(*) from NFCE n where not exists (select 1 from CUPOM c where "
                     "c.COD_GERENCIADOR = n.COD_GERENCIADOR and c.COD_CUPOM = n.COD_CUPOM)"), 0);

    // Stock: the start minus what was sold, each sold unit lowered exactly once.
    for (const sql::Row &p : estoqueInicial) {
        const int produto = p.value("COD_PRODUTO").toInt();
        const double vendido = sql::scalar(module->Connection(),
            "select coalesce(sum(QUANTIDADE), 0) from NFCE_PRODUTOS where COD_PRODUTO = ?", {produto}).toDouble();
        const double estoque = sql::scalar(module->Connection(),
            "select ESTOQUE from PRODUTOS where COD_PRODUTO = ?", {produto}).toDouble();
        EXPECT_DOUBLE_EQ(estoque, p.value("ESTOQUE").toDouble() - vendido) << "product " << produto;
    }
    EXPECT_EQ(scalar("select sum(QUANTIDADE) from NFCE_PRODUTOS"), sales * kItems);
}

} // namespace
