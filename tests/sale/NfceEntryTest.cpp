/*
 * Exercises the sale-entry core on a test database, from freight sharing to item rows, order
 * import, customer and representative. The fixture opens an installation and fills a session with
 * its connection, till and company row; a sale is built on that session and needs inicia before it
 * takes items. Orders are written straight into the tables and then imported, and results are read
 * from the sale or, after grava, from the database. Several tests build on the state left by
 * earlier steps, so the order of their steps and table rows matters.
 */
#include "sale/RateioFrete.h"
#include "sale/SaleEntry.h"
#include "tests/support/TestInstallation.h"

#include "data/Conecta.h"
#include "data/Sql.h"
#include "settings/IniFile.h"
#include "settings/LocalSettings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

// The NFC-e entered directly (second layout) over the sale-entry core.
namespace tkavlo::test {
namespace {

TEST(RateioFreteTest, SharesAddUpToTheFreightWithTheRemainderOnTheFirstLargest)
{
    struct Caso {
        const char *nome;
        QList<double> linhas;
        double frete;
        QList<double> partes;
    };
    // Each share is the freight times the line's part of the sum, rounded to cents; the difference
    // then goes to the first of the largest lines. For 0,10 over 10, 20 and 10 the raw shares are
    // 0,025, 0,05 and 0,025. They round to 0,03, 0,05 and 0,03, which is 0,11, so the middle line
    // drops to 0,04.
    const QList<Caso> casos{
        {"three equal lines: 9,99 raised to 10,00 on the first", {30, 30, 30}, 10, {3.34, 3.33, 3.33}},
        {"proportional, nothing left over", {10, 20, 70}, 10, {1, 2, 7}},
        {"half cents round up: 0,11 lowered on the largest", {10, 20, 10}, 0.10, {0.03, 0.04, 0.03}},
        {"one line takes it all", {12.5}, 4.99, {4.99}},
        {"no freight", {30, 30}, 0, {0, 0}},
        {"lines worth nothing: the first takes it", {0, 0}, 5, {5, 0}},
        {"no lines", {}, 10, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QList<double> partes = rateio::rateiaFrete(c.linhas, c.frete);
        // A fatal check, because the loop below indexes both lists with the same counter.
        ASSERT_EQ(partes.size(), c.partes.size());
        double soma = 0;
        for (qsizetype i = 0; i < partes.size(); ++i) {
            EXPECT_NEAR(partes[i], c.partes[i], 1e-9) << "line " << i;
            soma += partes[i];
        }
        // With no lines there is nothing to carry the freight, so the sum stays 0 and cannot match
        // it.
        if (!c.linhas.isEmpty()) {
            EXPECT_NEAR(soma, c.frete, 1e-9);
        }
    }
}

class NfceEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sessao.db = inst.module().Connection();
        // Differs from till 7, the default in pedido, so a stored 7 can only have come from the
        // order.
        sessao.caixa = 3;
        sessao.caixaValido = true;
        leEmpresa();
    }
    QSqlDatabase db() { return sessao.db; }
    // The session holds the company row as it was when read. A test that updates GERENCIADOR has
    // to call this again before the sale sees the change.
    void leEmpresa()
    {
        sessao.gerenciador = sql::select(db(), QStringLiteral("select * from GERENCIADOR where COD_GERENCIADOR = 1")).value(0);
    }
    // Rings up a product by the full path: check the key, look up the price, add the item. The
    // check does not stop the test, so callers pass keys that are accepted and products that have
    // a price.
    sql::Row adiciona(SaleEntry &v, const ChaveProduto &chave, double quantidade)
    {
        const VerificacaoProduto p = v.verificaProduto(chave);
        EXPECT_TRUE(p.aceito()) << (chave.codigoDeBarras + chave.codProduto).toStdString();
        return v.adicionaItem(p.produto, quantidade, *v.precoDoProduto(p.produto));
    }
    // Reads the stored header, so the sale must have been saved with grava first.
    sql::Row nfceNoBanco(const SaleEntry &v)
    {
        return sql::select(db(), QStringLiteral("select * from NFCE where COD_NFCE = ? and COD_GERENCIADOR = 1"), {v.numero()})
            .value(0);
    }
    // An order whose lines are (product, quantity, unit price, discount); the line totals and
    // the order's TOTAL_PEDIDO as the orders window stores them.
    struct Linha {
        int produto;
        double quantidade, unitario, desconto;
    };
    // Line keys are the order number times 100 plus the line number, 4001 to 4003 for the three
    // lines of order 40, so orders do not collide while they stay under 100 lines. Totals are not
    // rounded: order 41 stores 2 * 1.2345 - 0.5 + 1 = 2.969.
    void pedido(int numero, const QList<Linha> &linhas, double frete, int caixa = 7)
    {
        double total = frete;
        int n = 0;
        for (const Linha &l : linhas) {
            const double liquido = l.quantidade * l.unitario - l.desconto;
            total += liquido;
            sql::insertRow(db(), "PEDIDOS_PRODUTOS",
                           {{"SEQUENCIAL", numero * 100 + ++n}, {"COD_PEDIDO", numero}, {"COD_GERENCIADOR", 1}, {"NRO_ITEM", n},
                            {"COD_PRODUTO", l.produto}, {"DESCRICAO", QStringLiteral("LINHA %1").arg(n)}, {"UNIDADE", "CX"},
                            {"QUANTIDADE", l.quantidade}, {"VALOR_UNITARIO", l.unitario}, {"DESCONTO", l.desconto},
                            {"VALOR_TOTAL", liquido}});
        }
        sql::insertRow(db(), "PEDIDOS", {{"SEQUENCIAL", numero}, {"COD_PEDIDO", numero}, {"COD_GERENCIADOR", 1},
                                         {"FRETE_VALOR", frete}, {"TOTAL_PEDIDO", total}, {"CAIXA", caixa}});
    }

    // Declared before the session so that it is destroyed after it, once the session has let go of
    // its copy of the connection.
    TestInstallation inst;
    Sessao sessao;
};

// Column by column, the NFCE_PRODUTOS row of a product rung up.
TEST_F(NfceEntryTest, TheItemRecordOfAProductRungUp)
{
    // A fourth decimal shows the rounding order. The price becomes 1.235 first, and 3 * 1.235 =
    // 3.705 then rounds to 3.71; multiplying the raw price would give 3.7035 and so 3.70.
    sql::updateRows(db(), "PRODUTOS", {{"VALOR_VENDA", 1.2345}}, {{"COD_PRODUTO", 2}});
    // Product 7 now carries a 13-digit barcode, yet its item must still say "SEM GTIN".
    sql::updateRows(db(), "PRODUTOS", {{"CODIGO_DE_BARRAS", "2000000000077"}}, {{"COD_PRODUTO", 7}});
    struct Caso {
        const char *nome;
        ChaveProduto chave;
        double quantidade;
        QVariant ean;
        double unitario, total, imposto;
        QString csosn;
    };
    const QList<Caso> casos{
        {"price to three places, IBPT rate of the NCM", {"7891000000021", {}}, 3, "7891000000021", 1.235, 3.71, 0.57, "102"},
        {"no GTIN: the literal, whatever barcode it carries", {{}, "7"}, 0.452, "SEM GTIN", 14.9, 6.73, 1.17, "102"},
        {"tax substitution: CSOSN 500", {"7891000000069", {}}, 2, "7891000000069", 9.49, 18.98, 6.05, "500"},
        {"the product's own rate first", {"7891000000120", {}}, 1, "7891000000120", 5.79, 5.79, 0.72, "102"},
    };
    SaleEntry v(sessao, TipoDocumento::Nfce);
    v.inicia(QString());
    int numeroItem = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const sql::Row i = adiciona(v, c.chave, c.quantidade);
        // Read back by key, so the checks see the stored columns and not the row the sale
        // returned.
        const sql::Row r = sql::select(db(), "select * from NFCE_PRODUTOS where SEQUENCIAL = ?", {i.value("SEQUENCIAL")}).value(0);
        EXPECT_EQ(r.value("COD_ITEM").toInt(), ++numeroItem);
        EXPECT_EQ(r.value("COD_NFCE").toInt(), v.numero());
        // An item rung up directly carries 1 here; an imported one carries its order's number, as
        // the import test shows.
        EXPECT_EQ(r.value("COD_CUPOM").toInt(), 1);
        EXPECT_EQ(r.value("PRODUTO_EAN").toString(), c.ean.toString());
        // Compared in single precision, so a column that keeps no more than that still matches.
        EXPECT_FLOAT_EQ(r.value("VALOR_UNITARIO").toFloat(), float(c.unitario));
        EXPECT_FLOAT_EQ(r.value("VALOR_TOTAL_PRODUTOS").toFloat(), float(c.total));
        EXPECT_FLOAT_EQ(r.value("VALOR_LIQUIDO").toFloat(), float(c.total));
        EXPECT_FLOAT_EQ(r.value("DESCONTO").toFloat(), 0.f);
        EXPECT_FLOAT_EQ(r.value("VALOR_APROX_TRIBUTOS").toFloat(), float(c.imposto));
        EXPECT_EQ(r.value("CSOSN").toString(), c.csosn);
        EXPECT_TRUE(r.value("CST").isNull()) << "Simples Nacional declares CSOSN";
    }

    // Regime normal: the CST from SIT_TRIB, no CSOSN (not even for tax substitution).
    sql::updateRows(db(), "GERENCIADOR", {{"ENQUADRAMENTO_FEDERAL", 0}}, {{"COD_GERENCIADOR", 1}});
    // The open sale has to follow the new tax regime from its next item on, without being started
    // again.
    leEmpresa();
    const sql::Row refri = adiciona(v, {"7891000000069", {}}, 1);
    EXPECT_EQ(refri.value("CST").toInt(), 500) << "SIT_TRIB 500";
    EXPECT_TRUE(refri.value("CSOSN").isNull());

    // An NCM has eight digits and this one has seven. The product check reports it as a warning.
    sql::updateRows(db(), "PRODUTOS", {{"NCM", "0901210"}}, {{"COD_PRODUTO", 1}});
    EXPECT_EQ(v.verificaProduto({"7891000000014", {}}).avisos,
              (QList<Aviso>{{false, QStringLiteral("O produto 1-CAFE TORRADO E MOIDO 500G está com NCM inválido.")}}));
}

// The order import: lines priced to cents, the order's number and till, the freight spread,
// and the totals with the other charges.
TEST_F(NfceEntryTest, AnImportedOrderSpreadsItsFreightAndTheTotalsCarryIt)
{
    sql::updateRows(db(), "PRODUTOS", {{"CODIGO_DE_BARRAS", "2000000000077"}}, {{"COD_PRODUTO", 7}});
    // Each line is worth 30, the last as 2 * 15, so the freight of 10 splits into 3.34, 3.33 and
    // 3.33.
    pedido(40, {{1, 1, 30, 0}, {4, 1, 30, 0}, {7, 2, 15, 0}}, 10);
    // An imported price is cut to cents, unlike the three places of a product rung up: 1.2345
    // becomes 1.23, two make 2.46, and the discount of 0.5 leaves 1.96.
    pedido(41, {{2, 2, 1.2345, 0.5}}, 1);
    pedido(42, {}, 0);
    SaleEntry v(sessao, TipoDocumento::Nfce);
    v.inicia(QString());
    // An item already in the sale must get none of the freight of orders imported later.
    adiciona(v, {"7891000000120", {}}, 1); // 5,79 already in the sale

    // An order without lines imports nothing and uses up no item number: the next order still
    // starts at item 2.
    EXPECT_EQ(v.importaPedido(42), 0);
    EXPECT_EQ(v.importaPedido(40), 3);
    EXPECT_EQ(v.importaPedido(41), 1);
    struct Esperado {
        int item, codCupom;
        const char *ean;
        double unitario, produtos, desconto, liquido, despesas;
    };
    const QList<Esperado> esperados{
        {1, 1, "7891000000120", 5.79, 5.79, 0, 5.79, 0},
        {2, 40, "7891000000014", 30, 30, 0, 30, 3.34},
        {3, 40, "7891000000045", 30, 30, 0, 30, 3.33},
        {4, 40, "SEM GTIN", 15, 30, 0, 30, 3.33},
        {5, 41, "7891000000021", 1.23, 2.46, 0.5, 1.96, 1},
    };
    const QList<sql::Row> itens = v.itens();
    ASSERT_EQ(itens.size(), esperados.size());
    for (qsizetype i = 0; i < itens.size(); ++i) {
        const Esperado &e = esperados[i];
        SCOPED_TRACE(e.item);
        EXPECT_EQ(itens[i].value("COD_ITEM").toInt(), e.item);
        EXPECT_EQ(itens[i].value("COD_CUPOM").toInt(), e.codCupom);
        EXPECT_EQ(itens[i].value("PRODUTO_EAN").toString(), QString::fromLatin1(e.ean));
        EXPECT_FLOAT_EQ(itens[i].value("VALOR_UNITARIO").toFloat(), float(e.unitario));
        EXPECT_FLOAT_EQ(itens[i].value("VALOR_TOTAL_PRODUTOS").toFloat(), float(e.produtos));
        EXPECT_FLOAT_EQ(itens[i].value("DESCONTO").toFloat(), float(e.desconto));
        EXPECT_FLOAT_EQ(itens[i].value("VALOR_LIQUIDO").toFloat(), float(e.liquido));
        EXPECT_FLOAT_EQ(itens[i].value("DESPESAS_ACESSORIAS").toFloat(), float(e.despesas));
    }
    EXPECT_EQ(itens[1].value("DESCRICAO_PRODUTO").toString(), QStringLiteral("LINHA 1")) << "the line's own text";
    EXPECT_EQ(itens[1].value("UNIDADE").toString(), QStringLiteral("CX"));
    EXPECT_EQ(itens[1].value("CSOSN").toString(), QStringLiteral("102"));

    // Totals: goods - discounts + other charges, each sum to cents.
    const TotaisDocumento t = v.totais();
    // Goods are 5.79 + 90 + 2.46 = 98.25 and freight is 10 + 1 = 11. With the discount of 0.5 the
    // total is 98.25 - 0.5 + 11 = 108.75.
    EXPECT_NEAR(t.produtos, 98.25, 1e-9);
    EXPECT_NEAR(t.desconto, 0.5, 1e-9);
    EXPECT_NEAR(t.despesas, 11, 1e-9);
    EXPECT_NEAR(t.total, 108.75, 1e-9);
    // The flag makes the 10 a percentage: 10% of the 30 on item 2 is 3, which takes the total from
    // 108.75 to 105.75 and the stored discount to 3.5. The freight shares stay as they were.
    v.aplicaDesconto(2, {10, true});
    EXPECT_NEAR(v.totais().total, 105.75, 1e-9);
    v.grava();
    const sql::Row nfce = nfceNoBanco(v);
    EXPECT_FLOAT_EQ(nfce.value("VALOR_TOTAL_PRODUTOS").toFloat(), 98.25f);
    EXPECT_FLOAT_EQ(nfce.value("VALOR_DESCONTO").toFloat(), 3.5f);
    EXPECT_FLOAT_EQ(nfce.value("DESPESAS_ACESSORIAS").toFloat(), 11.f);
    EXPECT_FLOAT_EQ(nfce.value("VALOR_TOTAL_NFCE").toFloat(), 105.75f);
    EXPECT_EQ(nfce.value("CAIXA").toInt(), 7) << "the till of the order imported";
}

TEST_F(NfceEntryTest, AnOrderLineWithAnotherCompanysProductIsRefusedAndNothingIsImported)
{
    // The valid line comes first, so an import that added lines as it checked them would leave one
    // item behind.
    pedido(43, {{1, 1, 18.9, 0}, {1001, 1, 42.9, 0}}, 0);  // 1001 is company 2's
    SaleEntry v(sessao, TipoDocumento::Nfce);
    v.inicia(QString());
    try {
        v.importaPedido(43);
        // Not fatal, so the item count below is still checked.
        ADD_FAILURE() << "imported";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("O produto 1001 do pedido não é cadastrado nesta empresa."));
    }
    EXPECT_EQ(v.quantidadeDeItens(), 0);
}

TEST_F(NfceEntryTest, TheCustomerMayBecomeTheBuyerAndTheRepresentativeIsRemembered)
{
    sql::insertRow(db(), "EMPRESAS", {{"COD_EMPRESA", 20}, {"COD_GERENCIADOR", 1}, {"RAZAO_SOCIAL", "CPF FORMATADO"},
                                      {"CPF_CNPJ", "529.982.247-25"}});
    // The valid CPF of the row above with its last digit changed, so just the check digits are
    // wrong.
    sql::insertRow(db(), "EMPRESAS", {{"COD_EMPRESA", 21}, {"COD_GERENCIADOR", 1}, {"RAZAO_SOCIAL", "CPF ERRADO"},
                                      {"CPF_CNPJ", "52998224726"}});
    SaleEntry v(sessao, TipoDocumento::Nfce);
    v.inicia(QStringLiteral("11144477735"));
    struct Caso {
        const char *codigo;
        QString nome;        // null: unknown
        bool comprador;
        QVariant cpfNoCabecalho;
    };
    const QVariant nulo(QMetaType(QMetaType::QString));
    // The rows run in order on one sale, and each expected CPF depends on the rows before it. Row
    // "21" expects the CPF set by "2", and "99" finds the null left by "1".
    const QList<Caso> casos{
        {"3", "PADARIA SAO JORGE LTDA", false, "11144477735"},   // a CNPJ leaves the buyer
        {"2", "MARIA APARECIDA DOS SANTOS", true, "52998224725"},
        {"21", "CPF ERRADO", false, "52998224725"},            // check digits fail: the buyer stays
        {"20", "CPF FORMATADO", true, "52998224725"},
        {"1", "CONSUMIDOR FINAL", true, nulo},                 // no document: unidentified
        {"99", QString(), false, nulo},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo);
        const ClienteDocumento r = v.defineCliente(QString::fromLatin1(c.codigo));
        // Qt treats a null and an empty string as equal, so an unknown customer has to be told
        // from one with an empty name by a separate null test.
        EXPECT_EQ(r.nome.isNull(), c.nome.isNull());
        EXPECT_EQ(r.nome, c.nome);
        EXPECT_EQ(r.comprador, c.comprador);
        EXPECT_EQ(v.cabecalho().value("CPF").toString(), c.cpfNoCabecalho.toString());
        EXPECT_EQ(v.cabecalho().value("CPF").isNull(), c.cpfNoCabecalho.isNull());
    }
    EXPECT_EQ(v.cabecalho().value("COD_CLIENTE").toInt(), 1) << "an unknown code changes nothing";

    const IniFile ini(inst.settingsFile());
    // An unknown code returns an empty name and leaves the header column null, but is still
    // written to the settings file.
    EXPECT_EQ(v.defineRepresentante(QStringLiteral("99")), QString());
    EXPECT_EQ(ini.readString(ini::Representante, ini::Codigo), QStringLiteral("99")) << "remembered even when unknown";
    EXPECT_TRUE(v.cabecalho().value("COD_REPRESENTANTE").isNull());
    EXPECT_EQ(v.defineRepresentante(QStringLiteral("5")), QStringLiteral("ANA PAULA FERREIRA"));
    v.grava();
    EXPECT_EQ(nfceNoBanco(v).value("COD_REPRESENTANTE").toInt(), 5);
    EXPECT_EQ(nfceNoBanco(v).value("COD_CLIENTE").toInt(), 1);

    // The code reaches this sale through the settings file: nobody defines a representative on it
    // before the check.
    SaleEntry seguinte(sessao, TipoDocumento::Nfce);
    seguinte.inicia(QString());
    EXPECT_EQ(seguinte.cabecalho().value("COD_REPRESENTANTE").toInt(), 5) << "the next sale starts with it";
    EXPECT_EQ(seguinte.defineRepresentante(QString()), QString());
    SaleEntry terceira(sessao, TipoDocumento::Nfce);
    terceira.inicia(QString());
    EXPECT_TRUE(terceira.cabecalho().value("COD_REPRESENTANTE").isNull()) << "an empty field forgets it";
}

// An order imported into a sale is billed once: imported again only when that sale is gone
// (deleted, or its NFC-e cancelled); the first screen, which declares no freight, refuses an
// order with freight instead of changing its total; the order's customer becomes the buyer.
TEST_F(NfceEntryTest, AnOrderIsBilledOnceWithItsFreightAndItsCustomer)
{
    pedido(50, {{1, 1, 30, 0}}, 0);
    pedido(51, {{1, 1, 53.29, 0}}, 5);
    // The order is worth 53.29 + 5 = 58.29, the total expected once its freight is declared.
    pedido(52, {{4, 2, 10, 0}}, 0);
    sql::updateRows(db(), "PEDIDOS", {{"COD_CLIENTE", 2}}, {{"COD_PEDIDO", 50}});  // MARIA, a valid CPF
    sql::updateRows(db(), "PEDIDOS", {{"COD_CLIENTE", 2}}, {{"COD_PEDIDO", 52}});
    // Turns both outcomes into text, the number of lines or the refusal message, so one field of
    // the table can describe either.
    const auto importa = [](SaleEntry &v, int pedido) -> std::string {
        try {
            return std::to_string(v.importaPedido(pedido));
        } catch (const std::exception &e) {
            return e.what();
        }
    };
    const std::string jaImportado = "já foi importado em uma venda que não foi cancelada";

    SaleEntry nfce(sessao, TipoDocumento::Nfce);
    nfce.inicia(QString());
    SaleEntry outraNfce(sessao, TipoDocumento::Nfce);
    outraNfce.inicia(QString());
    SaleEntry cupom(sessao, TipoDocumento::Cupom);
    cupom.inicia(QString());
    // The steps share three open sales and run in order, each starting from what the previous ones
    // imported, cancelled or deleted.
    struct Passo {
        const char *nome;
        SaleEntry &venda;
        int pedido;
        std::string resultado;  // lines imported, or the start of the refusal
        // Empty unless a step has to change something first; calling an empty std::function would
        // throw, hence the test before the call.
        std::function<void()> antes = {};
    } passos[] = {
        {"imported into an NFC-e", nfce, 50, "1"},
        {"again into the same sale", nfce, 50, "O pedido nº 50 " + jaImportado},
        {"into another NFC-e", outraNfce, 50, "O pedido nº 50 " + jaImportado},
        {"into a sale of the first screen", cupom, 50, "O pedido nº 50 " + jaImportado},
        {"its NFC-e cancelled: free again", outraNfce, 50, "1",
         [&] { sql::updateRows(db(), "NFCE", {{"STATUS", 2}}, {{"SEQUENCIAL", nfce.cabecalho().value("SEQUENCIAL")}}); }},
        {"the sale holding it deleted: free again", cupom, 50, "1", [&] { outraNfce.cancela(); }},
        {"freight on the first screen", cupom, 51, "O pedido nº 51 tem frete de R$ 5,00, que esta venda não declara"},
        {"the same order in an NFC-e, freight declared", outraNfce, 51, "1", [&] { outraNfce.inicia(QString()); }},
    };
    for (Passo &p : passos) {
        SCOPED_TRACE(p.nome);
        if (p.antes)
            p.antes();
        // Counted after the preparation, which may itself empty or restart the sale.
        const int itensAntes = p.venda.quantidadeDeItens();
        const std::string r = importa(p.venda, p.pedido);
        // rfind with position 0 matches only at the start, so a refusal can be given by its
        // opening words.
        EXPECT_EQ(r.rfind(p.resultado, 0), 0u) << r;
        // A leading digit marks an expected success. The cast is needed because isdigit is
        // undefined for negative char values, which accented UTF-8 text can contain.
        if (!std::isdigit(static_cast<unsigned char>(p.resultado[0]))) {
            EXPECT_EQ(p.venda.quantidadeDeItens(), itensAntes) << "a refused import adds nothing";
        }
    }
    // The last step started this sale again, so it holds order 51 alone.
    EXPECT_FLOAT_EQ(outraNfce.totais().total, 58.29f) << "the order's total, freight included";

    // The order's customer with a CPF is the buyer, as when picked on the screen.
    EXPECT_EQ(nfce.cabecalho().value("CPF").toString(), QStringLiteral("52998224725"));
    EXPECT_EQ(nfce.cabecalho().value("COD_CLIENTE").toInt(), 2);
    EXPECT_EQ(cupom.cupom().value("CPF").toString(), QStringLiteral("52998224725"));
    // This sale starts with a CPF already typed, which shows whether the import replaces it.
    SaleEntry semCliente(sessao, TipoDocumento::Cupom);
    semCliente.inicia(QStringLiteral("11144477735"));
    // The import takes the customer from the order as it stands at that moment, so the change must
    // come before it.
    sql::updateRows(db(), "PEDIDOS", {{"COD_CLIENTE", 3}}, {{"COD_PEDIDO", 52}});  // a CNPJ
    EXPECT_EQ(importa(semCliente, 52), "1");
    EXPECT_EQ(semCliente.cupom().value("CPF").toString(), QStringLiteral("11144477735")) << "a CNPJ leaves the buyer";
}

} // namespace
} // namespace tkavlo::test
