// "tkavlo --vender ROTEIRO.json": the headless sale on the demo database against sefaz-sim
// (in this process: one embedded engine owns the database file), and the program itself, as
// an integration runs it, on a fresh installation.
#include "tests/checkout/NfceFixture.h"

#include "app/VendaHeadless.h"
#include "checkout/EmissaoNfce.h"
#include "checkout/ModoContingencia.h"
#include "data/DemoData.h"
#include "checkout/EstradaNfce.h"

#include "PrintTestKit.h"
#include "data/Sql.h"
#include "settings/IniFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tkavlo::test {
namespace {

// Runs sales from a JSON script and checks the answer against what the sale left in the database,
// the XML document and the PDF. The fixture tests call vender() in this process, with a simulator
// whose scenario decides the authority's reply; the last two tests start the program itself and
// read its exit code and output. Both routes end in a Resposta, except the layout switch, which
// answers in plain text. Most fixture tests start from this script: 2 x 18,90 + 0,452 x 5,79 =
// 37,80 + 2,62 = 40,42, paid with 60,00, and edit its bytes to make a variant.
const QByteArray kRoteiro = R"({"empresa": 1, "usuario": "CAIXA", "cpf": "",
  "itens": [{"codigo": "7891000000014", "quantidade": "2"}, {"produto": 12, "quantidade": "0,452"}],
  "pagamentos": [{"forma": "dinheiro", "valor": "50,00"}, {"forma": "debito", "valor": "10,00"}]})";

// The exit code and the JSON answer of one sale, whether it ran in this process or in the program.
// The code starts at -1, a value that no test here expects, so an unset answer cannot pass for a
// success.
struct Resposta {
    int codigo = -1;
    QJsonObject json;
};

// The JSON is serialised and parsed again, so the tests look at the fields as a caller of the
// program would read them and not at the members of the result.
Resposta respostaDe(const ResultadoVender &r)
{
    return {r.codigoSaida(), QJsonDocument::fromJson(r.json()).object()};
}

class VenderTest : public ::testing::Test {
protected:
    // The road is registered for the process, not for the fixture, so TearDown clears it. That
    // happens before the nfce member is destroyed, and the next test starts without a road left by
    // this one.
    void SetUp() override { registerNfceRoad({}); }
    void TearDown() override { setEstradaNfce({}); }
    QSqlDatabase db() { return nfce.db(); }
    void empresa(const QString &coluna, const QVariant &valor)
    {
        sql::updateRows(db(), QStringLiteral("GERENCIADOR"), {{coluna, valor}}, {{"COD_GERENCIADOR", 1}});
    }
    // Runs one script as company 1's till would, from parsing to the answer. The parsing is inside
    // the try as well, so a malformed script gives an answer to compare and does not end the test.
    Resposta vende(const QByteArray &roteiro, const QString &senha = QStringLiteral("caixa"))
    {
        try {
            return respostaDe(vender(db(), RoteiroVenda::ler(roteiro), senha));
        } catch (const std::exception &e) {
            // An exception becomes an "indefinida" answer carrying its text, and the exit code is
            // still worked out by codigoSaida(). Since different failures share this state, the
            // tests that expect one also check part of the message.
            ResultadoVender r;
            r.situacao = QStringLiteral("indefinida");
            r.mensagem = QString::fromUtf8(e.what());
            return respostaDe(r);
        }
    }
    // The folder is named after the current year and month, taken at the moment of the call, so it
    // has to be asked for in the same month as the sale.
    QString pastaNfce() const
    {
        return nfce.home() + QStringLiteral("/Danfes/") + QDate::currentDate().toString(QStringLiteral("yyyyMM"))
             + QStringLiteral("/NFCe/");
    }
    int contar(const QString &tabela) { return nfce.contar(QStringLiteral("select count(*) from ") + tabela); }
    // The authorised document of a sale's answer (empty when there is none).
    QByteArray xmlDe(const Resposta &r) const
    {
        QFile xml(pastaNfce() + r.json.value("chave").toString() + "-nfe.xml");
        // A missing file gives empty bytes, on which a check that some text is absent would pass.
        // Pair such a check with one for text that must be there.
        return xml.open(QIODevice::ReadOnly) ? xml.readAll() : QByteArray();
    }

    NfceInstallation nfce{"100"};
};

TEST_F(VenderTest, AnNfceSaleEndsAuthorisedWithItsXmlAndDanfePdf)
{
    // Read before the sale, because the check below is on the difference: two units of product 1
    // must leave the stock.
    const double estoque = nfce.estoque(1);
    const Resposta r = vende(kRoteiro);
    ASSERT_EQ(r.codigo, 0) << QJsonDocument(r.json).toJson().toStdString();
    EXPECT_EQ(r.json.value("situacao").toString(), QStringLiteral("autorizada"));
    EXPECT_EQ(r.json.value("cstat").toInt(), 100);
    EXPECT_EQ(r.json.value("cupom").toInt(), 1);
    EXPECT_EQ(r.json.value("nfce").toInt(), 1);
    const QString chave = r.json.value("chave").toString();
    // An access key has 44 digits. The test stops here if it does not, since the row comparison
    // and the file name below are built on it.
    ASSERT_EQ(chave.size(), 44);

    // value(0) gives a default row when the select finds nothing, so a missing NFC-e shows up as
    // failed checks and not as an access out of range.
    const sql::Row linha = sql::select(db(), "select * from NFCE where COD_GERENCIADOR = 1").value(0);
    EXPECT_EQ(linha.value("STATUS").toInt(), 1);
    EXPECT_EQ(linha.value("NOTA_FISCAL_CHAVE").toString(), chave);
    EXPECT_NEAR(linha.value("VALOR_TOTAL_NFCE").toDouble(), 40.42, 1e-4) << "2 x 18,90 + 0,452 x 5,79";
    EXPECT_NEAR(nfce.estoque(1), estoque - 2, 1e-4);
    EXPECT_EQ(contar("FLUXO_DE_CAIXA"), 1);

    QFile xml(pastaNfce() + chave + "-nfe.xml");
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << xml.fileName().toStdString();
    const QString texto = QString::fromUtf8(xml.readAll());
    EXPECT_TRUE(texto.contains("<nfeProc")) << "the authorised document";
    EXPECT_TRUE(texto.contains("<cStat>100</cStat>"));
    EXPECT_TRUE(texto.contains("<qCom>0.4520</qCom>")) << "the quantity typed with a decimal comma";
    EXPECT_TRUE(texto.contains("<vNF>40.42</vNF>"));

    const QString danfe = pdfText(r.json.value("pdf").toString());
    EXPECT_TRUE(danfe.contains("LEITE INTEGRAL 1L")) << danfe.toStdString();
    EXPECT_TRUE(danfe.contains("37,80")) << "2 x 18,90";
    EXPECT_TRUE(danfe.contains("2,62")) << "0,452 x 5,79";
    EXPECT_TRUE(danfe.contains(QRegularExpression("VALOR TOTAL R\\$ +40,42")));
    EXPECT_TRUE(danfe.contains(linha.value("NOTA_FISCAL_PROTOCOLO").toString()));
}

// The second layout: the sale entered as its NFC-e, each form of the script one payment row, and
// every row declared in the authorised document, in the script's order, with the change.
TEST_F(VenderTest, TheSecondLayoutDeclaresEachPaymentRowOfTheScript)
{
    // In this layout the sale is stored in NFCE alone. That is why CUPOM must stay empty below and
    // the two numbers of the answer must be equal.
    empresa(QStringLiteral("TIPO_CUPOM"), 3);
    empresa(QStringLiteral("FINALIZA_ESTOQUE"), 2);
    QByteArray roteiro = kRoteiro;
    // The credit goes between the cash and the debit, so the payments are 50,00 + 5,00 + 10,00 =
    // 65,00 and the change is 65,00 - 40,42 = 24,58. If the text to replace were not found the
    // script would stay as it was, and the count of three rows below would fail.
    roteiro.replace("{\"forma\": \"debito\", \"valor\": \"10,00\"}",
                    "{\"forma\": \"credito\", \"valor\": \"5,00\"}, {\"forma\": \"debito\", \"valor\": \"10,00\"}");
    const double estoque = nfce.estoque(1);
    const Resposta r = vende(roteiro);
    ASSERT_EQ(r.codigo, 0) << QJsonDocument(r.json).toJson().toStdString();
    EXPECT_EQ(r.json.value("situacao").toString(), QStringLiteral("autorizada"));
    EXPECT_EQ(r.json.value("nfce").toInt(), r.json.value("cupom").toInt()) << "the sale is its NFC-e";
    EXPECT_EQ(contar("CUPOM"), 0);
    EXPECT_NEAR(nfce.estoque(1), estoque - 2, 1e-4);

    const QList<sql::Row> linhas =
        sql::select(db(), "select FORMA_PAGAMENTO, VALOR from NFCE_PAGAMENTOS where COD_GERENCIADOR = 1 order by ITEM");
    // Stops the test on any other count, because the loop below indexes three rows.
    ASSERT_EQ(linhas.size(), 3);
    // Cash, credit and debit as stored; the document writes the same codes with two digits, 01, 03
    // and 04.
    const int formas[] = {1, 3, 4};
    const double valores[] = {50.0, 5.0, 10.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(linhas[i].value("FORMA_PAGAMENTO").toInt(), formas[i]);
        EXPECT_NEAR(linhas[i].value("VALOR").toDouble(), valores[i], 1e-4);
    }

    QFile xml(pastaNfce() + r.json.value("chave").toString() + "-nfe.xml");
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << xml.fileName().toStdString();
    const QString texto = QString::fromUtf8(xml.readAll());
    // The pattern fixes the order of the three payments and puts vTroco directly after the last
    // one. The ".*" leaves room for other elements inside a detPag, and the option lets it run
    // across line breaks.
    const QRegularExpression pagamentos(
        "<detPag>.*<tPag>01</tPag><vPag>50.00</vPag>.*</detPag><detPag>.*<tPag>03</tPag><vPag>5.00</vPag>.*"
        "</detPag><detPag>.*<tPag>04</tPag><vPag>10.00</vPag>.*</detPag><vTroco>24.58</vTroco>",
        QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(texto.contains(pagamentos)) << texto.toStdString();
    const QString danfe = pdfText(r.json.value("pdf").toString());
    EXPECT_TRUE(danfe.contains(QRegularExpression("Troco R\\$ +24,58"))) << danfe.toStdString();
}

// From the state's limit (here a state's R$ 40,00, below the national R$ 10.000,00) the sale
// needs the buyer: without a CPF it is refused before a number is drawn; with one it is issued
// naming the buyer.
TEST_F(VenderTest, ASaleFromTheIdentificationLimitNeedsTheBuyersCpf)
{
    // Written once, before the first sale, and in force for both layouts. The script's 40,42 is
    // only 0,42 above this limit, so the same sale without a CPF passes in the other tests.
    IniFile(nfce.home() + "/travek.ini").writeString("NFCE", "LIMITE_IDENTIFICACAO", "40,00");
    for (int tipoCupom : {1, 3}) {
        SCOPED_TRACE(tipoCupom);
        // The rows of the first pass stay: the authority keeps the number it authorised.
        const int cupons = contar("CUPOM"), nfces = contar("NFCE");
        empresa(QStringLiteral("TIPO_CUPOM"), tipoCupom);
        // The counts are compared with those taken at the start of the pass, not with zero,
        // because the second pass finds the rows of the first.
        const Resposta semCpf = vende(kRoteiro);  // 40,42
        EXPECT_EQ(semCpf.codigo, 2) << QJsonDocument(semCpf.json).toJson().toStdString();
        EXPECT_TRUE(semCpf.json.value("mensagem").toString().contains("consumidor deve ser identificado"))
            << semCpf.json.value("mensagem").toString().toStdString();
        EXPECT_EQ(contar("CUPOM"), cupons);
        EXPECT_EQ(contar("NFCE"), nfces);  // no number drawn

        QByteArray comCpf = kRoteiro;
        comCpf.replace("\"cpf\": \"\"", "\"cpf\": \"52998224725\"");
        const Resposta r = vende(comCpf);
        ASSERT_EQ(r.codigo, 0) << QJsonDocument(r.json).toJson().toStdString();
        EXPECT_TRUE(xmlDe(r).contains("<dest><CPF>52998224725</CPF>"));
    }
}

// A barcode the shop made itself (prefix 2) is no GTIN: the document declares "SEM GTIN".
TEST_F(VenderTest, AnInStoreBarcodeIsDeclaredWithoutGtin)
{
    // The product and the script get the same new barcode. Changing only one of them would leave
    // the item unfound, and the sale would not reach the document.
    sql::updateRows(db(), "PRODUTOS", {{"CODIGO_DE_BARRAS", "2000012000003"}}, {{"COD_PRODUTO", 1}});
    QByteArray roteiro = kRoteiro;
    roteiro.replace("7891000000014", "2000012000003");
    const Resposta r = vende(roteiro);
    ASSERT_EQ(r.codigo, 0) << QJsonDocument(r.json).toJson().toStdString();
    const QByteArray texto = xmlDe(r);
    EXPECT_TRUE(texto.contains("<cProd>1</cProd><cEAN>SEM GTIN</cEAN>")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("<cEANTrib>SEM GTIN</cEANTrib>"));
    // This would also hold for an empty document; the checks above it prove that there is one.
    EXPECT_FALSE(texto.contains("2000012000003"));
}

// Runs a table of sales, each with its own layout, authority scenario, script and password. The
// table fixes the exit codes: 0 for a receipt or a sale issued in contingency, 1 for a rejection
// by the authority, 2 for "indefinida" and "recusada". The order of the rows matters at both ends:
// the receipt comes first and the contingency last.
TEST_F(VenderTest, OutcomesAndExitCodes)
{
    struct Caso {
        const char *nome;
        int tipoCupom;
        std::string cenario;
        QByteArray roteiro;
        QString senha;
        int codigo;
        QString situacao;
        QString mensagem;  // part of the message
        int cupons;        // sales stored afterwards
    };
    // One cash payment of 1,00 is left against the 40,42 due.
    QByteArray poucoPago = kRoteiro;
    poucoPago.replace("\"50,00\"", "\"1,00\"").replace(", {\"forma\": \"debito\", \"valor\": \"10,00\"}", "");
    QByteArray debitoAlto = kRoteiro;  // 40,42 due: a debit of 100,00 would give 59,58 "change"
    // The cash is brought down to 0,00, so there is no cash from which the 59,58 could be given
    // back.
    debitoAlto.replace("\"50,00\"", "\"0,00\"").replace("\"10,00\"", "\"100,00\"");
    QByteArray semNcm = kRoteiro;
    semNcm.replace("7891000000014", "7891000000113");
    // 990 items of a long description: a document above the authority's 500 KB.
    sql::updateRows(db(), "PRODUTOS", {{"DESCRICAO", QString(90, QLatin1Char('L')) + QStringLiteral(" LEITE 1L")}},
                    {{"COD_PRODUTO", 12}});
    // At one unit an item, 990 x 5,79 is 5.732,10. The 5.800,00 paid covers it and the sale stays
    // under the national identification limit, so the size is what remains to refuse it.
    QByteArray grande = R"({"empresa": 1, "usuario": "CAIXA", "cpf": "", "itens": [)";
    for (int i = 0; i < 990; ++i)
        grande += QByteArray(i ? "," : "") + R"({"produto": 12})";
    grande += R"(], "pagamentos": [{"forma": "dinheiro", "valor": "5800,00"}]})";
    const Caso casos[] = {
        {"recibo", 0, "100", kRoteiro, "caixa", 0, "recibo", "finalizada", 1},
        {"pouco pago", 1, "100", poucoPago, "caixa", 2, "indefinida", "menor que o total a pagar", 0},
        {"rejeitada", 1, "rejeicao:778:Rejeicao: Informado NCM inexistente", kRoteiro, "caixa", 1, "rejeitada",
         "Rejeicao: Informado NCM inexistente", 1},
        {"débito acima do total", 1, "100", debitoAlto, "caixa", 2, "indefinida", "o troco só é dado em dinheiro", 0},
        {"produto sem NCM", 1, "100", semNcm, "caixa", 2, "indefinida", "está sem Unidade de Medida e NCM", 0},
        {"senha errada", 1, "100", kRoteiro, "errada", 2, "indefinida", "Senha Inválida", 0},
        {"roteiro ruim", 1, "100", "{\"empresa\": 1}", "caixa", 2, "indefinida", "Roteiro", 0},
        // Refused before any NFC-e number is drawn, in both layouts; never "perhaps authorised".
        {"grande demais", 1, "100", grande, "caixa", 2, "recusada", "Divida a venda", 0},
        {"grande demais, segundo leiaute", 3, "100", grande, "caixa", 2, "recusada", "Divida a venda", 0},
        // Last: the program stays in contingency until the authority is back.
        {"SEFAZ fora do ar", 1, "fora-do-ar", kRoteiro, "caixa", 0, "contingencia", "emitida em contingência", 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Both tables are emptied before each case, so the counts afterwards belong to that case
        // alone. FLUXO_DE_CAIXA is not emptied.
        sql::exec(db(), "delete from CUPOM");
        sql::exec(db(), "delete from NFCE");
        empresa(QStringLiteral("TIPO_CUPOM"), c.tipoCupom);
        // The simulator keeps a scenario until the next one is set, so every case sets its own,
        // even those refused before anything is sent.
        nfce.sim().definirCenario(c.cenario);
        // The simulator's counter runs on across the cases, so a refusal is checked by comparing
        // it before and after.
        const int enviosAntes = nfce.sim().requisicoes("enviNFe");
        const Resposta r = vende(c.roteiro, c.senha);
        EXPECT_EQ(r.codigo, c.codigo) << QJsonDocument(r.json).toJson().toStdString();
        EXPECT_EQ(r.json.value("situacao").toString(), c.situacao);
        EXPECT_TRUE(r.json.value("mensagem").toString().contains(c.mensagem)) << r.json.value("mensagem").toString().toStdString();
        EXPECT_EQ(contar("CUPOM"), c.cupons);
        if (c.situacao == QLatin1String("recusada")) {
            EXPECT_EQ(contar("NFCE"), 0) << "no NFC-e number drawn";
            // The key must be present with a null value. For a missing key QJsonObject gives an
            // undefined value, for which isNull() is false.
            EXPECT_TRUE(r.json.value("nfce").isNull());
            EXPECT_EQ(nfce.sim().requisicoes("enviNFe"), enviosAntes) << "nothing sent";
        }
        if (c.situacao == QLatin1String("recibo")) {
            const QString recibo = pdfText(r.json.value("pdf").toString());
            // The coffee is the item to look for, since the description of product 12 was replaced
            // above for the oversized document.
            EXPECT_TRUE(recibo.contains("CAFE TORRADO")) << recibo.toStdString();
            EXPECT_TRUE(recibo.contains("19,58")) << "the change of 60,00 against 40,42";
            // Exactly one row holds only because this case runs first; later sales may add rows to
            // this table, which is not cleared.
            EXPECT_EQ(contar("FLUXO_DE_CAIXA"), 1);
        }
    }
    // The contingency mode belongs to the process and would outlast the fixture, so it is left
    // here before another test sells for the same company.
    checkout::ModoContingencia::doProcesso().sair(demo::kEmpresaSimples);
}

// The program itself, run with the user's password in TKAVLO_SENHA.
struct Execucao {
    int codigo = -1;
    QByteArray saida, erros;
};
// Starts the program, waits up to two minutes and returns its exit code and both output channels.
// The child inherits this process's environment except for the two variables changed here, and the
// password travels in the environment, not among the arguments.
Execucao executaTkavlo(const QStringList &args, const QString &senha)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TKAVLO_SENHA"), senha);
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the program chooses, as when an integration runs it
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TKAVLO_PROGRAMA), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// The program as an integration runs it: a fresh installation (--init-db), then one sale of
// company 2, which closes with a non-fiscal receipt; the answer on standard output.
TEST(VenderProgramaTest, AnswersOnStandardOutputWithTheExitCode)
{
    // Starts without a database; the --init-db run below creates the one that both sales use.
    TestInstallation inst(TestInstallation::Database::None);
    auto roda = [](const QStringList &args, const QString &senha) {
        const Execucao e = executaTkavlo(args, senha);
        // Standard output must hold one JSON object and nothing else. Any other text mixed in
        // makes the parse fail, which leaves the object empty and is reported with both channels.
        Resposta r{e.codigo, QJsonDocument::fromJson(e.saida).object()};
        EXPECT_FALSE(r.json.isEmpty()) << e.saida.toStdString() << e.erros.toStdString();
        return r;
    };
    QProcess init;
    init.start(QStringLiteral(TKAVLO_PROGRAMA), {QStringLiteral("--init-db")});
    ASSERT_TRUE(init.waitForFinished(120000));
    ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();

    QFile f(inst.file(QStringLiteral("roteiro.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"empresa": 2, "usuario": "caixa",
      "itens": [{"codigo": "7891000010013", "quantidade": "1"}, {"produto": 1002, "quantidade": "0,5"}],
      "pagamentos": [{"forma": "cheque", "valor": "100,00"}, {"forma": "dinheiro", "valor": "10,00"}]})");
    // Closing flushes the script to disk before the program, another process, opens it.
    f.close();
    const QStringList args{QStringLiteral("--vender"), f.fileName()};

    // The wrong password is tried first. The good run afterwards must still get sale number 1,
    // which shows that the refused one used up no number.
    const Resposta errada = roda(args, QStringLiteral("nada"));
    EXPECT_EQ(errada.codigo, 2);
    EXPECT_EQ(errada.json.value("mensagem").toString(), QStringLiteral("Senha Inválida"));

    const Resposta r = roda(args, QStringLiteral("caixa"));
    ASSERT_EQ(r.codigo, 0) << QJsonDocument(r.json).toJson().toStdString();
    EXPECT_EQ(r.json.value("situacao").toString(), QStringLiteral("recibo"));
    EXPECT_EQ(r.json.value("cupom").toInt(), 1);
    EXPECT_TRUE(r.json.value("nfce").isNull());
    const QString recibo = pdfText(r.json.value("pdf").toString());
    EXPECT_TRUE(recibo.contains(QStringLiteral("AZEITE EXTRA VIRGEM"))) << recibo.toStdString();
    // The sale is 42,90 + 59,95 = 102,85, so the change is 7,15. It fits in the 10,00 of cash,
    // although the cheque alone does not cover the sale.
    EXPECT_TRUE(recibo.contains(QStringLiteral("7,15"))) << "the change of 110,00 against 42,90 + 0,5 x 119,90, out of the cash";
}

// The README's way to switch a company's layout, run exactly as it is written there: a fresh
// installation, the command line of the README, and the company's TIPO_CUPOM afterwards.
TEST(TipoCupomComando, TheReadmeStepsSwitchTheLayout)
{
    QFile readme(QStringLiteral(TKAVLO_README));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(readme.readAll());
    // The first group is the password and the second the arguments. If the README words the
    // command differently the test fails, so the two have to be changed together.
    static const QRegularExpression comando(
        QStringLiteral(R"(TKAVLO_SENHA=(\S+) build/app/tkavlo (--tipo-cupom 3 --empresa 1 --usuario \S+))"));
    const QRegularExpressionMatch m = comando.match(texto);
    ASSERT_TRUE(m.hasMatch()) << "the README no longer shows the layout switch";

    TestInstallation inst(TestInstallation::Database::None);
    auto roda = [](const QStringList &args, const QString &senha) {
        const Execucao e = executaTkavlo(args, senha);
        return std::pair{e.codigo, QString::fromUtf8(e.saida + e.erros)};
    };
    ASSERT_EQ(roda({QStringLiteral("--init-db")}, {}).first, 0);

    // The arguments are split at single spaces, with no handling of quotes, so the README's
    // command must not need any.
    const auto [codigo, saida] = roda(m.captured(2).split(QLatin1Char(' ')), m.captured(1));
    EXPECT_EQ(codigo, 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("TIPO_CUPOM = 3"))) << saida.toStdString();

    // A cashier may not change it, and a value outside the four layouts is refused.
    EXPECT_EQ(roda({"--tipo-cupom", "1", "--empresa", "1", "--usuario", "CAIXA"}, QStringLiteral("caixa")).first, 2);
    // Run as ADMIN, so that the refusal comes from the value 7 and not from the user's rights.
    EXPECT_EQ(roda({"--tipo-cupom", "7", "--empresa", "1", "--usuario", "ADMIN"}, QStringLiteral("admin")).first, 2);

    // Read after both refused attempts, so the 3 also shows that neither of them changed the
    // company.
    QSqlDatabase db = inst.module().Connection();
    EXPECT_EQ(sql::scalar(db, QStringLiteral("select TIPO_CUPOM from GERENCIADOR where COD_GERENCIADOR = 1")).toInt(), 3);
}

} // namespace
} // namespace tkavlo::test
