/*
 * Checks the administrator authorization prompt against the demo database, with every dialog
 * answered from a script. A test queues its answers on dlg, calls autorizaAdministrador with 1 or
 * 0, and then reads back which dialogs were shown. Answers must be queued before the call, code
 * first and password second, because the call consumes them while it runs.
 */
#include "ShellFixture.h"

#include "data/Sql.h"
#include "shell/AdminAuthorization.h"

namespace tkavlo::test {
namespace {

using Kind = ScriptedDialogs::Kind;
// The trailing blank belongs to the caption, and the comparisons below are exact.
const QString kCaption = QStringLiteral("TRAVEK - Autenticação Administrador ");
const QString kInvalido = QStringLiteral("Usuário administrador inválido.");

class AdminAuthorizationTest : public ShellFixture {};

TEST_F(AdminAuthorizationTest, AnAdministratorIsNeverPrompted)
{
    EXPECT_TRUE(autorizaAdministrador(db(), 1));
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(AdminAuthorizationTest, TheCodeAndPasswordOfAnAdministratorAllowTheActionAnythingElseRefusesIt)
{
    struct Case {
        const char *codigo, *senha;
        bool autorizado;
    };
    const Case cases[] = {
        {"1", "admin", true},
        {" 1 ", "admin", true},
        {"1", "ADMIN", false},            // case-sensitive
        {"1", "admin ", false},           // exactly as stored
        {"2", "caixa", false},            // a user, not an administrator
        {"99", "admin", false},
        {"1.0", "admin", false},          // not a whole number
        {"1 OR 1=1", "admin", false},
        {"", "admin", false},
        {"99999999999", "admin", false},  // beyond an integer
        {"1", "' OR '1'='1", false},
        {"ADMIN", "admin", true},         // the login name, as at the login window
        {" admin ", "admin", true},
        {"ADMIN", "caixa", false},
        {"CAIXA", "caixa", false},        // a user's name, not an administrator's
        {"ADMIN' --", "admin", false},
    };
    for (const Case &c : cases) {
        // Shown dialogs add up across calls, so without this the second row would find four
        // prompts instead of two, and indexes 0 and 1 would point at the first row.
        dlg.clear();
        dlg.answerInput(QString::fromUtf8(c.codigo));
        dlg.answerInput(QString::fromUtf8(c.senha));
        EXPECT_EQ(autorizaAdministrador(db(), 0), c.autorizado) << c.codigo << " / " << c.senha;
        // Both prompts appear even when the code cannot match, as with "99" or "", and one message
        // covers every refusal. The assertion also protects the at(1) calls that follow.
        ASSERT_EQ(dlg.texts(Kind::Input),
                  (QStringList{QStringLiteral("Insira o Código do Administrador"),
                               QStringLiteral("Insira a Senha do Administrador")}));
        EXPECT_EQ(dlg.shown().at(0).caption, kCaption);
        EXPECT_EQ(dlg.shown().at(1).caption, kCaption);
        EXPECT_EQ(dlg.shown().at(1).passwordChar, QLatin1Char('*'));
        EXPECT_EQ(dlg.texts(Kind::Error), c.autorizado ? QStringList() : QStringList{kInvalido});
    }
    // The SQL typed into the prompts must leave the table as it was, with its two demo users.
    EXPECT_EQ(sql::scalar(db(), QStringLiteral("select count(*) from USUARIOS")).toInt(), 2);
}

TEST_F(AdminAuthorizationTest, CancellingEitherPromptAbandonsSilently)
{
    dlg.cancelInput();
    EXPECT_FALSE(autorizaAdministrador(db(), 0));
    // Cancelling the code skips the password prompt and shows no error, so a single dialog is
    // left.
    EXPECT_EQ(dlg.shown().size(), 1);

    dlg.clear();
    dlg.answerInput(QStringLiteral("1"));
    dlg.cancelInput();
    EXPECT_FALSE(autorizaAdministrador(db(), 0));
    EXPECT_EQ(dlg.shown().size(), 2);
    EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty());
}

TEST_F(AdminAuthorizationTest, EveryActionAsksAfresh)
{
    // Answers for two calls are queued up front. If the first approval were remembered, only two
    // prompts would be counted below instead of four.
    for (int i = 0; i < 2; ++i) {
        dlg.answerInput(QStringLiteral("1"));
        dlg.answerInput(QStringLiteral("admin"));
    }
    EXPECT_TRUE(autorizaAdministrador(db(), 0));
    EXPECT_TRUE(autorizaAdministrador(db(), 0));
    EXPECT_EQ(dlg.texts(Kind::Input).size(), 4);
    EXPECT_EQ(dlg.unexpected(), 0);
}

} // namespace
} // namespace tkavlo::test
