// Item tax rules, amount conversion and the engine configuration (no network).
#include <gtest/gtest.h>

#include "checkout/IdentificacaoConsumidor.h"
#include "checkout/NfceConfigurator.h"
#include "checkout/NfceFalha.h"
#include "checkout/NfceTransmitter.h"
#include "checkout/GrupoPagamentoNfce.h"
#include "checkout/NfceTaxRules.h"
#include "core/gtin.hpp"
#include "sale/LinhasPagamentoNfce.h"
#include "engine.hpp"
#include "fiscal/exchange/Erro.h"
#include "KitTeste.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tkavlo;
using namespace tkavlo::checkout;

// Checks the rules and settings that shape an NFC-e before anything is sent. The tests are mostly
// tables: a local struct holds the inputs and the expected result, and one loop feeds each row to
// the function under test, so a new rule usually means a new row. The tax tests fill a
// fiscal::ICMS or a payment group from sql::Row values; the configuration tests combine a company
// row with NfceLocalSettings and read the result from the engine or from the list of complaints.
// The last test follows a transport error through two conversions, down to the sentence shown to
// the cashier.
TEST(NfceRegras, CfopDoItem)
{
    // The inputs are QVariant because the same flag has to work as a number, as text or as null.
    // The rows expect 5405 just for a flag equal to 1: with 2 or null the item gets 5102 even
    // though CFOP_ST holds 5405.
    struct Caso {
        QVariant subst, cfopSt;
        std::string esperado;
    } casos[] = {
        {1, 5405, "5405"}, {QStringLiteral("1"), 5405, "5405"}, {1, 5403, "5403"},
        // A substitution item of a company with no CFOP_ST: 5405 all the same, never 5102.
        {1, 0, "5405"}, {1, QVariant(), "5405"},
        {0, 5405, "5102"}, {QVariant(), 5405, "5102"}, {2, 5405, "5102"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(cfopDoItem(c.subst, c.cfopSt), c.esperado) << c.subst.toString().toStdString();
}

// The codes the authority checks: the GTIN declared, the NCM of goods and of services.
TEST(NfceRegras, CodigosDoItem)
{
    // The rows of restricted circulation have a right check digit, so it is the prefix alone that
    // refuses them. For 7891000000014 the weights 1 and 3 give 7+24+9+3+3 = 46, which asks for 4;
    // ending in 5 it fails. 789100000001 has the length of a GTIN-12, but its sum of 57 asks for
    // 3, not 1.
    struct Gtin {
        const char *codigo, *declarado;
    } gtins[] = {
        {"7891000000014", "7891000000014"},  // GTIN-13 of general circulation
        {"7891000000015", "SEM GTIN"},       // wrong check digit
        {"2000012000003", "SEM GTIN"},       // in-store (weighed) code, prefix 2
        {"0200000000004", "SEM GTIN"},       // restricted prefix 02
        {"20000011", "SEM GTIN"},            // GTIN-8 of restricted circulation
        {"96385074", "96385074"},            // GTIN-8
        {"036000291452", "036000291452"},    // GTIN-12 (UPC-A)
        {"17891000000011", "17891000000011"},  // GTIN-14
        {"", "SEM GTIN"}, {"SEM GTIN", "SEM GTIN"}, {"789100000001", "SEM GTIN"}, {"ABC", "SEM GTIN"},
    };
    for (const Gtin &g : gtins)
        EXPECT_EQ(fiscal::GtinDeclarado(g.codigo), g.declarado) << g.codigo;
    // The item type is stronger than the NCM: with type 2 both eight zeros and a null column give
    // 00. With type 1 the leading zero of 09012100 has to survive, so the code is handled as text,
    // not as a number.
    struct Ncm {
        QVariant ncm, tipo;
        std::string esperado;
    } ncms[] = {
        {QStringLiteral("2101.11.10"), 1, "21011110"},  // stored with dots: its digits, not "2101.11."
        {QStringLiteral("09012100"), 1, "09012100"},
        {QStringLiteral("00000000"), 2, "00"},          // a service: the code the layout documents
        {QVariant(), 2, "00"},
    };
    for (const Ncm &n : ncms)
        EXPECT_EQ(ncmDoItem(n.ncm, n.tipo), n.esperado) << n.ncm.toString().toStdString();
}

TEST(NfceRegras, IcmsPorRegime)
{
    // One of the two codes at most is filled, and the other has to stay empty. Regime 1 fills
    // CSOSN and ignores CST; regimes 0 and 2 fill CST and ignore both CSOSN and SUBST_TRIB. A code
    // outside the accepted list gives an empty string rather than a default.
    struct Caso {
        int enquadramento;
        sql::Row item;
        std::string csosn, cst;
    } casos[] = {
        {1, {{"SUBST_TRIB", "1"}, {"CSOSN", "102"}}, "500", ""},  // substitution wins over the item's CSOSN
        {1, {{"SUBST_TRIB", "0"}, {"CSOSN", "102"}}, "102", ""},
        {1, {{"SUBST_TRIB", "0"}, {"CSOSN", "900"}}, "900", ""},
        {1, {{"SUBST_TRIB", "0"}, {"CSOSN", "104"}}, "", ""},     // outside the list: unset
        {1, {{"CSOSN", "abc"}}, "", ""},
        {0, {{"CST", 0}, {"CSOSN", "102"}}, "", "00"},
        {0, {{"CST", 60}}, "", "60"},
        {0, {{"CST", 45}}, "", ""},
        {0, {{"CST", 80}}, "", ""},
        {2, {{"CST", 41}, {"SUBST_TRIB", "1"}}, "", "41"},          // CRT 1 but CST-based item taxes
    };
    for (const auto &c : casos) {
        // A new object for each row: the test expects empty strings for codes that were not set,
        // and a value left by the previous row would hide that.
        fiscal::ICMS icms;
        icmsDoItem(c.item, c.enquadramento, icms);
        EXPECT_EQ(icms.CSOSN, c.csosn) << c.enquadramento << " " << c.item.value("CSOSN").toString().toStdString();
        EXPECT_EQ(icms.CST, c.cst) << c.enquadramento << " " << c.item.value("CST").toString().toStdString();
    }
    // Regime 2 is declared as Simples Nacional here, although icmsDoItem treats its items by CST
    // as it does for regime 0. The two mappings are separate, and a change to one must not be
    // carried over to the other.
    EXPECT_EQ(crtDaEmpresa(2), fiscal::CRT::crtSimplesNacional);
    EXPECT_EQ(crtDaEmpresa(1), fiscal::CRT::crtSimplesNacional);
    EXPECT_EQ(crtDaEmpresa(0), fiscal::CRT::crtRegimeNormal);
}

// The tax is the net value times the percentage, rounded to centavos and then held in
// ten-thousandths. For 24.90 at 18% that is 4.482, rounded to 4.48 and stored as 44800. The rate
// keeps its fraction: 17.5 is stored as 175000.
TEST(NfceRegras, IcmsProprioDoRegimeNormal)
{
    struct Caso {
        std::string cst;
        double liquido, aliquota;
        int64_t vBC, pICMS, vICMS;  // ten-thousandths
    } casos[] = {
        {"00", 18.90, 18, 189000, 180000, 34000},   // 3,402 -> 3,40
        {"20", 24.90, 18, 249000, 180000, 44800},   // 4,482 -> 4,48
        {"00", 6.75, 12, 67500, 120000, 8100},      // 0,81 exactly
        {"00", 0.25, 18, 2500, 180000, 500},        // 0,045 -> 0,05 (half up)
        {"00", 10.00, 17.5, 100000, 175000, 17500},
        {"40", 18.90, 18, 0, 0, 0},                 // exempt: nothing computed
        {"60", 18.90, 18, 0, 0, 0},
    };
    for (const auto &c : casos) {
        fiscal::ICMS icms;
        // The CST has to be set before the call, because it decides whether anything is computed:
        // with 40 and 60 the base, the rate and the tax are all expected to stay at zero.
        icms.CST = c.cst;
        calcularIcmsProprio(icms, paraDecimal4(c.liquido), c.aliquota);
        EXPECT_EQ(icms.vBC.Bruto(), c.vBC) << c.cst << " " << c.liquido;
        EXPECT_EQ(icms.pICMS.Bruto(), c.pICMS) << c.cst << " " << c.liquido;
        EXPECT_EQ(icms.vICMS.Bruto(), c.vICMS) << c.cst << " " << c.liquido;
    }
    // The item's own rate wins when it is above zero. A stored zero and a missing column both mean
    // that the item has no rate, so the second argument is used, here 18.
    EXPECT_DOUBLE_EQ(aliquotaIcms({{"ALIQ_ICMS", 12.0}}, 18.0), 12.0);
    EXPECT_DOUBLE_EQ(aliquotaIcms({{"ALIQ_ICMS", 0.0}}, 18.0), 18.0);
    EXPECT_DOUBLE_EQ(aliquotaIcms({}, 18.0), 18.0);
}

TEST(NfceRegras, OrigemEModalidadesForaDasListasFicamSemValor)
{
    // One column, ICMS_MODALIDADE, feeds two fields whose lists differ: 4 is refused for modBC,
    // which becomes -1, but kept for modBCST. The value -1 means unset; zero could not serve,
    // since 0 is a valid code in these fields.
    struct Caso {
        QVariant origem, modalidade;
        int orig, modBC, modBCST;
    } casos[] = {{0, 3, 0, 3, 3}, {2, 0, 2, 0, 0}, {3, 4, -1, -1, 4}, {QVariant(), 6, -1, -1, -1}};
    for (const auto &c : casos) {
        fiscal::ICMS icms;
        // The base is expected even in the rows where the codes are refused, so one bad column
        // doesn't stop the others. 10.5 has an exact binary form, which lets the raw value be
        // compared with 105000 without a tolerance.
        icmsDoItem({{"ORIGEM", c.origem}, {"ICMS_MODALIDADE", c.modalidade}, {"BASE_CALCULO_ICMS", 10.5f}}, 1, icms);
        EXPECT_EQ(icms.orig, c.orig);
        EXPECT_EQ(icms.modBC, c.modBC);
        EXPECT_EQ(icms.modBCST, c.modBCST);
        EXPECT_EQ(icms.vBC.Bruto(), 105000);
    }
}

TEST(NfceRegras, ValoresDoMotor)
{
    // Single-precision columns, RoundFin, then x10000 to the nearest (ties to even).
    EXPECT_EQ(valorMotor(3, QVariant(2.3456f)).Bruto(), 23460);
    // The first argument is the number of decimal places. The same 2.3456 becomes 2.346 with three
    // places and 2.35 with two, so the raw values are 23460 and 23500.
    EXPECT_EQ(valorMotor(2, QVariant(2.3456f)).Bruto(), 23500);
    // As a float 18.9 is slightly off the decimal value. Rounding to two places before scaling
    // removes that error, and the result is exactly 189000.
    EXPECT_EQ(valorMotor(2, QVariant(18.9f)).Bruto(), 189000);
    // 0.125 is exact in binary, so this is a real tie between 0.12 and 0.13 and shows which way
    // the rounding goes.
    EXPECT_EQ(valorMotor(2, QVariant(0.125)).Bruto(), 1300);  // RoundFin rounds half up
    // No decimal rounding comes first here: 1.23456 times 10000 is 12345.6, and the nearest
    // integer is 12346.
    EXPECT_EQ(paraDecimal4(1.23456).Bruto(), 12346);
    EXPECT_EQ(paraDecimal4(-1.5).Bruto(), -15000);
}

TEST(NfceConfiguracao, PassosDaConfiguracao)
{
    fiscal::NFeEngine engine;
    NfceConfigurator::applyFixedSettings(engine);
    // A document is put in the engine beforehand so that the count of zero checked after configure
    // proves that it was emptied, rather than that it had been empty from the start.
    engine.NotasFiscais.Add();
    NfceLocalSettings local;
    local.installFolder = QStringLiteral("/tmp/casa");
    local.idCSC = QStringLiteral("1");
    // The values are untidy on purpose: spaces around the serial number and the token, and the
    // state in lower case. The checks below expect them trimmed and in upper case.
    const sql::Row g{{"CERTIFICADO_SERIE", " 0A1B "}, {"CERTIFICADO_PIN", "1234"}, {"TOKEN_NFCE", "  ABC123  "},
                     {"UF", "rs"}, {"IMPRESSORA_NFCE", "Termica"}};
    // An environment nobody chose is an error, not production.
    EXPECT_THROW(NfceConfigurator().configure(engine, g, QDate(2023, 1, 31), local), LocalSettingsError);
    // The failed attempt above used the same engine and settings, so this call also shows that
    // configure can run again once the environment is filled in.
    local.ambiente = 1;
    // The folder follows the sale's launch date, not the clock.
    const NfceEngineSettings s = NfceConfigurator().configure(engine, g, QDate(2023, 1, 31), local);
    EXPECT_EQ(engine.NotasFiscais.Count(), 0u);
    EXPECT_EQ(s.monthFolder, "202301");
    EXPECT_EQ(s.saveFolder, "/tmp/casa/Danfes/202301/");
    EXPECT_EQ(s.pdfFolder, "/tmp/casa/Danfes/202301/NFCe");
    // The file is named after the key plus -nfe.xml and lies in the folder of the PDFs, one level
    // below saveFolder.
    EXPECT_EQ(s.documentPath("123"), "/tmp/casa/Danfes/202301/NFCe/123-nfe.xml");
    EXPECT_EQ(s.certificadoSerie, "0A1B");
    EXPECT_EQ(s.uf, "RS");
    EXPECT_EQ(s.printerName, "Termica");
    // The identifier given as 1 reaches the engine padded with zeros to six digits.
    EXPECT_EQ(engine.Configuracoes.Geral.IdCSC(), "000001");
    EXPECT_EQ(engine.Configuracoes.Geral.CSC(), "ABC123");
    EXPECT_EQ(engine.Configuracoes.Geral.ambiente, fiscal::TpAmb::taProducao);
    local.ambiente = 2;
    // The same engine is configured a second time, and the environment of the first call has to be
    // replaced, not kept.
    NfceConfigurator().configure(engine, g, QDate(2023, 1, 31), local);
    EXPECT_EQ(engine.Configuracoes.Geral.ambiente, fiscal::TpAmb::taHomologacao);
}

// Two companies with different CSC ids share one till: each QR code carries its company's id;
// the till's [CSC] ID_CSC serves the company whose record has none.
TEST(NfceConfiguracao, IdentificadorDoCscPorEmpresa)
{
    NfceLocalSettings local;
    local.installFolder = QStringLiteral("/tmp/casa");
    local.idCSC = QStringLiteral("000001");
    local.ambiente = 2;
    // The company's identifier is trimmed and padded like the till's: 2 becomes 000002. Null and
    // blanks alike count as absent and fall back to the till's 000001.
    struct Caso {
        QVariant idDaEmpresa;
        std::string noMotor;
    } casos[] = {{QStringLiteral("2"), "000002"}, {QStringLiteral(" 000007 "), "000007"}, {QVariant(), "000001"},
                 {QStringLiteral("  "), "000001"}};
    for (const Caso &c : casos) {
        fiscal::NFeEngine engine;
        const sql::Row g{{"TOKEN_NFCE", "ABC"}, {"UF", "RS"}, {"ID_CSC", c.idDaEmpresa}};
        NfceConfigurator().configure(engine, g, QDate(2026, 12, 1), local);
        EXPECT_EQ(engine.Configuracoes.Geral.IdCSC(), c.noMotor) << c.idDaEmpresa.toString().toStdString();
    }
    // This row lacks the other columns too, so preflight may give several messages; they are
    // joined and searched for one. Its wording points at the company's record, not at the till's
    // file, where the identifier is valid.
    const sql::Row ruim{{"ID_CSC", QStringLiteral("12X")}};
    EXPECT_TRUE(NfceConfigurator::preflight(ruim, local).join("").contains("ID_CSC no cadastro da empresa"));
}

// The payment indicator: only a form paid later (credit, bank deposit) is 1.
TEST(NfceRegras, IndicadorDoPagamento)
{
    NfceSale venda;
    venda.leiaute = LeiauteNfce::segundo(2, {}, {});
    // The order matters: esperado below is matched to these forms by position, one payment group
    // for each line of the sale.
    const int formas[] = {formapagamento::kDinheiro, formapagamento::kCheque, formapagamento::kCredito,
                          formapagamento::kDebito, formapagamento::kPix, formapagamento::kDeposito};
    for (int forma : formas)
        venda.linhasPagamento << sql::Row{{"FORMA_PAGAMENTO", forma}, {"VALOR", 1.0}};
    fiscal::Pag pag;
    pagamentosDaVenda(pag, venda, {});
    // This has to be an ASSERT, because the loop below reads six elements by index and a shorter
    // list would be read past its end.
    ASSERT_EQ(pag.detPag.size(), 6u);
    const int esperado[] = {0, 0, 1, 0, 0, 1};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(pag.detPag[i].indPag, esperado[i]) << pag.detPag[i].tPag;
}

// From the limit the consumer is named: by a CPF, or a CNPJ masked or with letters.
TEST(NfceRegras, IdentificacaoAPartirDoLimite)
{
    // The limit is passed in centavos, so 10'000 stands for 100.00, and it belongs to the range
    // that needs a document: 99.99 passes without one and 100.00 does not. A text such as 12345,
    // too short for a CPF or a CNPJ, counts as no identification.
    const struct {
        double total;
        const char *cpfCnpj;
        bool recusada;
    } casos[] = {
        {99.99, "", false},      {100.00, "", true},  {100.00, "529.982.247-25", false},
        {100.00, "11.222.333/0001-81", false},        {100.00, "12.ABC.345/01DE-35", false},
        {100.00, "12345", true}, {250.00, "  ", true},
    };
    for (const auto &c : casos)
        EXPECT_EQ(!recusaSemIdentificacao(c.total, QString::fromLatin1(c.cpfCnpj), 10'000).isEmpty(), c.recusada)
            << c.total << " " << c.cpfCnpj;
}

TEST(NfceConfiguracao, VerificacaoPreviaDoCadastro)
{
    QTemporaryDir casa;
    // The schemas are linked into the temporary folder because preflight looks for them under
    // installFolder; without the link each row below would get one more complaint.
    QFile::link(QString::fromStdString(fiscal::exchange::teste::pastaSchemas().string()), casa.filePath("Schemas"));
    NfceLocalSettings local;
    local.installFolder = casa.path();
    local.idCSC = QStringLiteral("1");
    const sql::Row bom{{"CEP", "90160093"}, {"COD_CIDADE", 4314902}, {"CERTIFICADO_SERIE", "AB"},
                       {"CERTIFICADO_PIN", "x"}, {"TOKEN_NFCE", "T"}, {"CNPJ", "11222333000181"},
                       {"UF", "RS"}, {"INSCRICAO_ESTADUAL", "0961234563"}};
    // The loop below counts complaints, so it makes sense only if the untouched row has none. The
    // test stops here otherwise.
    ASSERT_TRUE(NfceConfigurator::preflight(bom, local).isEmpty()) << NfceConfigurator::preflight(bom, local).join("|").toStdString();
    struct Caso {
        const char *coluna;
        QVariant valor;
        const char *trecho;
    } casos[] = {
        {"CEP", "90160-093", "CEP"},
        {"COD_CIDADE", QVariant(), "município"},
        {"CERTIFICADO_SERIE", " ", "série do certificado"},
        {"CERTIFICADO_PIN", "", "PIN"},
        {"TOKEN_NFCE", "  ", "CSC"},
        {"CNPJ", "11222333000180", "CNPJ"},
        {"INSCRICAO_ESTADUAL", "0961234567", "inscrição estadual"},
        {"INSCRICAO_ESTADUAL", "ISENTO", "inscrição estadual"},
        {"UF", "SC", "inscrição estadual"},  // a valid RS number is not an SC one
    };
    for (const auto &c : casos) {
        // Each case breaks one column in a new copy of the valid row, so faults do not pile up
        // from one case to the next.
        sql::Row g = bom;
        g[c.coluna] = c.valor;
        const QStringList p = NfceConfigurator::preflight(g, local);
        // Exactly one complaint is asked for: a fault in one column must not set off messages
        // about others. The ASSERT also protects first(), which needs a list that isn't empty.
        ASSERT_EQ(p.size(), 1) << c.coluna;
        EXPECT_TRUE(p.first().contains(QString::fromUtf8(c.trecho))) << p.first().toStdString();
    }
    // An empty document is accepted here, as the buyer may stay unnamed; the refusal that depends
    // on the total is a separate rule, in recusaSemIdentificacao. A mask makes no difference.
    for (const char *documento : {"", "529.982.247-25", "11222333000181"})
        EXPECT_TRUE(NfceConfigurator::preflightComprador(QString::fromUtf8(documento)).isEmpty()) << documento;
    for (const char *documento : {"529.982.247-24", "11222333000180", "1234"})
        EXPECT_EQ(NfceConfigurator::preflightComprador(QString::fromUtf8(documento)).size(), 1) << documento;
    // The till's identifier is examined here because the company row has no ID_CSC of its own.
    NfceLocalSettings semCsc = local;
    semCsc.idCSC = QStringLiteral("abc");
    EXPECT_TRUE(NfceConfigurator::preflight(bom, semCsc).join("").contains("ID_CSC"));
    NfceLocalSettings semSchemas = local;
    semSchemas.installFolder = QStringLiteral("/nao/existe");
    EXPECT_TRUE(NfceConfigurator::preflight(bom, semSchemas).join("").contains("schemas"));
}

// The NFC-e settings of travek.ini are read strictly: an environment nobody chose, or a file
// the shared INI rules would resolve silently (first section wins, comment kept in the value),
// stops the till with a message naming file, section and key. Other programs' sections of the
// shared file keep the lenient profile rules.
TEST(NfceConfiguracao, ConfiguracaoLocalAmbiguaEhRecusada)
{
    QTemporaryDir casa;
    const QString arquivo = casa.filePath(QStringLiteral("travek.ini"));
    // The base already holds [CAIXA] and [CSC], so a row that adds either of them creates a
    // repeated section. It has no [NFCE], which is why an empty remainder is refused for lack of
    // AMBIENTE.
    const QByteArray base = "[CAMINHO_BANCO]\nSERVER=\n[CAIXA]\nCOD_CAIXA=1\n[CSC]\nID_CSC=000001\n";
    // The file is written anew for each row and closed before it is read by path, so the reader
    // finds the whole content and nothing of the previous row.
    const auto ler = [&](const QByteArray &resto) {
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(base + resto);
        f.close();
        return NfceLocalSettings::read(arquivo, casa.path());
    };
    // The value is compared as text: 02 is refused although it equals 2 as a number. Repetitions
    // are found without regard to case, so ambiente counts with AMBIENTE and [nfce] with [NFCE].
    struct Recusa {
        QByteArray resto;
        QString trecho;
    } recusas[] = {
        {"", "seção [NFCE], chave AMBIENTE: não informado; informe 1 (produção) ou 2 (homologação)."},
        {"[NFCE]\nAMBIENTE=\n", "chave AMBIENTE: não informado"},
        {"[NFCE]\nAMBIENTE=3\n", "chave AMBIENTE: o valor \"3\" não é 1 nem 2"},
        {"[NFCE]\nAMBIENTE=02\n", "chave AMBIENTE: o valor \"02\" não é 1 nem 2"},
        {"[NFCE]\nAMBIENTE=homologacao\n", "o valor \"homologacao\" não é 1 nem 2"},
        {"[NFCE]\nAMBIENTE=2 ; homologação\n", "chave AMBIENTE: o valor \"2 ; homologação\" traz um comentário"},
        {"[NFCE]\nAMBIENTE=2\nambiente=1\n", "seção [NFCE], chave AMBIENTE: a chave aparece 2 vezes"},
        {"[NFCE]\nAMBIENTE=2\n[TEF]\nTERMINAL=X\n[nfce]\nAMBIENTE=1\n", "seção [NFCE], chave AMBIENTE: a seção aparece 2 vezes"},
        {"[NFCE]\nAMBIENTE=2\nCA_SERVIDORES=/etc/ca.pem # antiga\n", "seção [NFCE], chave CA_SERVIDORES: o valor"},
        {"[NFCE]\nAMBIENTE=2\n[CSC]\nID_CSC=000002\n", "seção [CSC], chave ID_CSC: a seção aparece 2 vezes"},
        {"[NFCE]\nAMBIENTE=2\n[CAIXA]\nCOD_CAIXA=2\n", "seção [CAIXA], chave COD_CAIXA: a seção aparece 2 vezes"},
    };
    for (const auto &r : recusas) {
        SCOPED_TRACE(r.resto.toStdString());
        // A try block is used instead of EXPECT_THROW because the text of the message is checked
        // as well.
        try {
            ler(r.resto);
            ADD_FAILURE() << "aceito";
        } catch (const LocalSettingsError &e) {
            const QString texto = QString::fromUtf8(e.what());
            EXPECT_TRUE(texto.startsWith(QStringLiteral("Configuração inválida em ") + arquivo + QStringLiteral(", ")))
                << texto.toStdString();
            EXPECT_TRUE(texto.contains(r.trecho)) << texto.toStdString();
        }
    }
    // These rows mark the edge of the strictness: a comment on a line of its own, spaces around
    // the key and the value, and quotes are all accepted.
    struct Aceito {
        QByteArray resto;
        int ambiente;
    } aceitos[] = {
        {"[NFCE]\nAMBIENTE=1\n", 1},
        {"[nfce]\n; demonstração\n ambiente = 2 \n", 2},
        {"[NFCE]\nAMBIENTE=\"2\"\n[TEF]\nTERMINAL=A\n[TEF]\nTERMINAL=B\n", 2},  // not the till's NFC-e settings
    };
    for (const auto &a : aceitos) {
        SCOPED_TRACE(a.resto.toStdString());
        EXPECT_EQ(ler(a.resto).ambiente, a.ambiente);
    }
}

// What the till does after a failed exchange (contingency, or a query before anything else)
// follows the kind the transport reported: a message worded differently, or one that looks
// like another kind's, changes nothing.
TEST(NfceFalhas, FalhaDeTransporteClassificadaPeloTipoNaoPeloTexto)
{
    using K = fiscal::exchange::FalhaTransporte;
    using T = FalhaTransmissao::Tipo;
    using C = FalhaNfce::Classe;
    // The error goes through two steps, first to a Tipo and then to a Classe. A missing connection
    // and a certificate problem keep their own kind; the other four become Indefinida in both
    // steps.
    const struct {
        K tipo;
        T transmissao;
        C classe;
    } casos[] = {
        {K::SemConexao, T::SemConexao, C::SemConexao},       {K::Certificado, T::Certificado, C::Certificado},
        {K::TempoEsgotado, T::Indefinida, C::Indefinida},    {K::Interrompida, T::Indefinida, C::Indefinida},
        {K::Http, T::Indefinida, C::Indefinida},             {K::RespostaInvalida, T::Indefinida, C::Indefinida},
    };
    // Several of these texts carry the codes of a different failure, and one is empty. Each is
    // paired with each kind, so a classification that read the text would fail in some pair.
    const std::string textos[] = {"\nErro Interno: 7\nErro HTTP: 0\nURL: https://sefaz/", "\nErro Interno: 60\n",
                                  "\nErro Interno: 28\n", "Erro ao obter resposta do webservice.", "", "mensagem nova"};
    for (const auto &c : casos)
        for (const std::string &texto : textos) {
            SCOPED_TRACE(static_cast<int>(c.tipo));
            SCOPED_TRACE(texto);
            // The code 35 is the same for all kinds, so it can't be what decides the class either;
            // it just has to come back in codigoTransporte.
            const FalhaTransmissao f = falhaDoTransporte(fiscal::exchange::ErroTransporte(texto, c.tipo, 35, 0));
            EXPECT_EQ(f.tipo, c.transmissao);
            EXPECT_TRUE(f.doTransporte);
            EXPECT_EQ(f.codigoTransporte, 35);
            const FalhaNfce n = falhaDaTransmissao(f, 12);
            EXPECT_EQ(n.classe, c.classe);
            // The cashier reads the till's sentence, never the transport's text.
            if (!texto.empty()) {
                // The empty text is left out because find returns position 0 for an empty string,
                // which would look like a leak.
                EXPECT_EQ(std::string(n.what()).find(texto), std::string::npos) << n.what();
            }
        }
    // A certificate this side could not open is told with its reason.
    const FalhaNfce local = falhaDaTransmissao(FalhaTransmissao(T::Certificado, QStringLiteral("PIN incorreto")), 0);
    EXPECT_EQ(local.classe, C::Certificado);
    // This failure was built from a kind and a reason, not from a transport error, and so its
    // reason may be shown, in parentheses.
    EXPECT_NE(std::string(local.what()).find("(PIN incorreto)"), std::string::npos) << local.what();
}
