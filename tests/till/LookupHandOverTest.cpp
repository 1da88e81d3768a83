/*
 * Checks how the search windows pass a chosen row back to whoever opened them. A test builds a
 * request from a flag, an owner window and a callback, opens a search from the main window, types
 * a text and confirms. The row then arrives in the caller's list, and for products the code also
 * lands in global strings chosen by the flag. Those strings and the window references outlive a
 * single test, so what they hold depends on the searches run before. Other tests cover cancelling,
 * callers that vanish, empty results and how windows and grids are shown.
 */
#include "tests/shell/ShellFixture.h"

#include "data/Sql.h"
#include "ui/FormRegistry.h"
#include "shell/Principal.h"
#include "till/PesquisaEmpresas.h"
#include "till/PesquisaFormasDePagamento.h"
#include "till/PesquisaProdutos.h"
#include "till/RegisterLookups.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace tkavlo::test {
namespace {

// A calling window that records what the searches hand to it.
struct Caller {
    QWidget window;
    QList<sql::Row> answers;
    // The callback captures this, so it dangles once the Caller is destroyed. The window passed
    // beside it is the part of the request that can reveal that the caller is gone.
    LookupRequest request(Solicitante flag)
    {
        return {flag, &window, [this](const sql::Row &row) { answers << row; }};
    }
};

class LookupHandOverTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        registerLookupForms();
        principal = std::make_unique<TfrmPrincipal>(db(), sql::Row{{"NOME", QStringLiteral("ADMIN")}});
        principal->show();
    }
    void TearDown() override
    {
        principal.reset();
        ShellFixture::TearDown();
    }
    // Types into the search field and presses Enter there, then Enter in the grid.
    static void buscaEConfirma(TfrmPesquisaBase *w, const QString &texto)
    {
        QTest::keyClicks(w->edtPesquisa, texto);
        QTest::keyClick(w->edtPesquisa, Qt::Key_Return);
        QTest::keyClick(w->grdPesquisa, Qt::Key_Return);
        // The search closes on confirming, so w must not be used after this helper returns; open
        // the search again instead.
        flushDeletes();
    }
    std::unique_ptr<TfrmPrincipal> principal;
};

TEST_F(LookupHandOverTest, AConfirmedProductGoesToTheCallerThatOpenedTheSearch)
{
    Caller venda;
    TfrmPesquisaProdutos *w = pesquisaProdutos(*principal, venda.request(Solicitante::ch_cadNfe));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("TRAVEK - Pesquisa Produtos"));
    EXPECT_EQ(w->lblPesquisa->text(), QStringLiteral("Pesquisar por Descrição"));
    EXPECT_EQ(w->edtPesquisa->text(), QString());
    buscaEConfirma(w, QStringLiteral("caf"));  // typed in lower case, searched in upper case

    ASSERT_EQ(venda.answers.size(), 1);
    // The same code arrives twice: as the number 2 in the row, and as the text "2" in both strings
    // that ch_cadNfe fills.
    EXPECT_EQ(venda.answers.first().value(QStringLiteral("COD_PRODUTO")).toInt(), 2);
    EXPECT_EQ(produtoSemCodigo, QStringLiteral("2"));
    EXPECT_EQ(produtoSemCodigo2, QStringLiteral("2"));
    EXPECT_TRUE(frmPesquisaProdutos.isNull()) << "the search closes and clears its reference";
}

TEST_F(LookupHandOverTest, ACancelledSearchLeavesNoRequestForTheNextSearch)
{
    Caller venda, pedidos;
    TfrmPesquisaProdutos *w = pesquisaProdutos(*principal, venda.request(Solicitante::ch_cadNfe));
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w->edtPesquisa, Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(frmPesquisaProdutos.isNull());

    // This request must fully replace the cancelled one. If venda's had stayed behind, product 312
    // would have ended up in its list.
    w = pesquisaProdutos(*principal, pedidos.request(Solicitante::ch_pedidos));
    ASSERT_NE(w, nullptr);
    w->setCriterio(TfrmPesquisaProdutos::Codigo);
    EXPECT_EQ(w->lblPesquisa->text(), QStringLiteral("Pesquisar por Código"));
    buscaEConfirma(w, QStringLiteral("312"));
    EXPECT_TRUE(venda.answers.isEmpty());
    ASSERT_EQ(pedidos.answers.size(), 1);
    EXPECT_EQ(produtoSemCodigoPe, QStringLiteral("312"));

    // Cancelar behaves like Esc.
    w = pesquisaProdutos(*principal, venda.request(Solicitante::ch_cadNfe));
    w->btnCancelar->click();
    flushDeletes();
    // By now venda has asked twice and cancelled both times, once with Esc and once with the
    // button.
    EXPECT_TRUE(venda.answers.isEmpty());
}

TEST_F(LookupHandOverTest, TheAnswerGoesToTheLatestCallerAndNeverToAClosedOne)
{
    Caller venda, orcamentos;
    {
        Caller fechada;
        // fechada dies at the end of this block while its search is still open, so the search is
        // left with a request whose window no longer exists when venda asks next.
        pesquisaProdutos(*principal, fechada.request(Solicitante::ch_cadNfe));
    }
    TfrmPesquisaProdutos *w = pesquisaProdutos(*principal, venda.request(Solicitante::ch_cadNfe));
    // Asking again while the search is open returns the same window but swaps the request, so the
    // confirmed row goes to orcamentos and venda gets nothing.
    EXPECT_EQ(w, pesquisaProdutos(*principal, orcamentos.request(Solicitante::ch_orcamentos)))
        << "one search window at a time";
    buscaEConfirma(w, QStringLiteral("ARROZ"));
    EXPECT_TRUE(venda.answers.isEmpty());
    ASSERT_EQ(orcamentos.answers.size(), 1);
    EXPECT_EQ(produtoSemCodigoOr, QStringLiteral("4"));

    // Lives on the heap so that it can be destroyed between opening the search and confirming.
    // Calling its callback after that would write into freed memory.
    auto *closing = new Caller;
    w = pesquisaProdutos(*principal, closing->request(Solicitante::ch_cadNfe));
    delete closing;
    buscaEConfirma(w, QStringLiteral("ARROZ")); // no caller left: nothing to call
    EXPECT_TRUE(frmPesquisaProdutos.isNull());
}

TEST_F(LookupHandOverTest, ConfirmingAnEmptyProductResultHandsOverNoCode)
{
    Caller venda;
    // Plants a leftover code, because the check below would prove nothing on a string that was
    // already empty.
    produtoSemCodigo = QStringLiteral("99");
    TfrmPesquisaProdutos *w = pesquisaProdutos(*principal, venda.request(Solicitante::ch_cadNfe));
    EXPECT_EQ(produtoSemCodigo, QString()) << "cleared when the search shows";
    buscaEConfirma(w, QStringLiteral("NAO EXISTE"));
    // Confirming an empty product result still calls the caller, with an empty row, so a product
    // callback has to cope with a missing COD_PRODUTO.
    ASSERT_EQ(venda.answers.size(), 1);
    EXPECT_TRUE(venda.answers.first().isEmpty());
    EXPECT_EQ(produtoSemCodigo, QString());
}

TEST_F(LookupHandOverTest, SearchesFloatOnTopUnlessChkProgIsTicked)
{
    TfrmPesquisaProdutos *floating = pesquisaProdutos(*principal, {});
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->isWindow());
    EXPECT_TRUE(floating->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(floating->windowFlags() & Qt::WindowStaysOnTopHint);
    floating->cancela();
    flushDeletes();

    // Ticked before the next search opens, which then sits inside the MDI area as a subwindow
    // instead of floating.
    principal->chkProg->setChecked(true);
    TfrmPesquisaEmpresas *child = pesquisaEmpresas(*principal, TfrmPesquisaEmpresas::kClientes, {});
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->isWindow());
    EXPECT_EQ(principal->mdiArea()->subWindowList().size(), 1);
    child->cancela();
    flushDeletes();
    // Closing has to remove the subwindow as well as the form, or an empty frame would stay in the
    // area.
    EXPECT_TRUE(principal->mdiArea()->subWindowList().isEmpty());
}

TEST_F(LookupHandOverTest, TheRepresentativeSearchHandsTheChosenRowToItsCaller)
{
    Caller orcamento;
    TfrmPesquisaEmpresas *w =
        pesquisaEmpresas(*principal, TfrmPesquisaEmpresas::kRepresentantes, orcamento.request(Solicitante::ch_orcamentos));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("TRAVEK - Pesquisa Empresas"));
    EXPECT_EQ(w->lblPesquisa->text(), QStringLiteral("Pesquisar por Descrição"));
    // click() emits the clicked signals, which setChecked() would not, so this follows the path of
    // a real user's choice.
    w->rgPesquisarPor->button(TfrmPesquisaEmpresas::Fantasia)->click();
    EXPECT_EQ(w->lblPesquisa->text(), QStringLiteral("Pesquisar por Fantasia"));
    buscaEConfirma(w, QStringLiteral("ANA"));
    ASSERT_EQ(orcamento.answers.size(), 1);
    EXPECT_EQ(orcamento.answers.first().value(QStringLiteral("COD_EMPRESA")).toInt(), 5);
    EXPECT_EQ(orcamento.answers.first().value(QStringLiteral("RAZAO_SOCIAL")).toString(), QStringLiteral("ANA PAULA FERREIRA"));

    // Nothing found: nothing handed over.
    w = pesquisaEmpresas(*principal, TfrmPesquisaEmpresas::kClientes, orcamento.request(Solicitante::ch_orcamentos));
    buscaEConfirma(w, QStringLiteral("ZZZ"));
    // The one answer is still ANA's row. Unlike the product search, an empty company result makes
    // no call, so the caller sees the same as after a cancel.
    EXPECT_EQ(orcamento.answers.size(), 1);
}

TEST_F(LookupHandOverTest, ThePaymentFormSearchShowsCodeDescriptionAndForm)
{
    Caller historico;
    TfrmPesquisaFormasDePagamento *w =
        pesquisaFormasDePagamento(*principal, historico.request(Solicitante::ch_Historico_Vendas));
    ASSERT_NE(w, nullptr);
    QTest::keyClicks(w->edtPesquisa, QStringLiteral("PIX"));
    // The two buttons take the place of the Enter presses in buscaEConfirma, which leaves room to
    // inspect the grid before the window closes. The model is therefore read only before btnOK is
    // clicked.
    w->btnPesquisar->click();
    const QAbstractItemModel *m = w->grdPesquisa->model();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Forma"));
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("17 - PIX"));
    w->btnOK->click();
    flushDeletes();
    ASSERT_EQ(historico.answers.size(), 1);
    // The key handed over is 6, not the 17 shown in the Forma column, so a caller must read the
    // row and not the displayed text.
    EXPECT_EQ(historico.answers.first().value(QStringLiteral("COD_FORMA_PAGAMENTO")).toInt(), 6);
}

TEST_F(LookupHandOverTest, TheProductGridShowsPricesWithTheDecimalComma)
{
    TfrmPesquisaProdutos *w = pesquisaProdutos(*principal, {});
    // The longer text matters: "caf" confirms product 2 in the first test, while "CAFE T" narrows
    // the result to product 1 alone.
    QTest::keyClicks(w->edtPesquisa, QStringLiteral("CAFE T"));
    QTest::keyClick(w->edtPesquisa, Qt::Key_Return);
    const QAbstractItemModel *m = w->grdPesquisa->model();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("CAFE TORRADO E MOIDO 500G"));
    // data() without a role returns the display text, so this checks what the user sees in the
    // cell, comma included.
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("18,90"));
}

} // namespace
} // namespace tkavlo::test
