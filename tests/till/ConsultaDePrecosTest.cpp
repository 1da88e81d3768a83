/*
 * Drives the price check window with simulated key strokes and reads its labels back. Both tests
 * get a fresh main window over the fixture's database, open the price check from it and type into
 * the barcode field. The steps of the first test share one window, so an expected label can depend
 * on the codes read earlier.
 */
#include "tests/shell/ShellFixture.h"

#include "shell/Principal.h"
#include "till/ConsultaDePrecos.h"
#include "till/RegisterLookups.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace tkavlo::test {
namespace {

class ConsultaDePrecosTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        registerLookupForms();
        principal = std::make_unique<TfrmPrincipal>(db(), sql::Row{{"NOME", QStringLiteral("CAIXA")}});
        principal->show();
    }
    void TearDown() override
    {
        // The main window was built on db(), so it is destroyed before the base fixture tears
        // down.
        principal.reset();
        ShellFixture::TearDown();
    }
    static void le(TfrmConsultaDePrecos *w, const QString &codigo)
    {
        QTest::keyClicks(w->edtCodigoBarras, codigo);
        QTest::keyClick(w->edtCodigoBarras, Qt::Key_Return);
    }
    std::unique_ptr<TfrmPrincipal> principal;
};

TEST_F(ConsultaDePrecosTest, EachCodeReadShowsDescriptionAndPriceAndEmptiesTheField)
{
    TfrmConsultaDePrecos *w = consultaDePrecos(*principal);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->lblPreco->text(), QStringLiteral("0,00"));
    EXPECT_EQ(w->lblDescricao->text(), QString());

    struct Step {
        const char *codigo, *descricao, *preco;
    };
    // Order matters: rows two and three expect the coffee left by row one. The quoted text would
    // match products if it were pasted into the SQL, so it has to behave like an unknown code.
    const Step steps[] = {
        {"7891000000014", "CAFE TORRADO E MOIDO 500G", "18,90"},
        {"0000000000000", "CAFE TORRADO E MOIDO 500G", "18,90"},  // unknown: what was shown stays
        {"' OR '1'='1", "CAFE TORRADO E MOIDO 500G", "18,90"},
        {"7891000001202", "ACUCAR CRISTAL 2KG", "10,98"},
        {"7891000000106", "BALA DE GOMA A GRANEL", "0,00"},
        {"7891000010013", "BALA DE GOMA A GRANEL", "0,00"},  // company 2's: not this company's price
    };
    for (const Step &s : steps) {
        le(w, QString::fromUtf8(s.codigo));
        EXPECT_EQ(w->lblDescricao->text(), QString::fromUtf8(s.descricao)) << s.codigo;
        EXPECT_EQ(w->lblPreco->text(), QString::fromUtf8(s.preco)) << s.codigo;
        EXPECT_EQ(w->edtCodigoBarras->text(), QString()) << s.codigo;
    }
}

TEST_F(ConsultaDePrecosTest, EscClosesThePriceCheck)
{
    TfrmConsultaDePrecos *w = consultaDePrecos(*principal);
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w->edtCodigoBarras, Qt::Key_Escape);
    // Pending deletions run first, so a window destroyed some time after the key press still
    // counts as closed.
    flushDeletes();
    EXPECT_TRUE(frmConsultaDePrecos.isNull());
}

} // namespace
} // namespace tkavlo::test
