/*
 * Drives the TEF console through whole sales against the simulator, with keystrokes and button
 * clicks as input. Dialog answers are queued before the click, because the click returns only when
 * the payment round has ended. Results are then read from the screen, the console's log, the
 * receipt file and the sale saved on disk. The cents of the amount steer the simulator, so 10,51
 * is declined while 10,00 is approved. A few tests call the engine's callbacks directly to reach
 * events that no button produces.
 */
#include "tef/TFormPrincipal.h"
#include "tef/TefDialogos.h"

#include "ui/ScriptedDialogs.h"
#include "shell/TillApplication.h"
#include "settings/TechnicalLog.h"
#include "tests/support/TestInstallation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <optional>

using namespace tkavlo;
using namespace tkavlo::tef;

namespace {

// The console's dialogs answered from queues; what they were shown is kept.
class TefDialogosRoteirizados : public TefDialogos {
public:
    // The console reaches its dialogs through one global pointer, so only one such object can be
    // installed at a time, and the destructor clears the pointer before the queues disappear.
    TefDialogosRoteirizados() { setTefDialogos(this); }
    ~TefDialogosRoteirizados() override { setTefDialogos(nullptr); }

    std::deque<std::optional<std::pair<QString, QString>>> pagamentos; // code, amount; nullopt cancels
    std::deque<int> itensMenu;                                          // -1 cancels
    std::deque<QString> respostasCampo;
    QStringList valoresOferecidos, titulosMenu;
    QList<TTipoCampo> tiposCampo;

    int menu(QWidget *, const Menu &m, int &item) override
    {
        titulosMenu << m.titulo;
        // With nothing queued the item becomes -1 and the menu counts as cancelled, so an
        // unexpected menu cannot block the test.
        item = itensMenu.empty() ? -1 : itensMenu.front();
        if (!itensMenu.empty())
            itensMenu.pop_front();
        return item >= 0 ? QDialog::Accepted : QDialog::Rejected;
    }
    int campo(QWidget *, const Campo &c, QString &resposta) override
    {
        // Noted before the queue is looked at, so a field that ends up refused is recorded too.
        tiposCampo << c.tipo;
        if (respostasCampo.empty())
            return QDialog::Rejected;
        resposta = respostasCampo.front();
        respostasCampo.pop_front();
        return QDialog::Accepted;
    }
    void mensagem(QWidget *, const QString &, int) override {}
    bool incluirPagamento(QWidget *, QString &codigo, QString &valor) override
    {
        // On entry valor holds the amount the console proposes, that is, what is still to be paid;
        // it must be kept before the queued answer overwrites it.
        valoresOferecidos << valor;
        // An empty queue and a nullopt at the front both refuse the dialog, but the nullopt is
        // used up. It therefore marks the end of one payment round, and pairs queued behind it
        // serve the next.
        if (pagamentos.empty() || !pagamentos.front()) {
            if (!pagamentos.empty())
                pagamentos.pop_front();
            return false;
        }
        codigo = pagamentos.front()->first;
        valor = pagamentos.front()->second;
        pagamentos.pop_front();
        return true;
    }
    bool configurarSerial(QWidget *, QString &, DispositivoSerial &) override { return false; }
};

class TefConsole : public ::testing::Test {
protected:
    // Declared first so that TKAVLO_HOME already points at the temporary folder when a console is
    // created, and still does when the other members are destroyed. These tests need no database.
    test::TestInstallation instalacao{test::TestInstallation::Database::None};
    ScriptedDialogs dialogos;
    TefDialogosRoteirizados tef;

    QString arquivoImpressora() const { return instalacao.file(QStringLiteral("impressora.txt")); }

    // A console on the simulator, printing plain text to a file, on its operations page.
    std::unique_ptr<TFormPrincipal> abrir(const std::function<void(TFormPrincipal &)> &configurar = {})
    {
        auto c = std::make_unique<TFormPrincipal>();
        c->cbxModeloPosPrinter->setCurrentIndex(ppTexto);
        c->cbxPagCodigo->setCurrentIndex(pcUTF8);
        c->cbxPorta->setCurrentText(arquivoImpressora());
        // Runs after the defaults, so it can override them, and before show(), because opening the
        // operations page already acts on the settings, for example by processing pending
        // transactions.
        if (configurar)
            configurar(*c);
        c->show(); // goes to the operations page
        // ASSERT macros cannot be used in a function that returns a value, so these are EXPECTs;
        // the console's log is printed to explain a failure.
        EXPECT_TRUE(c->paginaOperacao()) << c->mLog->toPlainText().toStdString();
        EXPECT_EQ(c->StatusVenda(), stsLivre);
        return c;
    }
    static void digitarValor(TFormPrincipal &c, const QString &digitos)
    {
        // The digits are typed rather than set as text, because the field fills from the right
        // with two decimals: "1000" becomes 10,00.
        c.seValorInicialVenda->setFocus();
        QTest::keyClicks(c.seValorInicialVenda, digitos);
    }
    QByteArray impresso() const
    {
        QFile f(arquivoImpressora());
        // With nothing printed yet the result is empty, so a test's contains() check simply fails.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TVenda vendaGravada() const
    {
        // Loads the sale afresh from disk, so the tests check what was saved and not what the
        // console holds in memory. After a finished sale the two differ: the file says
        // stsFinalizada while the console is back to stsLivre.
        TVenda v(TFormPrincipal::arquivoVenda());
        v.Ler();
        return v;
    }
    // Column 5 of the payments grid holds the status text. The row must exist, since item()
    // returns null for one that does not.
    static QString status(TFormPrincipal &c, int linha) { return c.sgPagamentos->item(linha, 5)->text(); }
};

} // namespace

// Each typed digit shifts the amount one place to the left, and entering an amount is what starts
// the operation and gives it its number.
TEST_F(TefConsole, ValorInicialDigitadoDaDireitaIniciaOperacao)
{
    auto c = abrir();
    const QStringList esperado{"0,01", "0,12", "1,23", "12,34", "123,45"};
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(c->seValorInicialVenda, static_cast<char>('1' + i));
        EXPECT_EQ(c->seValorInicialVenda->text(), esperado[i]);
    }
    EXPECT_EQ(c->StatusVenda(), stsIniciada);
    EXPECT_EQ(c->lStatus->text(), QStringLiteral("EM VENDA"));
    EXPECT_EQ(c->Venda().NumOperacao, 1);
    EXPECT_EQ(c->lNumOperacao->text(), QStringLiteral("000001"));
    // Typed in full this would be 99.999,99, far above the sale's 123,45.
    QTest::keyClicks(c->seTotalDesconto, QStringLiteral("9999999"));
    EXPECT_EQ(c->seTotalDesconto->text(), QStringLiteral("123,45")); // capped at the initial amount
    // The nines are appended to 12345 cents. After five of them 1234599999 still fits under
    // 2147483647; the sixth makes 12345999999, and the field falls back to zero.
    QTest::keyClicks(c->seValorInicialVenda, QStringLiteral("999999"));
    EXPECT_EQ(c->seValorInicialVenda->text(), QStringLiteral("0,00")); // beyond a 32-bit whole number
}

// Cash needs no card network, so paying the exact amount finishes the sale and frees the till
// within the one click. With 10,00 paid for 10,00 there is no change, so the receipt must not
// mention any.
TEST_F(TefConsole, SoDinheiroFinalizaELiberaOCaixa)
{
    auto c = abrir();
    digitarValor(*c, QStringLiteral("1000"));
    tef.pagamentos.push_back(std::pair{QStringLiteral("01"), QStringLiteral("10,00")});
    c->btEfetuarPagamentos->click();
    EXPECT_EQ(tef.valoresOferecidos, QStringList{QStringLiteral("10,00")});
    EXPECT_EQ(c->StatusVenda(), stsLivre);
    EXPECT_EQ(c->lStatus->text(), QStringLiteral("CAIXA LIVRE"));
    const QString recibo = QString::fromUtf8(impresso());
    EXPECT_TRUE(recibo.contains(QStringLiteral("01 - Dinheiro"))) << recibo.toStdString();
    EXPECT_TRUE(recibo.contains(QStringLiteral("VALOR FINAL.....: 10,00")));
    EXPECT_FALSE(recibo.contains(QStringLiteral("Troco")));
    const TVenda v = vendaGravada();
    EXPECT_EQ(v.Status, stsFinalizada);
    ASSERT_EQ(v.Pagamentos.Count(), 1);
    EXPECT_TRUE(v.Pagamentos.Objects(0)->Confirmada);
    EXPECT_TRUE(dialogos.shown().isEmpty());
}

// An approved card payment puts both voucher copies on the receipt. The saved payment also carries
// what the network returned: its transaction number, the first one in this fresh installation, and
// the network's CNPJ.
TEST_F(TefConsole, CreditoAprovadoImprimeComprovantes)
{
    auto c = abrir();
    digitarValor(*c, QStringLiteral("1000"));
    tef.pagamentos.push_back(std::pair{QStringLiteral("03"), QStringLiteral("10,00")});
    c->btEfetuarPagamentos->click();
    EXPECT_EQ(c->StatusVenda(), stsLivre);
    const QString recibo = QString::fromUtf8(impresso());
    EXPECT_TRUE(recibo.contains(QStringLiteral("03 - Cartão de Crédito")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("VIA ESTABELECIMENTO")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("VIA CLIENTE")));
    const TVenda v = vendaGravada();
    ASSERT_EQ(v.Pagamentos.Count(), 1);
    EXPECT_EQ(v.Pagamentos.Objects(0)->NSU, QStringLiteral("000001"));
    EXPECT_EQ(v.Pagamentos.Objects(0)->RedeCNPJ, QStringLiteral("11222333000181"));
}

// Suppressing the customer's copy must leave the establishment's copy printed.
TEST_F(TefConsole, ViaDoClienteConformeConfiguracao)
{
    auto c = abrir([](TFormPrincipal &f) { f.cbxImpressaoViaCliente->setCurrentIndex(2); }); // "Não Imprimir"
    digitarValor(*c, QStringLiteral("1000"));
    tef.pagamentos.push_back(std::pair{QStringLiteral("04"), QStringLiteral("10,00")});
    c->btEfetuarPagamentos->click();
    const QString recibo = QString::fromUtf8(impresso());
    EXPECT_TRUE(recibo.contains(QStringLiteral("VIA ESTABELECIMENTO")));
    EXPECT_FALSE(recibo.contains(QStringLiteral("VIA CLIENTE")));
}

// A declined card leaves no payment behind. The dialog comes back offering the full 10,51 again,
// and the saved sale holds only the cash payment that followed.
TEST_F(TefConsole, NegadoDepoisDinheiro)
{
    auto c = abrir();
    digitarValor(*c, QStringLiteral("1051")); // the simulator declines ,51
    tef.pagamentos.push_back(std::pair{QStringLiteral("03"), QStringLiteral("10,51")});
    tef.pagamentos.push_back(std::pair{QStringLiteral("01"), QStringLiteral("10,51")});
    c->btEfetuarPagamentos->click();
    EXPECT_EQ(dialogos.texts(ScriptedDialogs::Kind::Error), QStringList{QStringLiteral("TRANSACAO NEGADA")});
    EXPECT_EQ(tef.valoresOferecidos, (QStringList{QStringLiteral("10,51"), QStringLiteral("10,51")}));
    EXPECT_EQ(c->StatusVenda(), stsLivre);
    const TVenda v = vendaGravada();
    ASSERT_EQ(v.Pagamentos.Count(), 1);
    EXPECT_EQ(v.Pagamentos.Objects(0)->TipoPagamento, QStringLiteral("01"));
}

// A withdrawal is added to the amount charged on the card and handed over in cash: 10,53 plus
// 20,00 makes 30,53 paid, and 20,00 leaves as change. The sale is therefore settled by this single
// payment.
TEST_F(TefConsole, SaqueEntraNoPagamentoESaiComoTroco)
{
    auto c = abrir();
    digitarValor(*c, QStringLiteral("1053")); // ,53: the simulator asks for a withdrawal
    tef.pagamentos.push_back(std::pair{QStringLiteral("03"), QStringLiteral("10,53")});
    // The answer to a currency field uses a decimal point, unlike the amounts in the payment
    // dialog.
    tef.respostasCampo.push_back(QStringLiteral("20.00"));
    c->btEfetuarPagamentos->click();
    EXPECT_EQ(tef.tiposCampo, QList<TTipoCampo>{tcoCurrency}); // mask @@@@@@,@@
    const QString recibo = QString::fromUtf8(impresso());
    EXPECT_TRUE(recibo.contains(QStringLiteral("Troco...........: 20,00"))) << recibo.toStdString();
    const TVenda v = vendaGravada();
    ASSERT_EQ(v.Pagamentos.Count(), 1);
    EXPECT_EQ(v.Pagamentos.Objects(0)->ValorPago, paraDinheiro(30.53));
    EXPECT_DOUBLE_EQ(v.Pagamentos.Objects(0)->Saque, 20.0);
}

// The extra 0,50 raises the total of the sale instead of counting as money received. The total
// becomes 11,02, the card has paid 10,52, and the dialog opens again for the missing 0,50.
TEST_F(TefConsole, ValorTotalMaiorViraAcrescimoEPedeODiferenca)
{
    auto c = abrir();
    digitarValor(*c, QStringLiteral("1052")); // ,52: the network charges 0,50 more
    tef.pagamentos.push_back(std::pair{QStringLiteral("03"), QStringLiteral("10,52")});
    tef.pagamentos.push_back(std::pair{QStringLiteral("01"), QStringLiteral("0,50")});
    c->btEfetuarPagamentos->click();
    EXPECT_EQ(tef.valoresOferecidos, (QStringList{QStringLiteral("10,52"), QStringLiteral("0,50")}));
    const TVenda v = vendaGravada();
    EXPECT_EQ(v.TotalAcrescimo, paraDinheiro(0.50));
    ASSERT_EQ(v.Pagamentos.Count(), 2);
    EXPECT_EQ(v.Pagamentos.Objects(0)->ValorPago, paraDinheiro(10.52));
}

// Only 15,00 of 30,00 is paid when the round is cancelled, so the sale stays in payment and its
// rows can still be removed. A confirmed card payment refuses removal, while cash is accepted
// once.
TEST_F(TefConsole, ExcluirPagamentoConfirmadoERecusadoEDinheiroDuasVezes)
{
    auto c = abrir();
    digitarValor(*c, QStringLiteral("3000"));
    tef.pagamentos.push_back(std::pair{QStringLiteral("03"), QStringLiteral("10,00")});
    tef.pagamentos.push_back(std::pair{QStringLiteral("01"), QStringLiteral("5,00")});
    tef.pagamentos.push_back(std::nullopt);
    c->btEfetuarPagamentos->click();
    ASSERT_EQ(c->StatusVenda(), stsEmPagamento);
    ASSERT_EQ(c->sgPagamentos->rowCount(), 2);
    EXPECT_EQ(status(*c, 0), QStringLiteral("Confirmada"));

    c->sgPagamentos->selectRow(0);
    c->btExcluirPagamento->click();
    // The refusal names the transaction number and leaves both the row and the total unchanged.
    EXPECT_TRUE(c->mLog->toPlainText().contains(QStringLiteral("Pagamento TEF [000001] já foi Confirmado.")));
    EXPECT_EQ(status(*c, 0), QStringLiteral("Confirmada"));
    EXPECT_EQ(c->edTotalPago->text(), QStringLiteral("15,00"));

    c->sgPagamentos->selectRow(1);
    c->btExcluirPagamento->click();
    // A removed payment keeps its row, marked as cancelled, and only stops counting: 15,00 less
    // the 5,00 in cash leaves 10,00.
    EXPECT_EQ(status(*c, 1), QStringLiteral("Cancelada"));
    EXPECT_EQ(c->edTotalPago->text(), QStringLiteral("10,00"));
    c->sgPagamentos->selectRow(1);
    c->btExcluirPagamento->click();
    // The number in brackets is the row counted from zero, since cash has no transaction number.
    EXPECT_TRUE(c->mLog->toPlainText().contains(QStringLiteral("Pagamento [1] já foi Cancelado")));
    EXPECT_TRUE(dialogos.texts(ScriptedDialogs::Kind::Error).isEmpty()); // the console's errors go to its log
}

// Cancelling a sale must undo each card payment according to its state. The sale is set up with
// one payment already confirmed and one still pending, so that both paths are taken.
TEST_F(TefConsole, CancelarEstornaTudo)
{
    auto c = abrir();
    digitarValor(*c, QStringLiteral("5000"));
    tef.pagamentos.push_back(std::pair{QStringLiteral("03"), QStringLiteral("10,00")});
    tef.pagamentos.push_back(std::nullopt);
    c->btEfetuarPagamentos->click();
    // Must be switched off between the two rounds: the first payment needs automatic confirmation,
    // the second must go without it.
    c->TEFAPI().ConfirmarTransacaoAutomaticamente = false; // the next one stays pending
    tef.pagamentos.push_back(std::pair{QStringLiteral("04"), QStringLiteral("20,00")});
    tef.pagamentos.push_back(std::nullopt);
    c->btIncluirPagamento->click();
    ASSERT_EQ(c->sgPagamentos->rowCount(), 2);
    EXPECT_EQ(status(*c, 0), QStringLiteral("Confirmada"));
    EXPECT_EQ(status(*c, 1), QStringLiteral("Pendente"));

    QTest::keyClick(c.get(), Qt::Key_Escape); // "ESC - Cancelar"
    // The cancelled sale stays on screen, with the same button now offering to release the till.
    EXPECT_EQ(c->StatusVenda(), stsCancelada);
    EXPECT_EQ(status(*c, 0), QStringLiteral("Cancelada"));
    EXPECT_EQ(status(*c, 1), QStringLiteral("Cancelada"));
    EXPECT_EQ(c->edTotalPago->text(), QStringLiteral("0,00"));
    EXPECT_EQ(c->btOperacao->text(), QStringLiteral("ESC - Liberar"));
    const QString log = c->mLog->toPlainText();
    // The confirmed payment is reversed by a cancellation of its own (CNC), while the pending one
    // is merely never confirmed (NCN). The log shows which number took which path.
    EXPECT_TRUE(log.contains(QStringLiteral("CNC NSU 000001")));
    EXPECT_TRUE(log.contains(QStringLiteral("NCN NSU 000002")));
}

// Giving up while waiting for the card abandons that payment only: no row is added, the sale stays
// in payment, and the queued nullopt then closes the dialog that follows.
TEST_F(TefConsole, EsperaCanceladaComEsc)
{
    auto c = abrir();
    digitarValor(*c, QStringLiteral("1056")); // ,56: waits for the card
    tef.pagamentos.push_back(std::pair{QStringLiteral("03"), QStringLiteral("10,56")});
    tef.pagamentos.push_back(std::nullopt);
    // The click below does not return while the console waits for the card, so Escape has to come
    // from a timer that fires during the wait. Tying it to the console drops the timer if the
    // console goes first.
    QTimer::singleShot(200, c.get(), [&] { QTest::keyClick(c.get(), Qt::Key_Escape); });
    c->btEfetuarPagamentos->click();
    EXPECT_TRUE(c->mLog->toPlainText().contains(QStringLiteral("Operação Cancelada Pelo Operador")));
    EXPECT_EQ(dialogos.texts(ScriptedDialogs::Kind::Error),
              QStringList{QStringLiteral("OPERACAO CANCELADA PELO OPERADOR")});
    EXPECT_EQ(c->StatusVenda(), stsEmPagamento);
    EXPECT_EQ(c->sgPagamentos->rowCount(), 0);
}

// A transaction left unconfirmed must survive the end of the program. Two consoles run one after
// the other on the same installation folder, and the second finds what the first left pending.
TEST_F(TefConsole, PendenteNaInicializacaoPerguntaEConfirma)
{
    {
        auto antes = abrir([](TFormPrincipal &f) { f.cbConfirmarAutomaticamente->setChecked(false); });
        digitarValor(*antes, QStringLiteral("2000"));
        tef.pagamentos.push_back(std::pair{QStringLiteral("03"), QStringLiteral("10,00")});
        tef.pagamentos.push_back(std::nullopt);
        antes->btEfetuarPagamentos->click();
        ASSERT_EQ(status(*antes, 0), QStringLiteral("Pendente"));
    } // the program stops with the transaction unconfirmed
    // Removes the first console's receipt, so the voucher found at the end must have been printed
    // by the second one.
    QFile::remove(arquivoImpressora());
    // Queued before the console is opened, because the question is asked while its operations page
    // is starting up.
    tef.itensMenu.push_back(0); // "1 - Confirmação Manual"
    auto depois = abrir([](TFormPrincipal &f) {
        f.cbxTransacaoPendente->setCurrentIndex(tefpenPerguntar);
        f.cbxTransacaoPendenteInicializacao->setCurrentIndex(tefpiProcessarPendentes);
    });
    EXPECT_EQ(tef.titulosMenu, QStringList{QStringLiteral("Transação Pendente")});
    ASSERT_EQ(depois->TEFAPI().RespostasTEF().Count(), 1);
    // Choosing the manual confirmation sends the outstanding confirmation, and the voucher is
    // printed again.
    EXPECT_TRUE(depois->TEFAPI().RespostasTEF().Items(0).CNFEnviado);
    EXPECT_TRUE(QString::fromUtf8(impresso()).contains(QStringLiteral("VIA ESTABELECIMENTO")));
}

// An open console keeps its own errors in its log, but it must not swallow those of other windows:
// they still reach the user in an error box.
TEST_F(TefConsole, ErrosForaDoConsoleContinuamVisiveis)
{
    auto c = abrir();
    TillApplication::reportUnhandledError(QStringLiteral("Falha em outra janela"));
    EXPECT_EQ(dialogos.texts(ScriptedDialogs::Kind::Error), QStringList{QStringLiteral("Falha em outra janela")});
    EXPECT_FALSE(c->mLog->toPlainText().contains(QStringLiteral("Falha em outra janela")));
}

// A message for the operator shows the common panel and the operator's one, and leaves the
// customer's hidden. An empty text sent to all screens hides them again.
TEST_F(TefConsole, MensagensDoMotorNosPaineis)
{
    auto c = abrir();
    auto &exibir = c->TEFAPI().QuandoExibirMensagem;
    exibir(QStringLiteral("DIGITE A SENHA"), telaOperador, -1);
    EXPECT_TRUE(c->pMensagem->isVisibleTo(c.get()));
    EXPECT_TRUE(c->pMensagemOperador->isVisibleTo(c.get()));
    EXPECT_FALSE(c->pMensagemCliente->isVisibleTo(c.get()));
    EXPECT_EQ(c->pMensagemOperador->text(), QStringLiteral("DIGITE A SENHA"));
    exibir(QString(), telaTodas, -1);
    EXPECT_FALSE(c->pMensagem->isVisibleTo(c.get()));
    EXPECT_FALSE(c->pMensagemOperador->isVisibleTo(c.get()));
}

// For a pending transaction the console adds the outcome to the network's text only when that
// outcome is already decided. When the user is to be asked, no error box appears.
TEST_F(TefConsole, OperacaoPendenteAvisaConformeTratamento)
{
    auto c = abrir();
    const struct { TTEFTratamentoPendente tratamento; QStringList erros; } casos[] = {
        {tefpenConfirmar, {QStringLiteral("Existe Transação Pendente\r\nTransação será CONFIRMADA")}},
        {tefpenEstornar, {QStringLiteral("Existe Transação Pendente\r\nTransação será ESTORNADA")}},
        {tefpenPerguntar, {}},
    };
    for (const auto &caso : casos) {
        // Each case looks only at its own messages; without this the first one's box would still
        // be in the list.
        dialogos.clear();
        c->TEFAPI().TratamentoTransacaoPendente = caso.tratamento;
        TTEFResposta r;
        r.TextoEspecialOperador = QStringLiteral("Existe Transação Pendente");
        c->TEFAPI().QuandoFinalizarOperacao(r);
        EXPECT_EQ(dialogos.texts(ScriptedDialogs::Kind::Error), caso.erros) << caso.tratamento;
    }
}

// A cancellation reported by the network marks a payment in the grid only if the amount agrees as
// well as the transaction number. The same response is sent twice with nothing but the amount
// changed, so the amount alone explains the difference: 10,01 leaves the row confirmed, 10,00
// cancels it.
TEST_F(TefConsole, CancelamentoPelaRedeMarcaOPagamentoSoComValorExato)
{
    auto c = abrir();
    digitarValor(*c, QStringLiteral("3000"));
    tef.pagamentos.push_back(std::pair{QStringLiteral("03"), QStringLiteral("10,00")});
    tef.pagamentos.push_back(std::nullopt);
    c->btEfetuarPagamentos->click();
    TTEFResposta cnc;
    cnc.Header = QStringLiteral("CNC");
    cnc.Rede = QStringLiteral("REDE SIMULADA");
    cnc.NSUTransacaoCancelada = QStringLiteral("000001");
    cnc.ValorTotal = 10.01;
    c->TEFAPI().QuandoFinalizarTransacao(cnc, tefstsSucessoAutomatico);
    EXPECT_EQ(status(*c, 0), QStringLiteral("Confirmada"));
    cnc.ValorTotal = 10.00;
    c->TEFAPI().QuandoFinalizarTransacao(cnc, tefstsSucessoAutomatico);
    EXPECT_EQ(status(*c, 0), QStringLiteral("Cancelada"));
    EXPECT_EQ(c->edTotalPago->text(), QStringLiteral("0,00"));
}

// On screen, the code takes the place of the output panel until an empty text ends the display and
// brings the panel back. In print mode the data goes out as a tagged block and reaches the printer
// file.
TEST_F(TefConsole, QRCodeNaTelaOuImpresso)
{
    auto c = abrir();
    c->TEFAPI().QuandoExibirQRCode(QStringLiteral("PIX-DADOS"));
    EXPECT_EQ(c->StatusVenda(), stsAguardandoTEF);
    EXPECT_TRUE(c->pQRCode->isVisibleTo(c.get()));
    EXPECT_FALSE(c->pSaida->isVisibleTo(c.get()));
    EXPECT_FALSE(c->pQRCode->pixmap().isNull());
    c->TEFAPI().QuandoExibirQRCode(QString());
    EXPECT_FALSE(c->pQRCode->isVisibleTo(c.get()));
    EXPECT_TRUE(c->pSaida->isVisibleTo(c.get()));

    c->cbxQRCode->setCurrentIndex(4); // "Imprimir"
    c->TEFAPI().QuandoExibirQRCode(QStringLiteral("PIX-IMPRESSO"));
    EXPECT_TRUE(c->mImpressao->toPlainText().contains(
        QStringLiteral("</zera></ce><qrcode_largura>8</qrcode_largura><qrcode>PIX-IMPRESSO</qrcode></lf></lf></corte_total>")));
    EXPECT_TRUE(impresso().contains("PIX-IMPRESSO"));
}

// Through a sale the cashier reads what the console is doing in plain words; the console's log
// keeps its technical lines, which also reach the technical log for support staff.
TEST_F(TefConsole, OOperadorLeASituacaoEmPalavrasEOSuporteODetalheTecnico)
{
    // Words of the program that must not reach the cashier: status names such as stsLivre, and the
    // terms used in the log lines.
    const QRegularExpression jargao(QStringLiteral("sts[A-Z]|Interface|StatusOperacao"));
    struct Passo {
        const char *nome;
        std::function<void(TFormPrincipal &)> acao;
        QString situacao;  // the start of the status line
    };
    // The steps run in order on one console, each starting from the state the previous one left,
    // so their order matters. The actions receive the console as a parameter because the table is
    // built before it is opened.
    const Passo passos[] = {
        {"aberto", [](TFormPrincipal &) {}, QStringLiteral("Caixa livre")},
        {"valor digitado", [](TFormPrincipal &c) { digitarValor(c, QStringLiteral("1000")); },
         QStringLiteral("Venda em andamento")},
        {"pago em dinheiro",
         [this](TFormPrincipal &c) {
             tef.pagamentos.push_back(std::pair{QStringLiteral("01"), QStringLiteral("10,00")});
             c.btEfetuarPagamentos->click();
         },
         QStringLiteral("Caixa livre")},
    };
    auto c = abrir();
    for (const Passo &p : passos) {
        SCOPED_TRACE(p.nome);
        p.acao(*c);
        const QString situacao = c->lSituacao->text();
        // Only the start is compared, as the status line may go on with further detail.
        EXPECT_TRUE(situacao.startsWith(p.situacao)) << situacao.toStdString();
        EXPECT_FALSE(situacao.contains(jargao)) << situacao.toStdString();
        EXPECT_TRUE(c->lSituacao->isVisible());
    }
    const QString log = c->mLog->toPlainText();
    QFile tecnico(TechnicalLog::filePath());
    ASSERT_TRUE(tecnico.open(QIODevice::ReadOnly));
    const QString registro = QString::fromUtf8(tecnico.readAll());
    for (const QString &linha : {QStringLiteral("- StatusOperacao: stsIniciada"), QStringLiteral("- StatusOperacao: stsEmPagamento"),
                                 QStringLiteral("- AtualizarCaixaLivreNaInterface")}) {
        EXPECT_TRUE(log.contains(linha)) << linha.toStdString();
        // The technical log receives the same line, marked with "[tef] " so that support can tell
        // its source.
        EXPECT_TRUE(registro.contains(QStringLiteral("[tef] ") + linha)) << linha.toStdString();
    }
}
