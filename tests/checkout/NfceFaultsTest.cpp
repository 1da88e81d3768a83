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
#include "checkout/NfceServicosEmpresa.h"
#include "checkout/NfceTransmitter.h"
#include "checkout/XmlDaNfce.h"
#include "checkout/SaleNfceState.h"
#include "settings/IniFile.h"
#include "settings/LocalSettings.h"
#include "data/DatabaseFile.h"
#include "data/DemoData.h"
#include "data/SchemaBuilder.h"
#include "tests/support/DiscoPequeno.h"
#include "tests/support/FirebirdServer.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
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
        EXPECT_TRUE(r[0].value("STATUS").toInt() == nfcestatus::kAutorizada
                    || r[0].value("STATUS").toInt() == nfcestatus::kCancelada)
            << "not recorded: " << chave.toStdString();
        EXPECT_FALSE(r[0].value("ID_VENDA").toString().isEmpty());
        ++autorizadasPorVenda[r[0].value("ID_VENDA").toString()];
    }
    for (auto it = autorizadasPorVenda.cbegin(); it != autorizadasPorVenda.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "sale " << it.key().toStdString() << " has more than one authorised NFC-e";

    // Recorded rows are exactly the authority's authorisations (a cancelled one stays on its
    // record, reversed by the cancellation), each with its authorised document in the shared
    // database, for every till of the company; each booked once, as is each document issued
    // offline and not authorised (yet).
    const QList<sql::Row> gravadas = sql::select(db, "select * from NFCE where STATUS in (?, ?)",
                                                 {nfcestatus::kAutorizada, nfcestatus::kCancelada});
    qsizetype autorizadas = 0;
    QMap<int, int> porCupom;
    QMap<int, double> baixaEsperada;
    for (const sql::Row &n : gravadas) {
        const QVariant contingencia = n.value("CONTINGENCIA");
        if (contingencia.isNull() || contingencia.toInt() == nfcecontingencia::kAutorizada) {
            ++autorizadas;
            const QString chave = n.value("NOTA_FISCAL_CHAVE").toString();
            EXPECT_TRUE(noSimulador.contains(chave));
            const QString xml = xmlNoBanco(db, chave);
            EXPECT_TRUE(xmlAutorizado(xml) && xml.contains(chave) && xml.contains(n.value("NOTA_FISCAL_PROTOCOLO").toString()))
                << "no authorised XML in the database: " << chave.toStdString();
        }
        ++porCupom[n.value("COD_CUPOM").toInt()];
        if (n.value("STATUS").toInt() == nfcestatus::kCancelada) {
            EXPECT_EQ(c.inst.contar("select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO = ?",
                                    {QStringLiteral("Cancelamento NFC-e Nº:%1").arg(n.value("COD_NFCE").toInt())}),
                      1);
            continue;
        }
        for (const sql::Row &i : sql::select(db, "select * from NFCE_PRODUTOS where COD_GERENCIADOR = ? and COD_NFCE = ?",
                                             {kEmpresa, n.value("COD_NFCE")}))
            baixaEsperada[i.value("COD_PRODUTO").toInt()] += i.value("QUANTIDADE").toDouble();
    }
    EXPECT_EQ(autorizadas, noSimulador.size());
    // At most one authorised NFC-e per number.
    QMap<QString, int> porNumero;
    for (const QString &chave : noSimulador)
        ++porNumero[chave.mid(6, 28)];
    for (auto it = porNumero.cbegin(); it != porNumero.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "number " << it.key().toStdString() << " authorised under more than one key";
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

using test::DiscoPequeno;
using test::encheODisco;

// A pause point of a till in another process (checkout/PausaDeTeste.h): the test waits until
// the till stands at it, acts, and lets it go on.
class Pausa {
public:
    Pausa(const QString &pasta, const char *ponto)
        : m_base(QStringLiteral("%1/pausa-%2").arg(pasta, QLatin1String(ponto))), m_ponto(ponto)
    {
    }
    ~Pausa() { soltar(); }
    void aplicar(QProcessEnvironment &env) const { env.insert("TKAVLO_PAUSA", m_ponto + ":" + m_base); }
    bool chegou(int ms = 90000) const
    {
        for (int i = 0; i < ms / 20 && !QFile::exists(m_base + ".aqui"); ++i)
            QThread::msleep(20);
        return QFile::exists(m_base + ".aqui");
    }
    void soltar() const
    {
        QFile f(m_base + ".siga");
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }

private:
    QString m_base;
    QString m_ponto;
};

// `tkavlo` with `argumentos` on the installation of `home` (the test's own by default),
// started and left running.
std::unique_ptr<QProcess> tkavlo(const QStringList &argumentos, const Pausa *pausa = nullptr, const QString &home = {})
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (pausa)
        pausa->aplicar(env);
    if (!home.isEmpty())
        env.insert("TKAVLO_HOME", home);
    env.insert("TKAVLO_SENHA", "admin");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(TKAVLO_BIN, argumentos);
    EXPECT_TRUE(p->waitForStarted());
    return p;
}

// `tkavlo --vender` of one unit of product 1, paid in cash, by the administrator.
std::unique_ptr<QProcess> vende(Cenario &c, const Pausa *pausa = nullptr)
{
    const QString roteiro = c.inst.home() + "/roteiro.json";
    QFile f(roteiro);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"empresa": 1, "usuario": "ADMIN", "cpf": "", "itens": [{"produto": 1, "quantidade": "1", "valor": "10,00"}],
                "pagamentos": [{"forma": "dinheiro", "valor": "50,00"}]})");
    f.close();
    return tkavlo({"--vender", roteiro}, pausa);
}

// The JSON answer of a finished `tkavlo --vender`, with its exit code.
std::pair<int, QJsonObject> resposta(QProcess &p)
{
    EXPECT_TRUE(p.waitForFinished(120000));
    const QByteArray saida = p.readAllStandardOutput();
    std::cerr << p.readAllStandardError().toStdString();
    return {p.exitCode(), QJsonDocument::fromJson(saida).object()};
}

// `tkavlo --reconciliar` on the installation of `home`, optionally held at a pause point.
std::pair<int, QStringList> reconcilia(const QString &home, const Pausa *pausa = nullptr)
{
    const auto p = tkavlo({"--reconciliar"}, pausa, home);
    EXPECT_TRUE(p->waitForFinished(120000));
    std::cerr << p->readAllStandardError().toStdString();
    return {p->exitCode(), QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)};
}

QString chaveDaLinha(Cenario &c, int codNfce)
{
    return sql::scalar(c.inst.db(), "select NOTA_FISCAL_CHAVE from NFCE where COD_GERENCIADOR = ? and COD_NFCE = ?",
                       {kEmpresa, codNfce})
        .toString()
        .trimmed();
}

// A sale by `tkavlo --vender` while the authority is out of reach, held where the till goes
// offline; with the key it had stored for the number.
std::pair<std::unique_ptr<QProcess>, QString> vendeAteAContingencia(Cenario &c, const Pausa &pausa)
{
    c.inst.sim().definirCenario("fora-do-ar");
    auto caixa = vende(c, &pausa);
    EXPECT_TRUE(pausa.chegou()) << "the till never reached the offline issue";
    return {std::move(caixa), chaveDaLinha(c, 1)};
}

// Another till of the same shop: its own installation folder (settings, certificate, schemas)
// on the same database, with no document of its own yet.
QString outroCaixa(Cenario &c)
{
    const QString pasta = c.inst.home() + "-caixa2";
    QProcess::execute("cp", {"-a", c.inst.home(), pasta});
    QDir(pasta + "/Danfes").removeRecursively();
    QDir(pasta + "/sim").removeRecursively();
    return pasta;
}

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
         // Numbers 1 to 4 drawn and rejected: gaps behind the counter, which voiding takes.
         c.inst.sim().definirCenario("rejeicao:225:Rejeicao: Falha no Schema XML da NF-e");
         for (int n = 1; n <= 4; ++n)
             ASSERT_EQ(c.falha(c.venda()).first, FalhaNfce::Classe::Rejeicao) << n;
         c.inst.sim().definirCenario("corte");
         NfceInutilizacao inutilizacao(c.inst.db(), c.inst.local());
         const int ano = QDate::currentDate().year();
         const QString justificativa = QStringLiteral("Numeracao pulada por falha do sistema de vendas");
         using R = InutilizacaoNfce::Resultado;
         EXPECT_EQ(inutilizacao.inutilizar(kEmpresa, 1, ano, 1, 3, justificativa).resultado, R::Falha);
         c.inst.sim().definirCenario("100");
         const InutilizacaoNfce repetida = inutilizacao.inutilizar(kEmpresa, 1, ano, 1, 3, justificativa);
         EXPECT_EQ(repetida.resultado, R::Inutilizada) << repetida.mensagem.toStdString();
         EXPECT_EQ(repetida.cStat, 256);
         EXPECT_EQ(c.inst.contar("select count(*) from NFCE_INUTILIZACOES where COD_GERENCIADOR = ? and SERIE = 1 and "
                                 "NUMERO_INICIAL = 1 and NUMERO_FINAL = 3",
                                 {kEmpresa}),
                   1);
         ASSERT_EQ(NfceInutilizacao::lacunas(c.inst.db(), kEmpresa).size(), 1);
         EXPECT_EQ(NfceInutilizacao::lacunas(c.inst.db(), kEmpresa)[0].de, 4);
         // Recorded, the same range or one that overlaps it is the authority's refusal again.
         for (const auto &[de, ate] : {std::pair{1, 3}, std::pair{3, 4}}) {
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
    // A full disk: the request was never sent. Neither the road nor `--vender` gives its key or
    // sends the cashier to a reconciliation, the number stays unused and the sale is issued once
    // there is space again.
    {"disco cheio antes do envio: falha local, o número nunca enviado é uma lacuna", "100",
     [](Cenario &c) {
         // A server row runs only where the private server can, i.e. as root: mounting cannot be refused.
         ASSERT_EQ(geteuid(), 0u) << "needs root to mount a small file system";
         const int cupom = c.venda();
         const DiscoPequeno disco(c.inst.home() + "/Danfes/" + QDate::currentDate().toString("yyyyMM"));
         ASSERT_TRUE(disco.montado);
         const QString enchimento = disco.pasta + "/enchimento";
         c.aoEscrever = [&](const QString &linha) {
             if (linha.startsWith("Transmitindo"))
                 encheODisco(enchimento);  // the signed document is on disk; the request no longer fits
         };
         try {
             c.finaliza(cupom);
             ADD_FAILURE() << "the finalisation did not fail";
         } catch (const FalhaNfce &f) {
             const QString mensagem = QString::fromUtf8(f.what());
             EXPECT_EQ(f.classe, FalhaNfce::Classe::Local);
             EXPECT_TRUE(mensagem.contains("disco cheio") && mensagem.contains("não foi enviado")) << mensagem.toStdString();
             EXPECT_FALSE(mensagem.contains("pode já ter sido autorizada")) << mensagem.toStdString();
             EXPECT_TRUE(f.chave.isEmpty()) << "a key for a request never sent: " << f.chave.toStdString();
         }
         c.aoEscrever = nullptr;
         // The folder's documents are those the authority knows of: none yet.
         const auto documentos = [&](const char *filtro) {
             return QDir(disco.pasta + "/NFCe").entryList({filtro}, QDir::Files).size();
         };
         EXPECT_EQ(documentos("*-nfe.xml"), 0);
         EXPECT_EQ(documentos("*-nfe-nao-enviada.xml"), 1);
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 0);
         EXPECT_EQ(ModoContingencia::doProcesso().estado(kEmpresa).falhasSeguidas, 0);
         EXPECT_EQ(situacaoDaLinha(c.nfces(cupom).value(0)), SituacaoNfce::NaoEnviada);
         EXPECT_TRUE(c.nfces(cupom).value(0).value("XML_NFCE").isNull()) << "the signed document of a key taken back";
         // `tkavlo --vender` held after its key is stored, the disk filled before the send.
         QFile::remove(enchimento);
         const Pausa pausa(c.inst.home(), "envio");
         const auto caixa = vende(c, &pausa);
         ASSERT_TRUE(pausa.chegou()) << "the till never reached the send";
         EXPECT_FALSE(chaveDaLinha(c, 2).isEmpty());
         encheODisco(enchimento);
         pausa.soltar();
         const auto [saida, json] = resposta(*caixa);
         const QString mensagem = json["mensagem"].toString();
         EXPECT_EQ(saida, 2);
         EXPECT_EQ(json["situacao"].toString(), "indefinida");
         EXPECT_EQ(json["nfce"].toInt(), 2);
         EXPECT_TRUE(json["chave"].toString().isEmpty()) << json["chave"].toString().toStdString();
         EXPECT_TRUE(mensagem.contains("disco cheio") && mensagem.contains("não foi enviado")) << mensagem.toStdString();
         EXPECT_FALSE(mensagem.contains("não repita") || mensagem.contains("--reconciliar")) << mensagem.toStdString();
         EXPECT_TRUE(chaveDaLinha(c, 2).isEmpty());
         EXPECT_EQ(documentos("*-nfe.xml"), 0);
         EXPECT_EQ(documentos("*-nfe-nao-enviada.xml"), 2);
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 0);
         // Numbers 1 and 2 never reached the authority: a gap to void, not documents to consult.
         const QList<LacunaNfce> lacunas = NfceInutilizacao::lacunas(c.inst.db(), kEmpresa);
         ASSERT_EQ(lacunas.size(), 1);
         EXPECT_EQ(std::make_pair(lacunas[0].de, lacunas[0].ate), std::make_pair(1, 2));
         EXPECT_EQ(reconcilia(c.inst.home()), std::make_pair(0, QStringList()));
         // Space again: the sale is issued at once, as after a rejection.
         QFile::remove(enchimento);
         const NfceOutcome out = c.finaliza(cupom);
         EXPECT_TRUE(out.autorizada);
         EXPECT_FALSE(out.reaproveitada);
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 1);
         EXPECT_EQ(c.inst.sim().requisicoes("consSitNFe"), 0)
             << "an authorisation whose protocol matches the document needs no consultation";
         EXPECT_EQ(documentos("*-nfe.xml"), 1);
     },
     true},
    // The authority goes away while a sale is sent and comes back while a reconciliation runs
    // beside the till: the row the till is issuing offline is never sent by the other process.
    {"SEFAZ cai e volta: a reconciliação não toca a NFC-e que o caixa emite em contingência", "100",
     [](Cenario &c) {
         const Pausa pausa(c.inst.home(), "contingencia");
         const auto [caixa, k1] = vendeAteAContingencia(c, pausa);
         ASSERT_FALSE(k1.isEmpty());
         c.inst.sim().definirCenario("100");
         const auto [codigo, linhas] = reconcilia(c.inst.home());
         EXPECT_EQ(codigo, 1);  // held by the till, still open
         EXPECT_EQ(linhas, QStringList{k1 + " indefinida indefinida"});
         EXPECT_TRUE(c.autorizadasNoSimulador().isEmpty());
         pausa.soltar();
         const auto [saida, json] = resposta(*caixa);
         EXPECT_EQ(saida, 0) << QJsonDocument(json).toJson().toStdString();
         EXPECT_EQ(json["situacao"].toString(), "contingencia");
         const QString k2 = json["chave"].toString();
         EXPECT_NE(k2, k1);
         EXPECT_EQ(chaveDaLinha(c, 1), k2);  // what the customer holds is what the till recorded
         const auto [depois, transmitidas] = reconcilia(c.inst.home());
         EXPECT_EQ(depois, 0);
         EXPECT_EQ(transmitidas, QStringList{k2 + " contingencia autorizada"});
         EXPECT_EQ(c.autorizadasNoSimulador(), QStringList{k2});
     },
     true},
    // The reconciliation read the row (K1, no verdict) before the till issued it offline (K2):
    // it decides on the row as it is once it holds it, and the authority never takes a second
    // key for the number (539).
    {"a reconciliação leu a linha antes da contingência: uma só chave autorizada por número", "100",
     [](Cenario &c) {
         const Pausa vendendo(c.inst.home(), "contingencia");
         const auto [caixa, k1] = vendeAteAContingencia(c, vendendo);
         ASSERT_FALSE(k1.isEmpty());
         const Pausa lendo(c.inst.home(), "reconciliacao");
         const auto reconciliador = tkavlo({"--reconciliar"}, &lendo);
         ASSERT_TRUE(lendo.chegou()) << "the reconciliation never reached the row";
         vendendo.soltar();
         const auto [saida, json] = resposta(*caixa);
         EXPECT_EQ(json["situacao"].toString(), "contingencia");
         const QString k2 = json["chave"].toString();
         c.inst.sim().definirCenario("100");
         lendo.soltar();
         ASSERT_TRUE(reconciliador->waitForFinished(120000));
         EXPECT_EQ(reconciliador->exitCode(), 0);
         const QStringList linhas = QString::fromUtf8(reconciliador->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
         EXPECT_TRUE(linhas.contains(k2 + " contingencia autorizada")) << linhas.join('|').toStdString();
         EXPECT_EQ(c.autorizadasNoSimulador(), QStringList{k2});
         // The authority itself: K1, signed and never sent (kept apart as not sent once the
         // number went offline), is a second key for number 1.
         NfceServicosEmpresa servicos(c.inst.db(), kEmpresa, c.inst.local(), QDate::currentDate());
         NfceTransmitter transmissor(servicos.engine(), servicos.settings());
         try {
             transmissor.reenviar(k1, servicos.settings().unsentDocumentPath(k1));  // set apart when the till went offline
             ADD_FAILURE() << "the authority took a second key for an authorised number";
         } catch (const FalhaTransmissao &f) {
             EXPECT_EQ(f.tipo, FalhaTransmissao::Tipo::Rejeicao);
             EXPECT_EQ(f.cStat, 539);
         }
         EXPECT_EQ(c.autorizadasNoSimulador(), QStringList{k2});
     },
     true},
    // The database server dies while the authority answers: the answer keeps the key and the
    // number, and never invites a second sale.
    {"banco cai enquanto a SEFAZ autoriza: --vender dá a chave e manda reconciliar", "100",
     [](Cenario &c) {
         const Pausa pausa(c.inst.home(), "registro");
         const auto caixa = vende(c, &pausa);
         ASSERT_TRUE(pausa.chegou()) << "the till never reached the record of the verdict";
         servidor().crash();
         pausa.soltar();
         const auto [saida, json] = resposta(*caixa);
         ASSERT_TRUE(servidor().start());
         c.inst.db().close();
         ASSERT_TRUE(c.inst.db().open());
         const QString autorizada = c.autorizadasNoSimulador().value(0);
         EXPECT_EQ(saida, 2);
         EXPECT_EQ(json["situacao"].toString(), "indefinida");
         EXPECT_EQ(json["chave"].toString(), autorizada);
         EXPECT_EQ(json["nfce"].toInt(), 1);
         const QString mensagem = json["mensagem"].toString();
         EXPECT_TRUE(mensagem.contains("não repita a venda: execute tkavlo --reconciliar")) << mensagem.toStdString();
         EXPECT_TRUE(mensagem.contains("foi autorizada pela SEFAZ")) << mensagem.toStdString();
         EXPECT_FALSE(mensagem.contains("pode ser repetida")) << mensagem.toStdString();
         const auto [codigo, linhas] = reconcilia(c.inst.home());
         EXPECT_EQ(codigo, 0);
         EXPECT_EQ(linhas, QStringList{autorizada + " indefinida autorizada"});
     },
     true},
    // Two reconciliations: the one that sends again after the other's authorisation is told
    // 204 for its own key, consults it and records it.
    {"204 para a própria chave no reenvio: consultada e registrada", "corte",
     [](Cenario &c) {
         const int cupom = c.venda();
         EXPECT_EQ(c.falha(cupom).first, FalhaNfce::Classe::Indefinida);
         const QString chave = chaveDaLinha(c, 1);
         c.inst.sim().definirCenario("consulta:217");  // the authority's query lags behind
         const Pausa pausa(c.inst.home(), "reenvio");
         const auto reconciliador = tkavlo({"--reconciliar"}, &pausa);
         ASSERT_TRUE(pausa.chegou()) << "the reconciliation never resent the document";
         c.inst.sim().definirCenario("100");
         pausa.soltar();
         ASSERT_TRUE(reconciliador->waitForFinished(120000));
         EXPECT_EQ(reconciliador->exitCode(), 0);
         EXPECT_EQ(QString::fromUtf8(reconciliador->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                   QStringList{chave + " indefinida autorizada"});
         EXPECT_EQ(c.nfces(cupom).value(0).value("STATUS").toInt(), nfcestatus::kAutorizada);
     },
     true},
    // Till 2 loses the answer, till 1 reconciles it: the authorised document reaches both, and
    // till 2 cancels it from its own folder, which held only the signed document.
    {"NFC-e reconciliada por outro caixa: XML autorizado em todos, cancelada pelo primeiro", "corte",
     [](Cenario &c) {
         const int cupom = c.venda(2, 1);
         EXPECT_EQ(c.falha(cupom).first, FalhaNfce::Classe::Indefinida);
         const QString chave = chaveDaLinha(c, 1);
         c.inst.sim().definirCenario("100");
         const QString caixa1 = outroCaixa(c);
         const auto [codigo, linhas] = reconcilia(caixa1);
         EXPECT_EQ(codigo, 0);
         EXPECT_EQ(linhas, QStringList{chave + " indefinida autorizada"});
         QStringList autorizadosNoCaixa1;
         for (QDirIterator it(caixa1 + "/Danfes", {chave + "-nfe.xml"}, QDir::Files, QDirIterator::Subdirectories);
              it.hasNext();)
             autorizadosNoCaixa1 << it.next();
         ASSERT_EQ(autorizadosNoCaixa1.size(), 1);
         EXPECT_TRUE(xmlAutorizado(lerXml(autorizadosNoCaixa1[0])));
         // A second run finds it done.
         EXPECT_EQ(reconcilia(caixa1), std::make_pair(0, QStringList()));
         // Till 2 (the seller's folder: the signed document only) cancels it.
         const auto cancelamento = tkavlo({"--cancelar", chave, "--justificativa", "Cliente desistiu da compra no caixa",
                                           "--usuario", "ADMIN"});
         ASSERT_TRUE(cancelamento->waitForFinished(120000));
         EXPECT_EQ(cancelamento->exitCode(), 0) << cancelamento->readAllStandardError().toStdString()
                                                << cancelamento->readAllStandardOutput().toStdString();
         EXPECT_EQ(c.nfces(cupom).value(0).value("STATUS").toInt(), nfcestatus::kCancelada);
         QDir(caixa1).removeRecursively();
     },
     true},
    // A row left by an older till (its signed document only in that till's folder, none in the
    // database) is authorised by another till's reconciliation: not done, and reported, until
    // the till that holds the document completes it.
    {"autorizada sem XML autorizado no banco: reportada até o caixa que tem o documento completá-la", "corte",
     [](Cenario &c) {
         const int cupom = c.venda();
         EXPECT_EQ(c.falha(cupom).first, FalhaNfce::Classe::Indefinida);
         const QString chave = chaveDaLinha(c, 1);
         sql::exec(c.inst.db(), "update NFCE set XML_NFCE = null where COD_NFCE = 1");  // as an older till left it
         c.inst.sim().definirCenario("100");
         const QString caixa1 = outroCaixa(c);
         EXPECT_EQ(reconcilia(caixa1), std::make_pair(1, QStringList{chave + " indefinida autorizada"}));
         EXPECT_EQ(reconcilia(caixa1), std::make_pair(1, QStringList{chave + " autorizada autorizada"}));
         EXPECT_EQ(c.nfces(cupom).value(0).value("STATUS").toInt(), nfcestatus::kAutorizada);
         // The till that holds the signed document completes it; then nothing is left anywhere.
         EXPECT_EQ(reconcilia(c.inst.home()), std::make_pair(0, QStringList{chave + " autorizada autorizada"}));
         EXPECT_EQ(reconcilia(caixa1), std::make_pair(0, QStringList()));
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 1);
         QDir(caixa1).removeRecursively();
     },
     true},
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

// The rows of the table on one kind of database: the embedded engine or the private server.
static void rodaLinhas(bool noServidor)
{
    for (const Linha &linha : kLinhas) {
        if (linha.noServidor != noServidor)
            continue;
        SCOPED_TRACE(linha.nome);
        if (linha.noServidor) {
            ASSERT_TRUE(servidor().started()) << "the private Firebird server did not start";
        }
        // Each row starts online: the lost answers of the rows before it count toward offline mode.
        ModoContingencia::doProcesso().sair(kEmpresa);
        Cenario c(linha.simulador, linha.noServidor);
        linha.passos(c);
        confereUmaNfcePorVenda(c);
    }
}

TEST(NfceSobFalhas, UmaNfcePorVendaETodaAutorizadaGravadaUmaVez)
{
    rodaLinhas(false);
}

// The rows that need a server (another process's connection, a lost database) are skipped, and
// shown as skipped, only where no server can run; a server that cannot start fails them.
TEST(NfceSobFalhas, NoServidorUmaNfcePorVendaETodaAutorizadaGravadaUmaVez)
{
    QString why;
    if (!test::FirebirdServer::available(&why))
        GTEST_SKIP() << why.toStdString();
    rodaLinhas(true);
}
