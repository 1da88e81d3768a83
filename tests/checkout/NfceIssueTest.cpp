// The NFC-e road against the demo database and sefaz-sim over real TLS.
#include <gtest/gtest.h>

#include "NfceFixture.h"
#include "checkout/NfceFalha.h"
#include "checkout/NfceIssue.h"
#include "checkout/ReservaNfce.h"
#include "checkout/TransmissorContingencia.h"
#include "data/FbStatements.h"
#include "sale/FechamentoVenda.h"
#include "sale/ItemCupom.h"
#include "sale/SaleEntry.h"
#include "checkout/ServiceOverride.h"
#include "settings/TechnicalLog.h"
#include "data/DemoData.h"
#include "engine.hpp"
#include "fiscal/exchange/Validador.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <thread>

using namespace tkavlo;
using namespace tkavlo::checkout;
using tkavlo::test::ItemVenda;
using tkavlo::test::NfceInstallation;

namespace {

// Issues NFC-e end to end: a sale is rung up in the demo database, sent through the issuing code
// to the simulated authority, and then checked in the rows, stock, cash flow, files and prints it
// leaves. Tests choose the authority's behaviour by scenario before they issue, and Road records
// what the callbacks receive. Besides the authorised sale they cover rejection, denial, a lost
// answer, bad company data and offline issue followed by later transmission. The last test leaves
// the authority aside and checks how two threads of one process claim the same NFCE row.
const int kEmpresa = demo::kEmpresaSimples;

// The road with recording callbacks.
struct Road {
    NfceInstallation &inst;
    // Filled by the callbacks in call order: memo lines, the infNFe IDs printed and the PDF paths
    // returned.
    QStringList memo, impressoes, pdfs;
    QList<bool> vias;  // of each print: the consumer's copy (true) or the establishment's
    QString textoMemo;
    // Read at the moment of printing, so a test can set it after building the Road.
    bool impressoraFalha = false;
    std::unique_ptr<NfceIssue> issue;

    // The callbacks capture this, so a Road has to stay where it was built while issue exists. The
    // company row and local settings are fetched here, which is why tests change GERENCIADOR or
    // the service table before constructing one.
    explicit Road(NfceInstallation &i) : inst(i)
    {
        NfceCallbacks cb;
        cb.appendLine = [this](const QString &l) { memo << l; };
        cb.replaceText = [this](const QString &t) { textoMemo = t; };
        cb.printDanfe = [this](const NfceDanfeJob &job) {
            // Throws before anything is recorded, so a failed print leaves both impressoes and
            // vias empty.
            if (impressoraFalha)
                throw std::runtime_error("Impressora \"" + job.printerName.toStdString() + "\" não encontrada");
            impressoes << QString::fromStdString(job.documento.infNFe.ID);
            vias << job.viaConsumidor;
        };
        cb.writePdf = [this](const NfceDanfeJob &job) {
            EXPECT_TRUE(job.viaConsumidor);
            // The document ID is "NFe" followed by the 44-digit key; mid(3) drops the prefix so
            // that the file is named by the key alone.
            const QString pdf = job.pdfFolder + "/" + QString::fromStdString(job.documento.infNFe.ID).mid(3) + "-nfe.pdf";
            pdfs << pdf;
            return pdf;
        };
        issue = std::make_unique<NfceIssue>(inst.db(), inst.gerenciador(), inst.local(), cb);
    }

    // A sale that cannot be completed leaves here as an exception; erro() is the variant that
    // turns it into text.
    NfceOutcome emitir(int cupom, double total)
    {
        NfceSale venda;  // no payment boxes: one cash payment of the amount due
        venda.codGerenciador = kEmpresa;
        venda.codCupom = cupom;
        venda.totalAPagar = total;
        return issue->emitir(venda);
    }
    // Returns the message the cashier would get, or a fixed marker when nothing was thrown, so
    // that a test expecting a failure compares against the marker instead of passing on an empty
    // string.
    std::string erro(int cupom, double total)
    {
        try {
            emitir(cupom, total);
        } catch (const std::exception &e) {
            return e.what();
        }
        return "(nenhum erro)";
    }
};

// Ordered by NFC-e number, so index 0 is the sale's first attempt and later indexes are the
// attempts that followed.
QList<sql::Row> nfcesDaVenda(NfceInstallation &inst, int cupom)
{
    return sql::select(inst.db(), "select * from NFCE where COD_GERENCIADOR = ? and COD_CUPOM = ? order by COD_NFCE",
                       {kEmpresa, cupom});
}

// Cash-flow rows are found by their description text, as no sale number column is used here; the
// text must match the one the issuing code writes, to the letter.
int fluxos(NfceInstallation &inst, int cupom)
{
    return inst.contar("select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO = ?", {QStringLiteral("Venda Cupom Nº:%1").arg(cupom)});
}

} // namespace

TEST(NfceEmissao, VendaAutorizadaGravaLinhaEstoqueFluxoEDepoisImprime)
{
    // The main path: one authorised sale is followed through the database, the saved file, the
    // signature, the document's fields, the print and the PDF.
    NfceInstallation inst("100");
    const QDate lancamento = QDate::currentDate().addMonths(-1);  // launched last month, finalised now
    // The second quantity has four decimals on purpose: 2.3456 is handled as 2.346, and 2.346 x
    // 9.49 gives 22.26, which with 18.90 makes the 41.16 charged below.
    const int cupom = inst.novaVenda({{1, 1, 18.9}, {6, 2.3456, 9.49}}, lancamento);
    // Read after the sale is rung up and before it is issued, so the differences checked later
    // come from the issue alone.
    const double estoque1 = inst.estoque(1), estoque6 = inst.estoque(6);
    Road road(inst);
    const NfceOutcome out = road.emitir(cupom, 41.16);

    EXPECT_TRUE(out.autorizada);
    EXPECT_EQ(out.cStat, 100);
    EXPECT_EQ(out.codNfce, 1);
    EXPECT_EQ(out.protocolo.size(), 15);
    EXPECT_TRUE(out.erroImpressao.isEmpty()) << out.erroImpressao.toStdString();
    const auto linhas = nfcesDaVenda(inst, cupom);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0].value("STATUS").toInt(), 1);
    EXPECT_EQ(linhas[0].value("CSTAT").toInt(), 100);
    EXPECT_EQ(linhas[0].value("NOTA_FISCAL_CHAVE").toString(), out.chave);
    EXPECT_EQ(linhas[0].value("NOTA_FISCAL_PROTOCOLO").toString(), out.protocolo);
    EXPECT_NEAR(inst.estoque(1), estoque1 - 1, 1e-4);
    // Stock falls by the rounded quantity, 2.346, the same one the document carries.
    EXPECT_NEAR(inst.estoque(6), estoque6 - 2.346, 1e-4);
    EXPECT_EQ(fluxos(inst, cupom), 1);
    EXPECT_EQ(inst.contar("select count(*) from NFCE_PRODUTOS where COD_NFCE = 1 and COD_GERENCIADOR = ?", {kEmpresa}), 2);
    // One exchange: the answer's protocol names the key and carries the document's digest.
    EXPECT_EQ(inst.sim().requisicoes("enviNFe"), 1);
    EXPECT_EQ(inst.sim().requisicoes("consSitNFe"), 0);

    // The exact sequence is compared, so a step that is added, dropped or moved in the cashier's
    // memo shows up here.
    EXPECT_EQ(road.memo, QStringList({"Aguarde a transmissão.", "Validando... OK", "Assinando... OK",
                                      "Salvando Arquivo... OK", "Transmitindo... ", "Arquivo gerado em: " + out.arquivoXml}));
    // The month in the folder is that of the sale's launch, not of today; the date set a month
    // back is what tells the two apart.
    const QString arquivo = inst.home() + "/Danfes/" + lancamento.toString("yyyyMM") + "/NFCe/" + out.chave + "-nfe.xml";
    EXPECT_EQ(out.arquivoXml, arquivo);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(road.textoMemo.startsWith("<?xml")) << road.textoMemo.left(80).toStdString();
    EXPECT_TRUE(xml.contains("<nfeProc") && xml.contains("<nProt>" + out.protocolo.toUtf8() + "</nProt>"));

    // The authorised file: valid nfeProc, signature verified by the xmlsec1 command.
    const auto schemas = fiscal::exchange::teste::pastaSchemas();
    // The saved file is checked against the schema of the processed document, which wraps the
    // signed note together with its protocol.
    const auto proc = fiscal::exchange::Schema::carregar(fiscal::exchange::localizarSchema(schemas, "procNFe", "4.00"));
    EXPECT_EQ(proc->validarTexto(xml.toStdString()), "");
    QProcess xmlsec;
    // The signature refers to infNFe by its Id attribute. Without --id-attr, xmlsec1 does not know
    // that attribute is an identifier and cannot resolve the reference.
    xmlsec.start("xmlsec1", {"--verify", "--id-attr:Id", "infNFe", "--trusted-pem",
                             QString::fromStdString((fiscal::exchange::teste::certificados().pasta / "ca.pem").string()),
                             arquivo});
    // Also false when the command could not be started, so a machine without xmlsec1 fails here
    // and not at the exit code.
    ASSERT_TRUE(xmlsec.waitForFinished(30000));
    EXPECT_EQ(xmlsec.exitCode(), 0) << xmlsec.readAllStandardError().toStdString();

    // The document as the sale made it (reloaded from the authorised file).
    const fiscal::NFe &d = road.issue->engine().NotasFiscais[0].NFe;
    EXPECT_EQ(d.ide.nNF, 1);
    EXPECT_EQ(d.ide.cUF, 43);
    EXPECT_EQ(d.ide.verProc, "2018.3.0.0.8");
    EXPECT_EQ(d.emit.crt, fiscal::CRT::crtSimplesNacional);
    EXPECT_EQ(d.emit.EnderEmit.CEP, "90160093");
    // No CPF was given, so the buyer's document stays empty while the buyer is still declared a
    // non-contributor.
    EXPECT_TRUE(d.dest.CNPJCPF.empty());
    EXPECT_EQ(d.dest.indIEDest, fiscal::IndIEDest::inNaoContribuinte);
    ASSERT_EQ(d.autXML.size(), 1u);
    ASSERT_EQ(d.det.size(), 2u);
    // The two products carry different tax treatment: the first goes out as 5102 with CSOSN 102,
    // the second as 5405 with CSOSN 500 and a CEST.
    EXPECT_EQ(d.det[0].prod.CFOP, "5102");
    EXPECT_EQ(d.det[0].imposto.icms.CSOSN, "102");
    EXPECT_EQ(d.det[1].prod.CFOP, "5405");
    EXPECT_EQ(d.det[1].imposto.icms.CSOSN, "500");
    // Raw quantities count ten-thousandths, so 23460 is 2.3460; an unrounded 2.3456 would show as
    // 23456.
    EXPECT_EQ(d.det[1].prod.qCom.Bruto(), 23460);
    EXPECT_EQ(d.det[1].prod.qTrib.Bruto(), 23460);
    EXPECT_EQ(d.det[1].prod.CEST, "0300700");
    ASSERT_EQ(d.pag.detPag.size(), 1u);
    EXPECT_EQ(d.pag.detPag[0].tPag, "01");
    // Same scale for money: 411600 is 41.16, the whole amount due in a single payment.
    EXPECT_EQ(d.pag.detPag[0].vPag.Bruto(), 411600);
    EXPECT_FALSE(d.infNFeSupl.qrCode.empty());

    EXPECT_EQ(road.impressoes, QStringList({"NFe" + out.chave}));
    EXPECT_EQ(road.vias, QList<bool>{true});  // authorised: one copy, the customer's
    EXPECT_EQ(road.pdfs, QStringList({inst.home() + "/Danfes/" + lancamento.toString("yyyyMM") + "/NFCe/" + out.chave + "-nfe.pdf"}));
}

TEST(NfceEmissao, OutrosCaminhos)
{
    struct Caso {
        std::string cenario;
        // Compared as a prefix, and it includes the NFC-e number, which ties the expected text to
        // the case's place in the table.
        const char *erro;  // start of the cashier's message; nullptr: no error
        int status, cStat;  // the row as recorded (cStat 0: none)
        bool impressa, pdf;
        bool impressoraFalha = false;
    } casos[] = {
        {"rejeicao:778:Rejeicao: Informado NCM inexistente",
         "A NFC-e nº 1 foi rejeitada pela SEFAZ: 778 - Rejeicao: Informado NCM inexistente. Corrija", 0, 778, false, false},
        {"110", "A SEFAZ denegou o uso da NFC-e nº 2: 110 - Uso Denegado.", 3, 110, false, true},
        {"100", nullptr, 1, 100, false, true, true},  // printer fails after the authorisation
    };
    // One installation serves all the cases, so numbering runs on: the rejected sale takes number
    // 1 and the denied one number 2. Reordering the cases changes the expected messages.
    NfceInstallation inst("100");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.cenario);
        // Set before issuing, since the simulator outlives the case and would otherwise answer
        // with the previous scenario.
        inst.sim().definirCenario(c.cenario);
        const int cupom = inst.novaVenda({{5, 1, 8.49}});
        const double estoque = inst.estoque(5);
        Road road(inst);
        road.impressoraFalha = c.impressoraFalha;
        // Stays at its defaults when an error is expected, so the print-error check at the end of
        // the loop also holds for those cases.
        NfceOutcome out;
        if (c.erro) {
            const std::string erro = road.erro(cupom, 8.49);
            // rfind with position 0 matches at the very start of the string, so this is a "starts
            // with" test.
            EXPECT_EQ(erro.rfind(c.erro, 0), 0u) << erro;
        } else {
            out = road.emitir(cupom, 8.49);
            EXPECT_EQ(out.cStat, c.cStat);
            EXPECT_TRUE(out.autorizada);
        }
        // Status 1 decides everything booked: the rejected sale (0) and the denied one (3) leave
        // stock and cash flow as they were.
        const bool autorizada = c.status == 1;
        const auto linhas = nfcesDaVenda(inst, cupom);
        ASSERT_EQ(linhas.size(), 1) << "a rejection is tried again, a denial is not issued again";
        EXPECT_EQ(linhas[0].value("STATUS").toInt(), c.status);
        EXPECT_EQ(linhas[0].value("NOTA_FISCAL_CHAVE").toString().size(), 44);  // stored before the send
        EXPECT_EQ(linhas[0].value("CSTAT").toInt(), c.cStat);
        EXPECT_NEAR(inst.estoque(5), autorizada ? estoque - 1 : estoque, 1e-4);
        EXPECT_EQ(fluxos(inst, cupom), autorizada ? 1 : 0);
        EXPECT_EQ(road.impressoes.size(), c.impressa ? 1 : 0);
        // The PDF does not follow the print: the denied note gets one without being printed, and
        // the authorised note gets one although its printer failed.
        EXPECT_EQ(road.pdfs.size(), c.pdf ? 1 : 0);
        EXPECT_EQ(out.erroImpressao.startsWith("Erro na impressão do DANFE NFC-e: Impressora"), c.impressoraFalha)
            << out.erroImpressao.toStdString();
    }
}

TEST(NfceEmissao, RejeitadaEDepoisFinalizadaDeNovoTomaONumeroSeguinte)
{
    // A rejected number is not taken up again: the row of number 1 stays with status 0 and the
    // next attempt on the same sale is issued as number 2.
    NfceInstallation inst("rejeicao:539:Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso");
    const int cupom = inst.novaVenda({{1, 1, 18.9}});
    Road road(inst);
    EXPECT_NE(road.erro(cupom, 18.9), "(nenhum erro)");
    inst.sim().definirCenario("100");
    const NfceOutcome out = road.emitir(cupom, 18.9);
    EXPECT_TRUE(out.autorizada);
    EXPECT_FALSE(out.reaproveitada);
    EXPECT_EQ(out.codNfce, 2);
    const auto linhas = nfcesDaVenda(inst, cupom);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[0].value("STATUS").toInt(), 0);
    EXPECT_EQ(linhas[1].value("STATUS").toInt(), 1);
    // Two NFC-e rows, but the money enters the cash flow once, with the authorised one.
    EXPECT_EQ(fluxos(inst, cupom), 1);
}

TEST(NfceEmissao, RespostaPerdidaESegundoFinalizarNaoEmiteOutra)
{
    NfceInstallation inst("lento-depois");  // authorises and stores, then stalls past the time-out
    const int cupom = inst.novaVenda({{2, 3, 9.99}});
    const double estoque = inst.estoque(2);
    Road road(inst);
    // The till sees an error although the authority has already authorised the note; the row stays
    // behind with nothing booked in the cash flow.
    EXPECT_NE(road.erro(cupom, 29.97), "(nenhum erro)");
    ASSERT_EQ(nfcesDaVenda(inst, cupom).size(), 1);
    EXPECT_EQ(fluxos(inst, cupom), 0);

    inst.sim().definirCenario("100");
    const NfceOutcome out = road.emitir(cupom, 29.97);
    EXPECT_TRUE(out.autorizada);
    // The second finalisation settles the existing row under its number 1 in place of drawing a
    // new one.
    EXPECT_TRUE(out.reaproveitada);
    EXPECT_EQ(out.codNfce, 1);
    const auto linhas = nfcesDaVenda(inst, cupom);
    ASSERT_EQ(linhas.size(), 1);  // one NFC-e for the sale, not two
    EXPECT_EQ(linhas[0].value("STATUS").toInt(), 1);
    EXPECT_EQ(linhas[0].value("NOTA_FISCAL_PROTOCOLO").toString(), out.protocolo);
    // Still one after both attempts: the protocol was obtained without sending the document again.
    EXPECT_EQ(inst.sim().requisicoes("enviNFe"), 1);
    // Stock and cash flow are booked once, although the sale was finalised twice.
    EXPECT_NEAR(inst.estoque(2), estoque - 3, 1e-4);
    EXPECT_EQ(fluxos(inst, cupom), 1);
    EXPECT_EQ(road.impressoes.size(), 1);
    QFile f(out.arquivoXml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<nProt>" + out.protocolo.toUtf8()));
}

TEST(NfceEmissao, CadastroRuimParaAntesDeGravarQualquerCoisa)
{
    NfceInstallation inst("100");
    const int cupom = inst.novaVenda({{1, 1, 18.9}});
    struct Caso {
        const char *coluna;
        QVariant valor;
    } casos[] = {{"CEP", "9016-093"}, {"CERTIFICADO_PIN", ""},   {"CERTIFICADO_PIN", "errado"},
                 {"TOKEN_NFCE", ""},  {"CNPJ", "11222333000180"}, {"INSCRICAO_ESTADUAL", "0961234567"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.coluna);
        // Kept so that the column can be put back at the end of the case; each case then has a
        // single wrong value.
        const sql::Row original = inst.gerenciador();
        sql::updateRows(inst.db(), "GERENCIADOR", {{c.coluna, c.valor}}, {{"COD_GERENCIADOR", kEmpresa}});
        Road road(inst);
        const std::string erro = road.erro(cupom, 18.9);
        EXPECT_NE(erro, "(nenhum erro)");
        // Leaves out the empty PIN, for which just the presence of an error is required; the fixed
        // opening is demanded for the wrong PIN.
        if (QString(c.coluna) == "CERTIFICADO_PIN" && !c.valor.toString().isEmpty()) {
            EXPECT_EQ(erro.rfind("O certificado digital da empresa não pôde ser usado", 0), 0u) << erro;
        }
        // The row still holds the case's value here, so this looks for the PIN in use followed by
        // a quotation mark and requires that the cashier's message does not contain it.
        EXPECT_EQ(erro.find(inst.gerenciador().value("CERTIFICADO_PIN").toString().toStdString() + "\""), std::string::npos);
        // No row means that no number was drawn: the data is checked before anything is written
        // for the sale.
        EXPECT_TRUE(nfcesDaVenda(inst, cupom).isEmpty());
        sql::updateRows(inst.db(), "GERENCIADOR", {{c.coluna, original.value(c.coluna)}}, {{"COD_GERENCIADOR", kEmpresa}});
    }
    // A buyer's CPF with wrong check digits stops the sale before its number is drawn too.
    const int comCpfErrado = inst.novaVenda({{1, 1, 18.9}}, QDate::currentDate(), QStringLiteral("52998224724"));
    Road road(inst);
    // 52998224724 differs from the valid 52998224725 used in other tests by its last check digit.
    EXPECT_NE(road.erro(comCpfErrado, 18.9).find("CPF/CNPJ do consumidor"), std::string::npos);
    EXPECT_TRUE(nfcesDaVenda(inst, comCpfErrado).isEmpty());
    // Counted over the whole test: neither the bad company rows nor the bad CPF reached the
    // authority.
    EXPECT_EQ(inst.sim().requisicoes("enviNFe"), 0);
}

// The certificate must be the issuer's: one of another company is refused before the sale
// draws a number, so the next sale issued takes the first one.
TEST(NfceEmissao, CertificadoDeOutraEmpresaRecusadoAntesDeTirarONumero)
{
    NfceInstallation inst("100");
    const int cupom = inst.novaVenda({{1, 1, 18.9}});
    const sql::Row original = inst.gerenciador();
    // A valid CNPJ, of a company other than the certificate's.
    sql::updateRows(inst.db(), "GERENCIADOR", {{"CNPJ", "11444777000161"}}, {{"COD_GERENCIADOR", kEmpresa}});
    {
        // Built after the CNPJ was changed, so it works with the altered company row; the block
        // ends it before the row is restored.
        Road road(inst);
        const std::string erro = road.erro(cupom, 18.9);
        EXPECT_EQ(erro.rfind("O certificado digital da empresa não pôde ser usado", 0), 0u) << erro;
        EXPECT_NE(erro.find("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"), std::string::npos) << erro;
    }
    // Counts the whole company and not just this sale, which is what makes number 1 below a fair
    // expectation.
    EXPECT_EQ(inst.contar("select count(*) from NFCE where COD_GERENCIADOR = ?", {kEmpresa}), 0);
    EXPECT_EQ(inst.sim().requisicoes("enviNFe"), 0);

    sql::updateRows(inst.db(), "GERENCIADOR", {{"CNPJ", original.value("CNPJ")}}, {{"COD_GERENCIADOR", kEmpresa}});
    Road road(inst);
    const NfceOutcome out = road.emitir(cupom, 18.9);
    EXPECT_TRUE(out.autorizada);
    EXPECT_EQ(out.codNfce, 1);
}

// The buyer's document goes into the QR code (layout 1 of the QR code carries it) with digits
// only, however the sale screen kept it.
TEST(NfceEmissao, QrCodeLevaODocumentoDoCompradorSoComDigitos)
{
    NfceInstallation inst("100");
    const int cupom = inst.novaVenda({{1, 1, 18.9}}, QDate::currentDate(), QStringLiteral("529.982.247-25"));
    // Makes sure the sale kept the punctuation; had it been stored as bare digits, the check on
    // the QR code would prove nothing.
    ASSERT_EQ(sql::scalar(inst.db(), "select CPF from CUPOM where COD_CUPOM = ? and COD_GERENCIADOR = ?", {cupom, kEmpresa})
                  .toString(),
              QStringLiteral("529.982.247-25"));
    // The first layout of the QR code, with its address in the installation's service table.
    QFile tabela(inst.home() + "/NFeServicos.ini");
    ASSERT_TRUE(tabela.open(QIODevice::ReadOnly));
    QByteArray texto = tabela.readAll();
    // The same QFile is opened again for writing below, and an open one cannot be reopened in
    // another mode.
    tabela.close();
    // Without this section the replace would change nothing and say nothing, and the first layout
    // would have no address.
    ASSERT_TRUE(texto.contains("[NFCe_RS_H]"));
    texto.replace("[NFCe_RS_H]", "[NFCe_RS_H]\nURL-QRCode_1.00=https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx\n"
                                 "URL-ConsultaNFCe_1.00=https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx");
    ASSERT_TRUE(tabela.open(QIODevice::WriteOnly | QIODevice::Truncate));
    tabela.write(texto);
    tabela.close();
    Road road(inst);
    // Set on the engine of this Road, after construction and before the issue, so the other tests
    // keep their own layout.
    road.issue->engine().Configuracoes.Geral.versaoQRCode = fiscal::VersaoQRCode::veqr100;
    const std::string erro = road.erro(cupom, 18.9);  // whatever the authority makes of the layout
    SCOPED_TRACE(erro);
    const QString chave = sql::scalar(inst.db(), "select NOTA_FISCAL_CHAVE from NFCE where COD_CUPOM = ? and COD_GERENCIADOR = ?",
                                      {cupom, kEmpresa})
                              .toString()
                              .trimmed();
    ASSERT_EQ(chave.size(), 44);
    // Read from the row and not from a file, so the QR code can be checked whether or not the
    // authority accepts the note.
    const QString xml = sql::scalar(inst.db(), "select XML_NFCE from NFCE where NOTA_FISCAL_CHAVE = ?", {chave}).toString();
    const qsizetype inicio = xml.indexOf("<qrCode>");
    // Guards the slice below: a missing tag gives -1, which would cut the text in the wrong place.
    ASSERT_GE(inicio, 0) << xml.toStdString();
    const QString qrCode = xml.mid(inicio, xml.indexOf("</qrCode>") - inicio);
    EXPECT_TRUE(qrCode.contains("cDest=52998224725")) << qrCode.toStdString();
}

// The road takes the closed sale as the finalisation hands it: on the way to the authorised
// NFC-e the CUPOM row is read at most once (its identity is given by the statement that writes it).
TEST(NfceEmissao, VendaFechadaLeOCupomNoMaximoUmaVez)
{
    NfceInstallation inst("100");
    const sql::Row g = inst.gerenciador();
    // Here the sale goes through the entry and closing classes directly, because the closed sale
    // they return is what the issue must work from.
    const Sessao sessao{inst.db(), g, {}, 1, true};
    SaleEntry entrada(sessao, TipoDocumento::Cupom);
    entrada.inicia(QStringLiteral("529.982.247-25"));
    for (const int produto : {1, 6}) {
        const sql::Row p = sql::select(inst.db(), "select * from PRODUTOS where COD_PRODUTO = ?", {produto}).first();
        entrada.insereItem(itemcupom::doProduto(p, g, entrada.codCupom(), 2, 9.49,
                                                itemcupom::aliquotaAproximada(inst.db(), produto, p.value("NCM"))));
    }
    FechamentoVenda fechamento(entrada);
    Pagamentos pagamentos(fechamento.prepara());
    pagamentos.define(MeioPagamento::Dinheiro, 40);
    const VendaFechada venda = fechamento.fecha(pagamentos, QStringLiteral("529.982.247-25"));

    QStringList comandos;
    NfceOutcome out;
    {
        // Built before the observer starts, so the statements its construction runs are not
        // counted. The observer ends with the block, which keeps the selects further down out of
        // the list as well.
        Road road(inst);
        const fb::ObservaComandos observa([&](const QString &c) { comandos << c.simplified(); });
        out = road.issue->emitir(venda);
    }
    ASSERT_TRUE(out.autorizada);
    // A select from the row, or the update that hands back what it wrote.
    static const QRegularExpression leCupom(QStringLiteral("\\bfrom CUPOM\\b|\\bupdate CUPOM\\b.*\\breturning\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The word boundary after CUPOM keeps out tables whose names merely begin with it, since an
    // underscore counts as part of the word. simplified() has already joined each statement into
    // one line, so the update pattern can reach its returning clause.
    const QStringList leituras = comandos.filter(leCupom);
    EXPECT_LE(leituras.size(), 1) << leituras.join('\n').toStdString();
    // What the NFC-e row took from the sale is the closed sale's.
    const sql::Row nfce = sql::select(inst.db(), "select * from NFCE where COD_NFCE = ? and COD_GERENCIADOR = ?",
                                      {out.codNfce, kEmpresa})
                              .first();
    const sql::Row cupom = sql::select(inst.db(), "select * from CUPOM where COD_CUPOM = ? and COD_GERENCIADOR = ?",
                                       {entrada.codCupom(), kEmpresa})
                               .first();
    EXPECT_EQ(nfce.value("ID_VENDA").toString(), cupom.value("ID_VENDA").toString());
    // Without this, two empty identities would pass the comparison above.
    EXPECT_FALSE(nfce.value("ID_VENDA").toString().isEmpty());
    // The row keeps the CPF as typed, punctuation included.
    EXPECT_EQ(nfce.value("CPF").toString(), QStringLiteral("529.982.247-25"));
    EXPECT_DOUBLE_EQ(nfce.value("VALOR_TOTAL_NFCE").toDouble(), cupom.value("VALOR_TOTAL").toDouble());
    EXPECT_EQ(inst.contar("select count(*) from NFCE_PRODUTOS where COD_NFCE = ? and COD_GERENCIADOR = ?",
                          {out.codNfce, kEmpresa}),
              2);
}

TEST(NfceEmissao, SemConexaoAMesmaNumeracaoVaiEmContingenciaETransmitidaDepois)
{
    NfceInstallation inst("100");
    const int cupom = inst.novaVenda({{1, 1, 18.9}});
    // Port 1 on loopback refuses the connection: nothing leaves the till.
    ASSERT_TRUE(gravarServicosComAutoridadeLocal(inst.home(), "RS", true, "https://127.0.0.1:1/ws"));
    // Built after the service table was pointed at the dead port, so the first send meets the
    // refused connection.
    Road road(inst);
    const NfceOutcome offline = road.emitir(cupom, 18.9);
    EXPECT_TRUE(offline.contingencia);
    EXPECT_EQ(road.vias, (QList<bool>{true, false}));  // the consumer's copy, then the establishment's
    EXPECT_EQ(offline.codNfce, 1);  // the number drawn for the normal send, no gap
    const auto antes = nfcesDaVenda(inst, cupom);
    ASSERT_EQ(antes.size(), 1);
    // The row is classed by the same function the till uses, rather than by comparing raw status
    // columns here.
    EXPECT_EQ(situacaoDaLinha(antes[0]), SituacaoNfce::Contingencia);
    EXPECT_EQ(antes[0].value("NOTA_FISCAL_CHAVE").toString(), offline.chave);
    EXPECT_EQ(inst.sim().requisicoes("enviNFe"), 0);
    // The sale is booked while still offline: the customer has paid and left with the note, so the
    // cash flow does not wait for the authority.
    EXPECT_EQ(fluxos(inst, cupom), 1);

    // The detail is in the technical log, never the certificate's PIN.
    QFile log(TechnicalLog::filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray texto = log.readAll();
    EXPECT_TRUE(texto.contains("Erro Interno: 2")) << texto.toStdString();  // httplib::Error::Connection
    EXPECT_FALSE(texto.contains(inst.gerenciador().value("CERTIFICADO_PIN").toByteArray()));

    // Back online: the very document the customer holds is sent, and nothing is booked again.
    ASSERT_TRUE(gravarServicosComAutoridadeLocal(inst.home(), "RS", true,
                                                 QStringLiteral("https://127.0.0.1:%1/ws").arg(inst.sim().porta())));
    // A separate transmitter sends the pending notes, working from the database and not from the
    // Road that issued them.
    const ResultadoContingencia r = TransmissorContingencia(inst.db(), inst.local()).executar(kEmpresa);
    ASSERT_EQ(r.documentos.size(), 1);
    EXPECT_EQ(r.documentos[0].depois, SituacaoNfce::Autorizada);
    // The key must be the one already printed; a different key would make the customer's copy
    // refer to no authorised note.
    EXPECT_EQ(r.documentos[0].chave, offline.chave);
    EXPECT_EQ(nfcesDaVenda(inst, cupom).size(), 1);
    EXPECT_EQ(inst.sim().requisicoes("enviNFe"), 1);
    // Still one row: the later transmission changes the note's situation and books nothing.
    EXPECT_EQ(fluxos(inst, cupom), 1);
    // The mode is held per process, so it would carry over to later sales if the successful
    // transmission did not end it.
    EXPECT_FALSE(ModoContingencia::doProcesso().ativo(kEmpresa));
}

namespace tkavlo::checkout {
namespace {

// The minute's transmission runs beside the interface thread of the same till: a row one of
// them holds is another owner's for the other, and each keeps its own nesting.
TEST(ReservaNfceTest, TwoThreadsOfOneTillNeverShareAClaim)
{
    test::TestInstallation inst;
    QSqlDatabase db = inst.module().Connection();
    // The row is inserted directly, with no sale behind it, since a claim needs nothing more than
    // an NFCE row.
    sql::insertRow(db, "NFCE", {{"SEQUENCIAL", 900}, {"COD_GERENCIADOR", 1}, {"COD_NFCE", 900}, {"COD_CUPOM", 900}, {"STATUS", 0}});
    const sql::Row nfce = sql::select(db, "select * from NFCE where SEQUENCIAL = 900").value(0);

    // Held until the end of the test, so the other thread meets it while it is still in force.
    ReservaNfce daInterface(db, nfce);
    { ReservaNfce aninhada(db, nfce); } // the same thread nests, and keeps its claim after
    // Checked after the nested claim has gone: its end must not release the outer one.
    EXPECT_EQ(sql::scalar(db, "select RESERVA_PROCESSO from NFCE where SEQUENCIAL = 900").toString(),
              ReservaNfce::processo());

    QString recusa, donoDoOutro;
    std::thread outro([&] {
        {
            // A Qt SQL connection belongs to the thread that created it, so the thread clones one
            // of its own by name instead of using db.
            QSqlDatabase propria = QSqlDatabase::cloneDatabase(db.connectionName(), QStringLiteral("reserva-outro"));
            ASSERT_TRUE(propria.open());
            donoDoOutro = ReservaNfce::processo();
            try {
                // Expected to throw; if the claim were granted, recusa would stay empty and the
                // last check would fail.
                ReservaNfce tentativa(propria, nfce);
            } catch (const std::exception &e) {
                recusa = QString::fromUtf8(e.what());
            }
            propria.close();
        }
        // Outside the inner block because the connection can be removed properly once no
        // QSqlDatabase object refers to it any more.
        QSqlDatabase::removeDatabase(QStringLiteral("reserva-outro"));
    });
    // Both strings are written by the other thread, so they are read after the join and need no
    // lock.
    outro.join();
    // The owner's name differs between two threads of one process, which is what lets the claim
    // tell them apart.
    EXPECT_NE(donoDoOutro, ReservaNfce::processo());
    EXPECT_TRUE(ReservaNfce::vivo(donoDoOutro)) << "a thread's claim lives as long as its process";
    EXPECT_TRUE(recusa.contains(QStringLiteral("outro processo"))) << recusa.toStdString();
}

} // namespace
} // namespace tkavlo::checkout
