// The history's searches against the demo database, and where stored documents are found.
#include "history/HistoricoConsultas.h"
#include "history/XmlArmazenado.h"

#include "data/Conecta.h"
#include "data/DemoData.h"
#include "tests/support/TestInstallation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tkavlo;
using namespace tkavlo::history;

namespace {

// Checks that the history's searches return exactly the expected rows, in order, from a database
// seeded with NFC-e, payments, orders and quotations of two companies. SetUp dates the documents
// relative to kHoje and the tables of cases build their filters from the same day, so the results
// do not depend on when the tests run. Document numbers repeat across the companies, which makes a
// lost company filter visible. Two tests without a fixture cover the label given to a row and the
// search for a stored XML.
const QDate kHoje = QDate::currentDate();
// The four digits after the state code are year and month, 2401 here, and the XML search below
// relies on them. The nine-digit number at offset 25 is 1 in this key and 3 in the next.
const QString kChave1 = QStringLiteral("43240112345678000195650010000000011000000011");
const QString kChave3 = QStringLiteral("43240112345678000195650010000000031000000031");

class HistoricoConsultas : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Company 1: #1 authorised (paid twice in cash), #2 never transmitted, #3 pending.
        nfce(1, 1, -10, 1, "52998224725", 2, 4, kChave1, 1, 10.0);
        nfce(2, 1, -5, 2, {}, {}, 5, {}, 0, 20.0);
        nfce(3, 1, 0, 1, "11144477735", {}, {}, kChave3, 0, 30.0);
        // Same till, CPF, client and key as #1, so a search that forgot the company would return a
        // second 1.
        nfce(4, 2, 0, 1, "52998224725", 2, 4, kChave1, 1, 99.0);  // another company, same number 1
        pagamento(1, 1, 1, 1, 5.0);
        // Two cash rows of 5.00 add up to the 10.00 of #1 and make it appear twice in the search
        // by payment form.
        pagamento(1, 1, 2, 1, 5.0);
        pagamento(2, 1, 1, 3, 20.0);
        pagamento(3, 1, 1, 6, 30.0);
        pagamento(1, 2, 1, 1, 99.0);
        documento("PEDIDOS", "COD_PEDIDO", "TOTAL_PEDIDO", 1, 1, 1, -3, 1, 4);
        documento("PEDIDOS", "COD_PEDIDO", "TOTAL_PEDIDO", 2, 2, 1, 0, 2, {});
        documento("PEDIDOS", "COD_PEDIDO", "TOTAL_PEDIDO", 3, 1, 2, 0, 1, 4);
        documento("ORCAMENTOS", "COD_ORCAMENTO", "TOTAL_ORCAMENTO", 1, 1, 1, 0, 1, {});
        documento("ORCAMENTOS", "COD_ORCAMENTO", "TOTAL_ORCAMENTO", 2, 2, 1, 0, 2, 5);
        documento("ORCAMENTOS", "COD_ORCAMENTO", "TOTAL_ORCAMENTO", 3, 1, 2, 0, 1, 5);
    }

    QSqlDatabase db() { return inst.module().Connection(); }

    void nfce(int seq, int empresa, int dias, int caixa, const char *cpf, QVariant cliente, QVariant repr,
              const QString &chave, int status, double total)
    {
        // Company 1 numbers its documents by seq and the other company's get 1, so row 4 repeats
        // number 1 while its SEQUENCIAL stays unique.
        const int numero = empresa == 1 ? seq : 1;
        sql::insertRow(db(), "NFCE",
                       {{"SEQUENCIAL", seq}, {"COD_GERENCIADOR", empresa}, {"COD_CUPOM", seq}, {"COD_NFCE", numero},
                        {"DATA_LANCAMENTO", kHoje.addDays(dias)}, {"CAIXA", caixa},
                        {"CPF", cpf ? QVariant(QString::fromLatin1(cpf)) : QVariant()}, {"COD_CLIENTE", cliente},
                        {"COD_REPRESENTANTE", repr},
                        {"NOTA_FISCAL_CHAVE", chave.isEmpty() ? QVariant() : QVariant(chave)}, {"STATUS", status},
                        {"VALOR_TOTAL_NFCE", total}});
    }
    void pagamento(int nfce, int empresa, int item, int forma, double valor)
    {
        sql::insertRow(db(), "NFCE_PAGAMENTOS",
                       {{"SEQUENCIAL", ++m_seq}, {"COD_GERENCIADOR", empresa}, {"COD_NFCE", nfce}, {"ITEM", item},
                        {"FORMA_PAGAMENTO", forma}, {"VALOR", valor}});
    }
    // Serves both tables, which differ in the names of the code and total columns. The total
    // follows the number: order 2 gets 20.00 and the name CLIENTE 2.
    void documento(const char *tabela, const char *codigo, const char *total, int seq, int numero, int empresa,
                   int dias, int caixa, QVariant repr)
    {
        sql::insertRow(db(), tabela,
                       {{"SEQUENCIAL", seq}, {codigo, numero}, {"COD_GERENCIADOR", empresa},
                        {"DATA_EMISSAO", kHoje.addDays(dias)}, {"CAIXA", caixa}, {"COD_REPRESENTANTE", repr},
                        {total, 10.0 * numero}, {"OBSERVACAO_NOME", QStringLiteral("CLIENTE %1").arg(numero)}});
    }
    // Keeps order and repeats, so comparing with the expected list also checks the sorting and
    // rows listed twice.
    static QList<int> codigos(const QList<sql::Row> &rows, const char *coluna)
    {
        QList<int> r;
        for (const sql::Row &row : rows)
            r << row.value(coluna).toInt();
        return r;
    }

    // gtest builds a new fixture for each test, so the fixed SEQUENCIAL values above start over
    // with it.
    test::TestInstallation inst;
    int m_seq = 0;
};

TEST_F(HistoricoConsultas, NfceSearchesFilterByEveryBoxAndNeverListOtherCompanies)
{
    struct Caso {
        const char *nome;
        FiltroNfce filtro;
        QList<int> esperado;
    };
    // Days relative to kHoje, both ends included: f(-5, 0) takes #2 at -5 and #3 at 0 and leaves
    // out #1 at -10.
    auto f = [](int de, int ate) {
        FiltroNfce x;
        x.inicio = kHoje.addDays(de);
        x.fim = kHoje.addDays(ate);
        x.codGerenciador = 1;
        return x;
    };
    auto com = [](FiltroNfce x, auto mudar) { mudar(x); return x; };
    // Text that cannot match, such as till "1x" or a CPF longer than the column, has to give an
    // empty list, not drop the filter. Transmitted here means having a key: #3 is listed with
    // STATUS 0, while #2 has no key and is not. The CPF with SQL in it matches no row because it
    // is compared as a plain value.
    const QList<Caso> casos{
        {"período inteiro", f(-30, 0), {1, 2, 3}},
        {"período parcial, limites incluídos", f(-5, 0), {2, 3}},
        {"início depois do fim", f(0, -30), {}},
        {"caixa", com(f(-30, 0), [](FiltroNfce &x) { x.caixa = "1"; }), {1, 3}},
        {"caixa que não é número", com(f(-30, 0), [](FiltroNfce &x) { x.caixa = "1x"; }), {}},
        {"CPF exato", com(f(-30, 0), [](FiltroNfce &x) { x.cpf = "52998224725"; }), {1}},
        {"CPF maior que a coluna", com(f(-30, 0), [](FiltroNfce &x) { x.cpf = "529982247251234"; }), {}},
        {"forma paga duas vezes aparece duas vezes", com(f(-30, 0), [](FiltroNfce &x) { x.formaPagamento = "1"; }), {1, 1}},
        {"forma paga uma vez", com(f(-30, 0), [](FiltroNfce &x) { x.formaPagamento = "6"; }), {3}},
        {"somente transmitidos", com(f(-30, 0), [](FiltroNfce &x) { x.somenteTransmitidos = true; }), {1, 3}},
        {"cliente", com(f(-30, 0), [](FiltroNfce &x) { x.cliente = "2"; }), {1}},
        {"representante", com(f(-30, 0), [](FiltroNfce &x) { x.representante = "5"; }), {2}},
        {"texto como parâmetro", com(f(-30, 0), [](FiltroNfce &x) { x.cpf = "' or 1=1 --"; }), {}},
        {"outra empresa", com(f(-30, 0), [](FiltroNfce &x) { x.codGerenciador = 2; }), {1}},
    };
    for (const Caso &c : casos) {
        const QList<sql::Row> rows = pesquisaNfce(db(), c.filtro);
        EXPECT_EQ(codigos(rows, "COD_NFCE"), c.esperado) << c.nome;
        // The codes alone cannot show a stray row of company 2, whose number is 1 as well.
        for (const sql::Row &r : rows)
            EXPECT_EQ(r.value("COD_GERENCIADOR").toInt(), c.filtro.codGerenciador) << c.nome;
    }
}

TEST_F(HistoricoConsultas, OrdersAndQuotationsAreTheCurrentCompanysOnly)
{
    struct Caso {
        const char *nome;
        bool pedidos;
        FiltroPeriodo filtro;
        QList<int> esperado;
    };
    const QDate de = kHoje.addDays(-30);
    // The last two filter fields are till and representative; {} leaves them open. With "5"
    // quotation 2 is found but not quotation 1 of company 2, which has the same representative.
    // "x" must find nothing instead of being ignored.
    const QList<Caso> casos{
        {"pedidos da empresa 1", true, {de, kHoje, 1, {}, {}}, {1, 2}},
        {"pedidos por caixa", true, {de, kHoje, 1, "2", {}}, {2}},
        {"pedidos por representante", true, {de, kHoje, 1, {}, "4"}, {1}},
        {"pedidos da empresa 2", true, {de, kHoje, 2, {}, {}}, {1}},
        {"orçamentos da empresa 1", false, {de, kHoje, 1, {}, {}}, {1, 2}},
        {"orçamentos por representante", false, {de, kHoje, 1, {}, "5"}, {2}},
        {"orçamentos da empresa 2", false, {de, kHoje, 2, {}, {}}, {1}},
        {"representante que não é número", false, {de, kHoje, 1, {}, "x"}, {}},
    };
    for (const Caso &c : casos) {
        const QList<sql::Row> rows = c.pedidos ? pesquisaPedidos(db(), c.filtro) : pesquisaOrcamentos(db(), c.filtro);
        EXPECT_EQ(codigos(rows, c.pedidos ? "COD_PEDIDO" : "COD_ORCAMENTO"), c.esperado) << c.nome;
        for (const sql::Row &r : rows)
            EXPECT_EQ(r.value("COD_GERENCIADOR").toInt(), c.filtro.codGerenciador) << c.nome;
    }
}

TEST_F(HistoricoConsultas, PaymentsCarryTheDocumentCompanysFormName)
{
    // Both demo companies have a form 1: each payment row must still appear once, named by
    // the NF-e payment code it keeps (1: cash).
    const QList<sql::Row> p = pagamentosNfce(db(), 1, 1);
    // Joined on the form code alone, the two rows would match both companies' form 1 and come back
    // as four.
    ASSERT_EQ(p.size(), 2);
    for (const sql::Row &r : p) {
        EXPECT_EQ(r.value("DESCRICAO").toString(), "01 - Dinheiro");
        EXPECT_DOUBLE_EQ(r.value("VALOR").toDouble(), 5.0);
    }
    EXPECT_EQ(pagamentosNfce(db(), 2, 1).size(), 1);
}

TEST_F(HistoricoConsultas, CodeBoxesNameOnlyRegisteredWholeNumbers)
{
    EXPECT_EQ(nomeEmpresa(db(), "4").value_or("-"), "JOAO CARLOS PEREIRA");
    EXPECT_FALSE(nomeEmpresa(db(), "999"));
    // Code 4 exists, so this fails if the text is read only up to its first letter.
    EXPECT_FALSE(nomeEmpresa(db(), "4a"));
    EXPECT_EQ(nomeFormaPagamento(db(), 1, "6").value_or("-"), "PIX");
    EXPECT_FALSE(nomeFormaPagamento(db(), 1, "99"));
}

// The history labels the till's own classification of a row.
TEST(SituacaoNfce, UnresolvedDocumentsAskForAttention)
{
    using checkout::SituacaoNfce;
    struct Caso {
        sql::Row row;
        SituacaoNfce esperado;
        QString rotulo;
    };
    const QString chave = kChave1;
    // CSTAT outweighs an open STATUS: 110, 301 and 302 are denials with STATUS 0 or 3, and 778 is
    // a rejection. With an open STATUS and no CSTAT, a row with a key is pending and one without a
    // key was not sent. In the rows with STATUS 1, CONTINGENCIA 1 waits for transmission, 3 with
    // 778 was rejected, and 2 with 100 counts as authorised.
    const QList<Caso> casos{
        {{{"STATUS", 1}, {"CSTAT", 100}, {"NOTA_FISCAL_CHAVE", chave}}, SituacaoNfce::Autorizada, "Autorizada"},
        {{{"STATUS", 0}, {"NOTA_FISCAL_CHAVE", chave}}, SituacaoNfce::Indefinida, "Pendente"},
        {{{"STATUS", 3}, {"NOTA_FISCAL_CHAVE", chave}}, SituacaoNfce::Indefinida, "Pendente"},
        {{{"STATUS", 3}, {"CSTAT", 301}, {"NOTA_FISCAL_CHAVE", chave}}, SituacaoNfce::Denegada, "Denegada"},
        {{{"STATUS", 0}, {"CSTAT", 110}, {"NOTA_FISCAL_CHAVE", chave}}, SituacaoNfce::Denegada, "Denegada"},
        {{{"STATUS", 0}, {"CSTAT", 302}, {"NOTA_FISCAL_CHAVE", chave}}, SituacaoNfce::Denegada, "Denegada"},
        {{{"STATUS", 0}, {"CSTAT", 778}, {"NOTA_FISCAL_CHAVE", chave}}, SituacaoNfce::Rejeitada, "Rejeitada"},
        {{{"STATUS", 0}, {"NOTA_FISCAL_CHAVE", QVariant()}}, SituacaoNfce::NaoEnviada, "Não transmitida"},
        {{{"STATUS", 2}, {"CSTAT", 101}, {"NOTA_FISCAL_CHAVE", chave}}, SituacaoNfce::Cancelada, "Cancelada"},
        // Issued offline: concluded (STATUS 1) but authorised only once transmitted.
        {{{"STATUS", 1}, {"CONTINGENCIA", 1}, {"NOTA_FISCAL_CHAVE", chave}}, SituacaoNfce::Contingencia, "Contingência"},
        {{{"STATUS", 1}, {"CONTINGENCIA", 3}, {"CSTAT", 778}, {"NOTA_FISCAL_CHAVE", chave}},
         SituacaoNfce::ContingenciaRejeitada, "Contingência rejeitada"},
        {{{"STATUS", 1}, {"CONTINGENCIA", 2}, {"CSTAT", 100}, {"NOTA_FISCAL_CHAVE", chave}}, SituacaoNfce::Autorizada,
         "Autorizada"},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(checkout::situacaoDaLinha(c.row), c.esperado) << c.rotulo.toStdString();
        EXPECT_EQ(textoSituacao(checkout::situacaoDaLinha(c.row)), c.rotulo);
    }
    EXPECT_TRUE(pedeAtencao(SituacaoNfce::Indefinida));
    EXPECT_TRUE(pedeAtencao(SituacaoNfce::Denegada));
    EXPECT_TRUE(pedeAtencao(SituacaoNfce::ContingenciaRejeitada)) << "to be corrected and sent again";
    EXPECT_FALSE(pedeAtencao(SituacaoNfce::Autorizada));
    EXPECT_FALSE(pedeAtencao(SituacaoNfce::NaoEnviada));
    EXPECT_FALSE(pedeAtencao(SituacaoNfce::Rejeitada)) << "final: the sale is finalised again";
}

TEST(XmlArmazenado, FindsTheFileTheEngineWroteWhateverTheCase)
{
    QTemporaryDir home;
    // Creates an empty file: only its folder and name count for the search. The returned path is
    // what localizaXmlNfce has to give back.
    auto grava = [&](const QString &mes, const QString &nome) {
        QDir(home.path()).mkpath("Danfes/" + mes + "/NFCe");
        QFile f(home.path() + "/Danfes/" + mes + "/NFCe/" + nome);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    };
    const QString antigo = grava("202312", kChave1 + "-nfe.XML");   // a copy from another system
    const QString doMes = grava("202401", kChave3 + "-nfe.xml");
    // The sale's date leads to 202312 although the key says 2401, and the result keeps the
    // upper-case extension found on disk.
    EXPECT_EQ(localizaXmlNfce(home.path(), kChave1, QDate(2023, 12, 31)).value_or("-"), antigo);
    // The key's own month (2401) when the sale's month does not hold it.
    EXPECT_EQ(localizaXmlNfce(home.path(), kChave3, QDate(2024, 3, 1)).value_or("-"), doMes);
    // Sale and key both point to 202401, so the copy in 202312 is not found.
    EXPECT_FALSE(localizaXmlNfce(home.path(), kChave1, QDate(2024, 1, 5)));
    // Only builds the path, from the date and not from the key: folder 202402 does not exist here
    // and is named all the same.
    EXPECT_EQ(caminhoXmlNfce(home.path(), kChave1, QDate(2024, 2, 3)),
              home.path() + "/Danfes/202402/NFCe/" + kChave1 + "-nfe.xml");
}

} // namespace
