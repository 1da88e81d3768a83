/*
 * Drives the order and quotation entry windows by keystrokes and checks the database rows, the
 * stock, the cash flow and the text of the receipt they leave behind. A test opens a window
 * through the main window's commands, starts a document with F2, scans products, and concludes it
 * in the finishing window that F9 brings up. Dialogs are answered from a queue, so answers have to
 * be queued before the key that raises the question. The receipt output is one static setting of
 * ConclusaoPedido, which the fixture points at a PDF file and clears again. Loops over several
 * cases drop the main window first, so that no open document carries over.
 */
#include "tests/till/SaleFixture.h"

#include "orders/CadOrcamentos.h"
#include "orders/CadPedidos.h"
#include "orders/ConclusaoPedido.h"
#include "orders/FinalizaPedido.h"
#include "orders/RegisterOrders.h"
#include "settings/IniFile.h"
#include "settings/InstallFolder.h"
#include "settings/LocalSettings.h"
#include "PrintTestKit.h"
#include "reports/ReportPreviewDialog.h"
#include "till/PesquisaProdutos.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

namespace tkavlo::test {
namespace {

const QString kCafe = QStringLiteral("7891000000014");   // 18,90
const QString kArroz = QStringLiteral("7891000000045");  // 24,90

// The order and quotation windows of company 1 opened through the main window's commands;
// receipts go to a PDF file.
class PedidosTest : public SaleFixture {
protected:
    // The base fixture is set up first, then the order forms are registered and receipts are sent
    // to a file, so no printer is needed.
    void SetUp() override
    {
        SaleFixture::SetUp();
        registerOrderForms();
        // The lambda keeps this fixture's address while the setting itself is static, so it must
        // not outlive the test: TearDown clears it.
        ConclusaoPedido::setSaida([this](const reports::Report &r) { r.exportPdf(pdf()); });
    }
    void TearDown() override
    {
        // Cleared before the base tears down, while the fixture the lambda points to is still
        // whole.
        ConclusaoPedido::setSaida({});
        SaleFixture::TearDown();
    }
    QString pdf() const { return pasta.filePath(QStringLiteral("recibo.pdf")); }
    // Triggers the menu command and returns the window it opened, as the base type that both kinds
    // share. A null result is reported with EXPECT, because ASSERT cannot be used in a function
    // that returns a value; callers therefore assert on the pointer before using it.
    TelaPedido *abreTela(bool orcamento)
    {
        abre();
        (orcamento ? principal->actCadOrcamentos : principal->actPedidos)->trigger();
        // The cast gives both branches one type; the pointers come from two different window
        // classes.
        TelaPedido *t = orcamento ? static_cast<TelaPedido *>(frmCadOrcamentos.data()) : frmCadPedidos.data();
        EXPECT_NE(t, nullptr);
        return t;
    }
    // Types the code and ends it with Return, as a barcode scanner would. With no document open
    // this raises an error instead of adding a line.
    void escaneia(TelaPedido *t, const QString &codigo)
    {
        QTest::keyClicks(t->edtCodigoBarras, codigo);
        QTest::keyClick(t->edtCodigoBarras, Qt::Key_Return);
    }
    // Queues the two answers in the order F8 asks for them, first the line number and then the
    // discount. The value is an amount such as 1,00 or, with a leading percent sign, a percentage
    // such as %10.
    void desconto(TelaPedido *t, const QString &item, const QString &valor)
    {
        dlg.answerInput(item);
        dlg.answerInput(valor);
        QTest::keyClick(t->edtCodigoBarras, Qt::Key_F8);
    }
    // F2, cafe + arroz.
    void doisItens(TelaPedido *t)
    {
        QTest::keyClick(t->edtCodigoBarras, Qt::Key_F2);
        escaneia(t, kCafe);
        escaneia(t, kArroz);
    }
    // Returns the finishing window, searched by type below the main window, or null when F9 was
    // refused. After a window has been concluded, flushDeletes has to run before a search can be
    // relied on to find nothing.
    FinalizaPedido *finalizacao(TelaPedido *t)
    {
        QTest::keyClick(t->edtCodigoBarras, Qt::Key_F9);
        return principal->findChild<FinalizaPedido *>();
    }
    // Table and column names cannot be bound as parameters, so they are put into the text, while
    // the document number is bound. The sort by NRO_ITEM makes index 0 the first line of the
    // document.
    QList<sql::Row> linhas(const QString &tabela, const QString &numero, int cod)
    {
        return sql::select(db(), QStringLiteral("select * from %1 where %2 = ? and COD_GERENCIADOR = 1 order by NRO_ITEM")
                                     .arg(tabela, numero), {cod});
    }
    // Queries the database at each call, so a value kept from before an action can be compared
    // with a fresh one after it.
    double estoque(int produto)
    {
        return sql::scalar(db(), "select ESTOQUE from PRODUTOS where COD_PRODUTO = ?", {produto}).toDouble();
    }

    // Google Test builds a new fixture for each test, so a receipt left by one test cannot satisfy
    // the check of another.
    QTemporaryDir pasta;
};

// Follows one order from the first scan to the printed receipt. The same amounts are checked in
// the window, the tables and the PDF: 18,90 + 22,41 + 5,00 = 46,31, and 50,00 in cash leaves 3,69
// in change.
TEST_F(PedidosTest, AnOrderIsEnteredFinalisedAndPrinted)
{
    // The address check near the end expects nothing but blanks after the street number, so the
    // company's COMPLEMENTO is emptied here.
    empresa("COMPLEMENTO", QString());
    TelaPedido *t = abreTela(false);
    ASSERT_NE(t, nullptr);
    doisItens(t);
    const int numero = t->venda().numero();
    EXPECT_EQ(t->edtNome->text(), QStringLiteral("CONSUMIDOR FINAL")) << "the company's default consumer";
    EXPECT_EQ(t->memObservacoes->toPlainText(), QStringLiteral("Pedido sujeito à disponibilidade de estoque."));
    // A second discount on a line replaces the first and keeps the line consistent.
    desconto(t, "2", "1,00");
    // Ten per cent of the full 24,90 is 2,49, leaving 22,41. Had the first discount of 1,00
    // stayed, the base would be 23,90 and the discount 2,39.
    desconto(t, "2", "%10");
    const QList<sql::Row> l = linhas("PEDIDOS_PRODUTOS", "COD_PEDIDO", numero);
    ASSERT_EQ(l.size(), 2);
    EXPECT_NEAR(l[1].value("DESCONTO").toDouble(), 2.49, 0.001);
    EXPECT_NEAR(l[1].value("VALOR_TOTAL").toDouble(), 22.41, 0.001);
    // Setting the text from code is not enough to imitate typing; moving the focus away makes the
    // field be left, as a user would, before the total is read.
    t->edtFrete->setFocus();
    t->edtFrete->setText("5");
    t->edtCodigoBarras->setFocus();
    EXPECT_EQ(t->lblTotal->text(), QStringLiteral("46,31")) << "18,90 + 24,90 - 2,49 + 5,00";

    // Stock and cash-flow count are read before finishing, so the later checks measure the change
    // and do not depend on what the test database holds.
    const double cafe = estoque(1);
    const int fluxos = contagem("FLUXO_DE_CAIXA");
    FinalizaPedido *f = finalizacao(t);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->edtTotalaPagar->text(), QStringLiteral("46,31"));
    // Nothing has been paid yet, so the caption speaks of what is missing; with 50 in cash the box
    // shows 50,00 - 46,31 = 3,69.
    EXPECT_EQ(f->lblTroco->text(), QStringLiteral("Falta:"));
    f->edtDinheiro->setText("50");
    QTest::keyClick(f->edtDinheiro, Qt::Key_Return);
    EXPECT_EQ(f->edtTroco->text(), QStringLiteral("3,69"));
    // F8 concludes in the finishing window, whereas in the entry window the same key asks for a
    // discount.
    QTest::keyClick(f->edtCheque, Qt::Key_F8);
    EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty()) << dlg.texts(Kind::Error).join(' ').toStdString();

    // On an empty result value(0) gives an empty row, so a missing order shows up as failed
    // comparisons and not as a crash.
    const sql::Row pedido =
        sql::select(db(), "select * from PEDIDOS where COD_PEDIDO = ? and COD_GERENCIADOR = 1", {numero}).value(0);
    EXPECT_NEAR(pedido.value("TOTAL_PEDIDO").toDouble(), 46.31, 0.001);
    EXPECT_NEAR(pedido.value("FRETE_VALOR").toDouble(), 5.0, 0.001);
    EXPECT_NEAR(estoque(1), cafe - 1, 0.001) << "FINALIZA_ESTOQUE 3 lowers the stock";
    ASSERT_EQ(contagem("FLUXO_DE_CAIXA"), fluxos + 1);
    // The highest key is the newest row, and the count asserted just before shows that this order
    // added exactly one.
    const sql::Row fluxo = sql::select(db(), "select * from FLUXO_DE_CAIXA order by COD_FLUXO_DE_CAIXA desc").value(0);
    EXPECT_NEAR(fluxo.value("CREDITO").toDouble(), 46.31, 0.001);
    EXPECT_EQ(fluxo.value("COMPLEMENTO").toString(), QStringLiteral("Venda Cupom Nº:%1").arg(numero));

    const QString texto = pdfText(pdf());
    for (const QString &esperado : {QStringLiteral("Pedido"), QStringLiteral("CNPJ: 12.345.678/0001-95"),
                                    QStringLiteral("CONSUMIDOR FINAL"), QStringLiteral("ARROZ BRANCO"),
                                    QStringLiteral("50,00"), QStringLiteral("3,69"), QStringLiteral("46,31"),
                                    QStringLiteral("Observações:"), QStringLiteral("Pedido sujeito")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    // Blanks may follow the number but no other text, so a separator left over from the empty
    // complement would fail here.
    EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("Endereço: AVENIDA IPIRANGA, 1250\\s*\n"))));

    // The finishing window goes through a deferred deletion, so it is looked for again only after
    // pending deletions have run. The entry window stays and must be back in its empty state.
    flushDeletes();
    EXPECT_EQ(principal->findChild<FinalizaPedido *>(), nullptr);
    EXPECT_FALSE(t->venda().aberta());
    EXPECT_EQ(t->lblTotal->text(), QStringLiteral("0,00"));
    EXPECT_EQ(t->lblCupom->text(), QString());
}

// Each case sets FINALIZA_ESTOQUE, concludes a document with two lines of the same product, and
// compares stock and cash flow with their values from just before.
TEST_F(PedidosTest, StockAndCashFlowFollowTheCompanyAndTheKind)
{
    struct Caso { bool orcamento; int finalizaEstoque; bool baixa; bool fluxo; };
    // In this table an order books both stock and cash flow under 0 and neither under 1 or 2. A
    // quotation lowers the stock under 1 and 3 and adds no cash-flow row in either case.
    const QList<Caso> casos{{false, 0, true, true}, {false, 1, false, false}, {false, 2, false, false},
                            {true, 1, true, false}, {true, 3, true, false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("orcamento %1 FINALIZA_ESTOQUE %2").arg(c.orcamento).arg(c.finalizaEstoque).toStdString());
        // The old windows go before the company row changes, so the next ones are built under the
        // new setting.
        principal.reset();
        flushDeletes();
        empresa("FINALIZA_ESTOQUE", c.finalizaEstoque);
        TelaPedido *t = abreTela(c.orcamento);
        ASSERT_NE(t, nullptr);
        QTest::keyClick(t->edtCodigoBarras, Qt::Key_F2);
        escaneia(t, kCafe);
        escaneia(t, kCafe);
        // Read after the scans, so the difference of 2 comes from concluding alone.
        const double antes = estoque(1);
        const int fluxos = contagem("FLUXO_DE_CAIXA");
        FinalizaPedido *f = finalizacao(t);
        ASSERT_NE(f, nullptr);
        if (c.orcamento) {
            // Two lines of 18,90 make 37,80, and since nothing is missing the caption already
            // reads as change.
            EXPECT_EQ(f->edtDinheiro->text(), QStringLiteral("37,80")) << "the whole amount starts as cash";
            EXPECT_EQ(f->lblTroco->text(), QStringLiteral("Troco:"));
        }
        // No payment is typed in any of these cases, and the document is still expected to
        // conclude and to write its receipt.
        f->btnFinalizar->click();
        EXPECT_NEAR(estoque(1), c.baixa ? antes - 2 : antes, 0.001) << "two lines of one product lower it twice";
        EXPECT_EQ(contagem("FLUXO_DE_CAIXA"), fluxos + (c.fluxo ? 1 : 0));
        EXPECT_TRUE(QFile::exists(pdf()));
        // Without this the next round's check for a receipt would be met by the file of this one.
        QFile::remove(pdf());
    }
}

// Concluding is booking: the receipt comes after the stock and cash flow, and neither a
// failing printer nor a machine without one (the preview instead) undoes or blocks it.
TEST_F(PedidosTest, TheDocumentIsBookedBeforeItsReceiptWhateverThePrinter)
{
    // An empty erro means that no error dialog may appear; preview tells whether the preview
    // window has to come up.
    struct Caso {
        const char *nome;
        bool orcamento;
        ConclusaoPedido::Saida saida;  // empty: the template's printer
        QString erro;
        bool preview;
    } casos[] = {
        {"order, printer fails", false,
         [](const reports::Report &) { throw std::runtime_error("Nenhuma impressora padrão configurada no sistema."); },
         QStringLiteral("Erro na impressão do recibo: Nenhuma impressora padrão configurada no sistema."), false},
        {"order, no printer", false, {}, {}, true},
        {"quotation, no printer", true, {}, {}, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // With a real default printer the receipt would go to paper and no preview would open.
        // GTEST_SKIP leaves the whole test and not just this round; the failing-printer case comes
        // first in the table, so it has already run.
        if (c.preview && reports::printerExists(QStringLiteral("Default")))
            GTEST_SKIP() << "this machine has a default printer";
        principal.reset();
        flushDeletes();
        dlg.clear();
        empresa("FINALIZA_ESTOQUE", 0);
        // Replaces the PDF output that SetUp installed, for this round.
        ConclusaoPedido::setSaida(c.saida);
        TelaPedido *t = abreTela(c.orcamento);
        ASSERT_NE(t, nullptr);
        doisItens(t);
        const double antes = estoque(1);
        const int fluxos = contagem("FLUXO_DE_CAIXA");
        FinalizaPedido *f = finalizacao(t);
        ASSERT_NE(f, nullptr);
        // Concluding may delete the window, and a QPointer turns null then, where a plain pointer
        // would dangle.
        const QPointer<FinalizaPedido> janela(f);
        // Keeps -1 when no preview appears, which is what the failing-printer case expects.
        double estoqueNoPreview = -1;
        QTimer vigia;
        // The preview is modal, so click() does not return while it is open. The timer fires
        // inside the dialog's own event loop, reads the stock there and closes the dialog; without
        // it the test would hang.
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<reports::ReportPreviewDialog *>(QApplication::activeModalWidget())) {
                // Read while the dialog is still open, which proves that the booking does not wait
                // for the preview to be closed.
                estoqueNoPreview = estoque(1);
                d->accept();
            }
        });
        vigia.start(20);
        f->btnFinalizar->click();
        vigia.stop();
        EXPECT_EQ(dlg.texts(Kind::Error), c.erro.isEmpty() ? QStringList() : QStringList{c.erro});
        EXPECT_NEAR(estoqueNoPreview, c.preview ? antes - 1 : -1, 0.001) << "the preview comes after the booking";
        EXPECT_NEAR(estoque(1), antes - 1, 0.001);
        EXPECT_EQ(contagem("FLUXO_DE_CAIXA"), fluxos + (c.orcamento ? 0 : 1));
        flushDeletes();
        // Deleted and merely hidden both count as closed.
        EXPECT_TRUE(janela.isNull() || !janela->isVisible()) << "concluded: the window closes";
    }
    // Restores the output that the rounds replaced; TearDown clears it afterwards.
    ConclusaoPedido::setSaida([this](const reports::Report &r) { r.exportPdf(pdf()); });
}

// Runs the same refusals, renaming and cancelling on both kinds of document, whose lines live in
// different tables under different number columns.
TEST_F(PedidosTest, EntryRulesOfBothKinds)
{
    for (bool orcamento : {false, true}) {
        SCOPED_TRACE(orcamento);
        principal.reset();
        flushDeletes();
        dlg.clear();
        TelaPedido *t = abreTela(orcamento);
        ASSERT_NE(t, nullptr);
        // Nothing open: scanning and F9 both say so.
        escaneia(t, kCafe);
        QTest::keyClick(t->edtCodigoBarras, Qt::Key_F9);
        // One error for the scan and one for F9, each refused on its own.
        EXPECT_EQ(dlg.texts(Kind::Error), QStringList({"Venda não inicializada!", "Venda não inicializada!"}));
        EXPECT_EQ(principal->findChild<FinalizaPedido *>(), nullptr);
        dlg.clear();

        doisItens(t);
        const int numero = t->venda().numero();
        const QString tabela = orcamento ? "ORCAMENTOS_PRODUTOS" : "PEDIDOS_PRODUTOS";
        const QString coluna = orcamento ? "COD_ORCAMENTO" : "COD_PEDIDO";
        // A discount larger than the line is refused and changes nothing.
        desconto(t, "1", "19,00");
        // 19,00 is ten centavos more than the line's 18,90; the line has to keep its full amount.
        EXPECT_EQ(dlg.texts(Kind::Error).size(), 1);
        EXPECT_NEAR(linhas(tabela, coluna, numero)[0].value("VALOR_TOTAL").toDouble(), 18.90, 0.001);
        // F10 renames the current line.
        t->grdItens->selectRow(0);
        dlg.answerInput("CAFE ESPECIAL");
        QTest::keyClick(t->edtCodigoBarras, Qt::Key_F10);
        EXPECT_EQ(linhas(tabela, coluna, numero)[0].value("DESCRICAO").toString(), QStringLiteral("CAFE ESPECIAL"));
        // Esc is refused while a document is open.
        QTest::keyClick(t->edtCodigoBarras, Qt::Key_Escape);
        // The refused discount is still in the list, so the newest entry is the one checked.
        EXPECT_EQ(dlg.texts(Kind::Error).last(), QStringLiteral("Venda em andamento!"));
        // Cancelling deletes the lines with the header: the next document of that number starts empty.
        dlg.answerConfirm(true);
        QTest::keyClick(t->edtCodigoBarras, Qt::Key_F7);
        EXPECT_TRUE(linhas(tabela, coluna, numero).isEmpty());
        // After cancelling, the order window goes on showing the number and the quotation window
        // clears it.
        EXPECT_EQ(t->lblCupom->text(), orcamento ? QString() : QString::number(numero));
        QTest::keyClick(t->edtCodigoBarras, Qt::Key_F2);
        // The cancelled header no longer takes up the number, so F2 hands it out again. Lines left
        // behind would then turn up in the new document.
        EXPECT_EQ(t->venda().numero(), numero);
        EXPECT_TRUE(t->venda().itens().isEmpty());
    }
}

// F5 and F8 go through the entry window base: with nothing open they say so, and an item the
// document does not have is named instead of passing for done.
TEST_F(PedidosTest, ItemActionsSayWhenThereIsNothingToChange)
{
    struct Caso {
        const char *nome;
        Qt::Key tecla;
        QStringList respostas;
    };
    // F5 is answered with the item alone, F8 with the item and an amount. The document has two
    // lines, so item 9 cannot exist.
    const QList<Caso> casos{{"F5", Qt::Key_F5, {"9"}}, {"F8", Qt::Key_F8, {"9", "1,00"}}};
    for (bool orcamento : {false, true}) {
        principal.reset();
        flushDeletes();
        TelaPedido *t = abreTela(orcamento);
        ASSERT_NE(t, nullptr);
        for (const Caso &c : casos) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(orcamento ? "orçamento" : "pedido", c.nome).toStdString());
            dlg.clear();
            QTest::keyClick(t->edtCodigoBarras, c.tecla);
            // No answers are queued in this pass, so the notice has to come before any question.
            // It is of kind Message here, while scanning and F9 raise the same text as an error.
            EXPECT_EQ(dlg.texts(Kind::Message), QStringList{QStringLiteral("Venda não inicializada!")});
        }
        dlg.clear();
        doisItens(t);
        const int numero = t->venda().numero();
        const QString tabela = orcamento ? "ORCAMENTOS_PRODUTOS" : "PEDIDOS_PRODUTOS";
        const QString coluna = orcamento ? "COD_ORCAMENTO" : "COD_PEDIDO";
        for (const Caso &c : casos) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(orcamento ? "orçamento" : "pedido", c.nome).toStdString());
            dlg.clear();
            for (const QString &r : c.respostas)
                dlg.answerInput(r);
            QTest::keyClick(t->edtCodigoBarras, c.tecla);
            EXPECT_EQ(dlg.texts(Kind::Information), QStringList{QStringLiteral("O item 9 não existe nesta venda.")});
            const QList<sql::Row> itens = linhas(tabela, coluna, numero);
            ASSERT_EQ(itens.size(), 2);
            // 18,90 + 24,90 = 43,80 shows that neither line was removed or discounted.
            EXPECT_NEAR(itens[0].value("VALOR_TOTAL").toDouble() + itens[1].value("VALOR_TOTAL").toDouble(), 43.80, 0.001);
        }
    }
}

// The customer and the representative typed on an order are looked up by the sale-entry core:
// an unknown code is refused when its field is left and never reaches the stored order.
// F6's product search hands the product to the window that opened it, under that window's own
// hand-over value (orders and quotations each have theirs).
TEST_F(PedidosTest, TheProductSearchAnswersTheOrdersOrTheQuotationsWindow)
{
    for (const bool orcamento : {false, true}) {
        SCOPED_TRACE(orcamento ? "quotations" : "orders");
        principal.reset();
        flushDeletes();
        // Both hand-over values live outside the windows and survive their deletion, so they are
        // emptied for the check that the other kind's value stays untouched.
        produtoSemCodigoPe.clear();
        produtoSemCodigoOr.clear();
        TelaPedido *t = abreTela(orcamento);
        ASSERT_NE(t, nullptr);
        QTest::keyClick(t->edtCodigoBarras, Qt::Key_F2);
        QTest::keyClick(t->edtCodigoBarras, Qt::Key_F6);
        ASSERT_FALSE(frmPesquisaProdutos.isNull());
        QTest::keyClicks(frmPesquisaProdutos->edtPesquisa, QStringLiteral("ARROZ"));
        // Return in the search box runs the search, and Return in the grid picks the row.
        QTest::keyClick(frmPesquisaProdutos->edtPesquisa, Qt::Key_Return);
        QTest::keyClick(frmPesquisaProdutos->grdPesquisa, Qt::Key_Return);
        flushDeletes();
        EXPECT_EQ(t->venda().itens().size(), 1);
        EXPECT_EQ(orcamento ? produtoSemCodigoOr : produtoSemCodigoPe, QStringLiteral("4"));
        EXPECT_TRUE((orcamento ? produtoSemCodigoPe : produtoSemCodigoOr).isEmpty());
    }
}

// Types 999 into a field, leaves it, and concludes the order anyway. The stored column must still
// hold what the header had before the typing.
TEST_F(PedidosTest, AnUnknownCustomerOrRepresentativeNeverReachesTheOrder)
{
    // campo is the object name by which the edit is found, and coluna the PEDIDOS column it feeds.
    struct Caso {
        const char *campo;
        QString aviso;
        const char *coluna;
    };
    const QList<Caso> casos{{"edtCliente", QStringLiteral("Cliente Não Cadastrado"), "COD_CLIENTE"},
                            {"edtRepresentante", QStringLiteral("Representante Não Cadastrado"), "COD_REPRESENTANTE"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.campo);
        principal.reset();
        flushDeletes();
        dlg.clear();
        TelaPedido *t = abreTela(false);
        ASSERT_NE(t, nullptr);
        QTest::keyClick(t->edtCodigoBarras, Qt::Key_F2);
        escaneia(t, kCafe);
        const int numero = t->venda().numero();
        const QString antes = t->venda().cabecalho().value(QLatin1String(c.coluna)).toString();
        auto *campo = t->findChild<QLineEdit *>(QLatin1String(c.campo));
        ASSERT_NE(campo, nullptr);
        campo->setFocus();
        campo->setText(QStringLiteral("999"));
        t->edtCodigoBarras->setFocus();
        EXPECT_EQ(dlg.texts(Kind::Message), QStringList{c.aviso});
        FinalizaPedido *f = finalizacao(t);
        ASSERT_NE(f, nullptr);
        f->btnFinalizar->click();
        EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty()) << dlg.texts(Kind::Error).join(' ').toStdString();
        const sql::Row pedido =
            sql::select(db(), "select * from PEDIDOS where COD_PEDIDO = ? and COD_GERENCIADOR = 1", {numero}).value(0);
        // Without this check a missing row would read as an empty text and could equal an empty
        // earlier value.
        ASSERT_FALSE(pedido.isEmpty());
        EXPECT_EQ(pedido.value(QLatin1String(c.coluna)).toString(), antes);
    }
}

// Passes the same two lines from quotation to order to sale. The discount goes along, so the total
// is 18,90 + 22,90 = 41,80 at both later stages.
TEST_F(PedidosTest, AQuotationBecomesAnOrderAndTheOrderASale)
{
    TelaPedido *o = abreTela(true);
    ASSERT_NE(o, nullptr);
    doisItens(o);
    desconto(o, "2", "2,00");
    const int orcamento = o->venda().numero();
    // Written straight into the stored header, so the 7 found in the order can only have come
    // through the import.
    sql::updateRows(db(), "ORCAMENTOS", {{"CAIXA", 7}}, {{"COD_ORCAMENTO", orcamento}, {"COD_GERENCIADOR", 1}});
    // Left open in its window: the quotation is already stored.
    dlg.clear();

    principal->actPedidos->trigger();
    TfrmCadPedidos *p = frmCadPedidos;
    ASSERT_NE(p, nullptr);
    // A number beyond the one just created, to see the refusal before the real import in the same
    // window.
    p->edtOrcamento->setText(QString::number(orcamento + 50));
    dlg.answerConfirm(true);
    p->btnImportar->click();
    EXPECT_EQ(dlg.texts(Kind::Information), QStringList{"Orçamento não cadastrado."});
    p->edtOrcamento->setText(QString::number(orcamento));
    dlg.answerConfirm(true);
    p->btnImportar->click();
    // F2 was not pressed in this window: the import opens the order itself and numbers its lines
    // from 1.
    const int pedido = p->venda().numero();
    const QList<sql::Row> l = linhas("PEDIDOS_PRODUTOS", "COD_PEDIDO", pedido);
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("NRO_ITEM").toInt(), 1);
    EXPECT_EQ(l[1].value("NRO_ITEM").toInt(), 2);
    EXPECT_NEAR(l[1].value("VALOR_TOTAL").toDouble(), 22.90, 0.001);
    EXPECT_EQ(p->venda().cabecalho().value("CAIXA").toInt(), 7) << "the quotation's till";
    EXPECT_EQ(p->lblTotal->text(), QStringLiteral("41,80"));
    // Finalised, then imported by the sale screen.
    FinalizaPedido *f = finalizacao(p);
    ASSERT_NE(f, nullptr);
    f->btnFinalizar->click();
    // The finished order's window is disposed of before the sale screen imports the stored order.
    flushDeletes();

    principal->actNFCe->trigger();
    tela = frmCadNFCe;
    ASSERT_FALSE(tela.isNull());
    tela->edtPedido->setText(QString::number(pedido));
    dlg.answerConfirm(true);
    dlg.answerInput(QString());
    tela->btnImportar->click();
    const QList<sql::Row> cupom = itensNoBanco();
    ASSERT_EQ(cupom.size(), 2);
    EXPECT_EQ(cupom[0].value("COD_PRODUTO").toInt(), 1);
    EXPECT_EQ(cupom[1].value("COD_PRODUTO").toInt(), 4);
    EXPECT_EQ(tela->lblTotal->text(), QStringLiteral("41,80"));
}

// Leaves the finishing window with Esc, adds a third line and finishes again. The total has to
// grow from 43,80 to 62,70 in both windows, so the second finishing window may not reuse the first
// one's amount.
TEST_F(PedidosTest, VoltarKeepsTheOrderOpenAndTheRepresentativeIsRemembered)
{
    TelaPedido *t = abreTela(false);
    ASSERT_NE(t, nullptr);
    doisItens(t);
    t->edtRepresentante->setFocus();
    t->edtRepresentante->setText("4");
    t->edtCodigoBarras->setFocus();
    EXPECT_EQ(t->edtNomeRepresentante->text(), QStringLiteral("JOAO CARLOS PEREIRA"));
    // The code goes to the settings file when the field is left, before the order is concluded;
    // the next F2 reads it back.
    EXPECT_EQ(IniFile(InstallFolder::settingsFile()).readString(ini::Representante, ini::Codigo), QStringLiteral("4"));

    FinalizaPedido *f = finalizacao(t);
    ASSERT_NE(f, nullptr);
    QTest::keyClick(f->edtDinheiro, Qt::Key_Escape);
    flushDeletes();
    EXPECT_EQ(principal->findChild<FinalizaPedido *>(), nullptr);
    ASSERT_TRUE(t->venda().aberta()) << "the header stays open for more lines";
    escaneia(t, kCafe);
    EXPECT_EQ(t->lblTotal->text(), QStringLiteral("62,70"));
    f = finalizacao(t);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->edtTotalaPagar->text(), QStringLiteral("62,70"));
    f->btnFinalizar->click();
    flushDeletes();

    // The next order starts with the representative of this till.
    QTest::keyClick(t->edtCodigoBarras, Qt::Key_F2);
    EXPECT_EQ(t->edtRepresentante->text(), QStringLiteral("4"));
    EXPECT_EQ(t->edtNomeRepresentante->text(), QStringLiteral("JOAO CARLOS PEREIRA"));
}

// Fills the closed sale by hand and prints it without any window. The company row still comes from
// the database, as the receipt takes the city from it.
TEST_F(PedidosTest, TheQuotationReceiptNamesTheCityAndWeekday)
{
    VendaFechada v;
    v.gerenciador = sql::select(db(), "select * from GERENCIADOR where COD_GERENCIADOR = 1").value(0);
    v.tipo = TipoDocumento::Orcamento;
    v.codGerenciador = 1;
    v.numero = 12;
    v.documento = sql::Row{{"COD_ORCAMENTO", 12}, {"TOTAL_ORCAMENTO", 10.0}, {"OBSERVACOES", "Válido por 7 dias."}};
    v.itens = {sql::Row{{"COD_PRODUTO", 1}, {"DESCRICAO", "CAFE"}, {"QUANTIDADE", 1.0}, {"VALOR_UNITARIO", 10.0},
                        {"VALOR_TOTAL", 10.0}, {"UNIDADE", "UN"}}};
    v.totalAPagar = 10.0;
    v.pagamentos = {Pagamento{MeioPagamento::Dinheiro, 10.0}};
    // 16 December 2026 is a Wednesday. The clock is passed in as a function, so the weekday
    // printed does not depend on the day the test runs.
    const QDateTime quarta(QDate(2026, 12, 16), QTime(10, 0));
    reciboDoPedido(v, [&] { return quarta; }).exportPdf(pdf());
    const QString texto = pdfText(pdf());
    EXPECT_TRUE(texto.contains(QStringLiteral("PORTO ALEGRE/RS - Quarta - Feira"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Orçamento")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Válido por 7 dias.")));
}

} // namespace
} // namespace tkavlo::test
