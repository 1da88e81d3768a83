// Cancelling an authorised NFC-e and voiding skipped numbers, against sefaz-sim over TLS and a
// database on a private Firebird server; the command-line entries through the real program.
#include <gtest/gtest.h>

#include "NfceFixture.h"
#include "PrintTestKit.h"
#include "checkout/NfceCancelamento.h"
#include "checkout/NfceInutilizacao.h"
#include "checkout/NfceIssue.h"
#include "checkout/SaleNfceState.h"
#include "data/DemoData.h"
#include "engine.hpp"
#include "fiscal/exchange/Validador.h"
#include "tests/support/DiscoPequeno.h"
#include "tests/support/FirebirdServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <unistd.h>

using namespace tkavlo;
using namespace tkavlo::checkout;
using tkavlo::test::NfceInstallation;

namespace {

const int kEmpresa = demo::kEmpresaSimples;
// 35 plain ASCII characters: long enough for the minimum of 15, unchanged by the cleaning of
// texts, and longer than the 20 that the last test's reduced schema allows.
const QString kJustificativa = QStringLiteral("Cliente desistiu da compra no caixa");

// Gives each test a sale already authorised, a cancellation with a movable clock, and a skipped
// number, so that the tests state just what differs. The installation itself comes from the base
// fixture.
class Eventos : public test::NfceNoServidor {
protected:
    // A sale of one product, finalised through the NFC-e road; its NFCE row.
    sql::Row vendaAutorizada(int produto = 1, double quantidade = 2, const QDate &data = QDate::currentDate())
    {
        const int cupom = inst->novaVenda({{produto, quantidade, 10.0}}, data);
        NfceCallbacks cb;
        // Returns a path without writing a file: the sale is preparation here, and the tests that
        // look at a PDF use their own callback.
        cb.writePdf = [](const NfceDanfeJob &job) { return job.pdfFolder + "/danfe.pdf"; };
        // The amount follows the quantity, 10.00 a unit, so 2 units are finalised for 20.00 and
        // the reversal can be looked up by that total.
        const NfceOutcome o = NfceIssue(inst->db(), inst->gerenciador(), inst->local(), cb).emitir(
            NfceSale{kEmpresa, cupom, 10.0 * quantidade});
        EXPECT_TRUE(o.autorizada) << o.xMotivo.toStdString();
        return *NfceCancelamento::nfceDaChave(inst->db(), o.chave);
    }

    // The cancellation as the till runs it, with the DANFE jobs it asks for recorded.
    CancelamentoNfce cancelar(const QString &chave, const QString &justificativa = kJustificativa,
                              qint64 minutosDepois = 0)
    {
        NfceCallbacks cb;
        // Records whether each print asked for is the cancelled layout, so a test can check both
        // the kind and the number of prints.
        cb.printDanfe = [this](const NfceDanfeJob &job) { impressoes << job.cancelada; };
        cb.writePdf = [](const NfceDanfeJob &job) {
            // The document's ID is "NFe" followed by the key; dropping three characters leaves the
            // 44 digits for the file name.
            return job.pdfFolder + "/" + QString::fromStdString(job.documento.infNFe.ID).mid(3) + "-cancelado-nfe.pdf";
        };
        NfceCancelamento c(inst->db(), inst->local(), cb);
        // Moves the till's clock forward without waiting: 31 gives a time 31 minutes from now. The
        // simulator keeps its own time, so the two deadlines can be tested apart.
        c.agora = [minutosDepois] { return QDateTime::currentDateTime().addSecs(minutosDepois * 60); };
        return c.cancelar(chave, justificativa);
    }

    sql::Row linha(const QString &chave) { return *NfceCancelamento::nfceDaChave(inst->db(), chave); }
    // Counts the cash reversals of one NFC-e by text and amount, so a reversal booked with the
    // wrong value counts as none. Expected to be 0 before a cancellation and 1 after it.
    int debitos(const sql::Row &nfce)
    {
        return inst->contar("select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO = ? and DEBITO = ?",
                            {QStringLiteral("Cancelamento NFC-e Nº:%1").arg(nfce.value("COD_NFCE").toInt()),
                             nfce.value("VALOR_TOTAL_NFCE").toDouble()});
    }
    // A sale whose first send is rejected (its number spent) and that is then authorised
    // under the next number; the rejected number.
    int numeroRejeitado(const QDate &data = QDate::currentDate())
    {
        // Leaves the simulator answering 100 and one more authorised sale in the database, which
        // tests counting stock or rows have to allow for.
        const int cupom = inst->novaVenda({{1, 1, 10.0}}, data);
        NfceIssue road(inst->db(), inst->gerenciador(), inst->local());
        inst->sim().definirCenario("rejeicao:539:Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso");
        // The rejection is final for this number: it is spent without a document, which is what
        // later appears as a gap.
        EXPECT_ANY_THROW(road.emitir(NfceSale{kEmpresa, cupom, 10.0}));
        inst->sim().definirCenario("100");
        const NfceOutcome o = road.emitir(NfceSale{kEmpresa, cupom, 10.0});
        EXPECT_TRUE(o.autorizada);
        // The retry takes the number right after the rejected one, so the rejected one is one
        // less: authorised as 3, the gap is 2. This holds because nothing else is issued between
        // the two attempts.
        return o.codNfce - 1;
    }

    QList<bool> impressoes;
};

// Runs the real program in the installation; exit code and standard output.
std::pair<int, QString> programa(const QStringList &args, const QString &senha = QStringLiteral("admin"))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program takes its user and password from the environment, so a test can run it with no
    // login screen and try a wrong password.
    env.insert("TKAVLO_USUARIO", "ADMIN");
    env.insert("TKAVLO_SENHA", senha);
    p.setProcessEnvironment(env);
    // Error output goes to the test's own log and stays out of the text returned, so standard
    // output can be compared exactly.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(TKAVLO_BIN, args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

} // namespace

// The cancelled DANFE as the till writes it once the authority registered the cancellation: the
// items and protocol of the authorised XML, the cancellation's protocol and time from the
// procEventoNFe, the issuer's registration once.
TEST_F(Eventos, DanfeCanceladoMostraItensEOProtocoloDoCancelamento)
{
    const QString chave = vendaAutorizada(1, 2).value("NOTA_FISCAL_CHAVE").toString();
    NfceCallbacks cb;
    // The real PDF writer, unlike the one in cancelar(), because this test reads the page's text.
    cb.writePdf = test::gravaDanfeEmPdf;
    const CancelamentoNfce c = NfceCancelamento(inst->db(), inst->local(), cb).cancelar(chave, kJustificativa);
    ASSERT_EQ(c.resultado, CancelamentoNfce::Resultado::Cancelada) << c.mensagem.toStdString();
    ASSERT_TRUE(c.erroImpressao.isEmpty()) << c.erroImpressao.toStdString();
    const auto ler = [](const QString &caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // An element such as nProt or dhRegEvento can occur in more than one part of the file; the
    // third argument starts the search at a marker, so the value comes from the authority's reply.
    const auto valor = [](const QString &xml, const QString &nome, const QString &depois = {}) {
        return QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(nome))
            .match(xml, depois.isEmpty() ? 0 : xml.indexOf(depois))
            .captured(1);
    };
    // The authorised XML lies beside the event file under the same key, so changing the suffix
    // gives its path.
    const QString autorizado = ler(QString(c.arquivoEvento).replace("-procEventoNFe.xml", "-nfe.xml"));
    const QString evento = ler(c.arquivoEvento);
    const QString pdf = test::pdfText(c.arquivoPdf).simplified();
    // Read with its own offset and later shown at -03:00, the time the DANFE prints: a
    // registration at 17:00 UTC must appear as 14:00.
    const QDateTime registro = QDateTime::fromString(valor(evento, "dhRegEvento", "<retEvento"), Qt::ISODate);
    ASSERT_TRUE(registro.isValid()) << evento.toStdString();
    const QString ie = valor(autorizado, "IE");
    ASSERT_FALSE(ie.isEmpty());
    for (const QString &parte :
         {QStringLiteral("DOCUMENTO CANCELADO"), QStringLiteral("NFC-e CANCELADA"),
          "001 1 " + valor(autorizado, "xProd"),
          "Protocolo de Autorização: " + valor(autorizado, "nProt", "<protNFe"),
          "Protocolo de Cancelamento: " + c.protocolo + " "
              + registro.toOffsetFromUtc(-3 * 3600).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))})
        EXPECT_TRUE(pdf.contains(parte)) << parte.toStdString() << "\n" << pdf.toStdString();
    // Counted, not just found: a header drawn twice would still contain the right number.
    EXPECT_EQ(pdf.count(ie), 1) << pdf.toStdString();
}

TEST_F(Eventos, CancelamentoNoPrazoEstornaEstoqueECaixaUmaVez)
{
    // Taken before the sale, so the cancellation has to bring the stock back to exactly this
    // value: the sale lowers it by 2 and the reversal returns 2.
    const double estoqueAntes = inst->estoque(1);
    const sql::Row nfce = vendaAutorizada(1, 2);
    const QString chave = nfce.value("NOTA_FISCAL_CHAVE").toString();
    ASSERT_DOUBLE_EQ(inst->estoque(1), estoqueAntes - 2);

    const CancelamentoNfce c = cancelar(chave);
    ASSERT_EQ(c.resultado, CancelamentoNfce::Resultado::Cancelada) << c.mensagem.toStdString();
    // 135 is the answer to the event, registered and linked to the NFC-e. The row stores 101, the
    // code of a cancelled document, so the two values differ on purpose.
    EXPECT_EQ(c.cStat, 135);
    const sql::Row cancelada = linha(chave);
    EXPECT_EQ(cancelada.value("STATUS").toInt(), nfcestatus::kCancelada);
    EXPECT_EQ(cancelada.value("CSTAT").toInt(), 101);
    EXPECT_EQ(cancelada.value("PROTOCOLO_CANCELAMENTO").toString(), c.protocolo);
    EXPECT_EQ(c.protocolo.size(), 15);
    EXPECT_EQ(cancelada.value("JUSTIFICATIVA_CANCELAMENTO").toString(), kJustificativa);
    // The row must point to the file that was really written, since that event file is the proof
    // of the cancellation.
    EXPECT_EQ(cancelada.value("CAMINHO_CANCELAMENTO").toString(), c.arquivoEvento);
    EXPECT_TRUE(c.arquivoEvento.endsWith("/NFCe/" + chave + "-procEventoNFe.xml"));
    QFile evento(c.arquivoEvento);
    ASSERT_TRUE(evento.open(QIODevice::ReadOnly));
    const QByteArray xml = evento.readAll();
    // validarTexto gives the error text, so an empty string means the saved event, request and
    // reply together, fits the official schema.
    EXPECT_EQ(fiscal::exchange::Schema::carregar(fiscal::exchange::teste::pastaSchemas() / "procEventoCancNFe_v1.00.xsd")
                  ->validarTexto(xml.toStdString()),
              "");
    EXPECT_TRUE(xml.contains(("<nProt>" + c.protocolo + "</nProt>").toUtf8()));
    EXPECT_TRUE(xml.contains(("<xJust>" + kJustificativa + "</xJust>").toUtf8()));
    EXPECT_DOUBLE_EQ(inst->estoque(1), estoqueAntes);
    // The reversal is a new debit entry; it is counted again after the second attempt to show that
    // it is not booked twice.
    EXPECT_EQ(debitos(nfce), 1);
    EXPECT_EQ(impressoes, QList<bool>{true});  // the cancellation layout, once
    EXPECT_TRUE(c.arquivoPdf.endsWith(chave + "-cancelado-nfe.pdf"));

    // A second cancellation is refused before the authority and books nothing.
    const CancelamentoNfce outra = cancelar(chave);
    EXPECT_EQ(outra.resultado, CancelamentoNfce::Resultado::Recusada);
    EXPECT_TRUE(outra.mensagem.contains("já está cancelada")) << outra.mensagem.toStdString();
    // Still the single event of the first cancellation: the refusal came from the row's status and
    // not from the authority.
    EXPECT_EQ(inst->sim().requisicoes("envEvento"), 1);
    EXPECT_DOUBLE_EQ(inst->estoque(1), estoqueAntes);
    EXPECT_EQ(debitos(nfce), 1);
}

TEST_F(Eventos, CancelamentoRecusadoNaoMudaNada)
{
    const double estoqueAntes = inst->estoque(1);
    const sql::Row nfce = vendaAutorizada(1, 1);
    const QString chave = nfce.value("NOTA_FISCAL_CHAVE").toString();
    // Each case breaks one condition and the same NFC-e serves for all, which works because a
    // refusal leaves it authorised. pedidos is a running total: 0, 0, then 1, so the first two are
    // stopped at the till and the third by the authority.
    struct Caso {
        const char *nome;
        QString justificativa;
        qint64 minutosDepois;    // the till's clock
        int prazoSimulador;      // the authority's deadline
        QString mensagem;
        int pedidos;             // events the authority received so far
    } casos[] = {
        {"justificativa curta", QStringLiteral("desistiu"), 0, 30, QStringLiteral("de 15 a 255 caracteres"), 0},
        {"fora do prazo do estado", kJustificativa, 31, 30, QStringLiteral("Prazo de cancelamento esgotado"), 0},
        {"fora do prazo na SEFAZ", kJustificativa, 0, 0,
         QStringLiteral("501 - Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao"), 1},
    };
    for (const Caso &caso : casos) {
        // The simulator takes its deadline from this file. It is closed before the cancellation so
        // that the value is on disk when the request arrives.
        QFile prazo(inst->home() + "/sim/prazo-cancelamento");
        ASSERT_TRUE(prazo.open(QIODevice::WriteOnly));
        prazo.write(QByteArray::number(caso.prazoSimulador));
        prazo.close();
        const CancelamentoNfce c = cancelar(chave, caso.justificativa, caso.minutosDepois);
        EXPECT_EQ(c.resultado, CancelamentoNfce::Resultado::Recusada) << caso.nome;
        EXPECT_TRUE(c.mensagem.contains(caso.mensagem)) << caso.nome << ": " << c.mensagem.toStdString();
        EXPECT_EQ(inst->sim().requisicoes("envEvento"), caso.pedidos) << caso.nome;
        EXPECT_EQ(linha(chave).value("STATUS").toInt(), nfcestatus::kAutorizada) << caso.nome;
    }
    // The missing unit is the sale itself; none of the three refusals gave it back.
    EXPECT_DOUBLE_EQ(inst->estoque(1), estoqueAntes - 1);
    EXPECT_EQ(debitos(nfce), 0);
    EXPECT_TRUE(impressoes.isEmpty());
}

TEST_F(Eventos, LacunaInutilizadaUmaVezEFaixaComNumeroAutorizadoRecusada)
{
    // Its number lies before the skipped one, so a range from it to the gap covers an authorised
    // document.
    const sql::Row primeira = vendaAutorizada();
    const int pulado = numeroRejeitado();
    const QList<LacunaNfce> antes = NfceInutilizacao::lacunas(inst->db(), kEmpresa);
    ASSERT_EQ(antes.size(), 1);
    // A gap of a single number has the same first and last. The date is that of the rejected sale,
    // which the reminder for the previous month depends on.
    EXPECT_EQ(antes[0], (LacunaNfce{kEmpresa, 1, QDate::currentDate().year(), pulado, pulado, QDate::currentDate()}));

    NfceInutilizacao inutilizacao(inst->db(), inst->local());
    const int ano = QDate::currentDate().year();
    // One authorised number inside the range is enough to refuse the whole range. The message
    // names it, and the count below shows the request did not leave the till.
    const InutilizacaoNfce comAutorizada =
        inutilizacao.inutilizar(kEmpresa, 1, ano, primeira.value("COD_NFCE").toInt(), pulado, kJustificativa);
    EXPECT_EQ(comAutorizada.resultado, InutilizacaoNfce::Resultado::Recusada);
    EXPECT_TRUE(comAutorizada.mensagem.contains(QStringLiteral("NFC-e nº %1, que está autorizada").arg(primeira.value("COD_NFCE").toInt())))
        << comAutorizada.mensagem.toStdString();
    EXPECT_EQ(inst->sim().requisicoes("inutNFe"), 0);

    const InutilizacaoNfce r = inutilizacao.inutilizar(kEmpresa, 1, ano, pulado, pulado, kJustificativa);
    ASSERT_EQ(r.resultado, InutilizacaoNfce::Resultado::Inutilizada) << r.mensagem.toStdString();
    EXPECT_EQ(r.cStat, 102);
    // The voiding is recorded with its protocol; the gap list checked further down is empty once
    // this range is covered.
    EXPECT_EQ(inst->contar("select count(*) from NFCE_INUTILIZACOES where COD_GERENCIADOR = ? and NUMERO_INICIAL = ? "
                           "and NUMERO_FINAL = ? and PROTOCOLO = ?",
                           {kEmpresa, pulado, pulado, r.protocolo}),
              1);
    QFile proc(r.arquivo);
    ASSERT_TRUE(proc.open(QIODevice::ReadOnly));
    EXPECT_EQ(fiscal::exchange::Schema::carregar(fiscal::exchange::teste::pastaSchemas() / "procInutNFe_v4.00.xsd")
                  ->validarTexto(proc.readAll().toStdString()),
              "");
    EXPECT_TRUE(NfceInutilizacao::lacunas(inst->db(), kEmpresa).isEmpty());

    // The authority refuses the same range again, with its code.
    const InutilizacaoNfce denovo = inutilizacao.inutilizar(kEmpresa, 1, ano, pulado, pulado, kJustificativa);
    // This refusal does come from the authority: the text begins with its code, and the table
    // keeps the one record of the voiding that was accepted.
    EXPECT_EQ(denovo.resultado, InutilizacaoNfce::Resultado::Recusada);
    EXPECT_TRUE(denovo.mensagem.startsWith("256 - ")) << denovo.mensagem.toStdString();
    EXPECT_EQ(inst->contar("select count(*) from NFCE_INUTILIZACOES"), 1);
}

// A full disk where the exchange files go: the cancellation and the voiding are not sent and say
// so (not that the authority did not answer); with room again, both go through.
TEST_F(Eventos, DiscoCheioNaoEnviaCancelamentoNemInutilizacaoEDizPorque)
{
    ASSERT_EQ(geteuid(), 0u) << "needs root to mount a small file system";
    const sql::Row nfce = vendaAutorizada();
    const QString chave = nfce.value("NOTA_FISCAL_CHAVE").toString();
    const int pulado = numeroRejeitado();
    const int ano = QDate::currentDate().year();
    NfceInutilizacao inutilizacao(inst->db(), inst->local());
    {
        // The authorised XML stays readable on the full disk: only what the requests write fails.
        const QString mes = inst->home() + "/Danfes/" + QDate::currentDate().toString("yyyyMM");
        // Read before the small disk is mounted over the month's folder, because from then on the
        // original file is hidden.
        QFile autorizado(mes + "/NFCe/" + chave + "-nfe.xml");
        ASSERT_TRUE(autorizado.open(QIODevice::ReadOnly)) << autorizado.fileName().toStdString();
        const QByteArray xml = autorizado.readAll();
        autorizado.close();
        // Lives until the end of this block. The final cancellation and voiding stand outside it,
        // since they need the normal folder with room to write.
        const test::DiscoPequeno disco(mes);
        ASSERT_TRUE(disco.montado);
        // The mounted file system starts without the NFCe folder, so it has to be created before
        // the XML is put back.
        QDir().mkpath(QFileInfo(autorizado).absolutePath());
        ASSERT_TRUE(autorizado.open(QIODevice::WriteOnly));
        autorizado.write(xml);
        autorizado.close();
        // Filled last: done earlier, there would be no room for the authorised XML and the
        // cancellation would fail for another reason than the one tested.
        test::encheODisco(disco.pasta + "/enchimento");

        const CancelamentoNfce c = cancelar(chave);
        EXPECT_EQ(c.resultado, CancelamentoNfce::Resultado::Falha);
        const InutilizacaoNfce i = inutilizacao.inutilizar(kEmpresa, 1, ano, pulado, pulado, kJustificativa);
        EXPECT_EQ(i.resultado, InutilizacaoNfce::Resultado::Falha);
        // The two requests must give the true cause. "Did not answer" would suggest that the
        // authority may have processed something, when nothing was sent.
        for (const QString &mensagem : {c.mensagem, i.mensagem}) {
            EXPECT_TRUE(mensagem.contains("disco cheio") && mensagem.contains("não foi enviado")) << mensagem.toStdString();
            EXPECT_FALSE(mensagem.contains("não respondeu")) << mensagem.toStdString();
        }
        EXPECT_EQ(inst->sim().requisicoes("envEvento"), 0);
        EXPECT_EQ(inst->sim().requisicoes("inutNFe"), 0);
        // An unsent request must not move the document to another state, or the retry below would
        // be refused.
        EXPECT_EQ(linha(chave).value("STATUS").toInt(), nfce.value("STATUS").toInt());
    }
    // The same two requests, unchanged, now succeed: a failure to write leaves nothing behind that
    // blocks them.
    EXPECT_EQ(cancelar(chave).resultado, CancelamentoNfce::Resultado::Cancelada);
    EXPECT_EQ(inutilizacao.inutilizar(kEmpresa, 1, ano, pulado, pulado, kJustificativa).resultado,
              InutilizacaoNfce::Resultado::Inutilizada);
}

TEST_F(Eventos, LembreteDasLacunasDoMesAnteriorAteODia9)
{
    const QDate mesPassado = QDate::currentDate().addMonths(-1);
    // The 20th exists in every month, so the date is valid whatever day the test runs.
    const int pulado = numeroRejeitado(QDate(mesPassado.year(), mesPassado.month(), 20));
    // The first day of the month after the gap's. Built from day 1, adding a month cannot be cut
    // short by a shorter month.
    const QDate proximoMes = QDate(mesPassado.year(), mesPassado.month(), 1).addMonths(1);
    struct Caso {
        QDate hoje;
        // With a gap on 20 February: 9 March (first day plus 8) reminds, 10 March (plus 9) does
        // not, and neither does 1 April, when February is no longer the previous month.
        bool lembra;
    } casos[] = {{proximoMes.addDays(8), true}, {proximoMes.addDays(9), false}, {proximoMes.addMonths(1), false}};
    for (const Caso &c : casos) {
        const QList<LacunaNfce> l = NfceInutilizacao::lacunasParaLembrar(inst->db(), kEmpresa, c.hoje);
        EXPECT_EQ(!l.isEmpty(), c.lembra) << c.hoje.toString(Qt::ISODate).toStdString();
        if (c.lembra) {
            // The reminder has to name the number, not just say that there is a gap.
            EXPECT_TRUE(NfceInutilizacao::lembrete(l).contains(QStringLiteral(": %1").arg(pulado)))
                << NfceInutilizacao::lembrete(l).toStdString();
        }
    }
}

TEST_F(Eventos, LinhaDeComandoSaiComOCodigoDoResultado)
{
    const sql::Row nfce = vendaAutorizada();
    const QString chave = nfce.value("NOTA_FISCAL_CHAVE").toString();
    const int pulado = numeroRejeitado();
    const QString ano = QString::number(QDate::currentDate().year());
    const QString n = QString::number(pulado);

    // One line per gap: company, series, year, first and last number. %3 is used twice because the
    // gap is a single number.
    EXPECT_EQ(programa({"--lacunas"}), std::make_pair(0, QStringLiteral("%1 1 %2 %3 %3\n").arg(kEmpresa).arg(ano, n)));
    // Exit 2 for a wrong password and 1 for a justification that is too short. Neither touches the
    // NFC-e, so the valid call after them can still cancel it.
    EXPECT_EQ(programa({"--cancelar", chave, "--justificativa", kJustificativa}, "errada").first, 2);
    EXPECT_EQ(programa({"--cancelar", chave, "--justificativa", "curta"}).first, 1);
    const auto cancelada = programa({"--cancelar", chave, "--justificativa", kJustificativa});
    EXPECT_EQ(cancelada.first, 0) << cancelada.second.toStdString();
    EXPECT_TRUE(cancelada.second.contains("cancelada, protocolo")) << cancelada.second.toStdString();
    // Read through the test's own connection, so it also shows that the other process committed
    // its change.
    EXPECT_EQ(linha(chave).value("STATUS").toInt(), nfcestatus::kCancelada);

    // Kept in a variable so that the second run is identical to the first and the different exit
    // code can come just from the number being voided already.
    const QStringList inutilizar{"--inutilizar", "--empresa", QString::number(kEmpresa), "--serie", "1", "--ano", ano,
                                 "--de", n, "--ate", n, "--justificativa", kJustificativa};
    EXPECT_EQ(programa(inutilizar).first, 0);
    const auto repetida = programa(inutilizar);
    EXPECT_EQ(repetida.first, 1);
    EXPECT_TRUE(repetida.second.startsWith("256 - Rejeicao")) << repetida.second.toStdString();
    // No gap is not an error: exit 0 and nothing printed.
    EXPECT_EQ(programa({"--lacunas"}), std::make_pair(0, QString()));
}

// A justification typed with accents, typographic quotes, a dash and a line break goes out
// cleaned as the document's texts are (today the event failed the local schema and was
// reported as "a SEFAZ não respondeu", exit 2); one the local check still refuses is a
// definite, local refusal (exit 1), and nothing reaches the authority.
TEST_F(Eventos, JustificativaLimpaComoODocumentoERecusaLocalDefinida)
{
    const QString digitada = QStringLiteral("Cliente desistiu: “café” errado –\ntroca de forma de pagamento");
    // Skips the 7 characters of the opening tag and returns the text up to the closing one, or an
    // empty array if a byte lies outside printable ASCII (0x20 to 0x7e), which makes the checks
    // below fail. The cast is needed because UTF-8 bytes can be negative as char.
    const auto limpo = [](const QByteArray &xml) {
        const int ini = xml.indexOf("<xJust>") + 7;
        const QByteArray just = xml.mid(ini, xml.indexOf("</xJust>") - ini);
        for (char ch : just)
            if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7e)
                return QByteArray();
        return just;
    };

    const sql::Row nfce = vendaAutorizada();
    const QString chave = nfce.value("NOTA_FISCAL_CHAVE").toString();
    const CancelamentoNfce c = cancelar(chave, digitada);
    ASSERT_EQ(c.resultado, CancelamentoNfce::Resultado::Cancelada) << c.mensagem.toStdString();
    QFile evento(c.arquivoEvento);
    ASSERT_TRUE(evento.open(QIODevice::ReadOnly));
    const QByteArray just = limpo(evento.readAll());
    // The start, the word without its accent and the end are fixed; how the quotes and the dash
    // are replaced is left open.
    EXPECT_TRUE(just.startsWith("Cliente desistiu: ")) << just.toStdString();
    EXPECT_TRUE(just.contains("cafe")) << just.toStdString();
    EXPECT_TRUE(just.endsWith("troca de forma de pagamento")) << just.toStdString();
    // The row keeps the text as it was sent, not as it was typed, so the database and the event
    // file agree.
    EXPECT_EQ(linha(chave).value("JUSTIFICATIVA_CANCELAMENTO").toString(), QString::fromLatin1(just));

    const int pulado = numeroRejeitado();
    const QString ano = QString::number(QDate::currentDate().year());
    const auto inutilizada = programa({"--inutilizar", "--empresa", QString::number(kEmpresa), "--serie", "1", "--ano", ano,
                                       "--de", QString::number(pulado), "--ate", QString::number(pulado),
                                       "--justificativa", digitada});
    EXPECT_EQ(inutilizada.first, 0) << inutilizada.second.toStdString();
    // Compared with the text taken from the cancellation: both requests have to clean the same
    // input to the same result.
    EXPECT_EQ(inst->contar("select count(*) from NFCE_INUTILIZACOES where JUSTIFICATIVA = ?", {QString::fromLatin1(just)}), 1);

    // Schemas whose justification allows at most 20 characters: the local check refuses it.
    const QString schemas = inst->home() + "/Schemas";
    // QFile::remove does not delete directories, so Schemas has to be a link at this point. A real
    // folder takes its place, and the edited copies leave the source schemas as they were.
    ASSERT_TRUE(QFile::remove(schemas));
    ASSERT_TRUE(QDir().mkpath(schemas));
    for (const QFileInfo &f : QDir(QString::fromStdString(fiscal::exchange::teste::pastaSchemas().string())).entryInfoList(QDir::Files)) {
        QFile origem(f.absoluteFilePath());
        ASSERT_TRUE(origem.open(QIODevice::ReadOnly));
        QByteArray xsd = origem.readAll();
        // Just the basic types file is changed; the others are copied as they are, because the
        // schemas refer to each other within the folder.
        if (f.fileName().startsWith("tiposBasico_v1"))
            xsd.replace("<xs:maxLength value=\"255\"/>", "<xs:maxLength value=\"20\"/>");
        QFile destino(schemas + "/" + f.fileName());
        ASSERT_TRUE(destino.open(QIODevice::WriteOnly));
        destino.write(xsd);
    }
    // (The program reads them afresh: this process keeps the schemas it compiled.)
    const sql::Row outra = vendaAutorizada();
    const QString outraChave = outra.value("NOTA_FISCAL_CHAVE").toString();
    // Events were already sent in this test, so the refusal is measured against the count at this
    // moment.
    const int pedidos = inst->sim().requisicoes("envEvento");
    // The justification has 35 characters: it passes the till's rule of 15 to 255 and fails the
    // reduced limit of 20, so the schema check is what refuses it.
    const auto recusado = programa({"--cancelar", outraChave, "--justificativa", kJustificativa});
    EXPECT_EQ(recusado.first, 1) << recusado.second.toStdString();
    EXPECT_TRUE(recusado.second.contains("não passou na validação do schema feita neste caixa"))
        << recusado.second.toStdString();
    // A local refusal is definite, so it must not read like a lost answer, after which the
    // operator would have to find out what the authority did.
    EXPECT_FALSE(recusado.second.contains("não respondeu"));
    EXPECT_EQ(inst->sim().requisicoes("envEvento"), pedidos);
    EXPECT_EQ(linha(outraChave).value("STATUS").toInt(), nfcestatus::kAutorizada);
}
