/*
 * Drives the login window through its fields, buttons and keys, then checks what it leaves behind:
 * the dialog result, the published company code, the user row and the remembered credentials. Most
 * tests open a window with abre, fill it with digita, click a button and read the window, dlg and
 * the settings file. That file and the key file belong to the test's installation, so a second
 * window opened in the same test starts from what the first one saved.
 */
#include "ShellFixture.h"

#include "settings/IniFile.h"
#include "settings/LocalSettings.h"
#include "shell/Autenticacao.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tkavlo::test {
namespace {

using Kind = ScriptedDialogs::Kind;

class AutenticacaoTest : public ShellFixture {
protected:
    // Each call builds a new object over the same key file and machine id, so a value protected by
    // a test can be read by the window it opens, and the other way round.
    PasswordProtector protector() const
    {
        return PasswordProtector(inst.file(QStringLiteral("cfg/senha.key")), inst.file(QStringLiteral("machine-id")));
    }
    std::unique_ptr<TfrmAutenticacao> abre()
    {
        auto w = std::make_unique<TfrmAutenticacao>(db(), protector());
        w->show();
        return w;
    }
    // The user name is sent as key strokes so that the field's own handling of typing runs, which
    // is where "caixa" becomes "CAIXA". Key strokes add to existing text, hence the clear first.
    // The password is set directly, since nothing is done to its letters.
    void digita(TfrmAutenticacao &w, const QString &usuario, const QString &senha, bool gravar)
    {
        w.eUsuario->clear();
        QTest::keyClicks(w.eUsuario, usuario);
        w.eSenha->setText(senha);
        w.ckbGravarSenha->setChecked(gravar);
    }
    QString ini(const QString &key) const { return IniFile(inst.settingsFile()).readString(ini::Autenticacao, key); }
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Protected values depend on this id, so a fixed one inside the installation keeps the
        // tests independent of the host they run on.
        QFile id(inst.file(QStringLiteral("machine-id")));
        ASSERT_TRUE(id.open(QIODevice::WriteOnly));
        id.write("3d1219c7c4c5404aaa1f6d2a48adfda4\n");
        // The base SetUp has just put "1" here. Emptied afterwards, a later "1" can only have come
        // from the login, and an empty value proves that none took place.
        codigo_gerenciador.clear();
    }
};

TEST_F(AutenticacaoTest, ALowerCaseUserNameIsTypedInUpperCaseAndLogsIn)
{
    auto w = abre();
    EXPECT_EQ(w->lblEmpresa->text(), QStringLiteral("MERCADINHO BOA VISTA LTDA"));
    digita(*w, QStringLiteral("caixa"), QStringLiteral("caixa"), false);
    EXPECT_EQ(w->eUsuario->text(), QStringLiteral("CAIXA"));
    w->bbtnOK->click();

    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->isVisible());
    // Nobody touched the company selector, so the first company, code 1, is the one published.
    EXPECT_EQ(codigo_gerenciador, QStringLiteral("1"));
    EXPECT_EQ(w->usuario().value(QStringLiteral("COD_USUARIO")).toInt(), 2);
    EXPECT_EQ(w->pbSplash->value(), 100);
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(AutenticacaoTest, WrongUserOrPasswordKeepsTheWindowOpenAsOftenAsTried)
{
    struct Case {
        const char *usuario, *senha, *mensagem, *foco;
    };
    const Case cases[] = {
        {"NINGUEM", "admin", "Usuário Inválido", "eUsuario"},
        {"", "", "Usuário Inválido", "eUsuario"},
        {"ADMIN", "ADMIN", "Senha Inválida", "eSenha"},     // differs only in letter case
        {"ADMIN", "admin ", "Senha Inválida", "eSenha"},    // trailing blank is a different password
        {"ADMIN' OR '1'='1", "x", "Usuário Inválido", "eUsuario"},
    };
    // One window serves all the rows and the final good login, which shows that a refusal leaves
    // it usable. An unknown name puts the focus back on eUsuario, a wrong password on eSenha.
    auto w = abre();
    for (const Case &c : cases) {
        dlg.clear();
        digita(*w, QString::fromUtf8(c.usuario), QString::fromUtf8(c.senha), false);
        w->bbtnOK->click();
        EXPECT_EQ(dlg.texts(Kind::Error), QStringList{QString::fromUtf8(c.mensagem)}) << c.usuario;
        EXPECT_EQ(w->focusWidget()->objectName(), QString::fromLatin1(c.foco)) << c.usuario;
        // What was typed is selected, so the next try replaces it instead of adding to it.
        const auto *campo = qobject_cast<QLineEdit *>(w->focusWidget());
        ASSERT_NE(campo, nullptr);
        EXPECT_EQ(campo->selectedText(), campo->text()) << c.usuario;
        EXPECT_NE(w->result(), QDialog::Accepted);
        // A refused login must not publish a company, even though one is already selected in the
        // window.
        EXPECT_TRUE(codigo_gerenciador.isEmpty());
    }
    dlg.clear();
    // Typed in lower case on purpose: the earlier failures must not have disturbed the
    // upper-casing, and the row found is that of ADMIN.
    digita(*w, QStringLiteral("admin"), QStringLiteral("admin"), false);
    w->bbtnOK->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->usuario().value(QStringLiteral("NOME")).toString(), QStringLiteral("ADMIN"));
}

TEST_F(AutenticacaoTest, GravarSenhaRemembersWhatWasTypedEvenAWrongPasswordOnlyInProtectedForm)
{
    {
        // This window is destroyed at the end of the block, so what the second one shows can only
        // come from the settings file.
        auto w = abre();
        EXPECT_FALSE(w->ckbGravarSenha->isChecked());
        digita(*w, QStringLiteral("ADMIN"), QStringLiteral("errada"), true);
        w->bbtnOK->click();
        // The login fails here, yet the credentials are saved: saving follows the tick box, not
        // the outcome.
        EXPECT_EQ(dlg.texts(Kind::Error), QStringList{QStringLiteral("Senha Inválida")});
    }
    EXPECT_EQ(ini(ini::Usuario), QStringLiteral("ADMIN"));
    EXPECT_FALSE(ini(ini::Senha).isEmpty());
    EXPECT_FALSE(ini(ini::Senha).contains(QStringLiteral("errada")));

    auto again = abre();
    EXPECT_EQ(again->eUsuario->text(), QStringLiteral("ADMIN"));
    EXPECT_EQ(again->eSenha->text(), QStringLiteral("errada"));
    EXPECT_TRUE(again->ckbGravarSenha->isChecked());
    EXPECT_EQ(again->eSenha->echoMode(), QLineEdit::Password);
}

TEST_F(AutenticacaoTest, WithoutGravarSenhaASuccessfulLoginForgetsTheRememberedCredentials)
{
    // Plants remembered credentials directly, with the password in protected form, so that the
    // test needs no earlier login.
    IniFile(inst.settingsFile()).writeString(ini::Autenticacao, ini::Usuario, QStringLiteral("ADMIN"));
    IniFile(inst.settingsFile()).writeString(ini::Autenticacao, ini::Senha, protector().protect(QStringLiteral("admin")));
    {
        auto w = abre();
        // Proves that the planted password was decrypted into the field. The login below relies on
        // it, as only the tick box is changed before the click.
        ASSERT_EQ(w->eSenha->text(), QStringLiteral("admin"));
        w->ckbGravarSenha->setChecked(false);
        w->bbtnOK->click();
        EXPECT_EQ(w->result(), QDialog::Accepted);
    }
    // Both entries must go. A name left behind would still fill the next window.
    EXPECT_EQ(ini(ini::Usuario), QString());
    EXPECT_EQ(ini(ini::Senha), QString());
    auto again = abre();
    EXPECT_EQ(again->eUsuario->text(), QString());
    EXPECT_EQ(again->eSenha->text(), QString());
    EXPECT_FALSE(again->ckbGravarSenha->isChecked());
}

TEST_F(AutenticacaoTest, ARememberedPasswordThatCannotBeDecryptedShowsEmpty)
{
    // Same machine id but another key file, so the key alone makes this value unreadable to the
    // window's protector.
    const QString fromElsewhere =
        PasswordProtector(inst.file(QStringLiteral("outra/senha.key")), inst.file(QStringLiteral("machine-id")))
            .protect(QStringLiteral("admin"));
    IniFile(inst.settingsFile()).writeString(ini::Autenticacao, ini::Usuario, QStringLiteral("ADMIN"));
    IniFile(inst.settingsFile()).writeString(ini::Autenticacao, ini::Senha, fromElsewhere);
    auto w = abre();
    EXPECT_EQ(w->eUsuario->text(), QStringLiteral("ADMIN"));
    EXPECT_EQ(w->eSenha->text(), QString());
    // The name survives, but with no password recovered the box starts unticked, and no error
    // stops the user from typing it again.
    EXPECT_FALSE(w->ckbGravarSenha->isChecked());
}

TEST_F(AutenticacaoTest, TheCompanyChosenBeforeLoginIsPublishedAndTheSelectorStopsAtTheEnds)
{
    auto w = abre();
    ASSERT_EQ(w->empresas().size(), 2);
    // The window opens on index 0, where there is nothing before the current company.
    EXPECT_FALSE(w->btnEmpresaAnterior->isEnabled());
    w->btnEmpresaProxima->click();
    // The index goes from 0 to 1 on the first click and stays at 1 on the second, instead of
    // wrapping round to the first company.
    w->btnEmpresaProxima->click(); // already at the last company
    EXPECT_EQ(w->lblEmpresa->text(), QStringLiteral("COMERCIAL PAULISTA DE ALIMENTOS S.A."));
    EXPECT_EQ(w->empresaAtual(), 1);
    digita(*w, QStringLiteral("CAIXA"), QStringLiteral("caixa"), false);
    w->bbtnOK->click();
    // This is the company's own code, "2", not its list index, which is 1.
    EXPECT_EQ(codigo_gerenciador, QStringLiteral("2"));
}

TEST_F(AutenticacaoTest, EnterMovesThroughTheFieldsAndPressesLoginWhenItHasTheFocus)
{
    // Return walks from eUsuario to eSenha, ckbGravarSenha and bbtnOK, one step per key. Only the
    // fourth one, pressed on the button itself, logs in.
    auto w = abre();
    QTest::keyClicks(w->eUsuario, QStringLiteral("admin"));
    QTest::keyClick(w->eUsuario, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->eSenha);
    w->eSenha->setText(QStringLiteral("admin"));
    QTest::keyClick(w->eSenha, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->ckbGravarSenha);
    EXPECT_NE(w->result(), QDialog::Accepted) << "Enter in a field does not log in";
    QTest::keyClick(w->ckbGravarSenha, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->bbtnOK);
    QTest::keyClick(w->bbtnOK, Qt::Key_Return);
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(AutenticacaoTest, CancelarEndsWithoutALogin)
{
    auto w = abre();
    w->bbtnCancelar->click();
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_TRUE(w->usuario().isEmpty());
    EXPECT_TRUE(codigo_gerenciador.isEmpty());
}

TEST_F(AutenticacaoTest, ADatabaseThatGoesAwayIsReportedAndTheWindowStaysOpen)
{
    auto w = abre();
    // The connection is closed before the file is renamed, because an open handle would go on
    // reading the renamed file and the login would succeed.
    db().close();
    ASSERT_TRUE(QFile::rename(inst.databaseFile(), inst.databaseFile() + QStringLiteral(".fora")));
    digita(*w, QStringLiteral("ADMIN"), QStringLiteral("admin"), false);
    w->bbtnOK->click();
    ASSERT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(QStringLiteral("banco de dados")));
    EXPECT_NE(w->result(), QDialog::Accepted);

    // Opened while the database is away: the company list stays empty.
    dlg.clear();
    // Construction itself meets the missing database here. It must end in one reported error and a
    // window with no companies, not in an exception.
    auto semBanco = abre();
    EXPECT_TRUE(semBanco->empresas().isEmpty());
    EXPECT_EQ(dlg.texts(Kind::Error).size(), 1);
}

} // namespace
} // namespace tkavlo::test
