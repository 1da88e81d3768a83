// Several tills numbering the same tables at the same moment, against a real
// Firebird server on loopback.
#include "data/DatabaseFile.h"
#include "data/Conecta.h"
#include "data/SchemaBuilder.h"
#include "data/Sql.h"
#include "settings/IniFile.h"
#include "settings/LocalSettings.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace tkavlo;

namespace {

int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool waitForPort(int port, int attempts = 100)
{
    for (int i = 0; i < attempts; ++i) {
        QTcpSocket sock;
        sock.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (sock.waitForConnected(200))
            return true;
        QThread::msleep(100);
    }
    return false;
}

class FirebirdServer {
public:
    FirebirdServer()
    {
        password = QString::number(QRandomGenerator::global()->generate64(), 36);
        port = freePort();
        QProcess p;
        p.start("bash", {TKAVLO_FB_SCRIPT, "start", dir.path(), QString::number(port), "SYSDBA", password});
        started = p.waitForFinished(60000) && p.exitCode() == 0 && waitForPort(port);
    }
    ~FirebirdServer()
    {
        QProcess::execute("bash", {TKAVLO_FB_SCRIPT, "stop", dir.path()});
    }
    QTemporaryDir dir;
    QString password;
    int port = 0;
    bool started = false;
};

TEST(ConcurrentNumbering, FourTillsGetUniqueGaplessNumbers)
{
    if (geteuid() != 0 || !QFile::exists("/usr/sbin/firebird"))
        GTEST_SKIP() << "needs root and firebird3.0-server to start a private server";
    FirebirdServer server;
    ASSERT_TRUE(server.started) << "Firebird server did not start";

    // Database file created and structured before the server serves it.
    const QString dbFile = server.dir.path() + "/KAVLO.GDB";
    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", server.password.toUtf8());
    const QString settings = server.dir.path() + "/travek.ini";
    IniFile ini(settings);
    ini.writeString(ini::CaminhoBanco, ini::Server, QStringLiteral("127.0.0.1/%1:").arg(server.port));
    ini.writeString(ini::CaminhoBanco, ini::Caminho, server.dir.path() + "/");
    createDatabaseFile(QStringLiteral("127.0.0.1/%1:%2").arg(server.port).arg(dbFile));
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
