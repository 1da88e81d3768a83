/*
 * Checks the data layer's rounding, CPF check, highest-plus-one numbering and script runner.
 * RoundFin and validaCPF run from tables of cases with no database. The other tests use a fixture
 * that builds an empty-schema installation anew for each test, so the numbers and row counts they
 * expect start from nothing. One test ties the two halves together by comparing RoundFin with the
 * SQL expression that does the same rounding on the server.
 */
#include "data/Funcoes.h"
#include "data/DbError.h"
#include "data/Conecta.h"
#include "data/Sql.h"
#include "tests/support/TestInstallation.h"

#include <gtest/gtest.h>

using namespace tkavlo;

namespace {

// One amount rounded to n decimals. TheServerRoundsLikeRoundFin leaves expected at 0 and doesn't
// read it, because there RoundFin itself supplies the expected value.
struct RoundCase {
    int n;
    long double value;
    long double expected;
};

TEST(RoundFin, RoundsHalfUpAfterPreRounding)
{
    // The pairs sit just either side of the half: 2.3449 stays at 2.34, while 2.34499999 is close
    // enough to count as 2.345 and gives 2.35. The float casts matter, since they bring in the
    // binary error of single-precision amounts.
    const RoundCase cases[] = {
        {2, 2.345L, 2.35L},
        {2, 2.3449L, 2.34L},
        {2, 2.34499999L, 2.35L}, // lifted to the half by the pre-rounding
        {2, 0.0L, 0.0L},
        {3, 1.0005L, 1.001L},
        {2, static_cast<long double>(1.005f), 1.01L}, // single-precision 1.005 lies below the half
        {2, static_cast<long double>(2.5f * 3.99f), 9.98L},
        {2, 10.0L, 10.0L},
        {2, -2.345L, -2.35L}, // negative amounts mirror positive ones
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " V=" << static_cast<double>(c.value));
        // Values such as 2.35 have no exact binary form, so a tiny difference is allowed; it is
        // far smaller than one unit of the last decimal kept.
        EXPECT_NEAR(static_cast<double>(RoundFin(c.n, c.value)), static_cast<double>(c.expected), 1e-12);
    }
}

TEST(RoundFin, ReturnsItsInputWhenItCannotRound)
{
    // NaN differs from itself, hence isnan instead of a comparison. 1e30 is finite, but scaled by
    // 100 it is far beyond a 64-bit integer, and it must come back exactly as given.
    const long double inf = std::numeric_limits<long double>::infinity();
    EXPECT_EQ(RoundFin(2, inf), inf);
    EXPECT_TRUE(std::isnan(static_cast<double>(RoundFin(2, std::numeric_limits<long double>::quiet_NaN()))));
    EXPECT_EQ(RoundFin(2, 1e30L), 1e30L);
}

TEST(ValidaCPF, ChecksBothDigitsOfTheFirstElevenCharacters)
{
    // The first row traced: weights 10 down to 2 over 529982247 sum to 295, remainder 9 by 11, so
    // D1 = 11 - 9 = 2. Weights 11 down to 2 over 5299822472 sum to 347, remainder 6, so D2 = 5.
    // Repeated digits such as 11111111111 satisfy the same sums and are accepted.
    const std::pair<const char *, bool> cases[] = {
        {"52998224725", true},
        {"52998224724", false},      // last digit changed
        {"5299822472", false},       // ten digits
        {"529.982.247-25", false},   // punctuation is not stripped
        {"12345678909", true},       // first sum leaves remainder 1: D1 = 0
        {"11111111111", true},
        {"00000000000", true},
        {"52998224725XYZ", true},    // characters after the eleventh are ignored
        {"5299822472a", false},
        {"", false},
    };
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(validaCPF(QString::fromLatin1(text)), valid) << text;
}

class NumberingTest : public ::testing::Test {
protected:
    test::TestInstallation inst{test::TestInstallation::Database::EmptySchema};
    // Taken from inst, so it must stay declared after it: members are initialised in order of
    // declaration.
    QSqlDatabase db = inst.module().Connection();
};

TEST_F(NumberingTest, NextNumberIsHighestPlusOnePerTableOrCompany)
{
    // With no rows there is no highest value, and numbering starts at 1.
    EXPECT_EQ(maxSequencial(db, "CUPOM", "SEQUENCIAL"), 1);
    sql::insertRow(db, "CUPOM", {{"SEQUENCIAL", 41}, {"COD_CUPOM", 7}, {"COD_GERENCIADOR", 1}});
    sql::insertRow(db, "CUPOM", {{"SEQUENCIAL", 3}, {"COD_CUPOM", 8}, {"COD_GERENCIADOR", 1}});
    // The highest value counts, not the latest row: 41 and 3 give 42. Company 1 holds 7 and 8,
    // giving 9, while company 2 has no rows and gets 1.
    EXPECT_EQ(maxSequencial(db, "CUPOM", "SEQUENCIAL"), 42);
    EXPECT_EQ(maxSequencialGerenciador(db, "CUPOM", "COD_CUPOM", "1"), 9);
    EXPECT_EQ(maxSequencialGerenciador(db, "CUPOM", "COD_CUPOM", "2"), 1);
    // A highest value of 0 also starts at 1.
    sql::insertRow(db, "FLUXO_DE_CAIXA", {{"COD_FLUXO_DE_CAIXA", 0}});
    EXPECT_EQ(maxSequencial(db, "FLUXO_DE_CAIXA", "COD_FLUXO_DE_CAIXA"), 1);
}

TEST_F(NumberingTest, TheServerRoundsLikeRoundFin)
{
    // Statements that copy many rows round on the server; they must store what RoundFin gives.
    const RoundCase cases[] = {
        {2, 2.345L, 0}, {2, 2.3449L, 0}, {2, 2.34499999L, 0}, {2, 0.0L, 0}, {3, 1.0005L, 0},
        {2, static_cast<long double>(1.005f), 0}, {2, static_cast<long double>(18.9f), 0},
        {2, static_cast<long double>(2.5f * 3.99f), 0}, {3, static_cast<long double>(0.3335f), 0},
        {2, -2.345L, 0}, {2, 123456.785L, 0},
    };
    for (const auto &c : cases) {
        const double v = static_cast<double>(c.value);
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " V=" << v);
        // Seventeen significant digits carry a double through text unchanged, and the cast makes
        // the server work in binary too. A bare literal would be an exact decimal there and would
        // hide the errors near the half.
        const QString expression = QStringLiteral("cast('%1' as double precision)").arg(QString::number(v, 'g', 17));
        const double servidor =
            sql::scalar(db, QStringLiteral("select %1 from RDB$DATABASE").arg(roundFinSql(c.n, expression))).toDouble();
        // No tolerance here: both sides must produce the same double, or copied rows would differ
        // from rows rounded by the program.
        EXPECT_EQ(servidor, static_cast<double>(RoundFin(c.n, static_cast<long double>(v))));
    }
}

TEST_F(NumberingTest, NamesMustBePlainIdentifiers)
{
    // Table and field names can't be bound as parameters, so they are checked before use. The last
    // name fails only because it starts with a digit.
    EXPECT_THROW(maxSequencial(db, "CUPOM; delete from CUPOM", "SEQUENCIAL"), DbError);
    EXPECT_THROW(maxSequencial(db, "CUPOM", "SEQUENCIAL) from CUPOM --"), DbError);
    EXPECT_THROW(maxSequencialGerenciador(db, "CUPOM", "1COD", "1"), DbError);
    // A company code that is not a number matches no row.
    sql::insertRow(db, "CUPOM", {{"SEQUENCIAL", 1}, {"COD_CUPOM", 5}, {"COD_GERENCIADOR", 1}});
    // The row just stored would give 6 if the text were read as a condition; 1 shows that nothing
    // matched.
    EXPECT_EQ(maxSequencialGerenciador(db, "CUPOM", "COD_CUPOM", "1 or 1=1"), 1);
}

TEST_F(NumberingTest, RodaScriptBindsValuesAndReportsErrors)
{
    sql::insertRow(db, "CUPOM_ITENS", {{"SEQUENCIAL", 1}, {"COD_CUPOM", 1}, {"COD_GERENCIADOR", 1}, {"COD_ITEM", 1}});
    sql::insertRow(db, "CUPOM_ITENS", {{"SEQUENCIAL", 2}, {"COD_CUPOM", 1}, {"COD_GERENCIADOR", 1}, {"COD_ITEM", 2}});
    // Bound as a value, the text equals no item number and both rows stay. Spliced into the
    // statement, it would have deleted both.
    rodaScript(db, "delete from CUPOM_ITENS where COD_ITEM = ? and COD_CUPOM = ?", {QStringLiteral("1 or 1=1"), 1});
    EXPECT_EQ(sql::scalar(db, "select count(*) from CUPOM_ITENS").toInt(), 2);
    rodaScript(db, "delete from CUPOM_ITENS where COD_ITEM = ? and COD_CUPOM = ?", {2, 1});
    EXPECT_EQ(sql::scalar(db, "select count(*) from CUPOM_ITENS").toInt(), 1);
    // Caught by hand because the message is checked too: it must still name the missing table.
    try {
        rodaScript(db, "delete from TABELA_QUE_NAO_EXISTE");
        FAIL() << "expected an error";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("TABELA_QUE_NAO_EXISTE")) << e.message().toStdString();
    }
}

} // namespace
