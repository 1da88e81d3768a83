#include "sale/NumeroDigitado.h"
#include "sale/LinhasPagamentoNfce.h"
#include "sale/SaleEntry.h"
#include "tests/support/TestInstallation.h"

#include "data/Conecta.h"
#include "data/Sql.h"

#include <gtest/gtest.h>

namespace tkavlo::test {
namespace {

const FormaEscolhida kVisa{QStringLiteral("03 - Cartão Crédito"), QStringLiteral("01 - Visa"),
                           QStringLiteral("01027058000191")};
const FormaEscolhida kMaster{QStringLiteral("03 - Cartão Crédito"), QStringLiteral("02 - Mastercard"),
                             QStringLiteral("01027058000191")};
const FormaEscolhida kElo{QStringLiteral("04 - Cartão Débito"), QStringLiteral("06 - Elo"), QStringLiteral("01027058000191")};

// Two NFC-e of company 1 opened by the sale-entry core, as the second sale screen opens them.
class LinhasPagamentoNfceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sessao.db = inst.module().Connection();
        sessao.caixa = 1;
        sessao.caixaValido = true;
        sessao.gerenciador = sql::select(sessao.db, QStringLiteral("select * from GERENCIADOR where COD_GERENCIADOR = 1")).value(0);
        outra.inicia(QString());
        venda.inicia(QString());
    }
    QList<int> campo(const QList<sql::Row> &linhas, const char *coluna)
    {
        QList<int> l;
        for (const sql::Row &r : linhas)
            l << r.value(QLatin1String(coluna)).toInt();
        return l;
    }

    TestInstallation inst;
    Sessao sessao;
    SaleEntry outra{sessao, TipoDocumento::Nfce};
    SaleEntry venda{sessao, TipoDocumento::Nfce};
};

TEST_F(LinhasPagamentoNfceTest, DinheiroEDoisCartoesEmOrdemDeItem)
{
    LinhasPagamentoNfce p(sessao.db, 1, venda.numero());
    p.registraDinheiro(50);
    p.registraEscolha(formapagamento::kCredito, kVisa, 20, QString());
    p.registraEscolha(formapagamento::kDebito, kElo, 10, QString());
    // A second credit amount changes the cashier's credit row, whatever form is chosen now.
    p.registraEscolha(formapagamento::kCredito, kMaster, 25, QString());
    p.registraDinheiro(45);

    QList<sql::Row> l = p.linhas();
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(campo(l, "ITEM"), QList<int>({1, 2, 3}));
    EXPECT_EQ(campo(l, "FORMA_PAGAMENTO"), QList<int>({1, 3, 4}));
    EXPECT_EQ(campo(l, "BANDEIRA"), QList<int>({0, 1, 6}));
    EXPECT_TRUE(l[0].value("BANDEIRA").isNull());
    EXPECT_DOUBLE_EQ(l[0].value("VALOR").toDouble(), 45);
    EXPECT_DOUBLE_EQ(l[1].value("VALOR").toDouble(), 25);
    EXPECT_EQ(l[1].value("CNPJ").toString(), QStringLiteral("01027058000191"));
    EXPECT_EQ(l[1].value("FORMA_PAGAMENTO_STRING").toString(), QStringLiteral("03 - Cartão de Crédito"));
    EXPECT_EQ(l[1].value("BANDEIRA_STRING").toString(), QStringLiteral("01 - Visa"));
    EXPECT_EQ(l[2].value("BANDEIRA_STRING").toString(), QStringLiteral("06 - Elo"));
    const Pagamentos r = p.resumo(70);
    EXPECT_DOUBLE_EQ(r.pago(), 80);
    EXPECT_DOUBLE_EQ(r.troco(), 10);

    // Cash set back to zero takes its row away; the next cash amount is a new row, numbered after the others.
    p.registraDinheiro(0);
    EXPECT_EQ(campo(p.linhas(), "FORMA_PAGAMENTO"), QList<int>({3, 4}));
    EXPECT_FALSE(p.resumo(70).suficiente());
    p.registraDinheiro(40);
    EXPECT_EQ(campo(p.linhas(), "ITEM"), QList<int>({2, 3, 4}));
    EXPECT_TRUE(LinhasPagamentoNfce(sessao.db, 1, outra.numero()).linhas().isEmpty());
}

TEST_F(LinhasPagamentoNfceTest, MostrarDeNovoGuardaSoOsPagamentosAutorizados)
{
    LinhasPagamentoNfce p(sessao.db, 1, venda.numero());
    LinhasPagamentoNfce daOutra(sessao.db, 1, outra.numero());
    daOutra.registraDinheiro(5);

    // Without card authorisations every row is the cashier's: a new showing starts empty.
    p.registraDinheiro(10);
    p.registraEscolha(formapagamento::kCredito, kVisa, 20, QString());
    EXPECT_EQ(p.descartaDoCaixa(), 0);
    EXPECT_TRUE(p.linhas().isEmpty());

    // A card charged on a terminal (its authentication typed) and one charged by the card console
    // (its reference stored by the console) stay; the cashier's cash goes.
    p.registraDinheiro(10);
    p.registraEscolha(formapagamento::kCredito, kVisa, 20, QStringLiteral("AUT123"));
    sql::insertRow(sessao.db, QStringLiteral("NFCE_PAGAMENTOS"),
                   {{"SEQUENCIAL", 900}, {"COD_GERENCIADOR", 1}, {"COD_NFCE", venda.numero()}, {"ITEM", 9},
                    {"FORMA_PAGAMENTO", 4}, {"VALOR", 15.0}, {"NREF", QStringLiteral("REDE-000042")}});
    EXPECT_EQ(p.descartaDoCaixa(), 2);
    QList<sql::Row> l = p.linhas();
    EXPECT_EQ(campo(l, "FORMA_PAGAMENTO"), QList<int>({3, 4}));
    EXPECT_EQ(l[0].value("CAUT").toString(), QStringLiteral("AUT123"));

    // The boxes never rewrite an authorised card: a new credit amount is a row of its own.
    p.registraEscolha(formapagamento::kCredito, kMaster, 7, QString());
    l = p.linhas();
    EXPECT_EQ(campo(l, "FORMA_PAGAMENTO"), QList<int>({3, 4, 3}));
    EXPECT_DOUBLE_EQ(l[0].value("VALOR").toDouble(), 20);
    EXPECT_EQ(campo(l, "ITEM"), QList<int>({2, 9, 10}));
    EXPECT_EQ(daOutra.linhas().size(), 1);
}

TEST_F(LinhasPagamentoNfceTest, ExclusaoEFormasQueNaoComecamPeloCodigo)
{
    LinhasPagamentoNfce p(sessao.db, 1, venda.numero());
    LinhasPagamentoNfce daOutra(sessao.db, 1, outra.numero());
    daOutra.registraDinheiro(5);
    p.registraDinheiro(10);
    p.registraEscolha(formapagamento::kPix, {QStringLiteral("17 - PIX"), QString(), QString()}, 3, QString());

    for (const FormaEscolhida &ruim : {FormaEscolhida{QStringLiteral("Cartão"), QString(), QString()},
                                       FormaEscolhida{QStringLiteral("03 - Crédito"), QStringLiteral("Visa"), QString()}})
        EXPECT_THROW(p.registraEscolha(formapagamento::kCredito, ruim, 20, QString()), ErroConversao);
    QList<sql::Row> l = p.linhas();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[1].value("FORMA_PAGAMENTO").toInt(), 17);  // the form's own code, outside the table
    EXPECT_TRUE(l[1].value("BANDEIRA").isNull());
    EXPECT_TRUE(l[1].value("FORMA_PAGAMENTO_STRING").toString().isEmpty());

    // A row of another NFC-e is not this one's to delete.
    const int alheia = daOutra.linhas().first().value("SEQUENCIAL").toInt();
    EXPECT_FALSE(p.exclui(alheia));
    EXPECT_TRUE(p.exclui(l[0].value("SEQUENCIAL").toInt()));
    EXPECT_EQ(campo(p.linhas(), "ITEM"), QList<int>({2}));
    EXPECT_EQ(daOutra.linhas().size(), 1);
}

} // namespace
} // namespace tkavlo::test
