#include "shell/Autenticacao.h"
#include "shell/Principal.h"
#include "ui/ProcessValues.h"
#include "ui/ScriptedDialogs.h"
#include "shell/StartUp.h"
#include "tests/support/TestInstallation.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace tkavlo::test {
namespace {

// The whole start-up sequence on a demo installation; the login window is driven
// from the event loop once it is up.
TEST(StartUpTest, CancellingTheLoginEndsWithoutAMainWindowAndALoginOpensIt)
{
    TestInstallation inst;
    ScriptedDialogs dlg;
    bool mainWindowSeen = false;

    QTimer::singleShot(0, [] { frmAutenticacao->bbtnCancelar->click(); });
    EXPECT_EQ(runTill(), 0);
    EXPECT_TRUE(frmPrincipal.isNull());

    QTimer::singleShot(0, [&mainWindowSeen] {
        frmAutenticacao->eUsuario->setText(QStringLiteral("CAIXA"));
        frmAutenticacao->eSenha->setText(QStringLiteral("caixa"));
        frmAutenticacao->bbtnOK->click();
        // Runs once the main window's message loop is up.
        QTimer::singleShot(0, [&mainWindowSeen] {
            mainWindowSeen = !frmPrincipal.isNull() && frmPrincipal->isVisible()
                          && frmPrincipal->FUsuario == QStringLiteral("CAIXA") && frmAutenticacao->isHidden();
            frmPrincipal->actSair->trigger();
        });
    });
    EXPECT_EQ(runTill(), 0);
    EXPECT_TRUE(mainWindowSeen);
    EXPECT_EQ(codigo_gerenciador, QStringLiteral("1"));
    EXPECT_TRUE(dlg.shown().isEmpty());
}

} // namespace
} // namespace tkavlo::test
