/*
 * Checks how payments entered against an amount due are judged: whether they cover it, how much
 * change or shortfall results, and which refusal text comes back. The table-driven tests feed a
 * fresh Pagamentos per row and read the results back; an empty refusal text stands for accepted.
 * Single cases after the tables pin the wording shown to the user, and the last test covers the
 * list of means used and the lookup of their names and codes.
 */
#include "sale/Pagamentos.h"

#include <gtest/gtest.h>

namespace tkavlo::test {
namespace {

TEST(PagamentosTest, ChangeOrAmountMissing)
{
    // diferenca is paid minus due, so a negative value is a shortfall: 20.00 + 20.00 + 10.00
    // against 42.80 gives 7.20.
    struct Caso { double devido; double dinheiro, credito, debito, cheque; double diferenca; bool suficiente; };
    const Caso casos[] = {
        {5.79, 1.00, 0, 0, 0, -4.79, false},      // the sale that was once authorised with 1,00 tendered
        {5.79, 5.79, 0, 0, 0, 0, true},
        {42.80, 20.00, 0, 20.00, 10.00, 7.20, true},
        {42.80, 0, 20.00, 22.79, 0, -0.01, false},
        {0.1 + 0.2, 0.3, 0, 0, 0, 0, true},        // sums in cents, not in binary fractions
        {0, 0, 0, 0, 0, 0, true},
    };
    for (const Caso &c : casos) {
        Pagamentos p(c.devido);
        p.define(MeioPagamento::Dinheiro, c.dinheiro);
        p.define(MeioPagamento::Credito, c.credito);
        p.define(MeioPagamento::Debito, c.debito);
        p.define(MeioPagamento::Cheque, c.cheque);
        SCOPED_TRACE(c.devido);
        EXPECT_NEAR(p.diferenca(), c.diferenca, 1e-9);
        EXPECT_EQ(p.suficiente(), c.suficiente);
        // One signed column drives both checks: at -4.79 the change must be 0 and the shortfall
        // 4.79, at 7.20 the other way round.
        EXPECT_NEAR(p.troco(), c.suficiente ? c.diferenca : 0, 1e-9);
        EXPECT_NEAR(p.falta(), c.suficiente ? 0 : -c.diferenca, 1e-9);
        // No row pays more than the amount due outside cash, so here a refusal can only mean too
        // little was paid.
        EXPECT_EQ(p.recusa().isEmpty(), c.suficiente);
    }
    Pagamentos p(5.79);
    p.define(MeioPagamento::Dinheiro, 1.0);
    EXPECT_EQ(p.recusa(), QStringLiteral("O valor pago (1,00) é menor que o total a pagar (5,79): faltam 4,79. "
                                         "Informe os pagamentos que cobrem o total antes de finalizar."));
}

TEST(PagamentosTest, AChangeOfTheLargestBanknoteOrMoreIsRefused)
{
    // The limit applies to the change, not to the cash handed over: 209.99 for 10.00 leaves 199.99
    // and passes, one cent more is refused.
    struct Caso { double devido, dinheiro; bool aceito; };
    const Caso casos[] = {
        {0.01, 200.00, true},         // one note of 200 for the smallest sale
        {10.00, 209.99, true},
        {10.00, 210.00, false},       // a change of 200: a note not needed
        {0.00, 9999999.00, false},    // the sale whose quantity rounded to zero
    };
    for (const Caso &c : casos) {
        Pagamentos p(c.devido);
        p.define(MeioPagamento::Dinheiro, c.dinheiro);
        EXPECT_EQ(p.recusaPorExcesso().isEmpty(), c.aceito) << c.devido << " " << c.dinheiro;
    }
    Pagamentos p(10);
    p.define(MeioPagamento::Dinheiro, 1000);
    EXPECT_TRUE(p.recusaPorExcesso().contains("passa do total a pagar (10,00) em 990,00")) << p.recusaPorExcesso().toStdString();
}

// Change comes only out of cash: the other means together may cover at most the amount due.
TEST(PagamentosTest, ChangeComesOnlyOutOfCash)
{
    // troco is compared for accepted rows only. With 23.80 on debit, 20.00 of the 43.80 is left
    // for cash, so 50.00 gives back 30.00. Credit and cheque of 10.00 each are refused for their
    // sum, 20.00 against 18.90.
    struct Caso { const char *nome; double devido, dinheiro, credito, debito, cheque; bool aceito; double troco; };
    const Caso casos[] = {
        {"a debit of 100,00 for 18,90", 18.90, 0, 0, 100.00, 0, false, 0},
        {"credit and cheque above the amount due", 18.90, 0, 10.00, 0, 10.00, false, 0},
        {"a card for all of it, cash on top", 18.90, 20.00, 0, 18.90, 0, true, 20.00},
        {"a card for part, the change out of the cash", 43.80, 50.00, 0, 23.80, 0, true, 30.00},
        {"a cheque for the exact amount", 42.80, 0, 0, 0, 42.80, true, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Pagamentos p(c.devido);
        p.define(MeioPagamento::Dinheiro, c.dinheiro);
        p.define(MeioPagamento::Credito, c.credito);
        p.define(MeioPagamento::Debito, c.debito);
        p.define(MeioPagamento::Cheque, c.cheque);
        EXPECT_EQ(p.recusa().isEmpty(), c.aceito) << p.recusa().toStdString();
        // Each row covers its amount due, so a text from recusa must come from the change rule and
        // agree with recusaDoTroco.
        EXPECT_EQ(p.recusaDoTroco().isEmpty(), c.aceito);
        if (c.aceito) {
            EXPECT_NEAR(p.troco(), c.troco, 1e-9);
        }
    }
    Pagamentos p(18.90);
    p.define(MeioPagamento::Debito, 100.00);
    EXPECT_EQ(p.recusa(), QStringLiteral("O valor em cartão, cheque ou outra forma (100,00) é maior que o total a pagar "
                                         "(18,90): o troco só é dado em dinheiro. Informe no máximo 18,90 fora do dinheiro."));
}

TEST(PagamentosTest, TheMeansUsedWithTheirNfceCodes)
{
    // define sets a means and soma adds to it, so 30 and 20 become one cash entry of 50. Cash is
    // listed first although debit was entered first, and unused means are left out.
    Pagamentos p(60);
    p.define(MeioPagamento::Debito, 10);
    p.soma(MeioPagamento::Dinheiro, 30);
    p.soma(MeioPagamento::Dinheiro, 20);
    const QList<Pagamento> l = p.lista();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].meio, MeioPagamento::Dinheiro);
    EXPECT_DOUBLE_EQ(l[0].valor, 50);
    EXPECT_EQ(l[1].meio, MeioPagamento::Debito);
    struct Nome { const char *nome; std::optional<MeioPagamento> meio; const char *tPag; };
    for (const Nome &n : {Nome{"dinheiro", MeioPagamento::Dinheiro, "01"}, Nome{"cheque", MeioPagamento::Cheque, "02"},
                          Nome{"Credito", MeioPagamento::Credito, "03"}, Nome{"debito", MeioPagamento::Debito, "04"},
                          Nome{"pix", std::nullopt, ""}}) {
        EXPECT_EQ(meioPorNome(QString::fromLatin1(n.nome)), n.meio) << n.nome;
        // An unknown name has no means, and reading the empty optional would be undefined.
        if (n.meio) {
            EXPECT_EQ(codigoTPag(*n.meio), QString::fromLatin1(n.tPag));
        }
    }
}

} // namespace
} // namespace tkavlo::test
