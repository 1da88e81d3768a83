// "tkavlo --init-db" with travek.ini naming a Firebird server: the database is created
// there, with the deployment's credentials, as it is for the embedded engine.
#include "app/InitCommand.h"
#include "data/Conecta.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "settings/IniFile.h"
#include "settings/LocalSettings.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestInstallation.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>

using namespace tkavlo;

namespace {

QStringList runInit()
{
    QStringList lines;
    runInitCommand([&lines](const QString &l) { lines << l; });
    return lines;
}

// A private server and an installation whose travek.ini names a folder on it.
class InitCommandOnServer : public ::testing::Test {
protected:
    // When no server can be run here the test is skipped before either pointer is set; the test
    // body doesn't run then.
    void SetUp() override
    {
        QString why;
        if (!test::FirebirdServer::available(&why))
            GTEST_SKIP() << why.toStdString();
        server = std::make_unique<test::FirebirdServer>();
        ASSERT_TRUE(server->started());
        inst = std::make_unique<test::TestInstallation>(test::TestInstallation::Database::None);
    }
    // Points travek.ini at a folder on the private server. The closing slash is needed because
    // server, folder and file name are joined without a separator.
    void apontaPara(const QString &folder)
    {
        IniFile ini(inst->settingsFile());
        ini.writeString(ini::CaminhoBanco, ini::Server, server->serverPrefix());
        ini.writeString(ini::CaminhoBanco, ini::Caminho, folder + QLatin1Char('/'));
    }
    std::unique_ptr<test::FirebirdServer> server;
    std::unique_ptr<test::TestInstallation> inst;
};

TEST_F(InitCommandOnServer, CreatesTheDatabaseOnTheServerThenChangesNothing)
{
    const QString folder = server->folder() + QStringLiteral("/dados");
    // Firebird doesn't create folders for a new database, so the test makes it first.
    ASSERT_TRUE(QDir().mkpath(folder));
    apontaPara(folder);
    // Without this, finding the file after the run wouldn't prove that the run created it.
    ASSERT_FALSE(QFile::exists(folder + QStringLiteral("/KAVLO.GDB")));

    const QStringList first = runInit();
    // The reported location has to begin with the server's prefix, which shows that creation went
    // through the server. The file itself can be looked up directly because the server runs on
    // this machine.
    EXPECT_EQ(first.filter(QStringLiteral("Banco de dados criado: ") + server->serverPrefix()).size(), 1)
        << first.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/KAVLO.GDB")));

    const QStringList second = runInit();
    EXPECT_TRUE(second.filter(QStringLiteral("criad")).isEmpty()) << second.join('\n').toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Estrutura do banco já completa: nada alterado")));

    // Opened through the same settings file, as the program would, to show that the demo data
    // arrived on the server as well.
    TdmConecta module(inst->settingsFile());
    ASSERT_TRUE(module.open());
    EXPECT_EQ(sql::scalar(module.Connection(), "select count(*) from GERENCIADOR").toInt(), 2);
}

TEST_F(InitCommandOnServer, AServerThatRefusesIsReportedNotCreatedOver)
{
    // The folder exists and holds no database, so only the wrong password stands in the way.
    apontaPara(server->folder());
    // Wrong credentials: the attach fails for another reason than a missing file.
    qputenv("ISC_PASSWORD", "senha-errada");
    try {
        runInit();
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Não foi possível abrir o banco de dados"))) << e.message().toStdString();
    }
    // Put back for whatever connects later in this process. The catch above and the non-fatal
    // failure both let control reach this line.
    qputenv("ISC_PASSWORD", server->password().toUtf8());
    // A refused login must not be taken for a missing database, which would lead to creating one.
    EXPECT_FALSE(QFile::exists(server->folder() + QStringLiteral("/KAVLO.GDB")));
}

} // namespace
