// The NFC-e road when the authority cannot be reached: offline contingency (tpEmis 9) at
// "Finalizar", transmission once the authority answers, rejection, deadline warnings, and the
// rule that a document that may have reached the authority is never issued again unconsulted.
// Against sefaz-sim over TLS and, when the machine has one, a real Firebird server. After every
// scenario: each sale has at most one concluded NFC-e, booked once, and whatever the authority
// authorised is recorded.
#include <gtest/gtest.h>

#include "NfceFixture.h"
#include "PrintTestKit.h"
#include "checkout/ModoContingencia.h"
#include "checkout/NfceFalha.h"
#include "checkout/NfceIssue.h"
#include "checkout/NfceReconciliation.h"
#include "checkout/SaleNfceState.h"
#include "checkout/TransmissorContingencia.h"
#include "data/DemoData.h"
#include "data/Sql.h"
#include "receipt/TDANFCeReport.h"
#include "settings/IniFile.h"
#include "tests/support/FirebirdServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <functional>
#include <iostream>

using namespace tkavlo;
using namespace tkavlo::checkout;
using tkavlo::test::NfceInstallation;

namespace {

const int kEmpresa = demo::kEmpresaSimples;
// Each scenario's injected clock starts at this fixed instant, so deadlines are measured from a
// known emission time and not from the machine's date.
const QDateTime kInicio(QDate(2026, 3, 10), QTime(14, 0), Qt::UTC);

// A file that cannot be opened reads as empty. A check that some text is absent would then pass
// too, so pair it with one that expects text from the same file.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes the first element of that name that has no attributes and no child elements; a name that
// is not found gives an empty string. Entities are left as written. For "<tpEmis>9</tpEmis>" it
// returns "9".
QString elemento(const QByteArray &xml, const QString &nome)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    return re.match(QString::fromUtf8(xml)).captured(1);
}

// One installation with its simulator, clock and starting stock. The member order matters: propria
// is built on *base, inst refers to *propria and estoqueInicial reads through inst. Members are
// initialised in declaration order and destroyed in reverse.
struct Cenario {
    std::unique_ptr<test::TestInstallation> base;
    std::unique_ptr<NfceInstallation> propria;
    NfceInstallation &inst;
    QDateTime agora = kInicio;  // the injected clock
    double estoqueInicial;

    // With a Firebird server the installation is built over a database there; without one, base
    // stays null and NfceInstallation is built from the simulator scenario alone. The steps are
    // the same either way.
    explicit Cenario(const std::string &sim)
        : base(test::FirebirdServer::available() ? test::instalacaoNoServidor() : nullptr),
          propria(base ? std::make_unique<NfceInstallation>(*base, sim) : std::make_unique<NfceInstallation>(sim)),
          inst(*propria), estoqueInicial(inst.estoque(1))
    {
        // The contingency mode belongs to the process, not to the installation. Left on by an
        // earlier scenario, it would make the first sale here go offline without trying the
        // authority, so it is cleared on entry and again on exit.
        ModoContingencia::doProcesso().sair(kEmpresa);
    }
    ~Cenario() { ModoContingencia::doProcesso().sair(kEmpresa); }

    // The lambda reads agora at every call, so changing c.agora moves the time for objects that
    // already hold the clock. It keeps a pointer to this Cenario, which must outlive them.
    Relogio relogio()
    {
        return [this] { return agora; };
    }
    std::function<void(const NfceDanfeJob &)> impressora;  // none: nothing printed
    // Copies impressora as it is at this moment: a test that wants to see the prints has to set it
    // before calling finaliza or transmite. The PDF is really written, because the scenarios read
    // its text back.
    NfceCallbacks callbacks()
    {
        NfceCallbacks cb;
        cb.printDanfe = impressora;
        cb.writePdf = test::gravaDanfeEmPdf;
        return cb;
    }
    // One unit of product 1 at 10.00. The price matches the amount finaliza passes, and the single
    // unit is what lets confereVendas compare the fall in stock with the number of concluded rows.
    int venda() { return inst.novaVenda({{1, 1, 10.0}}); }
    // A new NfceIssue for each attempt, so a second try on the same sale knows just what the
    // database, the files and the process-wide mode remember, as after a restart of the screen.
    NfceOutcome finaliza(int cupom)
    {
        return NfceIssue(inst.db(), inst.gerenciador(), inst.local(), callbacks(), relogio()).emitir({kEmpresa, cupom, 10.0});
    }
    // Runs a finalisation that is expected to fail and returns its class and message; other
    // exception types pass through. If nothing is thrown, ADD_FAILURE has already failed the test,
    // so the value returned at the end is a mere filler.
    std::pair<FalhaNfce::Classe, QString> falha(int cupom)
    {
        try {
            finaliza(cupom);
        } catch (const FalhaNfce &f) {
            return {f.classe, QString::fromUtf8(f.what())};
        }
        ADD_FAILURE() << "the finalisation did not fail";
        return {FalhaNfce::Classe::VendaEncerrada, {}};
    }
    // One transmission round inside this process, on the injected clock. It can therefore change
    // this process's contingency mode, which a run of the separate program cannot.
    ResultadoContingencia transmite()
    {
        return TransmissorContingencia(inst.db(), inst.local(), callbacks(), relogio()).executar(kEmpresa);
    }
    // The newest row of the sale, since a sale can have several numbers after failed attempts.
    // With no row at all, value(0) gives an empty Row, whose fields then fail the expectations
    // instead of crashing.
    sql::Row linha(int cupom)
    {
        return sql::select(inst.db(), "select * from NFCE where COD_GERENCIADOR = ? and COD_CUPOM = ? "
                                      "order by COD_NFCE desc", {kEmpresa, cupom})
            .value(0);
    }
    // The authority's side of the story, read from the simulator's folder and not from our
    // database. Files whose answer is not 100 are skipped, and the name without its four
    // characters ".xml" is the access key.
    QStringList autorizadasNoSimulador() const
    {
        QStringList chaves;
        const QDir pasta(inst.home() + "/sim/autorizadas");
        for (const QString &nome : pasta.entryList({"*.xml"}, QDir::Files))
            if (lerArquivo(pasta.filePath(nome)).contains("<cStat>100</cStat>"))
                chaves << nome.chopped(4);
        return chaves;
    }
    // A contingency NFC-e as the customer got it: the road's outcome, its file and DANFE.
    NfceOutcome emiteEmContingencia(int cupom)
    {
        const NfceOutcome out = finaliza(cupom);
        EXPECT_TRUE(out.contingencia);
        EXPECT_FALSE(out.autorizada);
        // The 44-digit access key carries the emission type at index 34: 9 for offline
        // contingency, 1 for a normal emission.
        EXPECT_EQ(out.chave.mid(34, 1), "9") << out.chave.toStdString();
        const sql::Row r = linha(cupom);
        EXPECT_EQ(r.value("STATUS").toInt(), nfcestatus::kAutorizada);  // the sale is concluded
        // Two columns tell two stories: STATUS says the sale is concluded, CONTINGENCIA says the
        // authority still has to receive the document. Code that looks at STATUS alone would take
        // this one for authorised.
        EXPECT_EQ(r.value("CONTINGENCIA").toInt(), nfcecontingencia::kPendente);
        EXPECT_EQ(r.value("NOTA_FISCAL_CHAVE").toString(), out.chave);
        EXPECT_EQ(situacaoDaLinha(r), SituacaoNfce::Contingencia);
        return out;
    }
};

// Each sale has at most one concluded NFC-e, booked once; every authorisation at the authority
// is recorded; the stock went down by what was concluded.
void confereVendas(Cenario &c)
{
    // Runs after the steps of each scenario and checks the database against the cash book, the
    // simulator and the stock, whatever road the sales took.
    QSqlDatabase db = c.inst.db();
    const QList<sql::Row> concluidas = sql::select(db, "select * from NFCE where STATUS = ?", {nfcestatus::kAutorizada});
    QMap<QString, int> porVenda;
    for (const sql::Row &n : concluidas) {
        ++porVenda[n.value("ID_VENDA").toString()];
        // The cash entry is found by its text, so this wording has to follow the one the
        // application books. Requiring exactly 1 catches a missing entry as well as a double one.
        EXPECT_EQ(c.inst.contar("select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO = ?",
                                {QStringLiteral("Venda Cupom Nº:%1").arg(n.value("COD_CUPOM").toInt())}),
                  1);
    }
    for (auto it = porVenda.cbegin(); it != porVenda.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "sale with more than one concluded NFC-e";
    // The check in the other direction: starting from what the authority holds, each key must be
    // in a concluded row. It catches an answer that was lost and not recovered.
    for (const QString &chave : c.autorizadasNoSimulador())
        EXPECT_EQ(c.inst.contar("select count(*) from NFCE where NOTA_FISCAL_CHAVE = ? and STATUS = ?",
                                {chave, nfcestatus::kAutorizada}),
                  1)
            << "authorised by the authority, not recorded: " << chave.toStdString();
    // Holds because the scenarios sell through venda(), one unit each: three concluded sales must
    // lower the stock by 3. A scenario selling another quantity or product would need a different
    // sum here.
    EXPECT_NEAR(c.estoqueInicial - c.inst.estoque(1), concluidas.size(), 1e-6);
}

// Starts the real program as another process, so the contingency mode of this test process is not
// touched by it. Gives the exit code and the lines printed.
std::pair<int, QStringList> reconciliaPelaLinhaDeComando() { return test::reconciliaPeloPrograma(TKAVLO_BIN); }

// One scenario: the label shown on failure, the simulator's starting behaviour and the steps. The
// steps need not repeat the general rules, because the test calls confereVendas after them.
struct Linha {
    const char *nome;
    const char *simulador;
    std::function<void(Cenario &)> passos;
};

const Linha kLinhas[] = {
    {"fora do ar no Finalizar: contingência, DANFE e transmissão quando volta", "fora-do-ar",
     [](Cenario &c) {
         const int cupom = c.venda();
         const NfceOutcome out = c.emiteEmContingencia(cupom);
         // No send was received, so this number cannot be at the authority and issuing offline
         // cannot create a second document for the sale.
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 0);
         const QByteArray xml = lerArquivo(out.arquivoXml);
         EXPECT_EQ(elemento(xml, "tpEmis"), "9");
         EXPECT_FALSE(elemento(xml, "dhCont").isEmpty());
         // The layout accepts a contingency reason of 15 to 256 characters; outside that range the
         // later transmission would fail the schema.
         EXPECT_GE(elemento(xml, "xJust").size(), 15);
         EXPECT_LE(elemento(xml, "xJust").size(), 256);
         // The offline file is complete and signed, and lacks just the authority's protocol. That
         // is what allows the same document to be sent later without changing its key.
         EXPECT_TRUE(xml.contains("<Signature")) << xml.constData();
         EXPECT_FALSE(xml.contains("<protNFe"));
         // simplified() turns line breaks and runs of spaces into single spaces, so a phrase
         // wrapped on the narrow page is still found.
         const QString danfe = test::pdfText(out.arquivoPdf).simplified();
         EXPECT_TRUE(danfe.contains("EMITIDA EM CONTINGÊNCIA")) << danfe.toStdString();
         EXPECT_TRUE(danfe.contains("Pendente de Autorização")) << danfe.toStdString();
         EXPECT_TRUE(ModoContingencia::doProcesso().ativo(kEmpresa));

         // Still down: nothing sent, the document stays pending.
         EXPECT_FALSE(c.transmite().servicoNoAr);
         EXPECT_EQ(c.linha(cupom).value("CONTINGENCIA").toInt(), nfcecontingencia::kPendente);

         // Back: `tkavlo --reconciliar` sends it; the authorised file replaces the signed one.
         c.inst.sim().definirCenario("100");
         // Run as a separate process, which has to find the pending document from the database and
         // the files alone.
         const auto [codigo, linhas] = reconciliaPelaLinhaDeComando();
         EXPECT_EQ(codigo, 0);
         EXPECT_EQ(linhas, QStringList{out.chave + " contingencia autorizada"});
         const sql::Row r = c.linha(cupom);
         EXPECT_EQ(r.value("CONTINGENCIA").toInt(), nfcecontingencia::kAutorizada);
         EXPECT_EQ(r.value("CSTAT").toInt(), 100);
         EXPECT_EQ(r.value("NOTA_FISCAL_PROTOCOLO").toString().size(), 15);
         // Read again from the path given at issue: the authorised version takes the place of the
         // signed one, so the path the sale already knows stays valid.
         const QByteArray autorizado = lerArquivo(out.arquivoXml);
         EXPECT_TRUE(autorizado.contains("<nfeProc")) << autorizado.constData();
         EXPECT_EQ(elemento(autorizado, "nProt"), r.value("NOTA_FISCAL_PROTOCOLO").toString());
         EXPECT_EQ(elemento(autorizado, "tpEmis"), "9");
         // One key, the one printed for the customer: the document was transmitted as issued and
         // not replaced by a new one.
         EXPECT_EQ(c.autorizadasNoSimulador(), QStringList{out.chave});

         // This program learns the service is back at its next transmission round.
         EXPECT_TRUE(c.transmite().servicoNoAr);
         EXPECT_FALSE(ModoContingencia::doProcesso().ativo(kEmpresa));
         // With the mode off again, a new sale takes the normal road and its key shows emission
         // type 1.
         const NfceOutcome normal = c.finaliza(c.venda());
         EXPECT_TRUE(normal.autorizada);
         EXPECT_FALSE(normal.contingencia);
         EXPECT_EQ(normal.chave.mid(34, 1), "1");
     }},
    {"serviço paralisado (108): contingência até o status voltar a 107", "paralisado",
     [](Cenario &c) {
         const int cupom = c.venda();
         const NfceOutcome out = c.emiteEmContingencia(cupom);
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 1);  // answered 108, nothing processed
         // The reason written in the document names the code that caused the contingency, here the
         // 108 answered to the send.
         EXPECT_TRUE(elemento(lerArquivo(out.arquivoXml), "xJust").contains("108"));
         EXPECT_FALSE(c.transmite().servicoNoAr);
         // Still the single send from the finalisation: while the service is stopped, a round
         // leaves the document alone.
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 1);
         c.inst.sim().definirCenario("100");
         const ResultadoContingencia r = c.transmite();
         ASSERT_EQ(r.documentos.size(), 1);
         // From pending to authorised in one round. The ASSERT on the size before this guards the
         // index.
         EXPECT_EQ(r.documentos[0].depois, SituacaoNfce::Autorizada);
         EXPECT_TRUE(TransmissorContingencia::resumo(r).contains("autorizadas pela SEFAZ: 1"));
         EXPECT_EQ(c.linha(cupom).value("CONTINGENCIA").toInt(), nfcecontingencia::kAutorizada);
     }},
    {"recusada na transmissão: marcada para correção e o operador avisado", "fora-do-ar",
     [](Cenario &c) {
         const int cupom = c.venda();
         c.emiteEmContingencia(cupom);
         // The scenario text carries the code and the message the simulator answers with; both are
         // looked for below, in the round's result and in the row.
         c.inst.sim().definirCenario("rejeicao:539:Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso");
         const ResultadoContingencia r = c.transmite();
         ASSERT_EQ(r.documentos.size(), 1);
         // A refusal does not take the document out of contingency. It still counts as remaining
         // in restaPendente, because somebody has to correct it.
         EXPECT_EQ(r.documentos[0].depois, SituacaoNfce::Contingencia);
         EXPECT_TRUE(TransmissorContingencia::restaPendente(r));
         ASSERT_EQ(r.rejeitadas.size(), 1);
         EXPECT_TRUE(r.rejeitadas[0].contains("539")) << r.rejeitadas[0].toStdString();
         EXPECT_TRUE(TransmissorContingencia::resumo(r).contains("precisa ser corrigida"));
         const sql::Row linha = c.linha(cupom);
         EXPECT_EQ(linha.value("CONTINGENCIA").toInt(), nfcecontingencia::kRejeitada);
         EXPECT_EQ(linha.value("CSTAT").toInt(), 539);
         EXPECT_TRUE(linha.value("CONTINGENCIA_MENSAGEM").toString().contains("Duplicidade"));
         // Flagged, it is not sent again by itself, and the sale stays concluded.
         EXPECT_TRUE(c.transmite().documentos.isEmpty());
         // The customer already left with the document, so finalising the sale again is refused
         // instead of issuing another number.
         EXPECT_EQ(c.falha(cupom).first, FalhaNfce::Classe::VendaEncerrada);
     }},
    {"resposta perdida e depois fora do ar: nada de segunda NFC-e sem consulta", "lento-depois",
     [](Cenario &c) {
         const int cupom = c.venda();
         // The send went out but its answer did not arrive in time: the authority may have the
         // document, so the outcome is undefined and not a plain failure.
         EXPECT_EQ(c.falha(cupom).first, FalhaNfce::Classe::Indefinida);
         c.inst.sim().definirCenario("fora-do-ar");
         // The service is now down, which for a fresh sale would lead to contingency. Here it must
         // not: the first document may be authorised, and an offline one would be a second NFC-e
         // for the same sale.
         const auto [classe, mensagem] = c.falha(cupom);
         EXPECT_EQ(classe, FalhaNfce::Classe::Indefinida);
         EXPECT_TRUE(mensagem.contains("nem em contingência")) << mensagem.toStdString();
         EXPECT_EQ(c.inst.contar("select count(*) from NFCE"), 1);
         EXPECT_TRUE(c.linha(cupom).value("CONTINGENCIA").isNull());
         // Another sale in the meantime goes offline; this one waits for the consultation.
         const int outra = c.venda();
         c.emiteEmContingencia(outra);
         c.inst.sim().definirCenario("100");
         const NfceOutcome out = c.finaliza(cupom);
         EXPECT_TRUE(out.autorizada);
         EXPECT_TRUE(out.reaproveitada);
         EXPECT_FALSE(out.contingencia);
         // Still the one send whose answer was lost. The sale was settled by consulting its key,
         // which is why the outcome is marked as reused.
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 1);
         // Sends the other sale's offline document. With the recovered one that makes two
         // authorisations, and confereVendas then requires both to be recorded.
         c.transmite();
         EXPECT_EQ(c.autorizadasNoSimulador().size(), 2);
     }},
    {"falhas seguidas sem resposta levam à contingência", "http500",
     [](Cenario &c) {
         // Sets the number of failures that switches the mode on to 2, so the scenario can show
         // one failure staying below it and the second reaching it.
         const IniFile ini(c.inst.home() + "/travek.ini");
         ini.writeString("NFCE", "FALHAS_CONTINGENCIA", "2");
         EXPECT_EQ(c.falha(c.venda()).first, FalhaNfce::Classe::Indefinida);
         EXPECT_FALSE(ModoContingencia::doProcesso().ativo(kEmpresa));
         EXPECT_EQ(c.falha(c.venda()).first, FalhaNfce::Classe::Indefinida);
         EXPECT_TRUE(ModoContingencia::doProcesso().ativo(kEmpresa));
         // The count is taken before the third sale, so the comparison after it shows that sale
         // made no attempt of its own.
         const int envios = c.inst.sim().requisicoes("enviNFe");
         const NfceOutcome out = c.emiteEmContingencia(c.venda());
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), envios);  // issued without trying
         EXPECT_TRUE(elemento(lerArquivo(out.arquivoXml), "xJust").contains("2 tentativas"));
         // The authority had processed both before failing: settled by the reconciliation.
         c.inst.sim().definirCenario("100");
         // The two undefined sales belong to the reconciliation and the offline one to the
         // transmitter: 2 settled here and 1 sent below account for the three sales.
         EXPECT_EQ(NfceReconciliation(c.inst.db(), c.inst.local()).executar().size(), 2);
         EXPECT_EQ(c.transmite().documentos.size(), 1);
     }},
    {"aviso do prazo de 24 horas com relógio injetado", "fora-do-ar",
     [](Cenario &c) {
         const int cupom = c.venda();
         c.emiteEmContingencia(cupom);
         // 19h59 after emission there is no warning yet. The simulator stays down throughout, so
         // warnings have to come from rounds that cannot send anything.
         c.agora = kInicio.addSecs(19 * 3600 + 59 * 60);
         EXPECT_TRUE(c.transmite().avisosDePrazo.isEmpty());
         // 21h30 after emission leaves 24h00 - 21h30 = 2h30, the remaining time the message must
         // state.
         c.agora = kInicio.addSecs(21 * 3600 + 30 * 60);
         const ResultadoContingencia antes = c.transmite();
         ASSERT_EQ(antes.avisosDePrazo.size(), 1);
         EXPECT_TRUE(antes.avisosDePrazo[0].contains("faltam 2h30")) << antes.avisosDePrazo[0].toStdString();
         EXPECT_TRUE(TransmissorContingencia::resumo(antes).contains("nº 1"));
         // One second past 24 hours the text changes from time left to deadline passed; the
         // document is still reported, not dropped.
         c.agora = kInicio.addSecs(24 * 3600 + 1);
         const ResultadoContingencia depois = c.transmite();
         ASSERT_EQ(depois.avisosDePrazo.size(), 1);
         EXPECT_TRUE(depois.avisosDePrazo[0].contains("passou do prazo de 24 horas"))
             << depois.avisosDePrazo[0].toStdString();
     }},
};

} // namespace

TEST(NfceEmContingencia, VendaConcluidaSemSefazETransmitidaDepois)
{
    if (!test::FirebirdServer::available())
        std::cout << "on the embedded engine (no Firebird server on this machine)" << std::endl;
    for (const Linha &linha : kLinhas) {
        SCOPED_TRACE(linha.nome);
        // A new Cenario per row gives each scenario its own installation and simulator. An ASSERT
        // that fails inside the steps leaves just that lambda, so confereVendas and the remaining
        // rows still run.
        Cenario c(linha.simulador);
        linha.passos(c);
        confereVendas(c);
    }
}

// As elemento, but with the value of each match, in document order; the item descriptions are
// compared by position.
QStringList elementos(const QByteArray &xml, const QString &nome)
{
    QStringList valores;
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    for (auto it = re.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
        valores << it.next().captured(1);
    return valores;
}

// What a number issued offline after a failed send declares, prints and files: the DANFE
// drawn from the signed XML (not from the sale's texts), both copies printed, and the NFC-e
// folder holding one document per number, the never-sent one kept apart as not sent.
TEST(NfceEmContingencia, ConteudoDoDocumentoEmContingencia)
{
    Cenario c("fora-do-ar");
    // An accent in the product table makes the two sources tell apart: the sale's text says CAFÉ,
    // the XML's says CAFE, so the DANFE shows which one it was drawn from.
    sql::exec(c.inst.db(), "update PRODUTOS set DESCRICAO = ? where COD_PRODUTO = 2", {QStringLiteral("CAFÉ ESPECIAL 250G")});
    QList<std::pair<bool, QString>> impressas;  // (consumer's copy, text) of each print
    // Renders each job as text instead of printing it. The copy is chosen before Renderizar, and
    // the jobs are kept in the order they arrive.
    c.impressora = [&impressas](const NfceDanfeJob &job) {
        receipt::TDANFCeReport danfe;
        danfe.SetNFeEngine(&job.engine);
        danfe.ViaConsumidor = job.viaConsumidor;
        impressas.append({job.viaConsumidor, danfe.Renderizar(job.documento, receipt::TDANFCeReport::Layout::Venda, false)
                                                 .plainText()
                                                 .simplified()});
    };
    // Two items are needed: in the test environment the first one's description is replaced by a
    // fixed notice, so only the second shows a product's own text.
    const int cupom = c.inst.novaVenda({{1, 1, 18.90}, {2, 1, 9.99}});
    const NfceOutcome out = c.emiteEmContingencia(cupom);
    const QByteArray xml = lerArquivo(out.arquivoXml);
    const QString pdf = test::pdfText(out.arquivoPdf).simplified();
    const QDir pasta = QFileInfo(out.arquivoXml).dir();
    const QStringList naoEnviadas = pasta.entryList({"*-nfe-nao-enviada.xml"}, QDir::Files);

    // The document is issued once, above; the cases just read the results, so they do not depend
    // on each other's order.
    struct Caso {
        const char *nome;
        std::function<void()> confere;
    };
    const Caso casos[] = {
        {"cada descrição do DANFE é a do XML (a de homologação no primeiro item, sem acentos)",
         [&] {
             const QStringList descricoes = elementos(xml, "xProd");
             ASSERT_EQ(descricoes.size(), 2) << xml.constData();
             EXPECT_EQ(descricoes[0], "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
             EXPECT_EQ(descricoes[1], "CAFE ESPECIAL 250G");
             for (const QString &d : descricoes)
                 EXPECT_TRUE(pdf.contains(d)) << d.toStdString() << "\n" << pdf.toStdString();
             EXPECT_FALSE(pdf.contains("CAFÉ ESPECIAL")) << pdf.toStdString();
             EXPECT_FALSE(pdf.contains("CAFE TORRADO")) << pdf.toStdString();
         }},
        {"município e mensagem do contribuinte do XML",
         [&] {
             EXPECT_TRUE(pdf.contains(elemento(xml, "xMun"))) << pdf.toStdString();
             // Semicolons in infCpl stand for line breaks on the DANFE, so they become spaces to
             // match the simplified PDF text. An empty field has nothing to compare.
             const QString infCpl = elemento(xml, "infCpl").replace(';', ' ').simplified();
             if (!infCpl.isEmpty()) {
                 EXPECT_TRUE(pdf.contains(infCpl)) << pdf.toStdString();
             }
         }},
        {"duas vias impressas: a do consumidor e a do estabelecimento",
         [&] {
             ASSERT_EQ(impressas.size(), 2);
             EXPECT_TRUE(impressas[0].first);
             EXPECT_TRUE(impressas[0].second.contains("Via Consumidor")) << impressas[0].second.toStdString();
             EXPECT_FALSE(impressas[1].first);
             EXPECT_TRUE(impressas[1].second.contains("Via do Estabelecimento")) << impressas[1].second.toStdString();
             for (const auto &[via, texto] : impressas) {
                 EXPECT_TRUE(texto.contains("EMITIDA EM CONTINGÊNCIA"));
                 EXPECT_TRUE(texto.contains("CAFE ESPECIAL 250G"));
                 EXPECT_FALSE(texto.contains("Via Empresa"));
             }
             EXPECT_TRUE(pdf.contains("Via Consumidor")) << pdf.toStdString();  // the customer's copy as PDF
         }},
        {"a pasta NFCe tem um documento por número; o normal nunca enviado fica à parte",
         [&] {
             // The pattern ends in "-nfe.xml", so the file ending in "-nfe-nao-enviada.xml" does
             // not match and is looked at separately.
             EXPECT_EQ(pasta.entryList({"*-nfe.xml"}, QDir::Files), QStringList{out.chave + "-nfe.xml"});
             ASSERT_EQ(naoEnviadas.size(), 1) << pasta.entryList().join(' ').toStdString();
             const QString chaveNormal = naoEnviadas[0].left(44);
             EXPECT_NE(chaveNormal, out.chave);
             // The number takes nine digits from index 25 of the key, after 2 for the state, 4 for
             // year and month, 14 for the CNPJ, 2 for the model and 3 for the series.
             EXPECT_EQ(chaveNormal.mid(25, 9), out.chave.mid(25, 9));  // same number
             EXPECT_EQ(chaveNormal.mid(34, 1), "1");
             const QByteArray normal = lerArquivo(pasta.filePath(naoEnviadas[0]));
             EXPECT_EQ(elemento(normal, "tpEmis"), "1");
         }},
        {"nfce validar diz que o documento separado não foi enviado",
         [&] {
             // Checked again here because a failed ASSERT in the previous case ends just that
             // case, and the index below needs the file.
             ASSERT_EQ(naoEnviadas.size(), 1);
             QProcess p;
             p.start(NFCE_BIN, {"validar", pasta.filePath(naoEnviadas[0]), "--schemas", c.inst.home() + "/Schemas"});
             ASSERT_TRUE(p.waitForFinished(60000));
             const QString saida = QString::fromUtf8(p.readAllStandardOutput());
             EXPECT_EQ(p.exitCode(), 1) << saida.toStdString();
             EXPECT_TRUE(saida.contains("não enviado à SEFAZ")) << saida.toStdString();
             EXPECT_FALSE(saida.contains("Documento válido")) << saida.toStdString();
         }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.confere();
    }
}

// The offline QR code (version 2): chave|2|tpAmb|day of dhEmi|vNF|digVal as hex|cIdToken|hash,
// the hash being SHA-1 of everything before it followed by the CSC, recomputed here from the
// document's own fields.
TEST(NfceEmContingencia, QrCodeOfflineConfereComOManual)
{
    Cenario c("fora-do-ar");
    const NfceOutcome out = c.emiteEmContingencia(c.venda());
    const QByteArray xml = lerArquivo(out.arquivoXml);
    const QString qr = elemento(xml, "qrCode");
    ASSERT_FALSE(qr.isEmpty()) << xml.constData();
    const QString p = qr.section("?p=", 1);
    const QStringList campos = p.split('|');
    ASSERT_EQ(campos.size(), 8) << p.toStdString();

    const QString dhEmi = elemento(xml, "dhEmi");
    const QString digest = elemento(xml, "DigestValue");
    // For a dhEmi of 2026-03-10 the slice gives "10". The digest goes in as the hex of its Base64
    // characters, not of the decoded bytes: 28 characters become 56 hex digits.
    const QString base = QStringList{out.chave, "2", "2", dhEmi.mid(8, 2), elemento(xml, "vNF"),
                                     QString::fromLatin1(digest.toLatin1().toHex().toUpper()), "1"}
                             .join('|');
    // The CSC enters the hash but is not a field of the QR code, so it is read from the company's
    // settings; stray spaces around it would change the hash.
    const QByteArray csc = c.inst.gerenciador().value("TOKEN_NFCE").toString().trimmed().toLatin1();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    const QByteArray entrada = base.toLatin1() + csc;
    ASSERT_EQ(EVP_Digest(entrada.constData(), entrada.size(), md, &n, EVP_sha1(), nullptr), 1);
    // Takes the n bytes EVP_Digest reported, 20 for SHA-1, which give 40 hex digits; the rest of
    // the buffer is not set.
    const QString hash = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(md), n).toHex().toUpper());
    EXPECT_EQ(p, base + '|' + hash);
    EXPECT_EQ(campos[4], "10.00");
}
