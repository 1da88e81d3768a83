// The second finalisation and the payment selection over an NFC-e opened by the sale-entry
// core, offscreen: payment rows from the boxes, the selection and the card console.
#include "tests/shell/ShellFixture.h"
#include "tests/support/PagadorTef.h"

#include "till/CadNfeFinaliza2.h"
#include "checkout/EstradaNFCe.h"
#include "tests/support/EstradaDeTeste.h"
#include "till/NfceSelecionaPagamento.h"
#include "till/RegisterCheckout.h"
#include "Finaliza2Kit.h"
#include "data/Sql.h"
#include "ui/GradeModel.h"
#include "settings/IniFile.h"
#include "settings/InstallFolder.h"
#include "shell/Principal.h"
#include "tef/RegisterTef.h"
#include "tef/TFormPrincipal.h"
#include "tef/TefDialogos.h"
#include "ui/PainelPagamentos.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace tkavlo::test {
namespace {

using Kind = ScriptedDialogs::Kind;

// The sale screen's side, over the fixture's open NFC-e.
struct Estado {
    // Not owned: the fixture's unique_ptr keeps the sale, and SetUp stores the pointer here only
    // once the sale has its items. Nothing resets it when the sale is closed.
    SaleEntry *venda = nullptr;
    int tipoAtendimento = 0;
    int reinicios = 0;
    int retomadas = 0;
};

// The registered factory gives away a new object of this type by unique_ptr, so a test could not
// read counters kept inside it. It therefore holds only a reference to the fixture's Estado, whose
// counts can still be read after the window and this object are gone.
struct TelaDeTeste : TelaVendaNfce {
    explicit TelaDeTeste(Estado &e) : e(e) {}
    SaleEntry *venda() override { return e.venda; }
    int tipoAtendimento() const override { return e.tipoAtendimento; }
    QString nomeCliente() const override { return QStringLiteral("JOAO DA SILVA"); }
    QString comprador() const override { return QStringLiteral("Sem Identificação"); }
    // Counts the restart and also closes the sale, so tests that need the sale's number afterwards
    // take it from the VendaFechada that was received.
    void reiniciaVenda() override
    {
        ++e.reinicios;
        e.venda->fecha();
    }
    void retoma() override { ++e.retomadas; }
    Estado &e;
};


using Pagador = PagadorTef;

class CadNfeFinaliza2Test : public ShellFixture {
protected:
    // The order matters: the receipt kind and both factories are in place before the main window
    // exists, and the sale comes after it because SaleEntry needs the session that the window
    // supplies.
    void SetUp() override
    {
        ShellFixture::SetUp();
        sql::updateRows(db(), "GERENCIADOR", {{"TIPO_CUPOM", 3}}, {{"COD_GERENCIADOR", 1}});
        registerCheckoutForms();
        // Every call builds a fresh road, so tests steer and inspect it through the static members
        // falha and recebida. Statics outlive a test, hence the two resets that follow; without
        // them one test's failure text or received sale would leak into the next.
        setEstradaNFCe([] { return std::make_unique<EstradaDeTeste>(); });
        EstradaDeTeste::falha.clear();
        EstradaDeTeste::recebida.reset();
        setTelaVendaNfce([this](WindowSession &) { return std::make_unique<TelaDeTeste>(estado); });
        const sql::Row usuario = sql::select(db(), "select * from USUARIOS where COD_USUARIO = 1").value(0);
        principal = std::make_unique<TfrmPrincipal>(db(), usuario);
        principal->show();
        principal->activateWindow();
        // Payment boxes react to gaining and losing focus, and Qt delivers focus only within an
        // active window. If activation failed, later focus checks would fail for a reason that has
        // nothing to do with the payment code.
        EXPECT_TRUE(QTest::qWaitForWindowActive(principal.get()));
        // An NFC-e of 43,80 (café 18,90 + arroz 24,90) as the second sale screen rings it up.
        venda = std::make_unique<SaleEntry>(principal->sessao(), TipoDocumento::Nfce);
        venda->inicia(QString());
        for (const char *barras : {"7891000000014", "7891000000045"}) {
            const VerificacaoProduto p = venda->verificaProduto({QString::fromLatin1(barras), {}});
            venda->adicionaItem(p.produto, 1, *venda->precoDoProduto(p.produto));
        }
        estado.venda = venda.get();
    }
    // The main window goes first, while the sale and the Estado it may still reach are alive. The
    // factories are emptied next because the screen factory captures this fixture by pointer, and
    // the base fixture is torn down last.
    void TearDown() override
    {
        principal.reset();
        setTelaVendaNfce({});
        setEstradaNFCe({});
        ShellFixture::TearDown();
    }
    // Triggers the same action a cashier would and lets the event loop run for 20 ms before
    // reading the global guarded pointer. The result is null when no window opened, so callers
    // assert on it before use.
    TfrmCadNfeFinaliza2 *abre()
    {
        principal->actFinalizaVenda->trigger();
        QTest::qWait(20);
        return frmCadNfeFinaliza2.data();
    }
    // Reads the database anew at each call, so a test sees what was really stored and not what the
    // window shows. Ordering by ITEM makes index 0 the first payment recorded, which the checks on
    // linhas()[1] and linhas()[2] rely on.
    QList<sql::Row> linhas()
    {
        return sql::select(db(), "select * from NFCE_PAGAMENTOS where COD_NFCE = ? and COD_GERENCIADOR = 1 order by ITEM",
                           {venda->numero()});
    }
    // Reduces the stored rows to their payment codes in ITEM order, so one comparison checks
    // count, kind and order together: cash followed by credit and debit gives 1, 3, 4.
    QList<int> formas()
    {
        QList<int> l;
        for (const sql::Row &r : linhas())
            l << r.value("FORMA_PAGAMENTO").toInt();
        return l;
    }

    // Members are destroyed in reverse order, which would drop estado and venda before principal;
    // TearDown resets principal explicitly to avoid that.
    std::unique_ptr<TfrmPrincipal> principal;
    std::unique_ptr<SaleEntry> venda;
    Estado estado;
};

} // namespace

// Walks one sale of 43,80 through cash, credit and debit, then back through repeated entry,
// cancelling and deletion. Each stage builds on the rows left by the one before, so a step
// inserted in the middle shifts the later expectations.
TEST_F(CadNfeFinaliza2Test, CaixasESelecaoGravamUmaLinhaPorPagamento)
{
    TfrmCadNfeFinaliza2 *f = abre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->painel->edtTotalaPagar->text(), QStringLiteral("43,80"));

    digita(f->edtDinheiro, "20");
    EXPECT_EQ(formas(), QList<int>({1}));
    EXPECT_EQ(f->painel->lblTroco->text(), QStringLiteral("Falta:"));
    // 20,00 paid against 43,80 leaves 23,80 open. The difference is paid minus due, so a shortage
    // shows as negative under "Falta:" while the next box is offered the same amount as a positive
    // number.
    EXPECT_EQ(f->painel->edtTroco->text(), QStringLiteral("-23,80"));
    // Enter went on to "Pagto 01", which was offered what is missing.
    EXPECT_EQ(f->edtPagto01->text(), QStringLiteral("23,8"));

    // With 20,00 in cash and 15,00 here, 8,80 remains, and that is what both empty boxes offer
    // below. The box does not know the card brand, so the row is written only once escolhe has
    // picked one in the selection window.
    digita(f->edtPagto01, "15");
    escolhe(QStringLiteral("CARTAO DE CREDITO VISA"));
    EXPECT_TRUE(frmNfceSelecionaPagamento.isNull());
    EXPECT_FALSE(f->cartao_credito);
    // Entering an empty box offers what is missing; a box the focus merely passes through hands nothing over.
    f->edtPagto03->setFocus();
    QTest::qWait(10);
    EXPECT_EQ(f->edtPagto03->text(), QStringLiteral("8,8"));
    f->edtPagto02->setFocus();
    QTest::qWait(10);
    // A selection window opening at this point would mean that merely leaving "Pagto 03" had
    // handed over its offered 8,8 as a payment.
    EXPECT_TRUE(frmNfceSelecionaPagamento.isNull());
    EXPECT_EQ(f->edtPagto02->text(), QStringLiteral("8,8"));
    // Typing the amount counts as handing it over, even though it equals the 8,8 already offered.
    // It closes the sale exactly: 20,00 + 15,00 + 8,80 = 43,80, so the label turns to "Troco:"
    // with 0,00.
    digita(f->edtPagto02, "8,80");
    escolhe(QStringLiteral("CARTAO DE DEBITO ELO"));
    EXPECT_EQ(formas(), QList<int>({1, 3, 4}));
    // The brand comes from the row picked in the selection, not from the box: the Visa row stores
    // 1 and the Elo row stores 6, which the grid later shows as "06 - Elo".
    EXPECT_EQ(linhas()[1].value("BANDEIRA").toInt(), 1);
    EXPECT_EQ(linhas()[2].value("BANDEIRA").toInt(), 6);
    EXPECT_EQ(f->painel->lblTroco->text(), QStringLiteral("Troco:"));
    EXPECT_EQ(f->painel->edtTroco->text(), QStringLiteral("0,00"));
    EXPECT_EQ(f->painel->edtTotal->text(), QStringLiteral("43,80"));

    // Going through a box whose amount was recorded records nothing again; Esc records nothing.
    digita(f->edtPagto01, "15,00");
    // "15,00" and the earlier "15" are the same amount, so the box must compare values and not
    // text; otherwise a second credit row would be asked for here.
    EXPECT_TRUE(frmNfceSelecionaPagamento.isNull());
    digita(f->edtPagto03, "5");
    ASSERT_FALSE(frmNfceSelecionaPagamento.isNull());
    QTest::keyClick(frmNfceSelecionaPagamento->grdFormas, Qt::Key_Escape);
    QTest::qWait(20);
    EXPECT_EQ(formas(), QList<int>({1, 3, 4}));

    // "Múltiplos": the rows in ITEM order; "Excluir " asks first.
    f->pgcPagamentos->setCurrentIndex(1);
    auto *grade = static_cast<history::GradeModel *>(f->grdPagamentos->model());
    ASSERT_EQ(grade->rowCount(), 3);
    EXPECT_EQ(grade->texto(1, 1), QStringLiteral("03 - Cartão de Crédito"));
    EXPECT_EQ(grade->texto(2, 2), QStringLiteral("06 - Elo"));
    // Both the selection and the current index are cleared, so that the deletion finds no row to
    // act on whichever of the two it looks at.
    f->grdPagamentos->clearSelection();
    f->grdPagamentos->setCurrentIndex({});
    f->btnExcluir->click();
    EXPECT_EQ(dlg.texts(Kind::Message), QStringList{"Não Existe Registro para Exclusão"});
    f->grdPagamentos->setCurrentIndex(grade->index(1, 0));
    // The answer is queued before the click because the confirmation is answered while click() is
    // still running. Refusing must leave all three rows; accepting then removes only the credit
    // row at grid index 1.
    dlg.answerConfirm(false);
    f->btnExcluir->click();
    EXPECT_EQ(formas(), QList<int>({1, 3, 4}));
    dlg.answerConfirm(true);
    f->btnExcluir->click();
    EXPECT_EQ(formas(), QList<int>({1, 4}));
    // Deleting the 15,00 credit row leaves 20,00 + 8,80 = 28,80 against 43,80, so the panel must
    // be recalculated from the remaining rows without reopening the window.
    EXPECT_EQ(f->painel->edtTroco->text(), QStringLiteral("-15,00"));

    // Money missing: "Finalizar" is refused, and stays available.
    f->btnFinalizar->click();
    // The refusal has to come before the road is called: recebida stays empty, and the single
    // error counted is the only one of the whole test.
    EXPECT_FALSE(EstradaDeTeste::recebida.has_value());
    EXPECT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(f->btnFinalizar->isEnabled());
    EXPECT_TRUE(dlg.scriptUsed());
}

// Opening the window again for the same sale keeps a card payment that already has an
// authentication, since that money has moved, but drops the cash row, which the cashier can simply
// type again.
TEST_F(CadNfeFinaliza2Test, MostrarDeNovoGuardaOCartaoAutenticadoENaoODinheiro)
{
    estado.tipoAtendimento = 2;
    TfrmCadNfeFinaliza2 *f = abre();
    ASSERT_NE(f, nullptr);
    digita(f->edtDinheiro, "10");
    digita(f->edtPagto01, "30");
    // At a counter without PIN pad the terminal's authentication is asked; cancelling records nothing.
    dlg.cancelInput();
    escolhe(QStringLiteral("CARTAO DE CREDITO MASTERCARD"));
    // The cancelled authentication leaves the selection open with the amount still pending, which
    // is why the next escolhe can pick the same card without retyping 30 in the box.
    ASSERT_FALSE(frmNfceSelecionaPagamento.isNull());
    EXPECT_EQ(formas(), QList<int>({1}));
    dlg.answerInput("AUT-77");
    escolhe(QStringLiteral("CARTAO DE CREDITO MASTERCARD"));
    EXPECT_EQ(formas(), QList<int>({1, 3}));
    EXPECT_EQ(linhas()[1].value("CAUT").toString(), QStringLiteral("AUT-77"));
    EXPECT_EQ(dlg.shown().at(0).caption, QStringLiteral("TRAVEK - Pagamentos"));

    f->btnVoltar->click();
    QTest::qWait(20);
    EXPECT_TRUE(frmCadNfeFinaliza2.isNull());
    // "Voltar" hands control back to the sale screen exactly once and does not restart the sale,
    // so abre() below works on the same NFC-e number.
    EXPECT_EQ(estado.retomadas, 1);
    f = abre();
    ASSERT_NE(f, nullptr);
    // Of 10,00 in cash and 30,00 on the card only the card row is left, so the total reads 30,00
    // and the cash box starts from zero.
    EXPECT_EQ(formas(), QList<int>({3}));
    EXPECT_EQ(f->painel->edtTotal->text(), QStringLiteral("30,00"));
    EXPECT_EQ(f->edtDinheiro->text(), QStringLiteral("0,00"));
}

// With the card console open, a card box goes straight to it instead of the selection window, and
// what it approves becomes a payment row that survives reopening, just like a manually
// authenticated card.
TEST_F(CadNfeFinaliza2Test, ConsoleDeCartoesRegistraOsSeusPagamentosQueFicamAoMostrarDeNovo)
{
    estado.tipoAtendimento = 1;
    registerTefForms();
    Pagador pagador;
    // Created without a parent, so the test owns it and deletes it at the end, after the payment
    // window has been closed and its events have run.
    auto *console = new tef::TFormPrincipal(nullptr);  // the console the till opens, printing to a file
    console->cbxPorta->setCurrentText(inst.file(QStringLiteral("impressora.txt")));
    TfrmCadNfeFinaliza2 *f = abre();
    ASSERT_NE(f, nullptr);
    digita(f->edtDinheiro, "13,80");
    // The payer's answer has to be ready before the box is left, because the console runs inside
    // digita. 13,80 in cash and 30,00 on the card make up the 43,80.
    pagador.pagamentos = {{QStringLiteral("03"), QStringLiteral("30,00")}};
    digita(f->edtPagto01, "30");
    EXPECT_TRUE(frmNfceSelecionaPagamento.isNull());
    // The first card box suggests "03", the code that also ends up in FORMA_PAGAMENTO; the debit
    // test below expects "04" from the second box.
    EXPECT_EQ(pagador.sugeridos, QStringList({QStringLiteral("03")}));
    ASSERT_EQ(formas(), QList<int>({1, 3}));
    EXPECT_DOUBLE_EQ(linhas()[1].value("VALOR").toDouble(), 30);  // the amount handed over
    EXPECT_FALSE(linhas()[1].value("CAUT").toString().isEmpty());  // the console's NSU
    EXPECT_EQ(f->painel->lblTroco->text(), QStringLiteral("Troco:"));

    f->btnVoltar->click();
    QTest::qWait(20);
    f = abre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(formas(), QList<int>({3}));
    f->close();
    QTest::qWait(20);
    delete console;
}

// An amount typed in the debit box reaches the card console with debit chosen in its dialog
// (it started on credit whatever the box).
TEST_F(CadNfeFinaliza2Test, OValorDaCaixaDeDebitoChegaAoConsoleComODebitoEscolhido)
{
    estado.tipoAtendimento = 1;
    registerTefForms();
    Pagador pagador;
    auto *console = new tef::TFormPrincipal(nullptr);
    console->cbxPorta->setCurrentText(inst.file(QStringLiteral("impressora.txt")));
    TfrmCadNfeFinaliza2 *f = abre();
    ASSERT_NE(f, nullptr);
    digita(f->edtDinheiro, "13,80");
    pagador.pagamentos = {{QStringLiteral("04"), QStringLiteral("30,00")}};
    digita(f->edtPagto02, "30");
    EXPECT_EQ(pagador.sugeridos, QStringList({QStringLiteral("04")}));
    EXPECT_EQ(formas(), QList<int>({1, 4}));
    f->close();
    QTest::qWait(20);
    delete console;
}

// Follows one window through CPF and CNPJ entry, a failed send and a successful one, which shows
// that a failure costs neither the payments nor the buyer's number.
TEST_F(CadNfeFinaliza2Test, FinalizarEntregaAsLinhasOCpfEVoltaAposUmErro)
{
    TfrmCadNfeFinaliza2 *f = abre();
    ASSERT_NE(f, nullptr);
    digita(f->edtDinheiro, "50");
    // The CPF box is checked by the CPF rule (or a CNPJ by its own).
    f->edtCPF->setFocus();
    // The last digit is wrong on purpose: for 529.982.247 the check digits are 25. The rejected
    // number must not reach the sale's header, not even partly.
    QTest::keyClicks(f->edtCPF, "529.982.247-26");
    QTest::keyClick(f->edtCPF, Qt::Key_Tab);
    EXPECT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(venda->cabecalho().value("CPF").toString().isEmpty());
    // An alphanumeric CNPJ is accepted by its check digits and kept in capitals, without its mask.
    f->edtCPF->clear();
    QTest::keyClicks(f->edtCPF, "12.abc.345/01de-35");
    QTest::keyClick(f->edtCPF, Qt::Key_Tab);
    // The count is cumulative, so it stays at one from the rejected CPF; a second error would mean
    // that the CNPJ was refused too.
    EXPECT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_EQ(venda->cabecalho().value("CPF").toString(), QStringLiteral("12ABC34501DE35"));
    EXPECT_EQ(f->edtCPF->text(), QStringLiteral("12ABC34501DE35"));
    f->edtCPF->setFocus();
    f->edtCPF->clear();
    QTest::keyClicks(f->edtCPF, "529.982.247-25");
    QTest::keyClick(f->edtCPF, Qt::Key_Tab);
    EXPECT_EQ(venda->cabecalho().value("CPF").toString(), QStringLiteral("52998224725"));

    // The stub reports this text as its failure. The window must show it unchanged, stay open with
    // the button enabled and leave the sale alone, so that the same click can be repeated once the
    // service answers.
    EstradaDeTeste::falha = QStringLiteral("SEFAZ fora do ar");
    f->btnFinalizar->click();
    EXPECT_EQ(dlg.texts(Kind::Error).last(), QStringLiteral("SEFAZ fora do ar"));
    EXPECT_TRUE(f->btnFinalizar->isEnabled());
    EXPECT_FALSE(frmCadNfeFinaliza2.isNull());
    EXPECT_EQ(estado.reinicios, 0);

    EstradaDeTeste::falha.clear();
    f->btnFinalizar->click();
    QTest::qWait(20);
    ASSERT_TRUE(EstradaDeTeste::recebida.has_value());
    const VendaFechada &v = *EstradaDeTeste::recebida;
    EXPECT_EQ(v.tipo, TipoDocumento::Nfce);
    EXPECT_EQ(v.linhasPagamento.size(), 1);
    // 50,00 tendered less 43,80 gives 6,20; the tolerance allows for binary rounding in the
    // subtraction.
    EXPECT_NEAR(v.troco, 6.20, 1e-9);
    EXPECT_EQ(v.cliente, QStringLiteral("JOAO DA SILVA"));
    EXPECT_EQ(estado.reinicios, 1);
    EXPECT_TRUE(frmCadNfeFinaliza2.isNull());
    // Looked up by the number in the received sale, because reiniciaVenda has closed the entry by
    // now. This proves that the CPF typed in the window was stored with the NFC-e as well as held
    // in memory.
    EXPECT_EQ(sql::scalar(db(), "select CPF from NFCE where COD_NFCE = ? and COD_GERENCIADOR = 1", {v.numero}).toString(),
              QStringLiteral("52998224725"));
}

// From the state's identification limit (here R$ 40,00; the sale is 43,80) "Finalizar" asks for
// the buyer's CPF when the box is empty, and the NFC-e is sent naming the buyer; cancelled, it
// is not sent.
TEST_F(CadNfeFinaliza2Test, DoLimiteDeIdentificacaoOCpfEhPedidoAntesDoEnvio)
{
    IniFile(InstallFolder::settingsFile()).writeString("NFCE", "LIMITE_IDENTIFICACAO", "40,00");
    TfrmCadNfeFinaliza2 *f = abre();
    ASSERT_NE(f, nullptr);
    digita(f->edtDinheiro, "50");
    // Drops what earlier steps left in the dialog log, so the counts below cover this one click.
    // It comes before cancelInput, as clearing afterwards could discard the queued answer.
    dlg.clear();
    dlg.cancelInput();
    f->btnFinalizar->click();
    EXPECT_EQ(dlg.texts(Kind::Input), QStringList{QStringLiteral("Insira o CPF")});
    ASSERT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(QStringLiteral("consumidor deve ser identificado")));
    // Cancelling the prompt stops the click before the road receives anything, so the sale can be
    // finalised from the same window by answering on the next attempt.
    EXPECT_FALSE(EstradaDeTeste::recebida.has_value());

    dlg.clear();
    dlg.answerInput(QStringLiteral("529.982.247-25"));
    f->btnFinalizar->click();
    QTest::qWait(20);
    EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty()) << dlg.texts(Kind::Error).join("").toStdString();
    ASSERT_TRUE(EstradaDeTeste::recebida.has_value());
    EXPECT_EQ(sql::scalar(db(), "select CPF from NFCE where COD_NFCE = ? and COD_GERENCIADOR = 1",
                          {EstradaDeTeste::recebida->numero})
                  .toString(),
              QStringLiteral("52998224725"));
}

} // namespace tkavlo::test
