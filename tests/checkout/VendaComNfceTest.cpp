// The sale screen and a sale whose NFC-e is authorised or may be: neither cancelled nor
// changed, and the cashier is told why and what to do.
#include "tests/till/SaleFixture.h"

#include "checkout/SaleNfceState.h"
#include "data/NumberedInsert.h"

namespace tkavlo::test {
namespace {

const QString kCafe = QStringLiteral("7891000000014");

class VendaComNfceTest : public SaleFixture {};

TEST_F(VendaComNfceTest, ComNfceEmDuvidaOuAutorizadaAVendaNaoMuda)
{
    abre();
    inicia();
    escaneia(kCafe);
    const int cupom = tela->venda().codCupom();
    // What the NFC-e road leaves behind for this sale: its row, with the key, before a verdict.
    const QString venda = checkout::identidadeDaVenda(db(), 1, cupom);
    const sql::Row nfce = insertNumbered(db(), "NFCE",
                                         {{"COD_GERENCIADOR", 1}, {"COD_CUPOM", cupom}, {"ID_VENDA", venda}, {"STATUS", 0},
                                          {"NOTA_FISCAL_CHAVE", QString(44, '4')}},
                                         {wholeTable("SEQUENCIAL"), perCompany("COD_NFCE")});
    auto marca = [&](const sql::Row &valores) { sql::updateRows(db(), "NFCE", valores, {{"SEQUENCIAL", nfce.value("SEQUENCIAL")}}); };

    struct Acao {
        const char *nome;
        std::function<void()> tecla;
    } acoes[] = {
        {"F5 cancelar item", [&] { dlg.answerInput("1"); QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F5); }},
        {"F8 desconto", [&] { dlg.answerInput("1"); dlg.answerInput("1,00"); QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F8); }},
        {"novo item", [&] { escaneia(kCafe); }},
        {"F7 cancelar venda", [&] { dlg.answerConfirm(true); QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F7); }},
    };
    struct Estado {
        sql::Row nfce;
        const char *motivo;  // nullptr: the sale may change
    } estados[] = {
        {{{"STATUS", 0}, {"CSTAT", QVariant()}}, "foi transmitida e a SEFAZ ainda não confirmou"},
        {{{"STATUS", 1}, {"CSTAT", 100}}, "já foi autorizada pela SEFAZ"},
        {{{"STATUS", 0}, {"CSTAT", 539}}, nullptr},  // definitely rejected: the sale goes on
    };
    for (const Estado &e : estados) {
        marca(e.nfce);
        for (const Acao &a : acoes) {
            SCOPED_TRACE(std::string(a.nome) + " / " + (e.motivo ? e.motivo : "rejeitada"));
            if (!tela->venda().aberta())
                break;
            dlg.clear();
            const int itens = itensNoBanco().size();
            a.tecla();
            if (e.motivo) {
                ASSERT_EQ(dlg.texts(Kind::Error).size(), 1);
                EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(e.motivo)) << dlg.texts(Kind::Error).first().toStdString();
                EXPECT_EQ(contagem("CUPOM"), 1);
                EXPECT_EQ(itensNoBanco().size(), itens);
            } else {
                EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty());
            }
        }
    }
    EXPECT_FALSE(tela->venda().aberta()) << "the rejected sale could be cancelled";
    EXPECT_EQ(contagem("CUPOM"), 0);
}

} // namespace
} // namespace tkavlo::test
