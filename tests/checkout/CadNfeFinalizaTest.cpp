/*
 * Drives the sale screen by barcode and function keys, opens its payment window with F9 and checks
 * what concluding a sale leaves in the database, the hand-off file, the receipts and the screen
 * itself. A recording receipt printer and a stub NFC-e road stand in for the outside world; both
 * are registered globally, so tests that swap them must put them back. TIPO_CUPOM decides which
 * way a sale is concluded and is therefore set before the screen is opened. Tests that loop over
 * cases drop the main window and flush deferred deletions first, because each case needs a new
 * sale on a new screen.
 */
#include "tests/till/SaleFixture.h"

#include "settings/IniFile.h"
#include "settings/InstallFolder.h"
#include "settings/LocalSettings.h"
#include "till/CadNfeFinaliza.h"
#include "checkout/EstradaNFCe.h"
#include "tests/support/EstradaDeTeste.h"
#include "till/RegisterCheckout.h"
#include "checkout/SaleBookkeeping.h"
#include "PrintTestKit.h"
#include "reports/ReportPreviewDialog.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace tkavlo::test {
namespace {

// Records what the receipts were asked to print; can be told to fail.
struct RecibosGravados : ImpressoraRecibos {
    // Registers itself for as long as it lives. As a fixture member it covers each test from the
    // start, and its destructor unregisters it so that no dangling pointer remains; a test that
    // installs another output gives the place back afterwards.
    RecibosGravados() { setRecibos(this); }
    ~RecibosGravados() override { setRecibos(nullptr); }
    void pprCupom(const DadosRecibo &d) override { registra(QStringLiteral("pprCupom"), d); }
    void pprCupomA4(const DadosRecibo &d) override { registra(QStringLiteral("pprCupomA4"), d); }
    void registra(const QString &qual, const DadosRecibo &d)
    {
        // Throws before recording anything, so a failed print leaves neither a call in chamadas
        // nor data in ultimo.
        if (falha)
            throw std::runtime_error("Impressora desligada");
        chamadas << qual;
        ultimo = d;
    }
    QStringList chamadas;
    // A copy, because the checks read it after the payment window has closed and the sale screen
    // has been emptied.
    DadosRecibo ultimo;
    bool falha = false;
};


class CadNfeFinalizaTest : public SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        registerCheckoutForms();
    }
    // The road factory is global and would otherwise stay active for the next test, including the
    // one that expects no road to be configured.
    void TearDown() override
    {
        setEstradaNFCe({});
        SaleFixture::TearDown();
    }
    // A sale of company 1 (TIPO_CUPOM as given): cafe 18,90 + arroz 24,90 with 1,00 off the arroz.
    void vendaDeDoisItens(int tipoCupom)
    {
        // Written before abre(), so the sale screen already finds the wanted receipt kind when it
        // opens.
        empresa("TIPO_CUPOM", tipoCupom);
        abre();
        inicia();
        escaneia(QStringLiteral("7891000000014"));
        escaneia(QStringLiteral("7891000000045"));
        // F8 asks two questions in a row, and the answers are queued in that order: item 2, the
        // arroz, then 1,00 off. The sale becomes 18,90 + 23,90 = 42,80, the amount due in most
        // tests here.
        dlg.answerInput("2");
        dlg.answerInput("1,00");
        QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F8);
        // Forgets the discount dialogs, so that later counts of errors and messages start from
        // zero.
        dlg.clear();
    }
    // Goes through the cashier's own key instead of building the window directly, so the screen
    // hands over its sale. The pointer is null if the window was not opened.
    TfrmCadNfeFinaliza *finaliza()
    {
        QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F9);
        return frmCadNfeFinaliza.data();
    }
    // The focus comes first because the amount is taken over when the box is left, which Enter
    // causes. setText replaces the old content, so the result does not depend on what was
    // selected.
    static void paga(QLineEdit *box, const QString &valor)
    {
        box->setFocus();
        box->setText(valor);
        QTest::keyClick(box, Qt::Key_Return); // Enter leaves the box like Tab
    }
    double estoque(int produto)
    {
        return sql::scalar(db(), "select ESTOQUE from PRODUTOS where COD_PRODUTO = ?", {produto}).toDouble();
    }
    // Uses the code of the sale that is open on the screen now, so call it before the sale is
    // concluded. If there is no such row, value(0) yields an empty one instead of failing.
    sql::Row cupomNoBanco()
    {
        return sql::select(db(), "select * from CUPOM where COD_CUPOM = ? and COD_GERENCIADOR = 1",
                           {tela->venda().codCupom()}).value(0);
    }
    // Reads the whole table in key order; tests that expect exact counts depend on starting with
    // an empty cash flow or on comparing with an earlier count.
    QList<sql::Row> fluxo() { return sql::select(db(), "select * from FLUXO_DE_CAIXA order by COD_FLUXO_DE_CAIXA"); }
    QString trocoGravado() { return IniFile(InstallFolder::handOffFile()).readString(ini::Finaliza, ini::Troco); }
    // Shared check that a sale was concluded: the payment window is gone and the screen is blank
    // for the next customer. Deferred deletions are flushed first, since a closed window lives on
    // until its deletion event runs and the guarded pointer would not yet be null.
    void esperaReinicio()
    {
        flushDeletes();
        EXPECT_TRUE(frmCadNfeFinaliza.isNull()) << "the window closes";
        EXPECT_EQ(statusVenda, QStringLiteral("N"));
        EXPECT_EQ(tela->lblTotal->text(), QStringLiteral("0,00"));
        EXPECT_EQ(tela->lblQuantidade->text(), QStringLiteral("0,00"));
        EXPECT_EQ(tela->lblCPF->text(), QString());
        EXPECT_EQ(tela->edtPedido->text(), QString());
        EXPECT_TRUE(tela->itens().isEmpty());
    }
    RecibosGravados recibos;
};

TEST_F(CadNfeFinalizaTest, ShowingRecomputesAndStoresTheTotals)
{
    vendaDeDoisItens(0);
    principal->resize(1280, 800); // a till's screen
    auto *quadroVenda = qobject_cast<QMdiSubWindow *>(tela->parentWidget());
    ASSERT_NE(quadroVenda, nullptr);
    // Taken before the payment window opens, because opening a second window in an MDI area can
    // restore a maximised one and change its size.
    const QRect areaVenda = quadroVenda->geometry();
    TfrmCadNfeFinaliza *f = finaliza();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("TRAVEK - Finaliza Venda"));
    // The payment window stands in front, centred, over the sale screen, which keeps its size.
    auto *quadro = qobject_cast<QMdiSubWindow *>(f->parentWidget());
    ASSERT_NE(quadro, nullptr);
    EXPECT_EQ(quadro->mdiArea()->activeSubWindow(), quadro);
    EXPECT_TRUE(quadroVenda->isMaximized());
    EXPECT_EQ(quadroVenda->geometry(), areaVenda);
    // Centring halves odd widths and heights, so up to two pixels of rounding, horizontal and
    // vertical together, are accepted.
    EXPECT_LE((quadro->geometry().center() - quadro->mdiArea()->viewport()->rect().center()).manhattanLength(), 2);
    EXPECT_EQ(f->cod_cupom(), QStringLiteral("1"));
    EXPECT_EQ(f->edtTotalaPagar->text(), QStringLiteral("42,80"));
    const sql::Row c = cupomNoBanco();
    EXPECT_FLOAT_EQ(c.value("VALOR_TOTAL").toFloat(), 42.80f);
    EXPECT_FLOAT_EQ(c.value("DESCONTO").toFloat(), 1.0f);
    EXPECT_FLOAT_EQ(c.value("SUBTOTAL").toFloat(), 43.80f);
    EXPECT_EQ(c.value("STATUS").toInt(), 0);
    // IBPT rates of both items by the same rule, scanned or discounted: café 15,28 % of 18,90
    // (2,89) and arroz 9,25 % of 23,90 after its discount (2,21).
    EXPECT_FLOAT_EQ(c.value("VLR_APROX_IMPOSTOS").toFloat(), 5.10f) << "kept in the open row";
    EXPECT_EQ(f->lblTroco->text(), QStringLiteral("Falta:"));
    EXPECT_EQ(f->edtTroco->text(), QStringLiteral("-42,80"));
    EXPECT_EQ(f->focusWidget(), f->edtDinheiro);
    // What the cashier types first replaces the "0,00" instead of joining it.
    QTest::keyClicks(f->edtDinheiro, QStringLiteral("50"));
    EXPECT_EQ(f->edtDinheiro->text(), QStringLiteral("50"));

    // "Voltar" closes; the stored totals and the open sale stay.
    f->btnVoltar->click();
    flushDeletes();
    EXPECT_TRUE(frmCadNfeFinaliza.isNull());
    EXPECT_FLOAT_EQ(cupomNoBanco().value("SUBTOTAL").toFloat(), 43.80f);
    EXPECT_EQ(statusVenda, QStringLiteral("S"));
    // Opening the window stores totals, but only concluding a sale may write cash flow, so
    // "Voltar" leaves none behind.
    EXPECT_TRUE(fluxo().isEmpty());
}

// F9 works without items too. Nothing is due, so nothing tendered already covers it, and the label
// says "Troco:" instead of "Falta:".
TEST_F(CadNfeFinalizaTest, AnEmptySaleHasZeroTotals)
{
    empresa("TIPO_CUPOM", 0);
    abre();
    inicia();
    TfrmCadNfeFinaliza *f = finaliza();
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(cupomNoBanco().value("VALOR_TOTAL").toFloat(), 0.f);
    EXPECT_FLOAT_EQ(cupomNoBanco().value("DESCONTO").toFloat(), 0.f);
    EXPECT_EQ(f->lblTroco->text(), QStringLiteral("Troco:"));
}

TEST_F(CadNfeFinalizaTest, PaymentBoxesAreNormalisedAndGiveTheChange)
{
    vendaDeDoisItens(0);
    TfrmCadNfeFinaliza *f = finaliza();
    struct Caso { QLineEdit *box; QString digitado; QString caixa; QString total; QString rotulo; QString troco; };
    // The cases run in order on one window and the boxes keep their amounts, so each total
    // includes earlier rows: 20 on credit and 20 on debit give 40,00, and 10,00 in cash makes
    // 50,00 with 7,20 change. The first two lie one cent either side of the amount due, 42,80.
    const QList<Caso> casos{
        {f->edtDinheiro, "42,79", "42,79", "42,79", "Falta:", "-0,01"},
        {f->edtDinheiro, "42,8", "42,80", "42,80", "Troco:", "0,00"},
        {f->edtDinheiro, "", "0,00", "0,00", "Falta:", "-42,80"},
        {f->edtCartaoCredito, "20", "20,00", "20,00", "Falta:", "-22,80"},
        {f->edtCartaoDebito, "20", "20,00", "40,00", "Falta:", "-2,80"},
        {f->edtDinheiro, "10,00", "10,00", "50,00", "Troco:", "7,20"},  // the change comes out of the cash
    };
    for (const Caso &c : casos) {
        paga(c.box, c.digitado);
        EXPECT_EQ(c.box->text(), c.caixa) << c.digitado.toStdString();
        EXPECT_EQ(f->edtTotal->text(), c.total) << c.digitado.toStdString();
        EXPECT_EQ(f->lblTroco->text(), c.rotulo) << c.digitado.toStdString();
        EXPECT_EQ(f->edtTroco->text(), c.troco) << c.digitado.toStdString();
        // Once the total is covered the focus jumps to the conclude button, so the cashier can
        // finish with the keyboard; while money is missing it is not checked here.
        if (c.rotulo == QLatin1String("Troco:")) {
            EXPECT_EQ(f->focusWidget(), f->btnFinalizar);
        }
    }
    EXPECT_TRUE(dlg.shown().isEmpty());

    // Text that is not an amount: message, the box keeps its text, nothing stored.
    for (QLineEdit *e : {f->edtCartaoCredito, f->edtCartaoDebito, f->edtCheque})
        e->setText(QStringLiteral("0,00")); // no change due, so the focus stays where the cashier puts it
    // The decimal sign is the comma, so "10.50" is refused rather than read as 10,50 or 1050. A
    // sign and an exponent are refused as well, although a general number parser would take both.
    for (const QString &ruim : {QStringLiteral("dez"), QStringLiteral("10.50"), QStringLiteral("-5"), QStringLiteral("1e9")}) {
        dlg.clear();
        paga(f->edtDinheiro, ruim);
        EXPECT_EQ(dlg.texts(Kind::Error).size(), 1) << ruim.toStdString();
        EXPECT_EQ(f->edtDinheiro->text(), ruim);
        // The last bad text is left in the box on purpose: the click below must meet it and refuse
        // the sale, even though the box was already left once.
        if (ruim != QLatin1String("1e9"))
            f->edtDinheiro->setText(QStringLiteral("0,00"));
    }
    dlg.clear();
    f->btnFinalizar->click();
    EXPECT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(recibos.chamadas.isEmpty());
    EXPECT_TRUE(fluxo().isEmpty());
    EXPECT_FALSE(frmCadNfeFinaliza.isNull());
}

// The sale screen hands its own sale to the finalisation: the finalisation does not look for a
// sale screen, so it concludes the sale it was handed also when no screen is known by name.
TEST_F(CadNfeFinalizaTest, TheSaleScreenHandsItsSaleToTheFinalisation)
{
    vendaDeDoisItens(0);
    // Read before concluding, since the screen restarts afterwards and no longer shows this sale.
    const int cupom = tela->venda().codCupom();
    // Clears the global name before F9, so any lookup through it would find nothing. It is
    // restored right after the click; the fixture's own pointer tela is unaffected in between.
    frmCadNFCe = nullptr;
    TfrmCadNfeFinaliza *f = finaliza();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(&f->telaVenda(), tela.data());
    paga(f->edtDinheiro, "50");
    f->btnFinalizar->click();
    frmCadNFCe = tela.data();
    EXPECT_EQ(recibos.chamadas, QStringList{QStringLiteral("pprCupom")});
    const QList<sql::Row> lancamentos = fluxo();
    ASSERT_EQ(lancamentos.size(), 1);
    EXPECT_EQ(lancamentos[0].value("COMPLEMENTO").toString(), QStringLiteral("Venda Cupom Nº:%1").arg(cupom));
    esperaReinicio();
}

// Covers the complete booking of a roll sale: change in the hand-off file, receipt data, one unit
// less of each product and one cash-flow credit, followed by a second sale on the same screen.
TEST_F(CadNfeFinalizaTest, TipoCupomZeroPrintsTheRollLowersStockAndWritesTheCashFlow)
{
    vendaDeDoisItens(0);
    TfrmCadNfeFinaliza *f = finaliza();
    paga(f->edtDinheiro, "50");
    f->btnFinalizar->click();
    EXPECT_EQ(recibos.chamadas, QStringList{QStringLiteral("pprCupom")});
    EXPECT_EQ(recibos.ultimo.troco, QStringLiteral("7,20"));
    EXPECT_EQ(recibos.ultimo.identificacao, QStringLiteral("Sem Identificação"));
    EXPECT_EQ(recibos.ultimo.itens.size(), 2);
    EXPECT_FLOAT_EQ(recibos.ultimo.cupom.value("SUBTOTAL").toFloat(), 43.80f);
    EXPECT_EQ(trocoGravado(), QStringLiteral("7,20"));
    EXPECT_DOUBLE_EQ(estoque(1), 99.0);
    EXPECT_DOUBLE_EQ(estoque(4), 99.0);
    const QList<sql::Row> f1 = fluxo();
    ASSERT_EQ(f1.size(), 1);
    EXPECT_EQ(f1[0].value("COMPLEMENTO").toString(), QStringLiteral("Venda Cupom Nº:1"));
    // The credit is the amount due, not the 50,00 tendered, because the 7,20 change leaves the
    // drawer again.
    EXPECT_FLOAT_EQ(f1[0].value("CREDITO").toFloat(), 42.80f);
    EXPECT_TRUE(f1[0].value("DEBITO").isNull());
    EXPECT_EQ(f1[0].value("COD_GERENCIADOR").toInt(), 1);
    EXPECT_EQ(f1[0].value("DATA").toDate(), QDate::currentDate());
    esperaReinicio();

    // The next sale's cash-flow entry takes the next key.
    inicia();
    escaneia(QStringLiteral("7891000000014"));
    // The former window was deleted when the first sale ended, so the old pointer must not be used
    // again; F9 yields a new one.
    f = finaliza();
    paga(f->edtDinheiro, "18,90");
    f->btnFinalizar->click();
    ASSERT_EQ(fluxo().size(), 2);
    EXPECT_EQ(fluxo()[1].value("COD_FLUXO_DE_CAIXA").toInt(), fluxo()[0].value("COD_FLUXO_DE_CAIXA").toInt() + 1);
    EXPECT_EQ(fluxo()[1].value("COMPLEMENTO").toString(), QStringLiteral("Venda Cupom Nº:2"));
}

// A sale that is paid must stay booked whatever happens to its receipt. One case makes printing
// throw, the other sends the receipt to a preview, and both expect the same booking.
TEST_F(CadNfeFinalizaTest, TheRollSaleIsBookedFirstAndItsReceiptNeverUndoesIt)
{
    // No printer on the machine: the roll receipt goes to the preview, after the booking.
    RecibosDoRelatorio semImpressora;
    struct Caso {
        const char *nome;
        ImpressoraRecibos *saida;
        bool falha;
        QStringList erros;
        bool preview;
    } casos[] = {
        {"the printer fails", &recibos, true, {QStringLiteral("Erro na impressão do recibo: Impressora desligada")}, false},
        {"no printer", &semImpressora, false, {}, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // With a default printer present the receipt would really be printed and no preview would
        // appear, so this case cannot be tested on such a machine.
        if (c.preview && reports::printerExists(QStringLiteral("Default")))
            GTEST_SKIP() << "this machine has a default printer";
        setRecibos(c.saida);
        recibos.falha = c.falha;
        principal.reset();
        flushDeletes();
        dlg.clear();
        // The checks below use absolute values, one cash-flow row and a stock of 99, so the
        // previous case's booking is wiped and product 1 is set back to 100.
        sql::exec(db(), "delete from FLUXO_DE_CAIXA");
        sql::updateRows(db(), "PRODUTOS", {{"ESTOQUE", 100}}, {{"COD_PRODUTO", 1}});
        vendaDeDoisItens(0);
        TfrmCadNfeFinaliza *f = finaliza();
        paga(f->edtDinheiro, "50");
        // Stays -1 if no preview ever appears, which tells that apart from a preview shown before
        // the booking, where it would be 0.
        int fluxosNoPreview = -1;
        QTimer vigia;
        // A modal preview keeps click() from returning, so only a timer running in its event loop
        // can look at the database meanwhile. It counts the rows before accepting the dialog,
        // because accepting lets the conclusion continue.
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<reports::ReportPreviewDialog *>(QApplication::activeModalWidget())) {
                fluxosNoPreview = fluxo().size();
                d->accept();
            }
        });
        vigia.start(20);
        f->btnFinalizar->click();
        vigia.stop();
        // Puts the recorder back before anything else is checked; semImpressora is local to this
        // test and must not stay registered after it.
        setRecibos(&recibos);
        recibos.falha = false;
        EXPECT_EQ(dlg.texts(Kind::Error), c.erros);
        EXPECT_EQ(fluxosNoPreview, c.preview ? 1 : -1) << "shown once the sale was booked";
        EXPECT_EQ(fluxo().size(), 1);
        EXPECT_DOUBLE_EQ(estoque(1), 99.0);
        EXPECT_EQ(trocoGravado(), QStringLiteral("7,20")) << "the change is written first";
        esperaReinicio();
    }
}

// Kind 2 prints the A4 receipt and shows a message, and 5 stands for a value without a branch of
// its own. Both conclude the sale and write the change, but neither touches stock nor cash flow.
TEST_F(CadNfeFinalizaTest, TipoCupomTwoAndOtherValuesLeaveStockAndCashFlowAlone)
{
    struct Caso { int tipo; QStringList recibos; QStringList mensagens; };
    const QList<Caso> casos{{2, {"pprCupomA4"}, {"2"}}, {5, {}, {}}};
    for (const Caso &c : casos) {
        recibos.chamadas.clear();
        principal.reset();
        flushDeletes();
        vendaDeDoisItens(c.tipo);
        TfrmCadNfeFinaliza *f = finaliza();
        ASSERT_NE(f, nullptr);
        // Debit for the exact amount, so the change written is "0,00"; any cash above 42,80 would
        // alter it.
        paga(f->edtCartaoDebito, "42,80");
        f->btnFinalizar->click();
        EXPECT_EQ(recibos.chamadas, c.recibos) << c.tipo;
        EXPECT_EQ(dlg.texts(Kind::Message), c.mensagens) << c.tipo;
        EXPECT_EQ(trocoGravado(), QStringLiteral("0,00"));
        EXPECT_DOUBLE_EQ(estoque(1), 100.0);
        EXPECT_TRUE(fluxo().isEmpty());
        esperaReinicio();
    }
}

// No factory is set in this test, so the kind that needs the road cannot go on. The refusal has to
// leave everything untouched: window open, sale still "S", no NFCE row and no cash flow.
TEST_F(CadNfeFinalizaTest, WithoutTheNfceRoadTipoCupomOneRefusesAndKeepsTheSale)
{
    vendaDeDoisItens(1);
    TfrmCadNfeFinaliza *f = finaliza();
    paga(f->edtDinheiro, "50");
    f->btnFinalizar->click();
    ASSERT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(QStringLiteral("não está configurada")));
    EXPECT_FALSE(frmCadNfeFinaliza.isNull());
    EXPECT_EQ(statusVenda, QStringLiteral("S"));
    EXPECT_EQ(contagem("NFCE"), 0);
    EXPECT_TRUE(fluxo().isEmpty());
}

TEST_F(CadNfeFinalizaTest, TheNfceRoadStartsOnAClearMemoAndOnlyAnIssueConcludesTheSale)
{
    setEstradaNFCe([] { return std::make_unique<EstradaDeTeste>(); });
    struct Caso { QString falha, erroImpressao; QStringList erros; bool concluida; };
    const QString impressora = QStringLiteral("Erro na impressão do DANFE NFC-e: Impressora \"X\" não encontrada.");
    // The middle case is the telling one: the NFC-e was issued and only its printing failed, so
    // the error is shown and the sale still concludes. A rejection means nothing was issued, so
    // the sale must stay open for correction.
    const QList<Caso> casos{
        {{}, {}, {}, true},
        {{}, impressora, {impressora}, true},
        {QStringLiteral("Rejeicao: Informado NCM inexistente"), {}, {QStringLiteral("Rejeicao: Informado NCM inexistente")}, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.erros.join("").toStdString());
        EstradaDeTeste::falha = c.falha;
        EstradaDeTeste::erroImpressao = c.erroImpressao;
        principal.reset();
        flushDeletes();
        dlg.clear();
        vendaDeDoisItens(1);
        TfrmCadNfeFinaliza *f = finaliza();
        paga(f->edtDinheiro, "50");
        // Old text is planted so that the later comparison with exactly "enviado" proves the memo
        // was emptied before the road wrote to it. This can be read only in the rejected case, as
        // otherwise the window is gone.
        f->MemoResp->setPlainText("linha de antes");
        f->btnFinalizar->click();
        EXPECT_EQ(dlg.texts(Kind::Error), c.erros);
        if (c.concluida) {
            esperaReinicio();
        } else {
            ASSERT_FALSE(frmCadNfeFinaliza.isNull());
            EXPECT_EQ(f->MemoResp->toPlainText(), QStringLiteral("enviado"));
            EXPECT_EQ(statusVenda, QStringLiteral("S"));
        }
    }
}

TEST_F(CadNfeFinalizaTest, TheReceiptsPrintAsAPersonReadsThem)
{
    // Rendered by the report engine, with a PDF where the printer or the preview would be.
    struct Caso { int tipo; QString troco; };
    const QList<Caso> casos{{0, QStringLiteral("7,20")}, {2, QStringLiteral("R$ 7,20")}};
    QTemporaryDir pasta;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo);
        const QString pdf = pasta.filePath(QStringLiteral("recibo%1.pdf").arg(c.tipo));
        // Replaces the last step only: the real layout is built from the real sale data and then
        // exported to a file whose text can be searched. The object lives for one pass of the
        // loop, so the recorder is registered again before the pass ends.
        RecibosDoRelatorio reais([&](const reports::Report &r) { r.exportPdf(pdf); });
        setRecibos(&reais);
        principal.reset();
        flushDeletes();
        // An empty complement must also take its separator with it, which the address pattern
        // below checks by allowing nothing but white space after the house number.
        empresa("COMPLEMENTO", QString());
        vendaDeDoisItens(c.tipo);
        TfrmCadNfeFinaliza *f = finaliza();
        paga(f->edtDinheiro, "50");
        f->btnFinalizar->click();
        setRecibos(&recibos);
        EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty()) << dlg.texts(Kind::Error).join("").toStdString();
        const QString texto = pdfText(pdf);
        EXPECT_TRUE(texto.contains(QStringLiteral("CNPJ: 12.345.678/0001-95"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("Endereço: AVENIDA IPIRANGA, 1250\\s*\n"))))
            << "no trailing comma without a complement";
        // The roll shows the bare 7,20 while the A4 receipt puts the currency sign in front, hence
        // one expected text per kind.
        EXPECT_TRUE(texto.contains(c.troco)) << "the change as shown";
        EXPECT_TRUE(texto.contains(QStringLiteral("CAFE"))) << "the items";
        esperaReinicio();
    }
}

TEST_F(CadNfeFinalizaTest, FinalizarIsRefusedWhileTheAmountTenderedIsShort)
{
    // Once a sale of 5,79 was concluded with 1,00 tendered; for no receipt kind may that happen.
    setEstradaNFCe([] { return std::make_unique<EstradaDeTeste>(); });
    EstradaDeTeste::falha.clear();
    for (int tipo : {0, 1, 2}) {
        SCOPED_TRACE(tipo);
        principal.reset();
        flushDeletes();
        dlg.clear();
        recibos.chamadas.clear();
        empresa("TIPO_CUPOM", tipo);
        // Taken anew in each pass, because paying the rest concludes the sale and may book it;
        // comparing with absolute numbers would break from the second kind on.
        const int lancamentos = fluxo().size();
        const double antes = estoque(12);
        abre();
        inicia();
        escaneia(QStringLiteral("7891000000120")); // leite 5,79
        TfrmCadNfeFinaliza *f = finaliza();
        ASSERT_NE(f, nullptr);
        paga(f->edtDinheiro, "1,00");
        // The stub road writes to this memo when it runs, so emptying it beforehand turns an empty
        // memo after the click into proof that the road was not called.
        f->MemoResp->clear();
        f->btnFinalizar->click();
        EXPECT_EQ(dlg.texts(Kind::Error),
                  QStringList{QStringLiteral("O valor pago (1,00) é menor que o total a pagar (5,79): faltam 4,79. "
                                             "Informe os pagamentos que cobrem o total antes de finalizar.")});
        EXPECT_TRUE(recibos.chamadas.isEmpty());
        EXPECT_TRUE(f->MemoResp->toPlainText().isEmpty()) << "the NFC-e road was not started";
        EXPECT_EQ(fluxo().size(), lancamentos);
        EXPECT_DOUBLE_EQ(estoque(12), antes);
        EXPECT_FALSE(frmCadNfeFinaliza.isNull());
        EXPECT_EQ(statusVenda, QStringLiteral("S"));
        // Paying the rest concludes it.
        paga(f->edtCartaoDebito, "4,79");
        f->btnFinalizar->click();
        flushDeletes();
        EXPECT_TRUE(frmCadNfeFinaliza.isNull());
    }
}

// From the state's identification limit (here R$ 40,00) "Finalizar" asks for the buyer's CPF
// before the NFC-e road draws a number; without a valid one the NFC-e is not issued.
TEST_F(CadNfeFinalizaTest, FromTheIdentificationLimitTheCpfIsAskedBeforeTheNfce)
{
    setEstradaNFCe([] { return std::make_unique<EstradaDeTeste>(); });
    EstradaDeTeste::falha.clear();
    EstradaDeTeste::erroImpressao.clear();
    IniFile(InstallFolder::settingsFile()).writeString("NFCE", "LIMITE_IDENTIFICACAO", "40,00");
    // A missing answer means the prompt is cancelled, which differs from an answer that is typed
    // but wrong. The two refusals give different errors, so each case names the text it expects.
    struct Caso {
        const char *nome;
        std::optional<QString> resposta;
        QString erro;  // empty: issued with the CPF
    } casos[] = {
        {"prompt cancelado", std::nullopt, QStringLiteral("a partir de R$ 40,00 o consumidor deve ser identificado")},
        {"CPF inválido", QStringLiteral("123.456.789-00"), QStringLiteral("CPF inválido!")},
        {"CPF digitado", QStringLiteral("529.982.247-25"), {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        principal.reset();
        flushDeletes();
        // A static counter that would carry over from one case to the next; the checks need it to
        // start at zero.
        EstradaDeTeste::emitidas = 0;
        vendaDeDoisItens(1);  // 42,80 without a CPF
        TfrmCadNfeFinaliza *f = finaliza();
        ASSERT_NE(f, nullptr);
        paga(f->edtDinheiro, "50");
        if (c.resposta)
            dlg.answerInput(*c.resposta);
        else
            dlg.cancelInput();
        f->btnFinalizar->click();
        ASSERT_FALSE(dlg.shown().isEmpty());
        EXPECT_EQ(dlg.shown().first().text, QStringLiteral("Insira o CPF"));
        if (c.erro.isEmpty()) {
            EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty()) << dlg.texts(Kind::Error).join("").toStdString();
            EXPECT_EQ(EstradaDeTeste::emitidas, 1);
            // The screen has already restarted, so its current code no longer points to this sale.
            // Sorting by descending code makes the first row the newest coupon, the one just
            // issued.
            EXPECT_EQ(sql::scalar(db(), "select CPF from CUPOM where COD_GERENCIADOR = 1 order by COD_CUPOM desc").toString(),
                      QStringLiteral("52998224725"));
            esperaReinicio();
        } else {
            ASSERT_EQ(dlg.texts(Kind::Error).size(), 1);
            EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(c.erro)) << dlg.texts(Kind::Error).first().toStdString();
            EXPECT_EQ(EstradaDeTeste::emitidas, 0);  // the road never started: no number drawn
            EXPECT_FALSE(frmCadNfeFinaliza.isNull());
        }
    }
}

// Change comes only out of cash: a card amount above what is due is refused as a bad amount is.
TEST_F(CadNfeFinalizaTest, ACardAboveTheAmountDueIsRefused)
{
    vendaDeDoisItens(0);  // 42,80
    TfrmCadNfeFinaliza *f = finaliza();
    ASSERT_NE(f, nullptr);
    // 100,00 on debit against 42,80 would mean 57,20 change from a card, so the box already
    // refuses it on leaving. The amount stays there, and the click afterwards has to refuse it
    // again.
    paga(f->edtCartaoDebito, "100,00");
    ASSERT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(QStringLiteral("o troco só é dado em dinheiro")));
    dlg.clear();
    f->btnFinalizar->click();
    EXPECT_EQ(dlg.texts(Kind::Error).size(), 1) << "nor is the sale concluded with it";
    EXPECT_TRUE(recibos.chamadas.isEmpty());
    dlg.clear();
    paga(f->edtCartaoDebito, "42,80");
    // The card covers the 42,80 alone, so all of the cash is surplus. Change of 10,00 is allowed
    // because it does not exceed the cash received.
    paga(f->edtDinheiro, "10,00");
    EXPECT_EQ(f->edtTroco->text(), QStringLiteral("10,00"));  // the change out of the cash
    f->btnFinalizar->click();
    EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty()) << dlg.texts(Kind::Error).join("").toStdString();
    esperaReinicio();
}

// Calls the bookkeeping directly with hand-made item rows, since the sale screen could not produce
// a product that is missing or belongs to another company.
TEST_F(CadNfeFinalizaTest, StockLoweringSumsEachProductAndSkipsProductsThatAreGone)
{
    struct Item { int produto; double quantidade; };
    const Item itens[] = {
        {1, 2.5}, {999, 1.0},   // a product that no longer exists
        {1001, 1.0},            // a product of company 2
        {4, 150.0}, {1, 0.5},   // product 1 twice in the sale
    };
    int n = 0;
    // A braced list is evaluated from left to right, so SEQUENCIAL uses n before COD_ITEM
    // increments it: the first row gets 900 and 1, the second 901 and 2.
    for (const Item &i : itens)
        sql::insertRow(db(), "CUPOM_ITENS", {{"SEQUENCIAL", 900 + n}, {"COD_GERENCIADOR", 1}, {"COD_CUPOM", 77},
                                             {"COD_ITEM", ++n}, {"COD_PRODUTO", i.produto}, {"QUANTIDADE", i.quantidade}});
    // Same company and product but another coupon: if the coupon filter were lost, product 1 would
    // drop by a further 9 to 88.
    sql::insertRow(db(), "CUPOM_ITENS", {{"SEQUENCIAL", 990}, {"COD_GERENCIADOR", 1}, {"COD_CUPOM", 78},
                                         {"COD_ITEM", 1}, {"COD_PRODUTO", 1}, {"QUANTIDADE", 9.0}}); // another sale
    EXPECT_NO_THROW(checkout::SaleBookkeeping(db()).baixarEstoqueDoCupom(1, 77));
    EXPECT_EQ(sql::scalar(db(), "select count(*) from PRODUTOS where COD_PRODUTO = ?", {999}).toInt(), 0)
        << "a product that is gone is not brought back";
    // 100 − (2,5 + 0,5) = 97. Handling only one of the two rows would give 97,5 or 99,5, so this
    // shows that repeated products are added up.
    EXPECT_DOUBLE_EQ(estoque(1), 97.0);
    // The row was booked under company 1 but the product belongs to company 2, so its stock must
    // not move.
    EXPECT_DOUBLE_EQ(estoque(1001), 100.0);
    EXPECT_DOUBLE_EQ(estoque(4), -50.0) << "stock may go negative";
}

} // namespace
} // namespace tkavlo::test

namespace tkavlo::test {
namespace {

TEST_F(CadNfeFinalizaTest, EscAndF8PressTheButtonsTheirCaptionsName)
{
    vendaDeDoisItens(0);
    TfrmCadNfeFinaliza *f = finaliza();
    ASSERT_NE(f, nullptr);
    // Sent to the cash box, where the focus normally is, so the key has to work from inside an
    // edit field and not only from the button.
    QTest::keyClick(f->edtDinheiro, Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(frmCadNfeFinaliza.isNull()) << "Esc is Voltar";
    EXPECT_EQ(statusVenda, QStringLiteral("S"));
    f = finaliza();
    ASSERT_NE(f, nullptr);
    f->edtDinheiro->setFocus();
    f->edtDinheiro->setText("50");
    // The 50 has been set but the box was not left with Enter, so the shortcut must take the
    // pending amount into account; otherwise the sale would be refused as short of 42,80.
    QTest::keyClick(f->edtDinheiro, Qt::Key_F8);
    esperaReinicio();
}

} // namespace
} // namespace tkavlo::test
