// "tkavlo --vender" for demo company 2 (regime normal, SP) issuing NFC-e: IBS/CBS on every item
// and in the totals, valid with the PL_010e package, authorised by a sefaz-sim that applies the
// reform's rules; a product whose classification cannot be declared is refused before a number
// is drawn; an authorisation under a status the till does not know is recorded once.
#include "tests/checkout/NfceFixture.h"

#include "app/VendaHeadless.h"
#include "checkout/EmissaoNfce.h"
#include "checkout/EstradaNfce.h"
#include "checkout/SaleNfceState.h"
#include "checkout/ServiceOverride.h"
#include "data/DemoData.h"
#include "fiscal/exchange/Validador.h"

#include "PrintTestKit.h"
#include "data/Sql.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tkavlo::test {
namespace {

namespace fs = std::filesystem;
namespace teste = fiscal::exchange::teste;

const int kEmpresa = demo::kEmpresaNormal;

// Two products of company 2: the olive oil without a classification of its own (the default
// 000001), the cheese classified as food with a 60 % reduction (200034).
const QByteArray kRoteiro = R"({"empresa": 2, "usuario": "CAIXA", "cpf": "",
  "itens": [{"codigo": "7891000010013", "quantidade": "2"}, {"produto": 1002, "quantidade": "0,5"}],
  "pagamentos": [{"forma": "dinheiro", "valor": "200,00"}]})";

double numero(const QString &xml, const QString &tag)
{
    const QRegularExpressionMatch m = QRegularExpression("<" + tag + ">([0-9.]+)</" + tag + ">").match(xml);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// The PL_010e package, with the event schemas of the package before it (PL_010e has none), as
// the installation keeps them; the installation and sefaz-sim of the test use it.
struct PacotePl010e {
    PacotePl010e()
    {
        static const fs::path pasta = [] {
            const fs::path p = teste::pastaTemporaria("schemas-pl010e");
            fs::create_directories(p);
            const auto copiar = fs::copy_options::overwrite_existing;
            for (const auto &e : fs::directory_iterator(SCHEMAS_ANTERIORES))
                fs::copy_file(e.path(), p / e.path().filename(), copiar);
            for (const auto &e : fs::directory_iterator(SCHEMAS_PL010E))
                fs::copy_file(e.path(), p / e.path().filename(), copiar);
            return p;
        }();
        ::setenv("TKAVLO_SCHEMAS_TESTE", pasta.c_str(), 1);
    }
};

class VenderIbsCbsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerNfceRoad({});
        // Company 2 issues NFC-e with a certificate of its own CNPJ, at the simulator for SP.
        const std::string cnpj = demo::kCnpjEmpresaNormal;
        const fs::path pfx = teste::emitirCliente(fs::path(nfce.home().toStdString()) / "Certificados" / "paulista.pfx",
                                                  "COMERCIAL PAULISTA DE ALIMENTOS S.A.:" + cnpj,
                                                  "otherName:2.16.76.1.3.3;PRINTABLESTRING:" + cnpj, "5A17C0DE02", 365,
                                                  "pin-demo2");
        ASSERT_TRUE(fs::exists(pfx));
        sql::updateRows(db(), QStringLiteral("GERENCIADOR"),
                        {{"TIPO_CUPOM", 1}, {"CERTIFICADO_SERIE", QStringLiteral("5A17C0DE02")},
                         {"CERTIFICADO_PIN", QStringLiteral("pin-demo2")},
                         {"TOKEN_NFCE", QStringLiteral("0123456789ABCDEF0123456789ABCDEF")}},
                        {{"COD_GERENCIADOR", kEmpresa}});
        sql::updateRows(db(), QStringLiteral("PRODUTOS"), {{"CCLASSTRIB", QStringLiteral("200034")}},
                        {{"COD_PRODUTO", 1002}});
        checkout::gravarServicosComAutoridadeLocal(nfce.home(), QStringLiteral("SP"), true,
                                                   QStringLiteral("https://127.0.0.1:%1/ws").arg(nfce.sim().porta()));
    }
    void TearDown() override { setEstradaNfce({}); }
    QSqlDatabase db() { return nfce.db(); }
    QJsonObject vende(int &codigo)
    {
        const ResultadoVender r = vender(db(), RoteiroVenda::ler(kRoteiro), QStringLiteral("caixa"));
        codigo = r.codigoSaida();
        return QJsonDocument::fromJson(r.json()).object();
    }
    QString documento(const QJsonObject &r)
    {
        QFile xml(nfce.home() + QStringLiteral("/Danfes/") + QDate::currentDate().toString(QStringLiteral("yyyyMM"))
                  + QStringLiteral("/NFCe/") + r.value("chave").toString() + QStringLiteral("-nfe.xml"));
        return xml.open(QIODevice::ReadOnly) ? QString::fromUtf8(xml.readAll()) : QString();
    }
    int nfces() { return nfce.contar(QStringLiteral("select count(*) from NFCE where COD_GERENCIADOR = 2")); }

    PacotePl010e pacote;
    NfceInstallation nfce{"100"};
};

TEST_F(VenderIbsCbsTest, CompanyInTheRegimeNormalDeclaresIbsCbsAndIsAuthorised)
{
    int codigo = -1;
    const QJsonObject r = vende(codigo);
    ASSERT_EQ(codigo, 0) << QJsonDocument(r).toJson().toStdString();
    EXPECT_EQ(r.value("situacao").toString(), QStringLiteral("autorizada"));
    EXPECT_EQ(r.value("cstat").toInt(), 100);
    const QString xml = documento(r);
    ASSERT_TRUE(xml.contains("<nfeProc")) << "the authorised document";
    EXPECT_TRUE(xml.contains("<CRT>3</CRT>"));

    // Every item carries its classification; the cheese its reduced rates.
    EXPECT_EQ(xml.count("<IBSCBS>"), 2);
    EXPECT_TRUE(xml.contains("<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS>"));
    EXPECT_TRUE(xml.contains("<IBSCBS><CST>200</CST><cClassTrib>200034</cClassTrib><gIBSCBS>"));
    EXPECT_TRUE(xml.contains("<gIBSUF><pIBSUF>0.1000</pIBSUF><gRed><pRedAliq>60.0000</pRedAliq>"
                             "<pAliqEfet>0.0400</pAliqEfet></gRed>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<gCBS><pCBS>0.9000</pCBS><gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.3600</pAliqEfet>"));
    // The totals: the base is the sale less its ICMS (no PIS, COFINS or discount here), and the
    // IBS and the CBS stay out of vNF in 2026.
    const int tot = xml.indexOf("<IBSCBSTot>");
    ASSERT_GT(tot, xml.indexOf("</ICMSTot>"));
    const QString totais = xml.mid(tot);
    EXPECT_NEAR(numero(totais, "vBCIBSCBS"), numero(xml, "vNF") - numero(xml.mid(xml.indexOf("<ICMSTot>")), "vICMS"), 1e-9);
    EXPECT_NEAR(numero(xml, "vNF"), 145.75, 1e-9) << "2 x 42,90 + 0,5 x 119,90";
    EXPECT_NEAR(numero(totais, "vIBS"), numero(totais, "vIBSUF") + numero(totais, "vIBSMun"), 1e-9);
    EXPECT_GT(numero(totais, "vCBS"), 0);

    // Valid with the package that carries the groups.
    try {
        fiscal::exchange::validarNFe(xml.toStdString(), SCHEMAS_PL010E);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }

    // Nothing of it on paper: the DANFE total is the sale's.
    const QString danfe = pdfText(r.value("pdf").toString());
    EXPECT_TRUE(danfe.contains(QRegularExpression("VALOR TOTAL R\\$ +145,75"))) << danfe.toStdString();
    EXPECT_FALSE(danfe.contains("IBS")) << danfe.toStdString();
    EXPECT_FALSE(danfe.contains("CBS"));
}

TEST_F(VenderIbsCbsTest, AClassificationNotAllowedInNfceIsRefusedBeforeANumberIsDrawn)
{
    sql::updateRows(db(), QStringLiteral("PRODUTOS"), {{"CCLASSTRIB", QStringLiteral("000002")}}, {{"COD_PRODUTO", 1002}});
    int codigo = -1;
    const QJsonObject r = vende(codigo);
    EXPECT_EQ(codigo, 2);
    EXPECT_TRUE(r.value("mensagem").toString().contains(
        QStringLiteral("Produto 1002 - QUEIJO PARMESAO KG: classificação tributária do IBS/CBS 000002 não "
                       "permitida na NFC-e.")))
        << r.value("mensagem").toString().toStdString();
    EXPECT_EQ(nfces(), 0) << "no number drawn";
    EXPECT_EQ(nfce.contar(QStringLiteral("select count(*) from CUPOM where COD_GERENCIADOR = 2")), 0)
        << "no sale left behind";
    EXPECT_EQ(nfce.sim().requisicoes("enviNFe"), 0);
}

// An authority that answers a status code the till does not know, with a protocol number, the
// document's digest and a message: the sale is authorised once, the message kept and shown.
TEST_F(VenderIbsCbsTest, AnAuthorisationUnderAnUnknownStatusIsRecordedOnce)
{
    nfce.sim().definirCenario("autoriza:160:7:Mensagem de teste da SEFAZ ao emissor");
    int codigo = -1;
    const QJsonObject r = vende(codigo);
    ASSERT_EQ(codigo, 0) << QJsonDocument(r).toJson().toStdString();
    EXPECT_EQ(r.value("situacao").toString(), QStringLiteral("autorizada"));
    EXPECT_TRUE(r.value("mensagem").toString().contains("Mensagem de teste da SEFAZ ao emissor"))
        << r.value("mensagem").toString().toStdString();
    EXPECT_EQ(nfces(), 1) << "no second number";
    EXPECT_EQ(nfce.sim().requisicoes("enviNFe"), 1);
    const sql::Row linha = sql::select(db(), "select * from NFCE where COD_GERENCIADOR = 2").value(0);
    EXPECT_EQ(linha.value("STATUS").toInt(), 1);
    EXPECT_FALSE(linha.value("NOTA_FISCAL_PROTOCOLO").toString().isEmpty());
    EXPECT_EQ(nfce.contar(QStringLiteral("select count(*) from FLUXO_DE_CAIXA where COD_GERENCIADOR = 2")), 1);
    const QString xml = documento(r);
    EXPECT_TRUE(xml.contains("<cStat>160</cStat>")) << "the authority's own protocol is kept";
    EXPECT_TRUE(xml.contains("<cMsg>7</cMsg><xMsg>Mensagem de teste da SEFAZ ao emissor</xMsg>"));
}

} // namespace
} // namespace tkavlo::test

namespace tkavlo::test {
namespace {

// The same status without a protocol number is no verdict: never recorded as a rejection (which
// would let the sale go again under a new number), the row left for the consultation.
TEST_F(VenderIbsCbsTest, AnUnknownStatusWithoutAProtocolIsNoRejection)
{
    nfce.sim().definirCenario("rejeicao:160:Status novo da SEFAZ");
    int codigo = -1;
    const QJsonObject r = vende(codigo);
    EXPECT_EQ(codigo, 2) << QJsonDocument(r).toJson().toStdString();
    EXPECT_EQ(r.value("situacao").toString(), QStringLiteral("indefinida"));
    const QList<sql::Row> linhas = sql::select(db(), "select * from NFCE where COD_GERENCIADOR = 2");
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(checkout::situacaoDaLinha(linhas.first()), checkout::SituacaoNfce::Indefinida);
}

} // namespace
} // namespace tkavlo::test
