/*
 * Exercises the main window on the demo installation: what it reads when created, which commands
 * it offers, and how CriaForm opens one child window per name. Tests register window factories
 * through registra, trigger an action or call CriaForm, and compare the counters with the MDI
 * area. The company record and the till number are read at creation, so tests change the database
 * or the settings file before abre. FormRegistry outlives a single test, so every name added must
 * be noted in registered for TearDown to remove.
 */
#include "ShellFixture.h"

#include "settings/IniFile.h"
#include "settings/LocalSettings.h"
#include "data/Sql.h"
#include "shell/Brand.h"
#include "ui/FormRegistry.h"
#include "shell/Principal.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>

#include <iterator>

namespace tkavlo::test {
namespace {

using Kind = ScriptedDialogs::Kind;
const QString kNaoCriado = QStringLiteral("O formulário não foi criado. Por favor contate o desenvolvedor");

// Loads the whole USUARIOS row, which is the form in which TfrmPrincipal takes its logged-in user.
// In the demo data, code 1 is ADMIN and code 2 is CAIXA.
sql::Row usuario(QSqlDatabase db, int cod)
{
    return sql::select(db, QStringLiteral("select * from USUARIOS where COD_USUARIO = ?"), {cod}).value(0);
}

class PrincipalTest : public ShellFixture {
protected:
    std::unique_ptr<TfrmPrincipal> abre(int codUsuario = 1)
    {
        auto w = std::make_unique<TfrmPrincipal>(db(), usuario(db(), codUsuario));
        w->show();
        return w;
    }
    // Registers a window name whose factory counts the windows it makes.
    void registra(const QString &name, int *count)
    {
        registered << name;
        // The factory keeps the pointer, not the number, so the counter has to stay alive for as
        // long as the window can still be created.
        FormRegistry::add(name, [count](WindowSession &principal) -> QWidget * {
            ++*count;
            return new QWidget(principal.widget()); // a child window of the main window
        });
    }
    void TearDown() override
    {
        // The factories point at counters on the finished test's stack and must not be called
        // again. A name left behind would also make its command visible in a later test that
        // expects it hidden.
        for (const QString &n : std::as_const(registered))
            FormRegistry::remove(n);
        ShellFixture::TearDown();
    }
    QStringList registered;
};

TEST_F(PrincipalTest, CreationReadsTheCompanyTheUserAndTheTillSettings)
{
    // Both the company code and the till number have to be in place before abre, because the
    // constructor reads them. Company 2 and user 2 differ from the defaults, so values left at a
    // default would be noticed.
    codigo_gerenciador = QStringLiteral("2");
    IniFile(inst.settingsFile()).writeString(ini::Caixa, ini::CodCaixa, QStringLiteral("7"));
    auto w = abre(2);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("TRAVEK - Módulo KAVLO"));
    EXPECT_EQ(w->campoGerenciador(QStringLiteral("COD_GERENCIADOR")).toInt(), 2);
    EXPECT_EQ(w->pnlEmpresa->text(), QStringLiteral("COMERCIAL PAULISTA DE ALIMENTOS S.A."));
    EXPECT_EQ(w->pnlData->text(), TfrmPrincipal::textoData(QDate::currentDate()));
    EXPECT_EQ(w->FUsuario, QStringLiteral("CAIXA"));
    EXPECT_EQ(w->FCodUsuario, 2);
    EXPECT_EQ(cod_caixa, 7);
    EXPECT_TRUE(w->caixaValido);
    EXPECT_EQ(terminalTEF, QStringLiteral("PDV001"));
    EXPECT_EQ(versaoNFCE, QStringLiteral("4.00"));
    EXPECT_FALSE(w->chkProg->isChecked());
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(PrincipalTest, SobreNamesTheProgramAndItsVersion)
{
    auto w = abre(1);
    // Asserted rather than expected, since first() on an empty list is not allowed.
    ASSERT_EQ(w->mnuSobre->actions().size(), 1) << "an empty menu looks broken";
    w->mnuSobre->actions().first()->trigger();
    ASSERT_EQ(dlg.shown().size(), 1);
    EXPECT_TRUE(dlg.shown().first().text.contains(versaoPrograma())) << dlg.shown().first().text.toStdString();
    EXPECT_FALSE(w->chkProg->toolTip().isEmpty()) << "the unlabelled box says what it does";
}

// A plain TEST is enough, because textoData is static and needs neither a window nor a database.
TEST(PrincipalTextoData, TheStatusBarNamesTheWeekdaySundayFirst)
{
    // 10 March 2024 is a Sunday, so i = 0 gives "Domingo  10/03/2024" and i = 6 gives "Sábado
    // 16/03/2024", with two blanks between name and date.
    const QDate sunday(2024, 3, 10);
    const QStringList expected = {"Domingo", "Segunda - Feira", "Terça - Feira", "Quarta - Feira",
                                  "Quinta - Feira", "Sexta - Feira", "Sábado"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(TfrmPrincipal::textoData(sunday.addDays(i)),
                  expected.at(i) + QStringLiteral("  ") + sunday.addDays(i).toString(QStringLiteral("dd/MM/yyyy")));
}

TEST_F(PrincipalTest, ATillNumberThatIsNotAWholeNumberIsReportedAndTheWindowStaysUsable)
{
    // An empty value, letters and a decimal comma each give one error that quotes the text as
    // written, such as '1,5'. The till number then falls to 0 and caixaValido tells this apart
    // from a real number.
    for (const QString &bad : {QString(), QStringLiteral("abc"), QStringLiteral("1,5")}) {
        dlg.clear();
        IniFile(inst.settingsFile()).writeString(ini::Caixa, ini::CodCaixa, bad);
        auto w = abre();
        ASSERT_EQ(dlg.texts(Kind::Error).size(), 1) << bad.toStdString();
        EXPECT_TRUE(dlg.texts(Kind::Error).first().startsWith(QStringLiteral("'%1' não é um valor inteiro válido").arg(bad)));
        EXPECT_FALSE(w->caixaValido);
        EXPECT_EQ(cod_caixa, 0);
        EXPECT_EQ(w->FUsuario, QStringLiteral("ADMIN"));
        // The bad till number must not block the rest of the window: opening a child window still
        // works.
        int made = 0;
        registra(QStringLiteral("frmTeste"), &made);
        EXPECT_NE(w->CriaForm(QStringLiteral("frmTeste")), nullptr);
    }
}

TEST_F(PrincipalTest, CriaFormKeepsOneInstancePerNameIgnoringCase)
{
    auto w = abre();
    int made = 0;
    registra(QStringLiteral("frmCadPedidos"), &made);
    QWidget *first = w->CriaForm(QStringLiteral("frmCadPedidos"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("frmCadPedidos"));
    // The name in other letter case returns the same pointer, and so does the route through the
    // action below. The factory has therefore run once.
    EXPECT_EQ(w->CriaForm(QStringLiteral("FRMCADPEDIDOS")), first);
    w->actPedidos->trigger();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(w->mdiArea()->activeSubWindow()->widget(), first);

    first->close(); // a working window frees itself, and its frame, when it closes
    // Closing only schedules the deletion, so it has to be carried out before the MDI area is
    // checked.
    flushDeletes();
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
    EXPECT_NE(w->CriaForm(QStringLiteral("frmCadPedidos")), nullptr);
    // A second run of the factory shows that the closed window was forgotten, not handed out
    // again.
    EXPECT_EQ(made, 2);
}

TEST_F(PrincipalTest, AWindowThatCannotBeCreatedIsReportedAndTheMainWindowGoesOn)
{
    auto w = abre();
    // The names are noted by hand because these factories bypass registra, and TearDown removes
    // only what is listed.
    registered << QStringLiteral("frmFalha") << QStringLiteral("frmNulo");
    FormRegistry::add(QStringLiteral("frmFalha"),
                      [](WindowSession &) -> QWidget * { throw std::runtime_error("sem memória"); });
    FormRegistry::add(QStringLiteral("frmNulo"), [](WindowSession &) -> QWidget * { return nullptr; });
    EXPECT_EQ(w->CriaForm(QStringLiteral("frmFalha")), nullptr);
    EXPECT_EQ(w->CriaForm(QStringLiteral("frmNulo")), nullptr);
    EXPECT_EQ(w->CriaForm(QStringLiteral("frmNaoRegistrado")), nullptr);
    // A factory that throws, one that returns null and a name never registered all end in the same
    // message, once each, and the exception does not leave CriaForm.
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList(3, kNaoCriado));
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
}

// The commands the windows run through their WindowSession, by name, and the window each opens:
// a command renamed in the main window would leave a window's key doing nothing.
TEST_F(PrincipalTest, TheCommandsWindowsRunByNameOpenTheirWindows)
{
    const struct {
        const char *comando;
        const char *janela;
    } casos[] = {
        {"actFinalizaVenda", "frmCadNfeFinaliza"},
        {"actConsultaNFCe", "frmConsultaNFCe"},
        {"actSelecionaPagamento", "frmNfceSelecionaPagamento"},
        {"actProdutoSemCodigo", "frmPesquisaProdutos"},
        {"actPesquisaEmpresas", "frmPesquisaEmpresas"},
        {"actPesquisaFormasDePagamento", "frmPesquisaFormasDePagamento"},
        {"actPesquisaProdutos", "frmConsultaDePrecos"},
    };
    // Written before abre, since the window works from the company record it read at creation.
    sql::updateRows(db(), QStringLiteral("GERENCIADOR"), {{"TIPO_CUPOM", 1}}, {{"COD_GERENCIADOR", 1}});
    // One counter per row, so that a command opening the wrong window shows up as a 0 in its own
    // row.
    int feitas[std::size(casos)] = {};
    for (size_t i = 0; i < std::size(casos); ++i)
        registra(QString::fromLatin1(casos[i].janela), &feitas[i]);
    auto w = abre();
    // The commands are run through the interface that child windows use, not through the actions
    // of the main window.
    WindowSession &sessao = *w;
    for (size_t i = 0; i < std::size(casos); ++i) {
        sessao.runCommand(QString::fromLatin1(casos[i].comando));
        EXPECT_EQ(feitas[i], 1) << casos[i].comando;
        EXPECT_NE(sessao.findForm(QString::fromLatin1(casos[i].janela)), nullptr) << casos[i].comando;
    }
    const int abertas = w->mdiArea()->subWindowList().size();
    sessao.runCommand(QStringLiteral("actNaoExiste"));  // no such command: nothing happens
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), abertas);
}

TEST_F(PrincipalTest, TipoCupomThreeOpensTheSecondLayout)
{
    int first = 0, second = 0;
    registra(QStringLiteral("frmCadNFCe"), &first);
    registra(QStringLiteral("frmCadNFCe2"), &second);
    // Types 0, 1 and 2 open frmCadNFCe and only 3 opens frmCadNFCe2. Each pass needs a new main
    // window, because the type is read with the company record at creation.
    for (int tipo : {0, 1, 2, 3}) {
        sql::updateRows(db(), QStringLiteral("GERENCIADOR"), {{"TIPO_CUPOM", tipo}}, {{"COD_GERENCIADOR", 1}});
        // The registered factories keep counting into the same two variables, so they start from
        // zero in every pass.
        first = second = 0;
        auto w = abre();
        w->actNFCe->trigger();
        EXPECT_EQ(first, tipo == 3 ? 0 : 1) << tipo;
        EXPECT_EQ(second, tipo == 3 ? 1 : 0) << tipo;
        ASSERT_EQ(w->mdiArea()->subWindowList().size(), 1);
        EXPECT_EQ(w->mdiArea()->subWindowList().first()->widget()->objectName(),
                  tipo == 3 ? QStringLiteral("frmCadNFCe2") : QStringLiteral("frmCadNFCe"));
    }
}

TEST_F(PrincipalTest, RelatoriosNfceGreysOutTheHistoryInToolBarAndMenu)
{
    int made = 0;
    // With the window registered, a disabled command can only be due to the user's own setting.
    registra(QStringLiteral("frmHistoricoVendas"), &made);
    auto admin = abre(1);
    EXPECT_TRUE(admin->actHistoricoVendas->isEnabled());
    auto caixa = abre(2); // RELATORIOS_NFCE = 1
    EXPECT_FALSE(caixa->actHistoricoVendas->isEnabled());
    // The command is greyed out, not removed: it keeps its place in the tool bar and in the menu.
    EXPECT_TRUE(caixa->tlbPrincipal->actions().contains(caixa->actHistoricoVendas));
    EXPECT_TRUE(caixa->mnuDiversos->actions().contains(caixa->actHistoricoVendas));
    // Triggering a disabled QAction does nothing, so the factory is never reached.
    caixa->actHistoricoVendas->trigger();
    EXPECT_EQ(made, 0);
}

TEST_F(PrincipalTest, OnlyCommandsWhoseWindowsExistAreOnScreen)
{
    // With no child windows registered, their commands are hidden, and a menu whose commands are
    // all hidden disappears too. actSair opens no child window and stays.
    auto w = abre();
    EXPECT_FALSE(w->actNFCe->isVisible());
    EXPECT_FALSE(w->mnuDiversos->menuAction()->isVisible());
    EXPECT_TRUE(w->tlbPrincipal->actions().contains(w->actSair));
    int made = 0;
    registra(QStringLiteral("frmCadOrcamentos"), &made);
    // The window already exists when the name is registered, so visibility has to be worked out
    // again. One visible command is enough to bring its menu back.
    w->atualizaComandos();
    EXPECT_TRUE(w->actCadOrcamentos->isVisible());
    EXPECT_TRUE(w->mnuDiversos->menuAction()->isVisible());
}

TEST_F(PrincipalTest, AtualizaGerenciadorRereadsTheCompanyRecord)
{
    auto w = abre();
    sql::updateRows(db(), QStringLiteral("GERENCIADOR"), {{"RAZAO_SOCIAL", QStringLiteral("MERCADINHO NOVO LTDA")}},
                    {{"COD_GERENCIADOR", 1}});
    // The main window keeps its own copy of the record, so the update stays unseen until the
    // action reads it again, which also refreshes the panel text.
    EXPECT_EQ(w->campoGerenciador(QStringLiteral("RAZAO_SOCIAL")).toString(), QStringLiteral("MERCADINHO BOA VISTA LTDA"));
    w->actAtualizaGerenciador->trigger();
    EXPECT_EQ(w->campoGerenciador(QStringLiteral("RAZAO_SOCIAL")).toString(), QStringLiteral("MERCADINHO NOVO LTDA"));
    EXPECT_EQ(w->pnlEmpresa->text(), QStringLiteral("MERCADINHO NOVO LTDA"));
}

} // namespace
} // namespace tkavlo::test
