// The NFC-e road under the faults a shop meets, against sefaz-sim over TLS. After every
// scenario: each sale has at most one authorised NFC-e (in the database and at the
// authority), and every NFC-e the authority authorised is recorded exactly once: its row,
// its stock and its cash-flow entry.
#include <gtest/gtest.h>

#include "NfceFixture.h"
#include "checkout/ModoContingencia.h"
#include "checkout/NfceFalha.h"
#include "checkout/NfceInutilizacao.h"
#include "checkout/NfceIssue.h"
#include "checkout/NfceReconciliation.h"
#include "checkout/SaleNfceState.h"
#include "settings/IniFile.h"
#include "settings/LocalSettings.h"
#include "data/DatabaseFile.h"
#include "data/DemoData.h"
#include "data/SchemaBuilder.h"
#include "tests/support/FirebirdServer.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <functional>
#include <iostream>

#include <unistd.h>

using namespace tkavlo;
using namespace tkavlo::checkout;
using tkavlo::test::NfceInstallation;

namespace {

const int kEmpresa = demo::kEmpresaSimples;
const QList<int> kProdutos{1, 2, 5};

using test::instalacaoNoServidor;

test::FirebirdServer &servidor() { return test::servidorFirebird(); }

struct Cenario {
    std::unique_ptr<test::TestInstallation> base;  // set for a database on the server
    std::unique_ptr<NfceInstallation> propria;
    NfceInstallation &inst;
    QMap<int, double> estoqueInicial;
    QStringList linhasMemo;
    std::function<void(const QString &)> aoEscrever;  // sees each progress line

    Cenario(const std::string &sim, bool noServidor)
        : base(noServidor ? instalacaoNoServidor() : nullptr),
          propria(base ? std::make_unique<NfceInstallation>(*base, sim) : std::make_unique<NfceInstallation>(sim)),
          inst(*propria)
    {
        ModoContingencia::doProcesso().sair(kEmpresa);
        for (int p : kProdutos)
            estoqueInicial[p] = inst.estoque(p);
    }
    ~Cenario() { ModoContingencia::doProcesso().sair(kEmpresa); }

    std::unique_ptr<NfceIssue> road()
    {
        NfceCallbacks cb;
        cb.appendLine = [this](const QString &l) {
            linhasMemo << l;
            if (aoEscrever)
                aoEscrever(l);
        };
        cb.writePdf = [](const NfceDanfeJob &job) { return job.pdfFolder + "/danfe.pdf"; };
        return std::make_unique<NfceIssue>(inst.db(), inst.gerenciador(), inst.local(), cb);
    }
    int venda(int produto = 1, double quantidade = 1) { return inst.novaVenda({{produto, quantidade, 10.0}}); }

    NfceOutcome finaliza(int cupom, double total = 10.0) { return road()->emitir({kEmpresa, cupom, total}); }
    // The failure class of a finalisation that must fail, with its message for the cashier.
    std::pair<FalhaNfce::Classe, QString> falha(int cupom, double total = 10.0)
    {
        try {
            finaliza(cupom, total);
        } catch (const FalhaNfce &f) {
            return {f.classe, QString::fromUtf8(f.what())};
        }
        ADD_FAILURE() << "the finalisation did not fail";
        return {FalhaNfce::Classe::VendaEncerrada, {}};
    }
    QList<NfceReconciliada> reconcilia() { return NfceReconciliation(inst.db(), inst.local()).executar(); }
    QList<sql::Row> nfces(int cupom)
    {
        return sql::select(inst.db(), "select * from NFCE where COD_GERENCIADOR = ? and COD_CUPOM = ? order by COD_NFCE",
                           {kEmpresa, cupom});
    }
    // Keys the simulator stored as authorised (100 or 150).
    QStringList autorizadasNoSimulador() const
    {
        QStringList chaves;
        const QDir pasta(inst.home() + "/sim/autorizadas");
        for (const QString &nome : pasta.entryList({"*.xml"}, QDir::Files)) {
            QFile f(pasta.filePath(nome));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray xml = f.readAll();
            if (xml.contains("<cStat>100</cStat>") || xml.contains("<cStat>150</cStat>"))
                chaves << nome.chopped(4);
        }
        return chaves;
    }
};

void confereUmaNfcePorVenda(Cenario &c)
{
    QSqlDatabase db = c.inst.db();
    const QStringList noSimulador = c.autorizadasNoSimulador();
    QMap<QString, int> autorizadasPorVenda;
    for (const QString &chave : noSimulador) {
        const QList<sql::Row> r = sql::select(db, "select * from NFCE where NOTA_FISCAL_CHAVE = ?", {chave});
        ASSERT_EQ(r.size(), 1) << "authorised by the authority, no row: " << chave.toStdString();
        EXPECT_EQ(r[0].value("STATUS").toInt(), nfcestatus::kAutorizada) << "not recorded: " << chave.toStdString();
        EXPECT_FALSE(r[0].value("ID_VENDA").toString().isEmpty());
        ++autorizadasPorVenda[r[0].value("ID_VENDA").toString()];
    }
    for (auto it = autorizadasPorVenda.cbegin(); it != autorizadasPorVenda.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "sale " << it.key().toStdString() << " has more than one authorised NFC-e";

    // Recorded rows are exactly the authority's authorisations; each booked once, as is each
    // document issued offline and not authorised (yet).
    const QList<sql::Row> gravadas = sql::select(db, "select * from NFCE where STATUS = ?", {nfcestatus::kAutorizada});
    qsizetype autorizadas = 0;
    QMap<int, int> porCupom;
    QMap<int, double> baixaEsperada;
    for (const sql::Row &n : gravadas) {
        const QVariant contingencia = n.value("CONTINGENCIA");
        if (contingencia.isNull() || contingencia.toInt() == nfcecontingencia::kAutorizada) {
            ++autorizadas;
            EXPECT_TRUE(noSimulador.contains(n.value("NOTA_FISCAL_CHAVE").toString()));
        }
        ++porCupom[n.value("COD_CUPOM").toInt()];
        for (const sql::Row &i : sql::select(db, "select * from NFCE_PRODUTOS where COD_GERENCIADOR = ? and COD_NFCE = ?",
                                             {kEmpresa, n.value("COD_NFCE")}))
            baixaEsperada[i.value("COD_PRODUTO").toInt()] += i.value("QUANTIDADE").toDouble();
    }
    EXPECT_EQ(autorizadas, noSimulador.size());
    for (auto it = porCupom.cbegin(); it != porCupom.cend(); ++it)
        EXPECT_EQ(c.inst.contar("select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO = ?",
                                {QStringLiteral("Venda Cupom Nº:%1").arg(it.key())}),
                  it.value())
            << "cash flow of sale " << it.key();
    EXPECT_EQ(c.inst.contar("select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO starting with 'Venda Cupom'"),
              gravadas.size());
    for (int p : kProdutos)
        EXPECT_NEAR(c.estoqueInicial[p] - c.inst.estoque(p), baixaEsperada.value(p), 1e-4) << "stock of product " << p;
}

// Runs `tkavlo --reconciliar` on the installation.
std::pair<int, QStringList> reconciliaPelaLinhaDeComando() { return test::reconciliaPeloPrograma(TKAVLO_BIN); }

// Fills the file system of `arquivo` to its last byte.
void encheODisco(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    for (const qsizetype bloco : {qsizetype(64 * 1024), qsizetype(1)}) {
        const QByteArray dados(bloco, 'x');
        while (f.write(dados) > 0) {
        }
    }
}

// A small file system of its own mounted on a folder for as long as it lives (root only).
struct DiscoPequeno {
    QString pasta;
    bool montado = false;
    explicit DiscoPequeno(const QString &p) : pasta(p)
    {
        QDir().mkpath(pasta);
        montado = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tkavlo-disco-cheio", pasta}) == 0;
    }
    ~DiscoPequeno()
    {
        if (montado)
            QProcess::execute("umount", {"-l", pasta});
    }
};

struct Linha {
    const char *nome;
    const char *simulador;
    std::function<void(Cenario &)> passos;
    bool noServidor = false;
};

const Linha kLinhas[] = {
    {"resposta perdida, depois a mesma venda de novo", "lento-depois",
     [](Cenario &c) {
         const int cupom = c.venda();
         const auto [classe, mensagem] = c.falha(cupom);
         EXPECT_EQ(classe, FalhaNfce::Classe::Indefinida);
         EXPECT_TRUE(mensagem.contains("pode já ter sido autorizada")) << mensagem.toStdString();
         EXPECT_TRUE(mensagem.contains("\"Finalizar\"")) << mensagem.toStdString();
         EXPECT_FALSE(mensagem.contains("Erro Interno")) << mensagem.toStdString();
         // Neither cancelled nor changed while the outcome is unknown.
         EXPECT_THROW(exigirVendaAlteravel(c.inst.db(), kEmpresa, cupom), std::runtime_error);
         c.inst.sim().definirCenario("100");
         const NfceOutcome out = c.finaliza(cupom);
         EXPECT_TRUE(out.autorizada);
         EXPECT_TRUE(out.reaproveitada);
         EXPECT_EQ(c.nfces(cupom).size(), 1);
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 1);
         // Authorised: never finalised again, still not cancellable.
         EXPECT_EQ(c.falha(cupom).first, FalhaNfce::Classe::VendaEncerrada);
         EXPECT_THROW(exigirVendaAlteravel(c.inst.db(), kEmpresa, cupom), std::runtime_error);
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 1);
     }},
    // "corte": authorised and stored, then the connection drops halfway through the answer.
    {"resposta perdida, a venda cancelada e uma venda nova com o mesmo número", "corte",
     [](Cenario &c) {
         const int cupom = c.venda(1, 1);
         EXPECT_EQ(c.falha(cupom).first, FalhaNfce::Classe::Indefinida);
         // Cancelled behind the sale screen's back: the next sale gets the same COD_CUPOM.
         sql::exec(c.inst.db(), "delete from CUPOM where COD_GERENCIADOR = ? and COD_CUPOM = ?", {kEmpresa, cupom});
         c.inst.sim().definirCenario("100");
         const int nova = c.venda(2, 3);
         ASSERT_EQ(nova, cupom);
         const NfceOutcome out = c.finaliza(nova, 30.0);
         EXPECT_TRUE(out.autorizada);
         EXPECT_FALSE(out.reaproveitada);  // its own NFC-e, not the old sale's
         EXPECT_EQ(out.codNfce, 2);
         const sql::Row itemNovo =
             sql::select(c.inst.db(), "select * from NFCE_PRODUTOS where COD_GERENCIADOR = ? and COD_NFCE = 2", {kEmpresa})
                 .value(0);
         EXPECT_EQ(itemNovo.value("COD_PRODUTO").toInt(), 2);
         // The old sale's NFC-e, authorised all along, is recorded by the reconciliation.
         const QList<NfceReconciliada> r = c.reconcilia();
         ASSERT_EQ(r.size(), 1);
         EXPECT_EQ(r[0].codNfce, 1);
         EXPECT_EQ(r[0].depois, SituacaoNfce::Autorizada);
     }},
    {"150 direto", "150",
     [](Cenario &c) {
         const int cupom = c.venda();
         const NfceOutcome out = c.finaliza(cupom);
         EXPECT_TRUE(out.autorizada);
         EXPECT_EQ(out.cStat, 150);
         EXPECT_EQ(c.nfces(cupom).value(0).value("CSTAT").toInt(), 150);
     }},
    {"150 depois de uma resposta perdida", "150,corte",
     [](Cenario &c) {
         const int cupom = c.venda();
         EXPECT_EQ(c.falha(cupom).first, FalhaNfce::Classe::Indefinida);
         c.inst.sim().definirCenario("100");
         const NfceOutcome out = c.finaliza(cupom);
         EXPECT_TRUE(out.autorizada);
         EXPECT_EQ(out.cStat, 150);
         EXPECT_EQ(c.nfces(cupom).size(), 1);
     }},
    {"217 na consulta: vale o protocolo do envio", "100,consulta:217",
     [](Cenario &c) {
         const int cupom = c.venda();
         const NfceOutcome out = c.finaliza(cupom);
         EXPECT_TRUE(out.autorizada);
         EXPECT_EQ(out.cStat, 100);
         EXPECT_EQ(out.protocolo.size(), 15);
         EXPECT_EQ(c.nfces(cupom).value(0).value("NOTA_FISCAL_PROTOCOLO").toString(), out.protocolo);
     }},
    {"656 na consulta: vale o protocolo do envio", "100,consulta:656",
     [](Cenario &c) {
         const int cupom = c.venda();
         EXPECT_TRUE(c.finaliza(cupom).autorizada);
     }},
    {"kill -9 depois que o pedido chegou, depois tkavlo --reconciliar", "lento-depois",
     [](Cenario &c) {
         const int cupom = c.venda(5, 2);
         QProcess caixa;
         caixa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
         caixa.start(TKAVLO_SALE_WORKER, {QString::number(kEmpresa), QString::number(cupom), "16.98"});
         ASSERT_TRUE(caixa.waitForStarted());
         for (int i = 0; i < 300 && c.autorizadasNoSimulador().isEmpty(); ++i)
             QThread::msleep(50);
         ASSERT_EQ(c.autorizadasNoSimulador().size(), 1) << "the request never reached the simulator";
         caixa.kill();  // SIGKILL, while the till waits for the answer
         caixa.waitForFinished();
         c.inst.sim().definirCenario("100");
         const auto [codigo, linhas] = reconciliaPelaLinhaDeComando();
         EXPECT_EQ(codigo, 0);
         ASSERT_EQ(linhas.size(), 1);
         EXPECT_EQ(linhas[0], c.autorizadasNoSimulador().value(0) + " indefinida autorizada");
         // A second run finds nothing left and draws no number.
         EXPECT_EQ(reconciliaPelaLinhaDeComando(), std::make_pair(0, QStringList()));
         EXPECT_EQ(c.inst.contar("select count(*) from NFCE"), 1);
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 1);
     },
     true},
    {"banco de dados caiu enquanto a autorização era gravada, depois a reconciliação", "100",
     [](Cenario &c) {
         const int cupom = c.venda(2, 2);
         c.aoEscrever = [](const QString &linha) {
             if (linha.startsWith("Arquivo gerado em: "))
                 servidor().crash();  // answered by the authority, not yet recorded
         };
         const auto [classe, mensagem] = c.falha(cupom);
         c.aoEscrever = nullptr;
         EXPECT_EQ(classe, FalhaNfce::Classe::BancoDeDados);
         EXPECT_TRUE(mensagem.contains("foi autorizada pela SEFAZ")) << mensagem.toStdString();
         ASSERT_TRUE(servidor().start());
         c.inst.db().close();
         ASSERT_TRUE(c.inst.db().open());
         EXPECT_EQ(c.nfces(cupom).value(0).value("STATUS").toInt(), nfcestatus::kCriada);
         const QList<NfceReconciliada> r = c.reconcilia();
         ASSERT_EQ(r.size(), 1);
         EXPECT_EQ(r[0].depois, SituacaoNfce::Autorizada);
         EXPECT_TRUE(NfceReconciliation::resumo(r).contains("NFC-e nº 1: autorizada e registrada"));
         EXPECT_TRUE(c.reconcilia().isEmpty());
     },
     true},
    {"inutilização com a resposta perdida: o 256 da mesma faixa é a inutilização feita", "corte",
     [](Cenario &c) {
         NfceInutilizacao inutilizacao(c.inst.db(), c.inst.local());
         const int ano = QDate::currentDate().year();
         const QString justificativa = QStringLiteral("Numeracao pulada por falha do sistema de vendas");
         using R = InutilizacaoNfce::Resultado;
         EXPECT_EQ(inutilizacao.inutilizar(kEmpresa, 1, ano, 50, 52, justificativa).resultado, R::Falha);
         c.inst.sim().definirCenario("100");
         const InutilizacaoNfce repetida = inutilizacao.inutilizar(kEmpresa, 1, ano, 50, 52, justificativa);
         EXPECT_EQ(repetida.resultado, R::Inutilizada) << repetida.mensagem.toStdString();
         EXPECT_EQ(repetida.cStat, 256);
         EXPECT_EQ(c.inst.contar("select count(*) from NFCE_INUTILIZACOES where COD_GERENCIADOR = ? and SERIE = 1 and "
                                 "NUMERO_INICIAL = 50 and NUMERO_FINAL = 52",
                                 {kEmpresa}),
                   1);
         EXPECT_TRUE(NfceInutilizacao::lacunas(c.inst.db(), kEmpresa).isEmpty());
         // Recorded, the same range or one that overlaps it is the authority's refusal again.
         for (const auto &[de, ate] : {std::pair{50, 52}, std::pair{52, 53}}) {
             const InutilizacaoNfce outra = inutilizacao.inutilizar(kEmpresa, 1, ano, de, ate, justificativa);
             EXPECT_EQ(outra.resultado, R::Recusada) << de;
             EXPECT_TRUE(outra.mensagem.startsWith("256 - ")) << outra.mensagem.toStdString();
         }
         EXPECT_EQ(c.inst.contar("select count(*) from NFCE_INUTILIZACOES"), 1);
     }},
    {"contingência recusada: tkavlo --reconciliar continua a relatá-la até a correção", "fora-do-ar",
     [](Cenario &c) {
         const int cupom = c.venda();
         const NfceOutcome out = c.finaliza(cupom);
         ASSERT_TRUE(out.contingencia);
         c.inst.sim().definirCenario("rejeicao:539:Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso");
         for (int vez = 1; vez <= 2; ++vez) {
             const auto [codigo, linhas] = reconciliaPelaLinhaDeComando();
             EXPECT_EQ(codigo, 1) << "run " << vez;
             EXPECT_EQ(linhas, QStringList{out.chave + " contingencia contingencia"}) << "run " << vez;
         }
         EXPECT_EQ(c.nfces(cupom).value(0).value("CONTINGENCIA").toInt(), nfcecontingencia::kRejeitada);
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 1) << "a refused document is not sent again by itself";
     },
     true},
    {"disco cheio antes do envio: falha local, o número nunca enviado é uma lacuna", "100",
     [](Cenario &c) {
         if (geteuid() != 0) {
             std::cout << "skipped (needs root to mount a small file system)" << std::endl;
             return;
         }
         const int cupom = c.venda();
         const DiscoPequeno disco(c.inst.home() + "/Danfes/" + QDate::currentDate().toString("yyyyMM"));
         ASSERT_TRUE(disco.montado);
         const QString enchimento = disco.pasta + "/enchimento";
         c.aoEscrever = [&](const QString &linha) {
             if (linha.startsWith("Transmitindo"))
                 encheODisco(enchimento);  // the signed document is on disk; the request no longer fits
         };
         const auto [classe, mensagem] = c.falha(cupom);
         c.aoEscrever = nullptr;
         EXPECT_EQ(classe, FalhaNfce::Classe::Local);
         EXPECT_TRUE(mensagem.contains("disco cheio") && mensagem.contains("não foi enviado")) << mensagem.toStdString();
         EXPECT_FALSE(mensagem.contains("pode já ter sido autorizada")) << mensagem.toStdString();
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 0);
         EXPECT_EQ(ModoContingencia::doProcesso().estado(kEmpresa).falhasSeguidas, 0);
         EXPECT_EQ(situacaoDaLinha(c.nfces(cupom).value(0)), SituacaoNfce::NaoEnviada);
         // Number 1 never reached the authority: a gap to void, not a document to consult.
         const QList<LacunaNfce> lacunas = NfceInutilizacao::lacunas(c.inst.db(), kEmpresa);
         ASSERT_EQ(lacunas.size(), 1);
         EXPECT_EQ(std::make_pair(lacunas[0].de, lacunas[0].ate), std::make_pair(1, 1));
         // Space again: the sale is issued at once, as after a rejection.
         QFile::remove(enchimento);
         const NfceOutcome out = c.finaliza(cupom);
         EXPECT_TRUE(out.autorizada);
         EXPECT_FALSE(out.reaproveitada);
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 1);
         EXPECT_EQ(c.inst.sim().requisicoes("consSitNFe"), 1) << "only the new document's confirmation";
     }},
    {"uso denegado", "301",
     [](Cenario &c) {
         const int cupom = c.venda();
         const auto [classe, mensagem] = c.falha(cupom);
         EXPECT_EQ(classe, FalhaNfce::Classe::Denegada);
         EXPECT_TRUE(mensagem.contains("301")) << mensagem.toStdString();
         EXPECT_EQ(c.nfces(cupom).value(0).value("STATUS").toInt(), nfcestatus::kDenegada);
         // Never issued again under a new number; the sale may be cancelled.
         c.inst.sim().definirCenario("100");
         EXPECT_EQ(c.falha(cupom).first, FalhaNfce::Classe::Denegada);
         EXPECT_EQ(c.nfces(cupom).size(), 1);
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 1);
         EXPECT_NO_THROW(exigirVendaAlteravel(c.inst.db(), kEmpresa, cupom));
     }},
};

} // namespace

TEST(NfceSobFalhas, UmaNfcePorVendaETodaAutorizadaGravadaUmaVez)
{
    for (const Linha &linha : kLinhas) {
        SCOPED_TRACE(linha.nome);
        if (linha.noServidor && !test::FirebirdServer::available()) {
            std::cout << "skipped (needs root and firebird3.0-server): " << linha.nome << std::endl;
            continue;
        }
        if (linha.noServidor) {
            ASSERT_TRUE(servidor().started()) << "the private Firebird server did not start";
        }
        Cenario c(linha.simulador, linha.noServidor);
        linha.passos(c);
        confereUmaNfcePorVenda(c);
    }
}
