/*
 * Runs the searches for products, customers, representatives and payment forms straight against
 * the fixture's database, without opening the search windows. Each result is reduced to one column
 * of strings and compared with an expected list, so the order of the rows is checked along with
 * their number. The table-driven tests name the failing case in their message. The last test feeds
 * in texts full of wildcards and SQL signs and compares row counts taken before and after.
 */
#include "tests/shell/ShellFixture.h"

#include "data/Sql.h"
#include "till/PesquisaEmpresas.h"
#include "till/PesquisaFormasDePagamento.h"
#include "till/PesquisaProdutos.h"

namespace tkavlo::test {
namespace {

// Keeps the order and any repeated values, so a row found twice or sorted differently makes a
// comparison fail.
QStringList column(const QList<sql::Row> &rows, const char *name)
{
    QStringList out;
    for (const sql::Row &r : rows)
        out << r.value(QString::fromLatin1(name)).toString();
    return out;
}

class PesquisaQueriesTest : public ShellFixture {};

TEST_F(PesquisaQueriesTest, ProductSearchMatchesByCriterionOnlyActiveProductsOfKindOne)
{
    using P = TfrmPesquisaProdutos;
    struct Case {
        int criterio;
        const char *texto;
        QStringList codigos;
    };
    // A code is matched anywhere within it: "12" finds 12, 120 and 312. A description is matched
    // from its beginning, which is why DESCAFEINADO stays out. The lists are in result order, so
    // "CAF" must give 2 before 1.
    const Case cases[] = {
        // CAFE GOURMET is inactive, "CAFE - SERVICO" is of kind 2, DESCAFEINADO only contains CAF.
        {P::Descricao, "CAF", {"2", "1"}},
        {P::Descricao, "caf", {}},              // case-sensitive, as the database compares
        {P::Descricao, "CAFE T", {"1"}},
        {P::Codigo, "12", {"12", "120", "312"}},
        {P::Codigo, "312", {"312"}},
        {P::ClasFiscal, "0901", {"1", "2"}},
        {P::ClasFiscal, "2202", {"6"}},
        {P::Descricao, "AZEITE", {}},           // company 2's product
        {P::Codigo, "1001", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(column(P::busca(db(), QStringLiteral("1"), c.criterio, QString::fromUtf8(c.texto)), "COD_PRODUTO"),
                  c.codigos)
            << c.criterio << " " << c.texto;
    // The counterpart of the two company 2 cases above: the product exists and is found for its
    // own company, so the empty results there come from the company filter.
    EXPECT_EQ(column(P::busca(db(), QStringLiteral("2"), P::Descricao, QStringLiteral("AZEITE")), "COD_PRODUTO"),
              QStringList{"1001"});
}

TEST_F(PesquisaQueriesTest, CustomerAndRepresentativeSearchKeepsToTheKindAndMatchesCpfCnpjExactly)
{
    using E = TfrmPesquisaEmpresas;
    struct Case {
        int tipo, criterio;
        const char *texto;
        QStringList codigos;
    };
    // The Cnpj criterion covers both numbers, CPF with 11 digits and CNPJ with 14, and compares
    // the whole of it: "5299822472" is Maria's number without its last digit and finds nothing.
    const Case cases[] = {
        {E::kClientes, E::Nome, "MARIA", {"2"}},
        {E::kClientes, E::Nome, "JOAO", {}},                 // a representative, not a customer
        {E::kRepresentantes, E::Nome, "JOAO", {"4"}},
        {E::kClientes, E::Nome, "CLIENTE INATIVO", {}},      // STATUS 1
        {E::kClientes, E::Fantasia, "PADARIA", {"3"}},
        {E::kClientes, E::Cnpj, "52998224725", {"2"}},
        {E::kClientes, E::Cnpj, "529.982.247-25", {}},       // digits only
        {E::kClientes, E::Cnpj, "5299822472", {}},           // no prefix match
        {E::kClientes, E::Cnpj, "45678901000175", {"3"}},
        {E::kRepresentantes, E::Cnpj, "11144477735", {"5"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(column(E::busca(db(), c.tipo, c.criterio, QString::fromUtf8(c.texto)), "COD_EMPRESA"), c.codigos)
            << c.tipo << " " << c.criterio << " " << c.texto;
}

TEST_F(PesquisaQueriesTest, AlphanumericCnpjIsFoundHoweverItsLettersAreTyped)
{
    using E = TfrmPesquisaEmpresas;
    // Customer 3 gets a number with letters, stored in capitals. Small and mixed letters must find
    // it as well, unlike the product description, where case matters.
    sql::updateRows(db(), QStringLiteral("EMPRESAS"), {{"CPF_CNPJ", QStringLiteral("12ABC34501DE35")}}, {{"COD_EMPRESA", 3}});
    for (const char *texto : {"12ABC34501DE35", "12abc34501de35", "12AbC34501dE35"})
        EXPECT_EQ(column(E::busca(db(), E::kClientes, E::Cnpj, QString::fromUtf8(texto)), "COD_EMPRESA"), QStringList{"3"})
            << texto;
}

TEST_F(PesquisaQueriesTest, PaymentFormSearchOffersTheChosenCompanysFormsByDescription)
{
    // The text breaks off inside CREDITO, so a beginning is enough to find both cards, and they
    // come sorted by description.
    const QList<sql::Row> rows = TfrmPesquisaFormasDePagamento::busca(db(), QStringLiteral("1"), QStringLiteral("CARTAO DE C"));
    EXPECT_EQ(column(rows, "DESCRICAO"),
              (QStringList{"CARTAO DE CREDITO MASTERCARD", "CARTAO DE CREDITO VISA"}));
    EXPECT_EQ(column(rows, "COD_GERENCIADOR"), (QStringList{"1", "1"}));
}

TEST_F(PesquisaQueriesTest, HostileSearchTextsFindNothingAndChangeNothing)
{
    // A table name cannot be a bound parameter, so it is put into the statement's text; only the
    // three literals below are passed.
    const auto count = [this](const char *table) {
        return sql::scalar(db(), QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
    };
    const int produtos = count("PRODUTOS"), empresas = count("EMPRESAS"), formas = count("FORMAS_PAGAMENTO");
    // "%" and "_" are wildcards of LIKE: read as such, "%" would match everything and "C_FE" would
    // match CAFE. The quoted texts would end the string literal if they were pasted into a
    // statement. The last one is 300 letters long and must give an empty result, not an error.
    const QStringList hostile = {
        QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("CAF%"), QStringLiteral("%CAF"), QStringLiteral("C_FE"),
        QStringLiteral("' OR '1'='1"), QStringLiteral("\" OR \"\"=\""), QStringLiteral("1 OR 1=1"),
        QStringLiteral("'; DELETE FROM PRODUTOS; --"), QStringLiteral("X' UNION SELECT * FROM USUARIOS --"),
        QStringLiteral("\\"), QString(300, QLatin1Char('A')),
    };
    for (const QString &t : hostile) {
        // Each text goes through three criterion numbers in both searches and once through the
        // payment forms: 12 texts make 84 searches.
        for (int c : {0, 1, 2}) {
            EXPECT_TRUE(TfrmPesquisaProdutos::busca(db(), QStringLiteral("1"), c, t).isEmpty()) << c << " " << t.toStdString();
            EXPECT_TRUE(TfrmPesquisaEmpresas::busca(db(), 0, c, t).isEmpty()) << c << " " << t.toStdString();
        }
        EXPECT_TRUE(TfrmPesquisaFormasDePagamento::busca(db(), QStringLiteral("1"), t).isEmpty()) << t.toStdString();
    }
    // The same counts as before the loop show that no search has removed or added a row.
    EXPECT_EQ(count("PRODUTOS"), produtos);
    EXPECT_EQ(count("EMPRESAS"), empresas);
    EXPECT_EQ(count("FORMAS_PAGAMENTO"), formas);
}

} // namespace
} // namespace tkavlo::test
