/*
 * Checks the plain sales receipt in its roll and A4 forms, from the single text lines up to the
 * exported PDF. Fixed company and sale records go into pprCupom or pprCupomA4 together with a
 * clock, and the resulting report is exported and its text read back, or rendered to inspect its
 * draw operations. One test takes the company from a test installation's database instead of the
 * sample record.
 */
#include "reports/BrazilianMasks.h"
#include "reports/ReportError.h"
#include "reports/cupom/Cupom.h"
#include "reports/cupom/CupomTextos.h"

#include "PrintTestKit.h"
#include "tests/support/TestInstallation.h"
#include "data/Conecta.h"
#include "data/Sql.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tkavlo::reports;

namespace {

// The date and time shown on the receipt come from a clock passed in as a function, so a fixed
// moment makes the expected texts stable.
const QDateTime kSabado(QDate(2024, 6, 15), QTime(10, 30, 5));  // a Saturday

DataRow empresa()
{
    // CEP and CNPJ are held as bare digits and get their masks when printed, while the phone is
    // printed as stored. The empty complement is deliberate data for the address line, which must
    // then end at the number.
    return DataRow{{"RAZAO_SOCIAL", "LOJA EXEMPLO LTDA"}, {"FANTASIA", "LOJA EXEMPLO"},
                   {"ENDERECO", "RUA DOS ANDRADAS"}, {"NUMERO", "100"}, {"COMPLEMENTO", ""},
                   {"BAIRRO", "CENTRO"}, {"CIDADE", "PORTO ALEGRE"}, {"UF", "RS"}, {"CEP", "90020000"},
                   {"CNPJ", "11222333000181"}, {"INSCRICAO_ESTADUAL", "0960000010"}, {"FONE1", "5133334444"},
                   {"OBSERVACAO_NFCE", "Trocas em até 7 dias com a nota."}};
}

CupomDados venda()
{
    // The figures agree with each other, so a wrong column shows up: 2,5 × 3,99 rounds to 9,98,
    // which with 1.235,50 makes the subtotal of 1.245,48. Less the discount of 10,00 that is
    // 1.235,48, and 123,55 of it is 10,00%.
    CupomDados d;
    d.gerenciador = empresa();
    d.cupom = DataRow{{"COD_CUPOM", 4711}, {"DATA_EMISSAO", QDate(2024, 6, 15)}, {"SUBTOTAL", 1245.48},
                      {"DESCONTO", 10.0}, {"VALOR_TOTAL", 1235.48}, {"VLR_APROX_IMPOSTOS", 123.55}};
    d.itens = {DataRow{{"COD_PRODUTO", 17}, {"DESCRICAO", "CAFÉ TORRADO 500G"}, {"VALOR_UNITARIO", 3.99},
                       {"QUANTIDADE", 2.5}, {"DESCONTO", 0.0}, {"VALOR_TOTAL", 9.98}},
               DataRow{{"COD_PRODUTO", 23}, {"DESCRICAO", "TELEVISOR 50 POLEGADAS"}, {"VALOR_UNITARIO", 1235.50},
                       {"QUANTIDADE", 1.0}, {"DESCONTO", 10.0}, {"VALOR_TOTAL", 1225.50}}};
    // The change arrives as finished text, so its sign and decimals appear on the receipt as given
    // here.
    d.troco = QStringLiteral("-5,00");
    d.identificacao = QStringLiteral("CPF: 123.456.789-09");
    return d;
}

// The receipt's text as a person reads it, with runs of blanks collapsed. With
// TKAVLO_KEEP_PDF set to a folder, the PDF is also copied there for a look.
QString printed(const Report &report, const QString &file)
{
    report.exportPdf(file);
    // QFile::copy leaves an existing file alone, so an earlier copy of the same name must be
    // removed to see a newer one.
    if (const QString keep = qEnvironmentVariable("TKAVLO_KEEP_PDF"); !keep.isEmpty())
        QFile::copy(file, keep + u'/' + QFileInfo(file).fileName());
    return tkavlo::test::pdfText(file).simplified();
}

} // namespace

TEST(CupomTextos, LinesOfTheCompanyRecord)
{
    DataRow g = empresa();
    EXPECT_EQ(cupom::linhaEndereco(g), QStringLiteral("Endereço: RUA DOS ANDRADAS, 100"));
    g.insert("COMPLEMENTO", "SALA 2");
    EXPECT_EQ(cupom::linhaEndereco(g), QStringLiteral("Endereço: RUA DOS ANDRADAS, 100, SALA 2"));
    EXPECT_EQ(cupom::linhaCep(g), QStringLiteral("CEP: 90020-000 - CENTRO - PORTO ALEGRE/RS"));
    EXPECT_EQ(cupom::linhaCnpj(g), QStringLiteral("CNPJ: 11.222.333/0001-81 - IE: 0960000010"));
    EXPECT_EQ(cupom::linhaFone(g), QStringLiteral("Fone: 5133334444 - PORTO ALEGRE - RS"));
    // The percentage is the tax over the total: 12,50 / 50,00 = 25,00%.
    EXPECT_EQ(cupom::linhaTributos(DataRow{{"VLR_APROX_IMPOSTOS", 12.5}, {"VALOR_TOTAL", 50.0}}),
              QStringLiteral("VLR. APROX. TRIBUTOS: R$ 12,50 (25,00%). Fonte: IBPT"));
    // A zero total has no percentage: 0,00 instead of a failure or "inf".
    EXPECT_EQ(cupom::linhaTributos(DataRow{{"VLR_APROX_IMPOSTOS", 0.0}, {"VALOR_TOTAL", 0.0}}),
              QStringLiteral("VLR. APROX. TRIBUTOS: R$ 0,00 (0,00%). Fonte: IBPT"));
}

TEST(CupomTextos, WeekdayNames)
{
    const char *expected[] = {"Domingo", "Segunda - Feira", "Terça - Feira", "Quarta - Feira",
                              "Quinta - Feira", "Sexta - Feira", "Sábado"};
    // Starting on a Sunday lines the offset up with the array. Qt numbers Sunday as day 7, not 0,
    // so the first entry is the one an indexing slip would break.
    const QDate sunday(2024, 6, 16);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(cupom::nomeDiaDaSemana(sunday.addDays(i)), QString::fromUtf8(expected[i]));
    EXPECT_EQ(cupom::linhaLocalEDia(empresa(), kSabado.date()), QStringLiteral("PORTO ALEGRE/RS - Sábado"));
}

// The temporary folder belongs to a single test and is removed with it, so the PDFs and logos of
// different tests cannot mix.
class CupomPdfTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const char *name) { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(CupomPdfTest, RollReceiptReadsAsTheSaleWasRungUp)
{
    const Report r = pprCupom(venda(), [] { return kSabado; });
    // The roll form is laid out for the printer and the A4 one for the screen, which decides the
    // device its template is measured on.
    EXPECT_EQ(r.reportTemplate().device, OutputDevice::Printer);
    EXPECT_EQ(r.reportTemplate().pageSize, QSizeF(80, 297));
    const QString text = printed(r, file("cupom.pdf"));
    for (const char *expected : {
             "LOJA EXEMPLO LTDA", "Endereço: RUA DOS ANDRADAS, 100 CEP", "CEP: 90020-000 - CENTRO - PORTO ALEGRE/RS",
             "CNPJ: 11.222.333/0001-81 - IE: 0960000010", "Fone: 5133334444 - PORTO ALEGRE - RS",
             "PORTO ALEGRE/RS - Sábado 15/06/2024 10:30:05", "Cupom Não Fiscal", "Emissão: 15/06/2024 4711",
             "CPF: 123.456.789-09", "Código Vlr.Unit Qtde Vlr Total",
             "17 CAFÉ TORRADO 500G 3,99 X 2,50 = 9,98", "1.235,50 X 1,00 = 1.225,50",
             "Valor: 1.245,48", "Desconto 10,00", "Valor Total: 1.235,48", "Troco: -5,00",
             "VLR. APROX. TRIBUTOS: R$ 123,55 (10,00%). Fonte: IBPT", "Trocas em até 7 dias com a nota."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The sale's address is the only place where 100 could be followed by a comma, so searching
    // the whole text is enough.
    EXPECT_FALSE(text.contains(QStringLiteral("100,")));  // no trailing comma after the number
}

TEST_F(CupomPdfTest, A4ReceiptShowsChangeWithCurrencyAndCityAlone)
{
    const Report r = pprCupomA4(venda(), [] { return kSabado; });
    EXPECT_EQ(r.reportTemplate().device, OutputDevice::Screen);
    const QString text = printed(r, file("cupomA4.pdf"));
    for (const char *expected : {"LOJA EXEMPLO", "Número Cupom 4711", "PORTO ALEGRE 15/06/2024 10:30:05",
                                 "Valor: R$ 1.245,48", "Desconto R$ 10,00", "Valor Total: R$ 1.235,48",
                                 "Troco: R$ -5,00", "CAFÉ TORRADO 500G 3,99 2,50 0,00 9,98",
                                 "TELEVISOR 50 POLEGADAS 1.235,50 1,00 10,00 1.225,50",
                                 "Código Vlr.Unit Qtde Desconto Vlr Total"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The A4 form shows the city by itself, without the state and weekday that the roll form
    // prints from the same record.
    EXPECT_FALSE(text.contains(QStringLiteral("Sábado")));
    EXPECT_FALSE(text.contains(QStringLiteral("PORTO ALEGRE/RS -")));
}

TEST_F(CupomPdfTest, LogoIsDrawnAndABadLogoStopsThePrint)
{
    CupomDados d = venda();
    QImage logo(120, 40, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The image must be on disk before rendering, since the record holds only its path.
    ASSERT_TRUE(logo.save(file("logo.png")));
    d.gerenciador.insert("CAMINHO_LOGOTIPO", file("logo.png"));
    const RenderedReport out = pprCupom(d, [] { return kSabado; }).render();
    bool hasImage = false;
    for (const DrawOp &op : out.pages[0].ops)
        hasImage = hasImage || (op.kind == DrawOp::Kind::Image && op.rect == QRectF(4, 2 + 1.9, 69.9, 25.4));
    EXPECT_TRUE(hasImage);

    d.gerenciador.insert("CAMINHO_LOGOTIPO", file("nao-existe.png"));
    EXPECT_THROW(pprCupom(d).exportPdf(file("sem-logo.pdf")), ReportError);
    // A failed export must leave no file behind, so that a receipt without its logo cannot be
    // mistaken for a finished one.
    EXPECT_FALSE(QFile::exists(file("sem-logo.pdf")));
}

TEST_F(CupomPdfTest, HundredItemsContinueOnFurtherRollPagesWithEveryItem)
{
    CupomDados d = venda();
    // Only the items are replaced. The totals keep the sample's values, which is harmless here
    // because the test looks at the items and at how often the total appears.
    d.itens.clear();
    for (int i = 1; i <= 100; ++i)
        d.itens.append(DataRow{{"COD_PRODUTO", 1000 + i}, {"DESCRICAO", QStringLiteral("PRODUTO NUMERO %1").arg(i)},
                               {"VALOR_UNITARIO", 1.0}, {"QUANTIDADE", 1.0}, {"VALOR_TOTAL", 1.0}});
    const QString pdf = file("cem.pdf");
    const QString text = printed(pprCupom(d), pdf);
    EXPECT_GT(tkavlo::test::pdfPageCount(pdf), 1);
    // The blank after the number matters: without it, item 1 would also be satisfied by the start
    // of a longer number.
    for (int i = 1; i <= 100; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("%1 PRODUTO NUMERO %2 ").arg(1000 + i).arg(i))) << i;
    // The total belongs to the end of the sale, so it must appear once and not at the foot of each
    // page.
    EXPECT_EQ(text.count(QStringLiteral("Valor Total:")), 1);
}

TEST_F(CupomPdfTest, DemoCompanyRowsFromTheDatabase)
{
    tkavlo::test::TestInstallation inst;
    QSqlDatabase db = inst.module().Connection();
    // The sale stays the sample one and only the company comes from the database, so the checks
    // are limited to lines built from that row.
    CupomDados d = venda();
    // The company without a complement: its address line has no trailing comma.
    d.gerenciador = tkavlo::sql::select(db, QStringLiteral("SELECT * FROM GERENCIADOR WHERE COMPLEMENTO IS NULL "
                                                           "OR COMPLEMENTO = '' ORDER BY COD_GERENCIADOR"))
                        .value(0);
    // value(0) returns an empty row when the query finds nothing, and the test stops here instead
    // of comparing blank texts.
    ASSERT_FALSE(d.gerenciador.isEmpty());
    const QString text = printed(pprCupom(d, [] { return kSabado; }), file("demo.pdf"));
    // The expected text is built from the row itself and ends in a blank after the number, so a
    // trailing comma would break the match.
    const QString endereco = QStringLiteral("Endereço: %1, %2 ").arg(d.gerenciador.value("ENDERECO").toString(),
                                                                     d.gerenciador.value("NUMERO").toString());
    EXPECT_TRUE(text.contains(endereco)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CNPJ: ") + formatCnpj(d.gerenciador.value("CNPJ").toString())));
}
