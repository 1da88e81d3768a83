/*
 * Checks that payments made in the TEF console become rows of NFCE_PAGAMENTOS, and that cancelling
 * the operation takes the card row out again. The fixture seeds an invoice with one payment; the
 * test then hands the console a PagamentosNfce as the destination of its payments. Rows are read
 * back with a direct query, so the checks do not rely on the class under test.
 */
#include "tef/PagamentosNfce.h"
#include "tef/TFormPrincipal.h"
#include "tef/TefDialogos.h"

#include "data/Sql.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/PagadorTef.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tkavlo::test {

namespace {

using Pagador = PagadorTef;

class PagamentosNfceTest : public ShellFixture {
protected:
    // Sorted by ITEM so that the test can address rows by position; index 0 is the seeded payment.
    QList<sql::Row> linhas()
    {
        return sql::select(db(), QStringLiteral("select * from NFCE_PAGAMENTOS where COD_NFCE = ? and COD_GERENCIADOR = ? "
                                                "order by ITEM"),
                           {kNfce, 1});
    }
    void SetUp() override
    {
        ShellFixture::SetUp();
        sql::insertRow(db(), QStringLiteral("NFCE"), {{"SEQUENCIAL", 9001}, {"COD_GERENCIADOR", 1}, {"COD_CUPOM", 1},
                                                      {"COD_NFCE", kNfce}});
        // A payment entered before the card amount was handed over.
        sql::insertRow(db(), QStringLiteral("NFCE_PAGAMENTOS"),
                       {{"SEQUENCIAL", 9001}, {"COD_GERENCIADOR", 1}, {"COD_NFCE", kNfce}, {"ITEM", 1},
                        {"FORMA_PAGAMENTO", 1}, {"VALOR", 2.0}});
    }
    static constexpr int kNfce = 4242;
    Pagador pagador;
};

} // namespace

TEST_F(PagamentosNfceTest, PagamentosDoConsoleViramLinhasDaNfce)
{
    tef::TFormPrincipal console;
    console.cbxPorta->setCurrentText(inst.file(QStringLiteral("impressora.txt")));
    console.show();
    tef::PagamentosNfce destino(db(), 1, kNfce);
    console.setDestinoPagamentos(&destino);

    console.seValorInicialVenda->setText(QStringLiteral("30,00")); // the hand-over
    // The payments are queued before the click, because the rows are expected as soon as click()
    // returns.
    pagador.pagamentos = {{QStringLiteral("03"), QStringLiteral("10,00")}, {QStringLiteral("01"), QStringLiteral("5,00")}};
    console.btEfetuarPagamentos->click();

    QList<sql::Row> l = linhas();
    ASSERT_EQ(l.size(), 3);
    // Numbering continues after the seeded ITEM 1, and the code "03" is stored as the number 3.
    EXPECT_EQ(l[1].value("ITEM").toInt(), 2);
    EXPECT_EQ(l[1].value("FORMA_PAGAMENTO").toInt(), 3);
    EXPECT_DOUBLE_EQ(l[1].value("VALOR").toDouble(), 10.0);
    EXPECT_EQ(l[1].value("CAUT").toString(), QStringLiteral("000001"));
    EXPECT_EQ(l[1].value("CNPJ").toString(), QStringLiteral("11222333000181"));
    EXPECT_EQ(l[2].value("ITEM").toInt(), 3);
    EXPECT_EQ(l[2].value("FORMA_PAGAMENTO").toInt(), 1);

    QTest::keyClick(&console, Qt::Key_Escape); // cancelling the operation drops its rows
    l = linhas();
    ASSERT_EQ(l.size(), 2); // the cash payment is not a card transaction: it stays
    // With the card row gone, the cash payment moves from index 2 to index 1.
    EXPECT_EQ(l[1].value("FORMA_PAGAMENTO").toInt(), 1);
}

} // namespace tkavlo::test
