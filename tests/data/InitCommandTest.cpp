/*
 * Runs the init command on temporary installations and checks the lines it reports against what it
 * leaves on disk and in the database. The command receives only a line receiver, so each test
 * builds its TestInstallation first. Several tests run it twice, since a repeated run must neither
 * create nor overwrite anything. Failures arrive as DbError, and file digests taken before and
 * after show that a file was left alone. The last test covers how the database location is put
 * together from the settings.
 */
#include "settings/IniFile.h"
#include "app/InitCommand.h"
#include "data/Conecta.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "tests/support/TestInstallation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tkavlo;

namespace {

// A DbError passes straight through to the caller, and the lines gathered so far are lost with it.
QStringList runInit()
{
    QStringList lines;
    runInitCommand([&lines](const QString &l) { lines << l; });
    return lines;
}

QByteArray digest(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

TEST(InitCommand, CreatesTheDemoInstallationOnceAndThenChangesNothing)
{
    test::TestInstallation inst(test::TestInstallation::Database::None);
    const QStringList first = runInit();
    EXPECT_TRUE(first.filter("Banco de dados criado").size() == 1) << first.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(inst.file("Dados/KAVLO.GDB")));
    EXPECT_EQ(IniFile(inst.settingsFile()).readString("CAIXA", "COD_CAIXA"), "1");

    const QStringList second = runInit();
    EXPECT_TRUE(second.contains("Estrutura do banco já completa: nada alterado")) << second.join('\n').toStdString();
    EXPECT_TRUE(second.contains("Dados já existentes: demonstração não carregada"));
    // The stem "criad" catches both criado and criada, so a creation message of either gender
    // fails the test.
    EXPECT_TRUE(second.filter("criad").isEmpty()) << second.join('\n').toStdString();

    // The data is counted after both runs, so two companies also means that the second run added
    // none.
    TdmConecta module(inst.settingsFile());
    ASSERT_TRUE(module.open());
    QSqlDatabase db = module.Connection();
    EXPECT_EQ(sql::scalar(db, "select count(*) from GERENCIADOR").toInt(), 2);
    EXPECT_EQ(sql::scalar(db, "select TIPO_CUPOM from GERENCIADOR where COD_GERENCIADOR = 1").toInt(), 1);
    EXPECT_EQ(sql::scalar(db, "select count(*) from USUARIOS where TIPO_USUARIO = 1").toInt(), 1);
    EXPECT_GT(sql::scalar(db, "select count(*) from PRODUTOS where SEM_GTIN = 1").toInt(), 0);
    EXPECT_GT(sql::scalar(db, "select count(*) from PRODUTOS where SUBST_TRIB = 1").toInt(), 0);
}

TEST(InitCommand, KeepsAnExistingSettingsFileAndItsForeignSections)
{
    test::TestInstallation inst(test::TestInstallation::Database::None);
    // The folder has to exist beforehand: the command reports a missing one as an error and
    // doesn't create it.
    QDir().mkpath(inst.file("Banco"));
    QFile f(inst.settingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Section and keys are in lower case and the terminal code is no number. The command must find
    // the first and leave the second as it is.
    f.write(("[OUTRO]\nX=1\n[caminho_banco]\nserver=\ncaminho=" + inst.file("Banco/") + "\n[CAIXA]\nCOD_CAIXA=abc\n").toUtf8());
    // Closing writes the buffered text out before the command reads the file.
    f.close();
    runInit();
    EXPECT_TRUE(QFile::exists(inst.file("Banco/KAVLO.GDB")));
    EXPECT_EQ(IniFile(inst.settingsFile()).readString("OUTRO", "X"), "1");
    EXPECT_EQ(IniFile(inst.settingsFile()).readString("CAIXA", "COD_CAIXA"), "abc");
}

// An installation set up with an earlier schema package gets the project's document schemas
// and keeps files of its own; a second run changes nothing.
TEST(InitCommand, SchemasFolderIsBroughtToTheProjectPackage)
{
    test::TestInstallation inst(test::TestInstallation::Database::None);
    const QString schemas = inst.file("Schemas/");
    QDir().mkpath(schemas);
    // A failed assertion in here leaves only the lambda, and the test goes on.
    const auto write = [](const QString &file, const QByteArray &text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Two files carry names from the project package with old content, and the third has a name
    // the package lacks. The first two must be replaced and the third kept.
    write(schemas + "nfe_v4.00.xsd", "<!-- PL_010b -->");
    write(schemas + "leiauteNFe_v4.00.xsd", "<!-- PL_010b -->");
    write(schemas + "outro_v1.00.xsd", "<!-- da instalação -->");
    const QByteArray own = digest(schemas + "outro_v1.00.xsd");

    const QStringList first = runInit();
    EXPECT_EQ(first.filter("Schemas oficiais copiados").size(), 1) << first.join('\n').toStdString();
    const QString project = QStringLiteral(TKAVLO_SCHEMAS_SOURCE "/");
    // The last two names weren't in the folder before, so the loop covers files added as well as
    // files replaced.
    for (const char *name : {"nfe_v4.00.xsd", "leiauteNFe_v4.00.xsd", "tiposBasico_v4.00.xsd", "enviNFe_v4.00.xsd"})
        EXPECT_EQ(digest(schemas + name), digest(project + name)) << name;
    EXPECT_EQ(digest(schemas + "outro_v1.00.xsd"), own);

    const QStringList second = runInit();
    // When all the schemas already match, the command doesn't mention them at all.
    EXPECT_TRUE(second.filter("Schemas").isEmpty()) << second.join('\n').toStdString();
}

TEST(InitCommand, BadLocationsGiveAMessageAndTouchNothing)
{
    test::TestInstallation inst(test::TestInstallation::Database::None);
    const QString notADatabase = inst.file("lixo/");
    QDir().mkpath(notADatabase);
    {
        // The block closes the file, so its whole content is on disk before the digest is taken.
        QFile junk(notADatabase + "KAVLO.GDB");
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(20000, 'x'));
    }
    const QByteArray before = digest(notADatabase + "KAVLO.GDB");

    struct Case { QString server, caminho, expected; };
    // In turn: a missing folder, a file that is there but is no database, and a server address on
    // port 1 of loopback that can't be attached to. Only the first has its own message; the other
    // two share one.
    const Case cases[] = {
        {"", inst.file("nao/existe/"), "A pasta do banco de dados não existe"},
        {"", notADatabase, "Não foi possível abrir o banco de dados"},
        {"127.0.0.1/1:", "/tmp/", "Não foi possível abrir o banco de dados"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caminho.toStdString());
        IniFile ini(inst.settingsFile());
        ini.writeString("CAMINHO_BANCO", "SERVER", c.server);
        ini.writeString("CAMINHO_BANCO", "CAMINHO", c.caminho);
        try {
            runInit();
            // Non-fatal, so the remaining locations are still tried.
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << e.message().toStdString();
        }
    }
    EXPECT_EQ(digest(notADatabase + "KAVLO.GDB"), before);
    // Not even the upper part of the missing path may appear.
    EXPECT_FALSE(QDir(inst.file("nao")).exists());
}

TEST(Connection, LocationIsServerPlusFolderPlusFileName)
{
    test::TestInstallation inst(test::TestInstallation::Database::None);
    IniFile ini(inst.settingsFile());
    // The three parts are joined as they stand. "servidor:" counts as remote but the drive letter
    // in "C:" doesn't, and "servidor" without its colon runs into the folder and becomes a local
    // path.
    const std::tuple<const char *, const char *, const char *, bool> cases[] = {
        {"", "C:\\TRAVEK\\Dados\\", "C:\\TRAVEK\\Dados\\KAVLO.GDB", false},
        {"servidor:", "/srv/dados/", "servidor:/srv/dados/KAVLO.GDB", true},
        {"servidor", "/srv/", "servidor/srv/KAVLO.GDB", false}, // no separator is inserted
    };
    for (const auto &[server, caminho, expected, remote] : cases) {
        ini.writeString("caminho_banco", "server", server);
        ini.writeString("CAMINHO_BANCO", "CAMINHO", caminho);
        EXPECT_EQ(TdmConecta::databaseLocation(inst.settingsFile()), expected);
        EXPECT_EQ(TdmConecta::isRemote(expected), remote) << expected;
    }
    // The settings still hold the last case, servidor/srv/KAVLO.GDB, which names no existing
    // database. Unlike the init command, open returns false and fills in the text.
    TdmConecta module(inst.settingsFile());
    QString error;
    EXPECT_FALSE(module.open(&error));
    EXPECT_TRUE(error.startsWith("Não foi possível abrir o banco de dados")) << error.toStdString();
}

} // namespace
