// Sales rung up by the sale screen's code, finalised through the real NFC-e road against
// sefaz-sim: what the authorised XML declares and what the DANFE PDF prints.
#include <gtest/gtest.h>

#include "NfceFixture.h"
#include "PrintTestKit.h"
#include "checkout/NfceIssue.h"
#include "checkout/ServiceOverride.h"
#include "data/DemoData.h"
#include "engine.hpp"
#include "fiscal/exchange/Validador.h"
#include "key/chave.hpp"
#include "receipt/TDANFCeReport.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTimeZone>

#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <functional>

using namespace tkavlo;
using namespace tkavlo::checkout;
using tkavlo::test::ItemVenda;
using tkavlo::test::NfceInstallation;

namespace {

// Issues sales through NfceIssue and compares what comes out in three forms: the document reloaded
// into the engine, the bytes of the authorised XML and the text of the DANFE PDF. Each test
// creates its own NfceInstallation, changes company or product rows where the case needs it, rings
// up the sale and then calls emitir, which returns the three forms in an Emissao. The order
// matters, since the road reads the database when it runs. The last two tests also hand the
// authorised file to separate programs, the nfce tool and xmlsec1, so that the signature isn't
// judged just by the code that made it.
const int kEmpresa = demo::kEmpresaSimples;
using Meio = MeioPagamento;

// The road as the finalisation runs it, with the DANFE PDF written by the DANFE component.
struct Emissao {
    NfceOutcome out;
    fiscal::NFe nfe;      // reloaded from the authorised file
    QByteArray xml;       // the authorised file
    QString danfe;        // text of the PDF, whitespace collapsed
};

// The caller passes payments whose sum less the change equals the amount due. The checks inside
// are EXPECT because ASSERT can't be used in a function that returns a value; a failure is
// recorded and the caller still gets an Emissao.
Emissao emitir(NfceInstallation &inst, int cupom, double devido, QList<Pagamento> pagamentos, double troco)
{
    NfceCallbacks cb;
    // With this callback the DANFE goes to a PDF file, whose path comes back in arquivoPdf and is
    // read further down.
    cb.writePdf = test::gravaDanfeEmPdf;
    NfceIssue issue(inst.db(), inst.gerenciador(), inst.local(), cb);
    Emissao e;
    e.out = issue.emitir({kEmpresa, cupom, devido, pagamentos, troco});
    EXPECT_TRUE(e.out.autorizada);
    EXPECT_TRUE(e.out.erroImpressao.isEmpty()) << e.out.erroImpressao.toStdString();
    // The document is copied out of the engine here, because the engine belongs to issue, which is
    // gone when this function returns.
    e.nfe = issue.engine().NotasFiscais[0].NFe;
    QFile f(e.out.arquivoXml);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << e.out.arquivoXml.toStdString();
    e.xml = f.readAll();
    // The PDF breaks lines and pads columns as its layout needs. Collapsing the whitespace lets
    // the tests look for a phrase such as "Dinheiro 50,00" as one piece.
    e.danfe = test::pdfText(e.out.arquivoPdf).simplified();
    return e;
}

// Moves the company to the regime whose items are taxed by CST, with a rate of 18%. Only products
// 1 and 4 get a SIT_TRIB, expected in the XML as CST 00 and 20, so a case that uses this function
// should sell just these two.
void empresaNoRegimeNormal(NfceInstallation &inst)
{
    sql::updateRows(inst.db(), "GERENCIADOR", {{"ENQUADRAMENTO_FEDERAL", 0}, {"ALIQ_ICMS", 18.0}},
                    {{"COD_GERENCIADOR", kEmpresa}});
    sql::updateRows(inst.db(), "PRODUTOS", {{"SIT_TRIB", "000"}}, {{"COD_PRODUTO", 1}});
    sql::updateRows(inst.db(), "PRODUTOS", {{"SIT_TRIB", "020"}}, {{"COD_PRODUTO", 4}});
}

// Decimal4 holds ten-thousandths, so 189000 gives 1890. The integer division drops anything below
// a centavo, which is harmless for amounts already rounded to two places.
int64_t centavos(fiscal::Decimal4 v) { return v.Bruto() / 100; }

} // namespace

TEST(NfceVendas, DeclaramOQueAconteceuNoCaixa)
{
    struct Pag {
        const char *tPag;
        int64_t centavos;
    };
    // One row is a whole sale with its expected results. The integer amounts are in centavos; the
    // string lists hold pieces that must, or must not, appear in the XML and in the DANFE. An XML
    // piece has to match without a gap, so it also fixes the order of the tags.
    struct Caso {
        const char *nome;
        QList<ItemVenda> itens;
        QList<Pagamento> pagamentos;
        double troco;
        // Changes the installation before the sale is rung up; left empty when the demonstration
        // data will do.
        std::function<void(NfceInstallation &)> preparar;
        QList<Pag> pagamentosXml;
        int64_t vTroco, vTotTrib, vNF;
        QStringList noXml, foraDoXml, naDanfe, foraDaDanfe;
        std::function<void(const fiscal::NFe &)> conferir;
    } casos[] = {
        {"dinheiro com troco",
         {{1, 1, 18.9}, {12, 1, 5.79}},  // IBPT rate of the NCM 15,28%; the milk's own 12,5%
         {{Meio::Dinheiro, 50}},
         25.31,
         {},
         {{"01", 5000}},
         2531, 289 + 72, 2469,
         {"<vTroco>25.31</vTroco>"},
         {"<card>"},
         {"DANFE NFC-e – Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", "Dinheiro 50,00",
          "Troco R$ 25,31", "Tributos Totais Incidentes (Lei Federal 12.741/2012): R$ 3,61"},
         {},
         [](const fiscal::NFe &n) {
             // The tax is rounded item by item and then added: 18.90 at 15.28% is 2.88792, so
             // 2.89, and 5.79 at 12.5% is 0.72375, so 0.72. The total of 3.61 printed on the DANFE
             // is the sum of the rounded values.
             EXPECT_EQ(centavos(n.det[0].imposto.vTotTrib), 289);
             EXPECT_EQ(centavos(n.det[1].imposto.vTotTrib), 72);
         }},
        {"cartão de crédito",
         {{1, 1, 18.9}},
         {{Meio::Credito, 18.9}},
         0,
         {},
         {{"03", 1890}},
         0, 289, 1890,
         {"<tPag>03</tPag><vPag>18.90</vPag><card><tpIntegra>2</tpIntegra></card>"},
         {"<vTroco>", "<tPag>01</tPag>"},
         {"Cartão de Crédito 18,90"},
         {"Troco R$", "Dinheiro"},
         {}},
        {"dinheiro e débito",
         {{1, 1, 18.9}, {4, 1, 24.9}},
         {{Meio::Dinheiro, 20}, {Meio::Debito, 23.8}},
         0,
         {},
         {{"01", 2000}, {"04", 2380}},
         0, 289 + 230, 4380,
         {"<tPag>04</tPag><vPag>23.80</vPag><card><tpIntegra>2</tpIntegra></card>"},
         {"<vTroco>"},
         {"Dinheiro 20,00", "Cartão de Débito 23,80"},
         {"Troco R$"},
         {}},
        {"PIX com o grupo de cartões e dinheiro sem ele",  // rules YA04-10 and YA04-20; sefaz-sim checks both
         {{1, 1, 18.9}},
         {{Meio::Dinheiro, 10}, {Meio::Pix, 8.9}},
         0,
         {},
         {{"01", 1000}, {"17", 890}},
         0, 289, 1890,
         {"<tPag>01</tPag><vPag>10.00</vPag></detPag>",
          "<tPag>17</tPag><vPag>8.90</vPag><card><tpIntegra>2</tpIntegra></card>"},
         {"<vTroco>"},
         {"Dinheiro 10,00", "Pagamento Instantâneo (PIX) 8,90"},
         {"Troco R$"},
         {}},
        {"substituição tributária com CEST",
         {{6, 2, 9.49}},
         {{Meio::Dinheiro, 20}},
         1.02,
         {},
         {{"01", 2000}},
         102, 605, 1898,
         {"<CEST>0300700</CEST>", "<CFOP>5405</CFOP>", "<ICMSSN500>"},
         {},
         {"Troco R$ 1,02"},
         {},
         [](const fiscal::NFe &n) { EXPECT_EQ(n.det[0].prod.CEST, "0300700"); }},
        {"item pesado",
         {{7, 0.452, 14.9}},
         {{Meio::Dinheiro, 6.73}},
         0,
         {},
         {{"01", 673}},
         0, 117, 673,
         {"<qCom>0.4520</qCom>", "<qTrib>0.4520</qTrib>", "<vProd>6.73</vProd>"},
         {},
         {"0,452 KG X 14,90"},
         {},
         [](const fiscal::NFe &n) {
             // The quantity keeps its thousandths while the value is rounded: 0.452 times 14.90 is
             // 6.7348, declared as 6.73. The taxable quantity and unit price must be those of the
             // sale.
             EXPECT_EQ(n.det[0].prod.qTrib, n.det[0].prod.qCom);
             EXPECT_DOUBLE_EQ(n.det[0].prod.vUnTrib, 14.9);
         }},
        {"regime normal com ICMS",
         {{1, 1, 18.9, 1.0}, {4, 1, 24.9}},  // a discount of 1,00 on the coffee
         {{Meio::Cheque, 42.8}},
         0,
         empresaNoRegimeNormal,
         {{"02", 4280}},
         0, 274 + 230, 4280,
         {"<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>17.90</vBC><pICMS>18.0000</pICMS>"
          "<vICMS>3.22</vICMS></ICMS00>",
          "<CST>20</CST>", "<vBC>24.90</vBC>", "<vICMS>4.48</vICMS>", "<CRT>3</CRT>"},
         {},
         {"Cheque 42,80", "Descontos R$ -1,00"},
         {},
         [](const fiscal::NFe &n) {
             // The base is the value after the discount: 17.90 for the coffee plus 24.90, which
             // gives 42.80. The item with CST 20 enters with its full value.
             EXPECT_EQ(centavos(n.total.icmsTot.vBC), 4280);
             // Each item is rounded before the sum: 17.90 at 18% is 3.222, so 3.22, and 24.90 at
             // 18% is 4.482, so 4.48. Together they make 7.70.
             EXPECT_EQ(centavos(n.total.icmsTot.vICMS), 322 + 448);
             EXPECT_EQ(centavos(n.det[0].imposto.vTotTrib), 274);  // 17,90 x 15,28%, after the discount
         }},
        {"códigos que a SEFAZ confere",
         // An in-store barcode, a GTIN with a wrong check digit, an NCM stored with dots, a
         // service, and a substitution item of a company with no CFOP_ST.
         {{1, 1, 18.9}, {4, 1, 24.9}, {11, 1, 7.0}, {6, 1, 9.49}},
         {{Meio::Dinheiro, 60.29}},
         0,
         [](NfceInstallation &inst) {
             // The check digit of this barcode is right, so it is refused for its prefix 2. The
             // dotted NCM has to come out as plain digits and still find its IBPT rate.
             sql::updateRows(inst.db(), "PRODUTOS", {{"CODIGO_DE_BARRAS", "2000012000003"}, {"NCM", "0901.21.00"}},
                             {{"COD_PRODUTO", 1}});
             // Here the prefix is fine and the check digit is wrong: the weighted sum is 55, which
             // asks for 5, and the code ends in 6.
             sql::updateRows(inst.db(), "PRODUTOS", {{"CODIGO_DE_BARRAS", "7891000000046"}}, {{"COD_PRODUTO", 4}});
             sql::updateRows(inst.db(), "GERENCIADOR", {{"CFOP_ST", QVariant()}}, {{"COD_GERENCIADOR", kEmpresa}});
         },
         {{"01", 6029}},
         0, 289 + 230 + 303, 6029,  // the coffee keeps its IBPT rate through the dotted NCM; the service has none
         {"<cProd>1</cProd><cEAN>SEM GTIN</cEAN>", "<cProd>4</cProd><cEAN>SEM GTIN</cEAN>", "<NCM>09012100</NCM>",
          "<cProd>11</cProd><cEAN>SEM GTIN</cEAN>", "<NCM>00</NCM>", "<CFOP>5405</CFOP>"},
         {"2000012000003", "7891000000046", "<NCM>0901.", "<NCM>00000000</NCM>"},
         {},
         {},
         [](const fiscal::NFe &n) {
             // The items keep the order in which they were rung up, so index 2 is the service and
             // index 3 the substitution item.
             EXPECT_EQ(n.det[2].prod.NCM, "00");
             EXPECT_EQ(n.det[3].prod.CFOP, "5405");
             // Clearing CFOP_ST must not touch the ordinary items: the coffee stays at 5102 while
             // the substitution item falls back to 5405.
             EXPECT_EQ(n.det[0].prod.CFOP, "5102");
         }},
        {"CSC da empresa",
         // The company's own CSC identifier, not the till's [CSC] ID_CSC (000001).
         {{1, 1, 18.9}},
         {{Meio::Dinheiro, 18.9}},
         0,
         [](NfceInstallation &inst) {
             // In the QR code the identifier appears without its leading zeros, after the version
             // and the environment, so 000007 is looked for as |2|2|7| and the till's own as
             // |2|2|1|.
             sql::updateRows(inst.db(), "GERENCIADOR", {{"ID_CSC", "000007"}}, {{"COD_GERENCIADOR", kEmpresa}});
         },
         {{"01", 1890}},
         0, 289, 1890,
         {"|2|2|7|"},
         {"|2|2|1|"},
         {},
         {},
         {}},
        {"item sem alíquota",
         {{5, 1, 8.49}},  // no own rate and no IBPT row for its NCM
         {{Meio::Dinheiro, 10}},
         1.51,
         {},
         {{"01", 1000}},
         151, 0, 849,
         {},
         {"<vTotTrib>"},
         {"Troco R$ 1,51"},
         {"Tributos Totais"},
         {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case has an installation of its own, since preparar changes company and product
        // rows that would otherwise alter the cases after it.
        NfceInstallation inst("100");
        // An empty std::function throws when called, so the optional steps are tested first, here
        // and at the end of the loop.
        if (c.preparar)
            c.preparar(inst);
        const int cupom = inst.novaVenda(c.itens);
        // The amount due is worked out from the payments, not from the items: in the first case
        // 50.00 less 25.31 of change is 24.69. A new row therefore needs payments and change that
        // agree with its items.
        double devido = 0;
        for (const Pagamento &p : c.pagamentos)
            devido += p.valor;
        devido -= c.troco;
        const Emissao e = emitir(inst, cupom, devido, c.pagamentos, c.troco);
        const fiscal::NFe &n = e.nfe;

        // Stops the test if the number of payments differs, as the loop below indexes both lists
        // with the same counter.
        ASSERT_EQ(n.pag.detPag.size(), static_cast<std::size_t>(c.pagamentosXml.size()));
        for (qsizetype i = 0; i < c.pagamentosXml.size(); ++i) {
            EXPECT_EQ(n.pag.detPag[i].tPag, c.pagamentosXml[i].tPag);
            EXPECT_EQ(centavos(n.pag.detPag[i].vPag), c.pagamentosXml[i].centavos);
        }
        EXPECT_EQ(centavos(n.pag.vTroco), c.vTroco);
        EXPECT_EQ(centavos(n.total.icmsTot.vTotTrib), c.vTotTrib);
        EXPECT_EQ(centavos(n.total.icmsTot.vNF), c.vNF);
        // The declared totals must equal the sum of the declared items. The sums are made in
        // Decimal4, which is exact, so they are compared without a tolerance.
        fiscal::Decimal4 somaProd, somaDesc;
        for (const fiscal::Det &d : n.det) {
            somaProd += d.prod.vProd;
            somaDesc += d.prod.vDesc;
        }
        EXPECT_EQ(n.total.icmsTot.vProd, somaProd);
        EXPECT_EQ(n.total.icmsTot.vDesc, somaDesc);
        // The XML is held as bytes, so the piece looked for is turned into UTF-8 first; the DANFE
        // text is already a QString and is compared directly.
        for (const QString &s : c.noXml)
            EXPECT_TRUE(e.xml.contains(s.toUtf8())) << s.toStdString();
        for (const QString &s : c.foraDoXml)
            EXPECT_FALSE(e.xml.contains(s.toUtf8())) << s.toStdString();
        for (const QString &s : c.naDanfe)
            EXPECT_TRUE(e.danfe.contains(s)) << s.toStdString() << "\n" << e.danfe.toStdString();
        for (const QString &s : c.foraDaDanfe)
            EXPECT_FALSE(e.danfe.contains(s)) << s.toStdString();
        if (c.conferir)
            c.conferir(n);
    }
}

// The machine runs in UTC and the company is in Manaus (UTC-4, one hour behind Brasília):
// the document and the DANFE are in Manaus time.
TEST(NfceVendas, HorariosNaHoraLegalDoEstadoDoEmitente)
{
    // The previous zone is kept because TZ belongs to the whole process and the tests after this
    // one share it. A null value means that it was not set, and in that case it is removed again
    // at the end.
    const QByteArray tzAnterior = qgetenv("TZ");
    qputenv("TZ", "UTC");
    // The C library keeps its own copy of the zone; without tzset the change to TZ might not be
    // noticed by local time functions.
    tzset();
    // If the process were not really in UTC, a document in Manaus time would prove less, so the
    // test does not go on without this.
    ASSERT_EQ(fiscal::OffsetLocalMinutos(fiscal::DataHora::Agora()), 0);

    NfceInstallation inst("100");
    // The state, the city, the postal code and the state registration change together. The
    // registration is checked by the rules of the state, so changing UF alone would leave a
    // company that fails the preflight.
    sql::updateRows(inst.db(), "GERENCIADOR",
                    {{"UF", "AM"}, {"COD_CIDADE", 1302603}, {"CIDADE", "MANAUS"}, {"CEP", "69005000"},
                     {"INSCRICAO_ESTADUAL", "041554345"}},
                    {{"COD_GERENCIADOR", kEmpresa}});
    // The services of the new state have to point at the local simulator, on the port it was given
    // for this installation.
    ASSERT_TRUE(gravarServicosComAutoridadeLocal(inst.home(), "AM", true,
                                                 QStringLiteral("https://127.0.0.1:%1/ws").arg(inst.sim().porta())));
    const QTimeZone manaus("America/Manaus");
    // The emission time isn't known beforehand, so the clock is read before and after, and the
    // document must fall between the two.
    const QDateTime antes = QDateTime::currentDateTimeUtc().toTimeZone(manaus);
    const Emissao e = emitir(inst, inst.novaVenda({{1, 1, 18.9}}), 18.9, {{Meio::Dinheiro, 18.9}}, 0);
    const QDateTime depois = QDateTime::currentDateTimeUtc().toTimeZone(manaus);

    // 13 is the code of Amazonas in the key and in the document, and it is the first sign that the
    // company's move took effect.
    EXPECT_EQ(e.nfe.ide.cUF, 13);
    // The offset is optional, and reading an empty one would be undefined, so the test stops here
    // if it is missing.
    ASSERT_TRUE(e.nfe.ide.dEmi.offsetMinutos.has_value());
    EXPECT_EQ(*e.nfe.ide.dEmi.offsetMinutos, -240);
    EXPECT_TRUE(e.xml.contains("-04:00</dhEmi>"));
    const QString emitida = QString::fromStdString(e.nfe.ide.dEmi.FormatarDataHora());
    // The texts are compared as strings. That works because year, month, day and time come in this
    // order with a fixed width, so text order is time order. Both sides are in Manaus time.
    EXPECT_GE(emitida, antes.toString("yyyy-MM-ddTHH:mm:ss"));
    EXPECT_LE(emitida, depois.toString("yyyy-MM-ddTHH:mm:ss"));

    // Emission and authorisation printed in Manaus time, whatever the zone of the protocol.
    const auto naDanfe = [&](const QString &rotulo, const QDateTime &instante) {
        // The DANFE prints minutes, not seconds. The callers try both readings of the clock,
        // because the minute may turn while the sale is being issued.
        return e.danfe.contains(rotulo + instante.toString("dd/MM/yyyy HH:mm"));
    };
    EXPECT_TRUE(naDanfe(QStringLiteral("Série 001 "), antes) || naDanfe(QStringLiteral("Série 001 "), depois))
        << e.danfe.toStdString();
    EXPECT_TRUE(naDanfe(QStringLiteral("Data de Autorização "), antes) ||
                naDanfe(QStringLiteral("Data de Autorização "), depois))
        << e.danfe.toStdString();

    if (tzAnterior.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", tzAnterior);
    tzset();
}

// `nfce validar` and `nfce mostrar` over the authorised document and over copies changed
// after signing.
TEST(NfceVendas, FerramentaConfereODocumento)
{
    NfceInstallation inst("100");
    const Emissao e = emitir(inst, inst.novaVenda({{1, 1, 18.9}, {4, 1, 24.9}}), 43.8, {{Meio::Dinheiro, 43.8}}, 0);
    // Runs the tool, gives back its standard output and leaves its exit code in codigo. The output
    // is UTF-8, as the expected lines contain accents.
    const auto nfce = [&](const QStringList &args, int &codigo) {
        QProcess p;
        p.start(QStringLiteral(NFCE_BIN), args);
        EXPECT_TRUE(p.waitForFinished(30000));
        codigo = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString schemas = QString::fromStdString(fiscal::exchange::teste::pastaSchemas().string());
    int codigo = -1;
    QString saida = nfce({"validar", e.out.arquivoXml, "--schemas", schemas}, codigo);
    EXPECT_EQ(codigo, 0) << saida.toStdString();
    // A line break is added to each expected line before the search, so a line that goes on with
    // other words after the expected text does not count.
    for (const char *linha : {"Schema: válido", "Assinatura: válida", "Dígito verificador da chave: confere",
                              "Chave x CNPJ do emitente: confere", "Chave x mod: confere", "Chave x serie: confere",
                              "Chave x nNF: confere", "Chave x tpEmis: confere", "Chave x cNF: confere",
                              "Chave x cUF: confere", "tpAmb x protocolo: confere", "tpAmb x QR-Code: confere",
                              "Documento válido"})
        EXPECT_TRUE(saida.contains(QString::fromUtf8(linha) + "\n")) << linha << "\n" << saida.toStdString();
    EXPECT_TRUE(nfce({"mostrar", e.out.arquivoXml}, codigo).contains("Assinatura:   válida"));

    // Writes a changed copy of the authorised file and returns its path. The check that the piece
    // exists matters: a replacement that found nothing would leave the document valid and the test
    // would be about something else. The name is fixed, so each copy replaces the one before, and
    // the file is closed when the lambda ends, before the tool opens it.
    const auto copia = [&](const QByteArray &de, const QByteArray &para) {
        QByteArray xml = e.xml;
        EXPECT_TRUE(xml.contains(de)) << de.toStdString();
        xml.replace(de, para);
        const QString arquivo = inst.home() + "/alterado.xml";
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml);
        return arquivo;
    };
    // vNF edited after signing: still schema-valid, the signature no longer verifies.
    saida = nfce({"validar", copia("<vNF>43.80</vNF>", "<vNF>4.38</vNF>"), "--schemas", schemas}, codigo);
    EXPECT_EQ(codigo, 1);
    // The value is well formed for the schema, so the schema line still says valid; it is the
    // signature that exposes the change, and one failed check is enough for the final verdict.
    EXPECT_TRUE(saida.contains("Schema: válido\n")) << saida.toStdString();
    EXPECT_TRUE(saida.contains("Assinatura: inválida")) << saida.toStdString();
    EXPECT_TRUE(saida.contains("Documento inválido\n"));

    // Schema errors are reported on the lines of the file (here broken into one line per item).
    QByteArray quebrado = e.xml;
    // The space in the search text keeps detPag out of it, so just the item groups start a new
    // line.
    quebrado.replace("<det ", "\n<det ");
    // The letter breaks the numeric format of the CFOP. Both items carry 5102, so both are
    // changed, and the search below stops at the first.
    quebrado.replace("<CFOP>5102</CFOP>", "<CFOP>51X2</CFOP>");
    const QString arquivo = inst.home() + "/linhas.xml";
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(quebrado);
    f.close();
    // Counts the line breaks before the first bad value and adds one, because lines are numbered
    // from 1.
    const int linha = quebrado.left(quebrado.indexOf("51X2")).count('\n') + 1;
    saida = nfce({"validar", arquivo, "--schemas", schemas}, codigo);
    EXPECT_EQ(codigo, 1);
    EXPECT_TRUE(saida.contains(QStringLiteral("linha %1: ").arg(linha))) << saida.toStdString();
    // The line before must not be reported, which catches a position that is off by one.
    EXPECT_FALSE(saida.contains(QStringLiteral("linha %1: ").arg(linha - 1))) << saida.toStdString();

    // Without its Signature the document is reported unsigned.
    const int ini = e.xml.indexOf("<Signature"), fim = e.xml.indexOf("</Signature>") + 12;
    // The closing tag is 12 characters long, so fim lies just past it and the whole element is
    // removed. Unlike an edited value, this has to be told as an absent signature, not an invalid
    // one.
    const QString semAssinatura = copia(e.xml.mid(ini, fim - ini), QByteArray());
    EXPECT_TRUE(nfce({"mostrar", semAssinatura}, codigo).contains("Assinatura:   ausente"));
    saida = nfce({"validar", semAssinatura, "--schemas", schemas}, codigo);
    EXPECT_EQ(codigo, 1);
    EXPECT_TRUE(saida.contains("Assinatura: ausente")) << saida.toStdString();
}

// A shop whose CNPJ is alphanumeric (12.ABC.345/01DE-35): its e-CNPJ certificate carries the
// letters in the 2.16.76.1.3.3 otherName, the key holds them in positions 7-18, sefaz-sim checks
// the key and the CNPJs by the new rule and authorises; the document passes the PL_010e schema,
// its signature verifies, the DANFE prints the CNPJ with its letters and its QR code reads back.
TEST(NfceVendas, EmitenteComCnpjAlfanumericoAutorizado)
{
    namespace teste = fiscal::exchange::teste;
    NfceInstallation inst("100");
    const std::string cnpj = "12ABC34501DE35";
    const std::filesystem::path pfx = std::filesystem::path(inst.home().toStdString()) / "Certificados" / "alfa.pfx";
    // The CNPJ goes into the certificate twice, in the common name after the colon and in the
    // otherName. The serial number and the PIN given here are the ones the company row has to
    // repeat.
    teste::emitirCliente(pfx, "LOJA ALFA LTDA:" + cnpj, "otherName:2.16.76.1.3.3;PRINTABLESTRING:" + cnpj,
                         "A1FA0C0DE5", 365, "pin-alfa");
    // The road finds the certificate through this row, so its serial number and PIN must agree
    // with the file just issued, and its CNPJ with the one inside the certificate.
    sql::updateRows(inst.db(), "GERENCIADOR",
                    {{"CNPJ", QString::fromStdString(cnpj)}, {"CERTIFICADO_SERIE", QStringLiteral("A1FA0C0DE5")},
                     {"CERTIFICADO_PIN", QStringLiteral("pin-alfa")}},
                    {{"COD_GERENCIADOR", kEmpresa}});
    // An authorised third party also gets a CNPJ with letters, to show that autXML accepts one as
    // the issuer's group does.
    sql::updateRows(inst.db(), "NFE_AUTORIZADOS", {{"CPF_CNPJ", QStringLiteral("Z1Y2X3W4V5T617")}}, {{"SEQUENCIAL", 1}});

    const Emissao e = emitir(inst, inst.novaVenda({{1, 1, 18.9}}), 18.9, {{Meio::Dinheiro, 10.0}, {Meio::Credito, 8.9}}, 0);
    ASSERT_TRUE(e.out.autorizada);
    const QString chave = QString::fromStdString(fiscal::ChaveDe(e.nfe.infNFe.ID));
    // Index 6 is position 7 of the key. The 14 characters from there are the whole CNPJ: twelve
    // that may be letters, then its two check digits.
    EXPECT_EQ(chave.mid(6, 14), QString::fromStdString(cnpj));
    EXPECT_TRUE(fiscal::ValidarChave(chave.toStdString()));
    EXPECT_TRUE(e.xml.contains("<emit><CNPJ>12ABC34501DE35</CNPJ>"));
    EXPECT_TRUE(e.xml.contains("<autXML><CNPJ>Z1Y2X3W4V5T617</CNPJ></autXML>"));
    // The protocol must repeat the key with its letters intact, which shows that the answer is
    // about this same document.
    EXPECT_TRUE(e.xml.contains("<chNFe>" + chave.toLatin1() + "</chNFe>"));
    EXPECT_TRUE(e.xml.contains("<cStat>100</cStat>"));

    const auto proc = fiscal::exchange::Schema::carregar(
        fiscal::exchange::localizarSchema(teste::pastaSchemas(), "procNFe", "4.00"));
    // validarTexto returns the errors found as text, so an empty string means that the file
    // passed. The schema is the one for the document together with its protocol.
    EXPECT_EQ(proc->validarTexto(e.xml.toStdString()), "");
    QProcess xmlsec;
    // xmlsec1 has to be told that Id is the identifying attribute of infNFe, otherwise the
    // reference inside the signature would not be resolved. The test authority's certificate is
    // given as the trusted root.
    xmlsec.start("xmlsec1", {"--verify", "--id-attr:Id", "infNFe", "--trusted-pem",
                             QString::fromStdString((teste::certificados().pasta / "ca.pem").string()), e.out.arquivoXml});
    ASSERT_TRUE(xmlsec.waitForFinished(30000));
    EXPECT_EQ(xmlsec.exitCode(), 0) << xmlsec.readAllStandardError().toStdString();
    QProcess nfce;
    nfce.start(QStringLiteral(NFCE_BIN), {"validar", e.out.arquivoXml, "--schemas",
                                          QString::fromStdString(teste::pastaSchemas().string())});
    ASSERT_TRUE(nfce.waitForFinished(30000));
    const QString validacao = QString::fromUtf8(nfce.readAllStandardOutput());
    EXPECT_EQ(nfce.exitCode(), 0) << validacao.toStdString();
    EXPECT_TRUE(validacao.contains("Chave x CNPJ do emitente: confere\n")) << validacao.toStdString();

    QStringList grupos;
    // The DANFE prints the 44 characters of the key as eleven groups of four, so the expected text
    // is built the same way.
    for (int i = 0; i < 44; i += 4)
        grupos << chave.mid(i, 4);
    EXPECT_TRUE(e.danfe.contains(grupos.join(' '))) << e.danfe.toStdString();
    EXPECT_TRUE(e.danfe.contains("12.ABC.345/01DE-35")) << e.danfe.toStdString();
    const QString qr = QString::fromStdString(e.nfe.infNFeSupl.qrCode);
    // The key comes first in the parameter, followed by version 2 of the QR code and environment
    // 2. The letters go in as they are.
    EXPECT_TRUE(qr.contains("?p=" + chave + "|2|2|")) << qr.toStdString();
    // The page is turned into an image and the code is read from it, so this covers what is
    // printed, not just the stored text. The list must hold exactly one code.
    EXPECT_EQ(test::qrCodesOnImage(test::pdfPageToPng(e.out.arquivoPdf, inst.home() + "/danfe")), QStringList{qr});
}
