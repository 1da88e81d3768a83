/*
 * Runs the same sale-entry scenarios on a test database for four kinds of document, with a table
 * of cases supplying the table and column names and the results that differ by kind. The fixture
 * prepares a session for till 3 of company 1; each test builds a SaleEntry on it, opens a document
 * with inicia and only then adds items. Results are checked both in what the object returns and in
 * what the tables hold, because SaleEntry also keeps running totals in memory that must match the
 * stored items.
 */
#include "sale/FechamentoVenda.h"
#include "sale/NumeroDigitado.h"
#include "sale/SaleEntry.h"
#include "tests/support/TestInstallation.h"

#include "data/Conecta.h"
#include "data/Sql.h"

#include <gtest/gtest.h>

namespace tkavlo::test {
namespace {

// One row per kind of document: where it is stored and how its rules differ.
struct Caso {
    TipoDocumento tipo;
    // Table and column names go into the SQL as text, since identifiers cannot be bound as
    // parameters.
    const char *cabecalho, *itens, *numero, *numeroItem;
    // Two decimals give 1.23, three give 1.235 and four keep 1.2345.
    double precoArredondado;  // of a price of 1,2345
    // The coffee is 37.80 less 3.78, so 34.02. The second item adds 2 x 1.23 = 2.46, or 2 x 1.235
    // = 2.47, or 2 x 1.2345 = 2.469 rounded to 2.47, which is why the totals are 36.48 or 36.49.
    double totalDoisItens;    // cafe 2 x 18,90 with 10 % off + 2 x 1,2345
    bool recusaNcmCurto;      // a 7-digit NCM
    // Where true, the net value of an item may go below zero; otherwise such a discount throws.
    bool aceitaDescontoMaiorQueItem;
    bool descontoEmTodos;     // "@"
    // The NFC-e kind has the 990-item limit whatever TIPO_CUPOM says; for the others this flag
    // decides whether the value 1 brings it in.
    bool limiteNfce;          // with the company issuing NFC-e (TIPO_CUPOM 1)
};

const Caso kCasos[] = {
    {TipoDocumento::Cupom, "CUPOM", "CUPOM_ITENS", "COD_CUPOM", "COD_ITEM", 1.23, 36.48, false, true, true, true},
    {TipoDocumento::Nfce, "NFCE", "NFCE_PRODUTOS", "COD_NFCE", "COD_ITEM", 1.235, 36.49, true, false, false, true},
    {TipoDocumento::Pedido, "PEDIDOS", "PEDIDOS_PRODUTOS", "COD_PEDIDO", "NRO_ITEM", 1.2345, 36.49, true, false, false, false},
    {TipoDocumento::Orcamento, "ORCAMENTOS", "ORCAMENTOS_PRODUTOS", "COD_ORCAMENTO", "NRO_ITEM", 1.23, 36.48, true, false, false, false},
};

class SaleEntryTest : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override
    {
        sessao.db = inst.module().Connection();
        sessao.caixa = 3;
        sessao.caixaValido = true;
        // A price with four decimals is needed to tell the rounding of the kinds apart.
        sql::updateRows(db(), QStringLiteral("PRODUTOS"), {{"VALOR_VENDA", 1.2345}}, {{"COD_PRODUTO", 2}});
        leEmpresa();
    }
    QSqlDatabase db() { return sessao.db; }
    // The session holds the company row as it was when read, so a test that changes GERENCIADOR
    // must call this again before it builds its SaleEntry.
    void leEmpresa()
    {
        sessao.gerenciador = sql::select(db(), QStringLiteral("select * from GERENCIADOR where COD_GERENCIADOR = 1")).value(0);
    }
    QString col(const char *c) const { return QString::fromLatin1(c); }
    sql::Row item(SaleEntry &v, int n)
    {
        const Caso &c = GetParam();
        return sql::select(db(), QStringLiteral("select * from %1 where %2 = ? and COD_GERENCIADOR = 1 and %3 = ?")
                                     .arg(col(c.itens), col(c.numero), col(c.numeroItem)),
                           {v.numero(), n}).value(0);
    }
    // Looks up, prices and stores one item as a scan would. The price is dereferenced unchecked,
    // so use it only with products that have one: a product priced 0 yields no price.
    sql::Row adiciona(SaleEntry &v, const QString &barras, double quantidade)
    {
        const VerificacaoProduto p = v.verificaProduto({barras, {}});
        EXPECT_TRUE(p.aceito()) << barras.toStdString();
        return v.adicionaItem(p.produto, quantidade, *v.precoDoProduto(p.produto));
    }
    // The document already holds items `primeiro` to `n`, written straight to the table (in one
    // statement, to stay fast), as another window or program would.
    void comItens(SaleEntry &v, int n, int primeiro = 1)
    {
        // NFCE_PRODUTOS is given a COD_CUPOM as well, so the column and its value are added to the
        // statement for that kind alone.
        const Caso &c = GetParam();
        const QString extra = c.tipo == TipoDocumento::Nfce ? QStringLiteral(", COD_CUPOM") : QString();
        const QString extraValor = c.tipo == TipoDocumento::Nfce ? QStringLiteral(", 1") : QString();
        // SEQUENCIAL is built from the document number so that documents in one table do not
        // collide: item 3 of document 1 gets 100003, of document 2 it gets 200003. Each arg call
        // fills the lowest-numbered markers still left, so the calls must stay in the order %1 to
        // %8.
        sql::exec(db(), QStringLiteral("execute block as declare i integer = %8; begin while (i <= %1) do begin "
                                       "insert into %2 (SEQUENCIAL, COD_GERENCIADOR, %3, %4, COD_PRODUTO, QUANTIDADE%5) "
                                       "values (:i + 100000 * %6, 1, %6, :i, 1, 1%7); i = i + 1; end end")
                            .arg(n).arg(col(c.itens), col(c.numero), col(c.numeroItem), extra)
                            .arg(v.numero()).arg(extraValor).arg(primeiro));
    }

    // Declared before sessao, so it is destroyed after it: the session lets go of its connection
    // handle while the installation still exists.
    TestInstallation inst;
    Sessao sessao;
};

TEST_P(SaleEntryTest, TheKindDecidesTablesNumberingRoundingAndTotals)
{
    const Caso &c = GetParam();
    SaleEntry v(sessao, c.tipo);
    v.inicia(QString());
    ASSERT_TRUE(v.aberta());
    // The numbering starts at 1 in a new installation, and the queries below with a fixed 1 rely
    // on it.
    EXPECT_EQ(v.numero(), 1);
    const sql::Row cabecalho = sql::select(db(), QStringLiteral("select * from %1 where %2 = 1 and COD_GERENCIADOR = 1")
                                                     .arg(col(c.cabecalho), col(c.numero))).value(0);
    EXPECT_EQ(cabecalho.value("CAIXA").toInt(), 3) << "the session's till";

    const sql::Row cafe = adiciona(v, QStringLiteral("7891000000014"), 2);
    const sql::Row po = adiciona(v, QStringLiteral("7891000000021"), 2);
    EXPECT_EQ(cafe.value(col(c.numeroItem)).toInt(), 1);
    EXPECT_EQ(po.value(col(c.numeroItem)).toInt(), 2);
    EXPECT_FLOAT_EQ(item(v, 2).value("VALOR_UNITARIO").toFloat(), float(c.precoArredondado));

    // The flag true makes the 10 a percentage: 10 % of 37.80 is 3.78, which leaves 34.02 net.
    EXPECT_TRUE(v.aplicaDesconto(1, {10, true}));
    EXPECT_FLOAT_EQ(item(v, 1).value("DESCONTO").toFloat(), 3.78f);
    EXPECT_FLOAT_EQ(item(v, 1).value(v.regras().valorLiquido).toFloat(), 34.02f);
    // A missing item is reported by the return value, not by an exception.
    EXPECT_FALSE(v.aplicaDesconto(7, {1, false})) << "no item 7";
    TotaisDocumento t = v.totais();
    EXPECT_DOUBLE_EQ(t.quantidade, 4);
    EXPECT_NEAR(t.total, c.totalDoisItens, 1e-9);
    EXPECT_DOUBLE_EQ(v.cabecalho().value(v.regras().totalCabecalho).toDouble(), t.total);

    // The closing posts the header with its totals.
    FechamentoVenda fechamento(v);
    // prepara both returns the total and writes it to the header, so the stored column is read
    // back separately.
    EXPECT_NEAR(fechamento.prepara(), c.totalDoisItens, 1e-9);
    EXPECT_NEAR(sql::scalar(db(), QStringLiteral("select %1 from %2 where %3 = 1 and COD_GERENCIADOR = 1")
                                      .arg(v.regras().totalCabecalho, col(c.cabecalho), col(c.numero))).toDouble(),
                c.totalDoisItens, 1e-4); // stored as FLOAT

    EXPECT_TRUE(v.cancelaItem(1));
    EXPECT_FALSE(v.cancelaItem(1));
    EXPECT_EQ(v.itens().size(), 1);
    // Only the second item remains: 36.48 - 34.02 = 2.46, or 2.47 for the kinds that total 36.49.
    EXPECT_NEAR(v.totais().total, c.totalDoisItens - 34.02, 1e-9);

    v.cancela();
    EXPECT_FALSE(v.aberta());
    // The whole table can be counted because this test opened no other document.
    EXPECT_EQ(sql::scalar(db(), QStringLiteral("select count(*) from %1").arg(col(c.itens))).toInt(), 0)
        << "the items go with the document";
}

TEST_P(SaleEntryTest, DiscountRulesOfTheKind)
{
    const Caso &c = GetParam();
    SaleEntry v(sessao, c.tipo);
    v.inicia(QString());
    adiciona(v, QStringLiteral("7891000000120"), 1); // leite 5,79
    if (c.aceitaDescontoMaiorQueItem) {
        // 5.79 - 10 = -4.21: the discount is stored in full, not cut at the item's value.
        v.aplicaDesconto(1, {10, false});
        EXPECT_FLOAT_EQ(item(v, 1).value(v.regras().valorLiquido).toFloat(), -4.21f);
    } else {
        EXPECT_THROW(v.aplicaDesconto(1, {10, false}), std::runtime_error);
        // The refused discount must leave the stored item as it was.
        EXPECT_FLOAT_EQ(item(v, 1).value(v.regras().valorLiquido).toFloat(), 5.79f);
        // A second discount replaces the first: net = gross - discount.
        v.aplicaDesconto(1, {1, false});
        // The net is 5.79 - 2 = 3.79; adding the discounts up would give 2.79.
        v.aplicaDesconto(1, {2, false});
        EXPECT_FLOAT_EQ(item(v, 1).value(v.regras().valorLiquido).toFloat(), 3.79f);
    }
    if (c.descontoEmTodos) {
        // An empty result means that no single item was named, which is different from text that
        // cannot be read, where ErroConversao is thrown.
        EXPECT_EQ(v.itemDoDesconto(QStringLiteral("@")), std::nullopt);
    } else {
        EXPECT_THROW(v.itemDoDesconto(QStringLiteral("@")), ErroConversao);
    }
    // Only the text is parsed, with spaces around it ignored; the document has no item 3.
    EXPECT_EQ(v.itemDoDesconto(QStringLiteral(" 3 ")), 3);
}

TEST_P(SaleEntryTest, ProductCheckReturnsTheMessagesToShow)
{
    const Caso &c = GetParam();
    // Seven digits, to trigger the NCM warning in the kinds that check the length.
    sql::updateRows(db(), QStringLiteral("PRODUTOS"), {{"NCM", QStringLiteral("0901210")}}, {{"COD_PRODUTO", 3}});
    // Stored with dots: its 8 digits are a valid NCM for every kind.
    sql::updateRows(db(), QStringLiteral("PRODUTOS"), {{"NCM", QStringLiteral("0901.21.00")}}, {{"COD_PRODUTO", 2}});
    SaleEntry v(sessao, c.tipo);
    v.inicia(QString());
    struct Leitura { ChaveProduto chave; QList<Aviso> avisos; };
    // Each key is a barcode and a product code, one of them left empty. The first flag of a
    // message tells an error (product not found) from a mere warning about its fiscal data.
    QList<Leitura> leituras{
        {{QStringLiteral("999"), {}}, {{true, QStringLiteral("Produto Não Cadastrado!")}}},
        {{QString(), QStringLiteral("abc")}, {{true, QStringLiteral("Produto Não Cadastrado!")}}},
        {{QString(21, QLatin1Char('7')), {}}, {{true, QStringLiteral("Produto Não Cadastrado!")}}},
        {{QStringLiteral("7891000000113"), {}},
         {{false, QStringLiteral("O produto 9-PRODUTO SEM CADASTRO FISCAL está sem Unidade de Medida e NCM.")}}},
        {{QString(), QStringLiteral("12")}, {}},
        {{QStringLiteral("7891000000021"), {}}, {}},
    };
    leituras << Leitura{{QStringLiteral("7891000000038"), {}},
                        c.recusaNcmCurto ? QList<Aviso>{{false, QStringLiteral("O produto 3-DESCAFEINADO SOLUVEL 100G está com NCM inválido.")}}
                                         : QList<Aviso>{}};
    for (const Leitura &l : leituras) {
        const VerificacaoProduto p = v.verificaProduto(l.chave);
        // Whole lists are compared, so an extra message or a different order fails as well.
        EXPECT_EQ(p.avisos, l.avisos) << (l.chave.codigoDeBarras + l.chave.codProduto).toStdString();
    }
    // The same product that the code 12 reached above, this time found by its barcode.
    EXPECT_EQ(v.verificaProduto({QStringLiteral("7891000000120"), {}}).produto.value("COD_PRODUTO").toInt(), 12);
    EXPECT_EQ(v.precoDoProduto(v.verificaProduto({QStringLiteral("7891000000106"), {}}).produto), std::nullopt)
        << "a product priced 0 asks for its price";
}

TEST_P(SaleEntryTest, AnNfceHoldsAtMost990Items)
{
    const Caso &c = GetParam();
    // Both rounds use one installation, so the second opens a further document beside the full one
    // of the first.
    for (int tipoCupom : {0, 1}) {
        SCOPED_TRACE(tipoCupom);
        sql::updateRows(db(), QStringLiteral("GERENCIADOR"), {{"TIPO_CUPOM", tipoCupom}}, {{"COD_GERENCIADOR", 1}});
        leEmpresa();
        SaleEntry v(sessao, c.tipo);
        v.inicia(QString());
        comItens(v, 990);
        // The NFC-e is limited in both rounds, the CUPOM only with TIPO_CUPOM 1, orders and quotes
        // in neither.
        const bool limita = c.tipo == TipoDocumento::Nfce || (c.limiteNfce && tipoCupom == 1);
        const VerificacaoProduto p = v.verificaProduto({QStringLiteral("7891000000014"), {}});
        if (limita) {
            ASSERT_EQ(p.avisos.size(), 1);
            EXPECT_TRUE(p.avisos.first().erro);
            EXPECT_TRUE(p.avisos.first().texto.contains(QStringLiteral("no máximo 990 itens"))) << p.avisos.first().texto.toStdString();
            // adicionaItem enforces the limit by itself, so a caller that ignores the message
            // still cannot store item 991.
            EXPECT_THROW(v.adicionaItem(p.produto, 1, 18.9), std::runtime_error);
            EXPECT_EQ(v.quantidadeDeItens(), 990);
        } else {
            EXPECT_TRUE(p.aceito());
            EXPECT_EQ(v.adicionaItem(p.produto, 1, 18.9).value(col(c.numeroItem)).toInt(), 991);
        }
    }
}

TEST_P(SaleEntryTest, RunningTotalsOfScansEqualTheServerSumsAtFinalisation)
{
    // Kept in memory scan by scan, the totals must be the sums the server computes from the
    // stored items: quantities and prices that round, a discount between scans, a scan
    // refused, and a scan in the same unit as its look-up.
    const Caso &c = GetParam();
    SaleEntry v(sessao, c.tipo);
    v.inicia(QString());
    // 0.335 x 18.90 is 6.3315, so a total kept without the server's rounding would drift from the
    // stored sum.
    adiciona(v, QStringLiteral("7891000000014"), 0.335);
    adiciona(v, QStringLiteral("7891000000021"), 3);
    EXPECT_TRUE(v.aplicaDesconto(1, Desconto{10, true}));
    adiciona(v, QStringLiteral("7891000000021"), 1.005);
    // registra does the look-up and the storing in one call and takes the quantity as typed, with
    // a decimal comma.
    const SaleEntry::Registro r = v.registra({QStringLiteral("7891000000014"), {}}, QStringLiteral("2,5"));
    ASSERT_TRUE(r.item.has_value());
    EXPECT_EQ(r.item->value(col(c.numeroItem)).toInt(), 4);
    // An unknown barcode comes back without an item, whereas a quantity that is not a number
    // throws. Neither may change the count or the totals.
    EXPECT_FALSE(v.registra({QStringLiteral("0000000000000"), {}}, QStringLiteral("1")).item.has_value());
    EXPECT_THROW(v.registra({QStringLiteral("7891000000014"), {}}, QStringLiteral("x")), std::exception);
    EXPECT_EQ(v.quantidadeDeItens(), 4);
    // Read before totais is called, so that the kept values are compared as the scans left them.
    const TotaisDocumento mantidos = v.ultimosTotais();
    const TotaisDocumento banco = v.totais();
    EXPECT_DOUBLE_EQ(mantidos.quantidade, banco.quantidade);
    EXPECT_DOUBLE_EQ(mantidos.produtos, banco.produtos);
    EXPECT_DOUBLE_EQ(mantidos.desconto, banco.desconto);
    EXPECT_DOUBLE_EQ(mantidos.despesas, banco.despesas);
    EXPECT_DOUBLE_EQ(mantidos.impostos, banco.impostos);
    EXPECT_DOUBLE_EQ(mantidos.total, banco.total);
    // Two totals of zero would also be equal, so this makes sure there was something to compare.
    EXPECT_GT(banco.total, 0);
    EXPECT_EQ(sql::scalar(db(), QStringLiteral("select count(*) from %1 where %2 = ? and COD_GERENCIADOR = 1")
                                    .arg(col(c.itens), col(c.numero)), {v.numero()}).toInt(), 4);
}

TEST_P(SaleEntryTest, ItemNumbersStayHighestPlusOneWhenAnotherWriterNumbersAnItem)
{
    // The next item number comes from the kept totals; an item stored behind their back (another
    // window on the same document) must neither be refused nor leave the document with a gap.
    const Caso &c = GetParam();
    SaleEntry v(sessao, c.tipo);
    v.inicia(QString());
    adiciona(v, QStringLiteral("7891000000014"), 1);
    adiciona(v, QStringLiteral("7891000000021"), 1);
    // Writes item 3 alone, past the SaleEntry, whose own count would still give 3 as the next
    // number.
    comItens(v, 3, 3);
    EXPECT_EQ(adiciona(v, QStringLiteral("7891000000014"), 1).value(col(c.numeroItem)).toInt(), 4);
    // The highest item cancelled: its number is the next one again, as "highest + 1" gives.
    ASSERT_TRUE(v.cancelaItem(4));
    EXPECT_EQ(adiciona(v, QStringLiteral("7891000000021"), 1).value(col(c.numeroItem)).toInt(), 4);
    // Items 1 to 4, including the one written from outside.
    EXPECT_EQ(v.quantidadeDeItens(), 4);
}

TEST_P(SaleEntryTest, ItemsEnteredAsOneUnitAreStoredAllOrNone)
{
    const Caso &c = GetParam();
    SaleEntry v(sessao, c.tipo);
    v.inicia(QString());
    adiciona(v, QStringLiteral("7891000000014"), 1);
    // Counts the stored rows, to be set against quantidadeDeItens, which is kept in memory; a
    // rollback has to restore both.
    const auto guardados = [&] {
        return sql::scalar(db(), QStringLiteral("select count(*) from %1 where %2 = ? and COD_GERENCIADOR = 1")
                                     .arg(col(c.itens), col(c.numero)), {v.numero()}).toInt();
    };
    // The third entry fails: the two before it are not left behind, and the kept count is not
    // left counting them.
    EXPECT_THROW(v.lancaEmUmaUnidade([&] {
        adiciona(v, QStringLiteral("7891000000021"), 2);
        adiciona(v, QStringLiteral("7891000000014"), 1);
        // The unreadable quantity throws out of the lambda, and that exception is what makes
        // lancaEmUmaUnidade undo the two items before it. It is passed on to the caller
        // afterwards.
        v.registra({QStringLiteral("7891000000014"), {}}, QStringLiteral("x"));
    }), std::exception);
    EXPECT_EQ(guardados(), 1);
    EXPECT_EQ(v.quantidadeDeItens(), 1);
    v.lancaEmUmaUnidade([&] {
        adiciona(v, QStringLiteral("7891000000021"), 2);
        // A failing ASSERT returns from the lambda only, so the checks after the call would still
        // run.
        ASSERT_TRUE(v.registra({QStringLiteral("7891000000014"), {}}, QStringLiteral("0,5")).item.has_value());
    });
    EXPECT_EQ(guardados(), 3);
    // Number 3 also shows that the undone unit used up no item numbers: one item stood before, and
    // this is the second of the new unit.
    EXPECT_EQ(item(v, 3).value(QStringLiteral("QUANTIDADE")).toDouble(), 0.5);
    const TotaisDocumento mantidos = v.ultimosTotais();
    const TotaisDocumento banco = v.totais();
    EXPECT_EQ(v.quantidadeDeItens(), 3);
    EXPECT_DOUBLE_EQ(mantidos.quantidade, banco.quantidade);
    EXPECT_DOUBLE_EQ(mantidos.total, banco.total);
    EXPECT_GT(banco.total, 0);
}

INSTANTIATE_TEST_SUITE_P(QuatroDocumentos, SaleEntryTest, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso> &i) {
                             // The header table names the test instance, so it must be unique
                             // among the rows and hold only letters, digits or underscores.
                             return std::string(i.param.cabecalho);
                         });

} // namespace
} // namespace tkavlo::test
