/*
 * Runs the TEF engine on its simulator through payment, confirmation, restart, cancellation and
 * failure. Motor connects the engine's events: questions are answered from queues that a test
 * fills beforehand, and finished or pending transactions are noted as short strings to compare.
 * Transactions are kept in the working directory, so a second Motor on the same directory behaves
 * like the program after a restart. Settings must be made before Inicializar(), which checks the
 * events, loads the chosen model and deals with pending transactions.
 */
#include "tef/TTEFAPI.h"
#include "device/TefError.h"
#include "tef/TefSimulador.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tkavlo::tef;

namespace {

// An engine on the simulator whose events answer from queues and record what they saw.
struct Motor {
    // The handlers capture this, so a Motor must stay where it was built. Inicializar() is left to
    // the test, which can still change settings, queues or handlers before it.
    explicit Motor(const QString &dir)
    {
        api.DiretorioTrabalho = dir;
        api.Modelo = tefApiSimulador;
        api.QuandoGravarLog = [this](const QString &l) { log << l; return true; };
        api.QuandoExibirMensagem = [](const QString &, TTEFTerminal, int) {};
        api.QuandoExibirQRCode = [this](const QString &d) { qrcodes << d; };
        api.QuandoEsperarOperacao = [](TTEFOperacaoAPI, bool &) {};
        api.QuandoPerguntarCampo = [this](const TDefinicaoCampo &c, QString &r, bool &, bool &cancelado) {
            campos << c.TituloPergunta;
            // An empty queue acts as the operator cancelling, so a question with no prepared
            // answer ends the payment instead of repeating.
            cancelado = respostasCampo.isEmpty();
            if (!cancelado)
                r = respostasCampo.takeFirst();
        };
        api.QuandoPerguntarMenu = [this](const QString &t, const QStringList &, int &item) {
            menus << t;
            // -1 is the menu's way to cancel, also used when no answer is queued.
            item = itensMenu.isEmpty() ? -1 : itensMenu.takeFirst();
        };
        api.QuandoFinalizarTransacao = [this](const TTEFResposta &r, TTEFStatusTransacao s) {
            // Written as header, NSU and status. A cancellation shows the NSU of the payment it
            // cancels, so "CNC 000001 0" points at the original transaction and not at the new
            // one.
            finalizadas << QStringLiteral("%1 %2 %3").arg(r.Header, r.NSUTransacaoCancelada.isEmpty() ? r.NSU : r.NSUTransacaoCancelada).arg(s);
        };
        api.QuandoDetectarTransacaoPendente = [this](const TTEFResposta &r, const QString &) {
            pendentes << r.NSU;
            // A status from 0 up resolves the transaction from inside the event; -1 only notes it
            // and leaves it pending.
            if (statusPendente >= 0)
                api.ResolverTransacaoPendente(static_cast<TTEFStatusTransacao>(statusPendente));
        };
    }
    // A refused or cancelled payment returns false, while a call before Inicializar() throws.
    bool pagar(double valor, int cartoes = teftcCredito)
    {
        return api.EfetuarPagamento(QStringLiteral("1"), valor, tefmpCartao, cartoes, tefmfNaoDefinido, 0);
    }

    TTEFAPI api;
    QStringList log, qrcodes, campos, menus, finalizadas, pendentes, respostasCampo;
    QList<int> itensMenu;
    int statusPendente = -1;
};

} // namespace

TEST(TefApi, RoteirosDoSimuladorPorValor)
{
    struct Caso {
        double valor;
        QStringList campos;
        QList<int> menu;
        bool sucesso;
        double total, saque, desconto;
        int parcelas;
        const char *texto;
    };
    // The cents pick the simulator's script. 10.52 gains 0.50 and totals 11.02; 10.53 asks for a
    // withdrawal, and 20.00 makes 30.53; 10.54 loses 1.00 and totals 9.54; 10.55 asks a menu and
    // then the number of instalments.
    const Caso casos[] = {
        {10.00, {}, {}, true, 10.00, 0, 0, 1, "TRANSACAO APROVADA"},
        {10.51, {}, {}, false, 0, 0, 0, 0, "TRANSACAO NEGADA"},
        {10.52, {}, {}, true, 11.02, 0, 0, 1, "TRANSACAO APROVADA"},
        {10.53, {"20.00"}, {}, true, 30.53, 20, 0, 1, "TRANSACAO APROVADA"},
        {10.53, {}, {}, false, 0, 0, 0, 0, "OPERACAO CANCELADA"},
        {10.54, {}, {}, true, 9.54, 0, 1, 1, "TRANSACAO APROVADA"},
        {10.55, {"3"}, {1}, true, 10.55, 0, 0, 3, "TRANSACAO APROVADA"},
        {10.55, {}, {-1}, false, 0, 0, 0, 0, "OPERACAO CANCELADA"},
        {10.57, {}, {}, true, 10.57, 0, 0, 1, "TRANSACAO APROVADA"},
    };
    for (const Caso &c : casos) {
        // A new directory for each row, since transactions left by an earlier row would be loaded
        // again and spoil the counts below.
        QTemporaryDir dir;
        Motor m(dir.path());
        m.respostasCampo = c.campos;
        m.itensMenu = c.menu;
        m.api.Inicializar();
        EXPECT_EQ(m.pagar(c.valor), c.sucesso) << c.valor;
        const TTEFResposta &r = m.api.UltimaRespostaTEF();
        EXPECT_EQ(r.TransacaoAprovada, c.sucesso) << c.valor;
        EXPECT_EQ(r.TextoEspecialOperador, QLatin1String(c.texto)) << c.valor;
        if (c.sucesso) {
            EXPECT_DOUBLE_EQ(r.ValorTotal, c.total) << c.valor;
            EXPECT_DOUBLE_EQ(r.Saque, c.saque) << c.valor;
            EXPECT_DOUBLE_EQ(r.Desconto, c.desconto) << c.valor;
            EXPECT_EQ(r.QtdParcelas, c.parcelas) << c.valor;
            EXPECT_FALSE(r.ImagemComprovante1aVia.isEmpty());
            EXPECT_EQ(m.api.RespostasTEF().Count(), 1);
        } else {
            // A failed payment is still readable through UltimaRespostaTEF(), but does not enter
            // the list.
            EXPECT_EQ(m.api.RespostasTEF().Count(), 0);
        }
    }
}

TEST(TefApi, RoteiroPorArquivoValeUmaVez)
{
    QTemporaryDir dir;
    QFile f(TefSimulador::arquivoRoteiro(dir.path()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file outranks the amount once: 10.00 would be approved by its cents, is refused here,
    // and is approved on the second call.
    f.write("[Roteiro]\nProximo=negada\n");
    f.close();
    Motor m(dir.path());
    m.api.Inicializar();
    EXPECT_FALSE(m.pagar(10.00));
    EXPECT_TRUE(m.pagar(10.00));
}

TEST(TefApi, ConfirmacaoAutomaticaOuPendente)
{
    QTemporaryDir dir;
    Motor m(dir.path());
    m.api.Inicializar();
    ASSERT_TRUE(m.pagar(10.00));
    // Confirmation is automatic unless switched off, and is reported to the event with status 0.
    EXPECT_TRUE(m.api.UltimaRespostaTEF().CNFEnviado);
    EXPECT_EQ(m.finalizadas, QStringList{QStringLiteral("CRT 000001 0")});

    m.api.ConfirmarTransacaoAutomaticamente = false;
    ASSERT_TRUE(m.pagar(20.00));
    EXPECT_TRUE(m.api.UltimaRespostaTEF().pendente());
    // Only the second payment is still open, so it alone is finished, with status 1; the first was
    // confirmed at once.
    m.api.FinalizarTransacoesPendentes(tefstsSucessoManual);
    EXPECT_EQ(m.finalizadas.last(), QStringLiteral("CRT 000002 1"));
    EXPECT_FALSE(m.api.RespostasTEF().Items(1).pendente());
}

TEST(TefApi, PendenteSobreviveAoReinicioETemTratamentoPorConfiguracao)
{
    // The start-up treatment comes first and tefpenPerguntar, tefpenConfirmar or tefpenEstornar
    // count only under tefpiProcessarPendentes: tefpiCancelarEstornar reverses even with
    // tefpenConfirmar set, and tefpiNaoFazerNada asks nothing and leaves both flags false.
    const struct {
        TTEFTratamentoInicializacao inicializacao;
        TTEFTratamentoPendente pendente;
        int respostaMenu;        // status chosen when asked; -1: not resolved
        int perguntas;
        bool confirmada, estornada;
    } casos[] = {
        {tefpiProcessarPendentes, tefpenPerguntar, tefstsErroDiverso, 1, false, true},
        {tefpiProcessarPendentes, tefpenPerguntar, tefstsSucessoManual, 1, true, false},
        {tefpiProcessarPendentes, tefpenPerguntar, -1, 1, false, false},
        {tefpiProcessarPendentes, tefpenConfirmar, -1, 0, true, false},
        {tefpiProcessarPendentes, tefpenEstornar, -1, 0, false, true},
        {tefpiCancelarEstornar, tefpenConfirmar, -1, 0, false, true},
        {tefpiNaoFazerNada, tefpenPerguntar, -1, 0, false, false},
    };
    for (const auto &c : casos) {
        QTemporaryDir dir;
        {
            // The block destroys this engine before the next one opens the directory, so whatever
            // the second one knows has come from disk.
            Motor antes(dir.path());
            antes.api.ConfirmarTransacaoAutomaticamente = false;
            antes.api.Inicializar();
            ASSERT_TRUE(antes.pagar(10.00));
            antes.api.LimparRespostasTEF(); // a pending transaction is not dropped
        }
        Motor depois(dir.path());
        depois.api.TratamentoTransacaoInicializacao = c.inicializacao;
        depois.api.TratamentoTransacaoPendente = c.pendente;
        depois.statusPendente = c.respostaMenu;
        // Pending transactions are treated inside this call, so the treatments and the prepared
        // answer must already be set.
        depois.api.Inicializar();
        EXPECT_EQ(depois.pendentes.size(), c.perguntas) << c.inicializacao << c.pendente << c.respostaMenu;
        ASSERT_EQ(depois.api.RespostasTEF().Count(), 1);
        const TTEFResposta &r = depois.api.RespostasTEF().Items(0);
        EXPECT_EQ(r.CNFEnviado, c.confirmada) << c.inicializacao << c.pendente << c.respostaMenu;
        EXPECT_EQ(r.Estornada, c.estornada) << c.inicializacao << c.pendente << c.respostaMenu;
    }
}

TEST(TefApi, CancelarOuEstornarTudoDaOperacao)
{
    QTemporaryDir dir;
    Motor m(dir.path());
    m.api.Inicializar();
    ASSERT_TRUE(m.pagar(10.00));
    // Switched off only after the first payment, which leaves one confirmed and one pending
    // transaction.
    m.api.ConfirmarTransacaoAutomaticamente = false;
    ASSERT_TRUE(m.pagar(5.00, teftcDebito));
    m.finalizadas.clear();
    m.api.CancelarOuEstornarTransacoesDiretorioTrabalho();
    // A confirmed payment needs a cancellation of its own (CNC), while a pending one is just
    // finished with a status that undoes it (CRT with 5).
    EXPECT_EQ(m.finalizadas, (QStringList{QStringLiteral("CNC 000001 0"), QStringLiteral("CRT 000002 5")}));
    m.finalizadas.clear();
    m.api.CancelarOuEstornarTransacoesDiretorioTrabalho(); // nothing left to undo
    EXPECT_TRUE(m.finalizadas.isEmpty());
}

TEST(TefApi, FalhasAoInicializarEFinalizar)
{
    QTemporaryDir dir;
    Motor nenhum(dir.path());
    nenhum.api.Modelo = tefApiNenhum;
    EXPECT_THROW(nenhum.api.Inicializar(), TefError);

    // Names the library to load; a path that does not exist makes loading fail even on a machine
    // that has the library.
    qputenv("TKAVLO_TEF_LIB_PAYGOWEB", dir.filePath(QStringLiteral("nao-existe.so")).toUtf8());
    Motor payGo(dir.path());
    payGo.api.Modelo = tefApiPayGoWeb;
    try {
        payGo.api.Inicializar();
        FAIL() << "biblioteca ausente aceita";
    } catch (const TefError &e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Biblioteca TEF não carregada"))) << e.what();
    }
    // Cleared again because the environment is shared by the whole test process.
    qunsetenv("TKAVLO_TEF_LIB_PAYGOWEB");

    Motor semEventos(dir.path());
    // A missing handler is refused at start-up, not in the middle of a payment when the menu is
    // needed.
    semEventos.api.QuandoPerguntarMenu = nullptr;
    EXPECT_THROW(semEventos.api.Inicializar(), TefError);

    Motor m(dir.path());
    EXPECT_THROW(m.pagar(1.0), TefError); // not initialised
    m.api.Inicializar();
    // No transaction here has this NSU, and an unknown one must throw rather than be ignored.
    EXPECT_THROW(m.api.FinalizarTransacao(QStringLiteral("REDE SIMULADA"), QStringLiteral("999999"),
                                          tefstsErroDiverso, QString()),
                 TefError);
}

TEST(TefApi, LogNaoTratadoVaiParaOArquivo)
{
    QTemporaryDir dir;
    Motor m(dir.path());
    m.api.ArqLOG = QStringLiteral("tef.log");
    // Returning false tells the engine that the line was not handled, so it writes it to ArqLOG,
    // whose relative name is resolved in the working directory. Motor's own handler returns true.
    m.api.QuandoGravarLog = [](const QString &) { return false; };
    m.api.Inicializar();
    QFile f(dir.filePath(QStringLiteral("tef.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("TEF inicializado: tefApiSimulador"));
}
