/*
 * Checks that the main window's TEF command opens one console and keeps reusing it: it is shown,
 * minimised, closed and asked for again, and must be the same object throughout.
 */
#include "tef/RegisterTef.h"
#include "tef/TFormPrincipal.h"

#include "data/Sql.h"
#include "ui/FormRegistry.h"
#include "shell/Principal.h"
#include "tests/shell/ShellFixture.h"

#include <QAction>

namespace tkavlo::test {

TEST_F(ShellFixture, ComandoTefAbreUmConsoleQueSoSeEscondeAoFechar)
{
    registerTefForms();
    const auto usuario = sql::select(db(), QStringLiteral("select * from USUARIOS where COD_USUARIO = ?"), {1}).value(0);
    TfrmPrincipal principal(db(), usuario);
    principal.show();
    ASSERT_TRUE(principal.actTEF->isEnabled());
    principal.actTEF->trigger();
    auto *console = qobject_cast<tef::TFormPrincipal *>(principal.findForm(QStringLiteral("FormPrincipal")));
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->windowTitle(), QStringLiteral("TEF API - Demo"));
    EXPECT_TRUE(console->paginaOperacao());
    EXPECT_FALSE(console->isMinimized()) << "opened from the menu, the console is seen (no task bar needed)";
    console->showMinimized();
    principal.actTEF->trigger();
    EXPECT_FALSE(console->isMinimized()) << "the menu brings a minimised console back";
    console->close();
    // Runs any deletion that close() may have scheduled; without it, a console about to be
    // destroyed could still be found below.
    flushDeletes();
    principal.actTEF->trigger();
    EXPECT_EQ(principal.findForm(QStringLiteral("FormPrincipal")), console);
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Error).isEmpty());
    // The console outlives its closing, so the test deletes it and drops its registration to leave
    // nothing for later tests.
    delete console;
    FormRegistry::remove(QStringLiteral("FormPrincipal"));
}

} // namespace tkavlo::test
