/*
 * Drives the first NFC-e sale screen through the keys a cashier uses and checks three views of one
 * sale against each other: the grid, the labels and the rows in CUPOM and CUPOM_ITENS. A test
 * opens the screen with abre, starts a sale with inicia and adds items with escaneia; the other
 * actions need that open sale or must refuse without it. The global statusVenda reads "S" while a
 * sale is open and "N" otherwise. Dialog answers are queued in dlg in the order in which the
 * prompts appear, before the key or click that raises them. Item numbers, rounding and totals are
 * compared as exact values, so a change to any of these rules shows up here.
 */
#include "SaleFixture.h"

#include "settings/IniFile.h"
#include "settings/LocalSettings.h"
#include "sale/ItemCupom.h"
#include "till/PesquisaProdutos.h"
#include "data/SaleTotals.h"
#include "data/FbStatements.h"
#include "data/UnitOfWork.h"

#include <QHeaderView>
#include <QImage>
#include <QMdiSubWindow>

#include <algorithm>
#include <functional>
#include <QPushButton>
#include <QTableView>

namespace tkavlo::test {
namespace {

class CadNFCeTest : public SaleFixture {};

const QString kCafe = QStringLiteral("7891000000014");    // 18,90, NCM 09012100
const QString kCafePo = QStringLiteral("7891000000021");  // 9,99
const QString kArroz = QStringLiteral("7891000000045");   // 24,90
const QString kBala = QStringLiteral("7891000000106");    // price 0
const QString kLeite = QStringLiteral("7891000000120");   // 5,79, own tax rate 12,5 %

TEST_F(CadNFCeTest, LayoutCaptionsAndTheDescriptionColumnRule)
{
    abre();
    EXPECT_EQ(tela->windowTitle(), QStringLiteral("TRAVEK - NFC-e"));
    EXPECT_EQ(tela->btnIniciarVenda->text(), QStringLiteral("&Iniciar Venda\n(F2)"));
    EXPECT_EQ(tela->btnFinalizar->text(), QStringLiteral("&Finalizar\n(F9)"));
    EXPECT_EQ(tela->btnProdSemCodigo->text(), QStringLiteral("&Prod Sem Código\n(F6)"));
    QStringList cabecalhos;
    for (int c = 0; c < tela->grdItens->model()->columnCount(); ++c)
        cabecalhos << tela->grdItens->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(cabecalhos, (QStringList{"Item", "Descrição", "Qtde", "Vlr.Unit.", "Desconto", "Vlr Total"}));
    // The description column gets 356/1252 of the window's width, cut to a whole number, plus 50.
    // For a width of 1252 that is 356 + 50 = 406, the value checked next.
    EXPECT_EQ(tela->grdItens->columnWidth(1), int(tela->width() * 356.0 / 1252.0) + 50);
    EXPECT_EQ(TfrmCadNFCe::larguraDescricao(1252), 406);
    EXPECT_EQ(tela->edtQuantidade->text(), QStringLiteral("1"));
    EXPECT_EQ(tela->lblQuantidade->text(), QStringLiteral("0,00"));
    EXPECT_EQ(tela->lblTotal->text(), QStringLiteral("0,00"));
    EXPECT_EQ(tela->lblUsuario->text(), QStringLiteral("ADMIN"));
    EXPECT_EQ(tela->imgStatusNfce->property("imagem").toInt(), 17) << "company 1 issues NFC-e (TIPO_CUPOM 1)";
    EXPECT_EQ(statusVenda, QStringLiteral("N"));
    auto *sub = qobject_cast<QMdiSubWindow *>(tela->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());
}

TEST_F(CadNFCeTest, TheOtherStatusPictureWhenTheCompanyDoesNotIssueNfce)
{
    // The first argument chooses the user and the second the company. Company 2 must show picture
    // 18 instead of 17.
    abre(1, 2);
    EXPECT_EQ(tela->imgStatusNfce->property("imagem").toInt(), 18);
}

TEST_F(CadNFCeTest, ScanningBeforeF2IsRefusedAndEmptiesTheField)
{
    abre();
    // The field must be emptied on refusal too; otherwise the next scan would be appended to the
    // old code.
    escaneia(kCafe);
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList{QStringLiteral("Venda não inicializada!")});
    EXPECT_EQ(tela->edtCodigoBarras->text(), QString());
    EXPECT_EQ(contagem("CUPOM"), 0);
    EXPECT_EQ(contagem("CUPOM_ITENS"), 0);
}

TEST_F(CadNFCeTest, F2AsksTheCpfAndStoresTheSale)
{
    // resposta without a value stands for a cancelled prompt, while an empty text is a real answer
    // that starts the sale without a CPF. rotulo and cpf matter only in the cases that start one.
    struct Caso {
        std::optional<QString> resposta;
        bool inicia;
        QString rotulo;
        QVariant cpf;
        QString erro;
    };
    // The third CPF differs from the valid one in its last check digit, and the fourth is too
    // long. Both give an error and no sale, whereas a cancelled prompt gives no sale and no error.
    const QList<Caso> casos{
        {QString(), true, QStringLiteral("Sem Identificação"), QVariant(), QString()},
        {QStringLiteral("52998224725"), true, QStringLiteral("52998224725"), QStringLiteral("52998224725"), QString()},
        {QStringLiteral("52998224726"), false, QString(), QVariant(), QStringLiteral("CPF inválido!")},
        {QStringLiteral("52998224725999"), false, QString(), QVariant(), QStringLiteral("CPF inválido!")},
        {std::nullopt, false, QString(), QVariant(), QString()},
    };
    abre();
    // Counts the sales started so far. It also serves as the expected sale number, as numbers run
    // 1, 2 and so on.
    int numero = 0;
    for (const Caso &c : casos) {
        dlg.clear();
        // Closes the sale on the screen but leaves its row in CUPOM, which is why the expected
        // count keeps growing from case to case.
        tela->reiniciaVenda();
        if (c.resposta)
            dlg.answerInput(*c.resposta);
        else
            dlg.cancelInput();
        QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F2);
        ASSERT_EQ(dlg.shown().value(0).caption, QStringLiteral("TRAVEK - Identificação "));
        EXPECT_EQ(dlg.shown().value(0).text, QStringLiteral("Insira o CPF"));
        EXPECT_EQ(dlg.texts(Kind::Error), c.erro.isEmpty() ? QStringList() : QStringList{c.erro});
        EXPECT_EQ(statusVenda, c.inicia ? QStringLiteral("S") : QStringLiteral("N"));
        EXPECT_EQ(contagem("CUPOM"), numero + (c.inicia ? 1 : 0));
        if (!c.inicia)
            continue;
        ++numero;
        EXPECT_EQ(tela->lblCPF->text(), c.rotulo);
        EXPECT_EQ(tela->lblCupom->text(), QString::number(numero));
        const sql::Row cupom = sql::select(db(), "select * from CUPOM where COD_CUPOM = ? and COD_GERENCIADOR = 1",
                                           {numero}).value(0);
        // Null is checked on its own because a null field and an empty text both read as "" on the
        // next line.
        EXPECT_EQ(cupom.value("CPF").isNull(), c.cpf.isNull());
        EXPECT_EQ(cupom.value("CPF").toString(), c.cpf.toString());
        EXPECT_EQ(cupom.value("CAIXA").toInt(), cod_caixa);
        EXPECT_EQ(cupom.value("DATA_EMISSAO").toDate(), QDate::currentDate());
    }
}

TEST_F(CadNFCeTest, ATillWithoutAValidNumberDoesNotStartASale)
{
    // Written before the screen opens. The till number is checked ahead of the CPF prompt, so no
    // Input dialog may appear and no row is stored.
    IniFile(inst.settingsFile()).writeString(ini::Caixa, ini::CodCaixa, QStringLiteral("x"));
    abre();
    dlg.clear();
    QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F2);
    ASSERT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(QStringLiteral("COD_CAIXA")));
    EXPECT_EQ(dlg.texts(Kind::Input), QStringList());
    EXPECT_EQ(contagem("CUPOM"), 0);
}

TEST_F(CadNFCeTest, QuantityTimesPriceIsRoundedHalfUpAndTheQuantityReturnsToOne)
{
    // 2.5 x 3.99 is 9.975, which must be stored as 9.98 and not be cut to 9.97.
    produto(1, {{"VALOR_VENDA", 3.99}});
    abre();
    inicia();
    quantidade(QStringLiteral("2,5"));
    EXPECT_EQ(tela->focusWidget(), tela->edtCodigoBarras) << "Enter in Quant. goes back to the barcode field";
    escaneia(kCafe);
    const QList<sql::Row> itens = itensNoBanco();
    ASSERT_EQ(itens.size(), 1);
    EXPECT_FLOAT_EQ(itens[0].value("QUANTIDADE").toFloat(), 2.5f);
    EXPECT_FLOAT_EQ(itens[0].value("VALOR_UNITARIO").toFloat(), 3.99f);
    EXPECT_FLOAT_EQ(itens[0].value("VALOR_TOTAL").toFloat(), 9.98f);
    // The quantity goes back to 1 after the scan, so it cannot carry over to the next product.
    EXPECT_EQ(tela->edtQuantidade->text(), QStringLiteral("1"));
    EXPECT_EQ(tela->lblQuantidade->text(), QStringLiteral("2,50"));
    EXPECT_EQ(tela->lblTotal->text(), QStringLiteral("9,98"));
    EXPECT_EQ(tela->edtCodigoBarras->text(), QString());
    EXPECT_TRUE(dlg.shown().size() == 1) << "only the CPF prompt";
}

TEST_F(CadNFCeTest, AScanIsOneTransactionThatAlsoChecksTheSaleMayChange)
{
    // Every statement of a scan, the check of the sale's NFC-e included, runs inside the scan's
    // unit of work: one transaction and one commit per scan.
    abre();
    inicia();
    QStringList fora, todos;
    {
        // The observer lives only inside this block, so the statements that start the sale and the
        // queries of the checks below are not recorded.
        fb::ObservaComandos observa([&](const QString &comando) {
            todos << comando;
            if (!dentroDeUnidade(db()))
                fora << comando;
        });
        escaneia(kCafe);
    }
    EXPECT_TRUE(fora.isEmpty()) << fora.join(QLatin1Char('\n')).toStdString();
    // An empty fora would also result if the check had been dropped, so its statement is looked
    // for by name.
    EXPECT_TRUE(std::any_of(todos.cbegin(), todos.cend(), [](const QString &c) { return c.contains(QStringLiteral("ID_VENDA")); }))
        << "the check that the sale may change ran";
    EXPECT_EQ(itensNoBanco().size(), 1);
}

TEST_F(CadNFCeTest, TheItemRecordColumnByColumn)
{
    // Simples Nacional company: CSOSN from the company's index; own tax rate of the product.
    abre();
    inicia();
    escaneia(kLeite);
    sql::Row i = itensNoBanco().value(0);
    EXPECT_EQ(i.value("COD_ITEM").toInt(), 1);
    EXPECT_EQ(i.value("COD_PRODUTO").toInt(), 12);
    EXPECT_EQ(i.value("COD_BARRAS").toString(), kLeite);
    EXPECT_EQ(i.value("UNIDADE_MEDIDA").toString(), QStringLiteral("UN"));
    EXPECT_EQ(i.value("DESCRICAO").toString(), QStringLiteral("LEITE INTEGRAL 1L"));
    EXPECT_EQ(i.value("NCM").toString(), QStringLiteral("04012010"));
    EXPECT_FLOAT_EQ(i.value("DESCONTO").toFloat(), 0.f);
    // In this regime the item carries a CSOSN and a null CST; the second half of the test expects
    // the reverse for company 2.
    EXPECT_EQ(i.value("CSOSN").toString(), QStringLiteral("102"));
    EXPECT_TRUE(i.value("CST").isNull());
    EXPECT_EQ(i.value("IPI_ST").toInt(), 99);
    EXPECT_EQ(i.value("PIS_ST").toInt(), 49);
    EXPECT_EQ(i.value("COFINS_ST").toInt(), 49);
    // 5.79 x 0.125 is 0.72375, rounded to 0.72.
    EXPECT_FLOAT_EQ(i.value("VLR_APROX_IMPOSTOS").toFloat(), 0.72f); // 12,5 % of 5,79
    EXPECT_TRUE(i.value("CEST").toString().isEmpty());
    EXPECT_GT(i.value("SEQUENCIAL").toInt(), 0);
    escaneia(QStringLiteral("7891000000069"));  // soft drink under tax substitution
    EXPECT_EQ(itensNoBanco().value(1).value("CEST").toString(), QStringLiteral("0300700"));

    // Normal regime: the CST is the first three characters of SIT_TRIB (060 -> 60).
    produto(1001, {{"SIT_TRIB", QStringLiteral("060 - ICMS cobrado anteriormente")}});
    // The old main window has to go before abre opens another one for company 2.
    principal.reset();
    abre(1, 2);
    inicia();
    escaneia(QStringLiteral("7891000010013"));
    i = itensNoBanco().value(0);
    EXPECT_EQ(i.value("CST").toInt(), 60);
    EXPECT_TRUE(i.value("CSOSN").isNull());
}

TEST_F(CadNFCeTest, CsosnCodesForEveryIndex)
{
    // The position in this list is the index stored for the company. Indexes outside 0 to 9 give
    // null and not a default code.
    const QStringList codigos{"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(itemcupom::codigoCsosn(i).toString(), codigos[i]);
    EXPECT_TRUE(itemcupom::codigoCsosn(10).isNull());
    EXPECT_TRUE(itemcupom::codigoCsosn(-1).isNull());
}

TEST_F(CadNFCeTest, BadQuantitiesAreRefusedAndNothingIsStored)
{
    abre();
    inicia();
    // The decimal sign is a comma, so "2.5" is refused and not read as 25 or 2.5. Zero, negative,
    // oversized and doubly separated numbers are refused too.
    for (const QString &q : {QStringLiteral("abc"), QStringLiteral("2.5"), QStringLiteral("-1"), QStringLiteral("0"),
                             QStringLiteral("99999999"), QStringLiteral("1,2,3")}) {
        dlg.clear();
        quantidade(q);
        // The focus comes back through the event loop, so it has to run before the focus is
        // checked.
        QCoreApplication::processEvents();
        ASSERT_EQ(dlg.texts(Kind::Error).size(), 1) << "refused on leaving the box: " << q.toStdString();
        EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(QStringLiteral("quantidade"))) << q.toStdString();
        EXPECT_EQ(tela->focusWidget(), tela->edtQuantidade) << "back in the box to correct it: " << q.toStdString();
        EXPECT_EQ(tela->edtQuantidade->text(), q) << "the cashier sees what was typed";
        // Scanning past the refused box gives a second error and stores nothing. The bad text
        // stays in the box, so a scan can never fall back to a quantity of 1 unnoticed.
        escaneia(kCafe); // scanned all the same: still refused
        EXPECT_EQ(dlg.texts(Kind::Error).size(), 2) << q.toStdString();
        EXPECT_EQ(itensNoBanco().size(), 0) << q.toStdString();
        EXPECT_EQ(tela->edtQuantidade->text(), q);
    }
    // Leaving with Tab is refused the same way; a good quantity then goes on to the scan.
    dlg.clear();
    tela->edtQuantidade->setFocus();
    tela->edtQuantidade->setText(QStringLiteral("2.5"));
    // Tab leaves the box without the Return key, so the check must hang on leaving the box and not
    // on that key.
    QTest::keyClick(tela->edtQuantidade, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.texts(Kind::Error).value(0).contains(QStringLiteral("vírgula")));
    EXPECT_EQ(tela->focusWidget(), tela->edtQuantidade);
    dlg.clear();
    quantidade(QStringLiteral("2,5"));
    EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty());
    EXPECT_EQ(tela->focusWidget(), tela->edtCodigoBarras);
    escaneia(kCafe);
    ASSERT_EQ(itensNoBanco().size(), 1);
    EXPECT_DOUBLE_EQ(itensNoBanco().first().value("QUANTIDADE").toDouble(), 2.5);
}

TEST_F(CadNFCeTest, UnknownOrOverlongBarcodesAreNotRegistered)
{
    abre();
    inicia();
    // An unknown code, one of 200 characters and one with a quote and SQL words all end in the
    // same message. Each is looked up as plain text, with no database error shown.
    for (const QString &codigo : {QStringLiteral("0000000000000"), QString(200, QLatin1Char('7')), QStringLiteral("'; drop table CUPOM")}) {
        dlg.clear();
        escaneia(codigo);
        EXPECT_EQ(dlg.texts(Kind::Error), QStringList{QStringLiteral("Produto Não Cadastrado!")});
        EXPECT_EQ(tela->edtCodigoBarras->text(), QString());
    }
    EXPECT_EQ(contagem("CUPOM_ITENS"), 0);
}

TEST_F(CadNFCeTest, AProductWithoutUnitOrNcmIsRefusedWithItsMessages)
{
    // A typed null stores NULL in the column, while the empty text on the next line covers a field
    // that is present but blank. Both count as missing.
    produto(5, {{"UNIDADE", QVariant(QMetaType(QMetaType::QString))}});
    produto(4, {{"NCM", QStringLiteral("")}});
    abre();
    inicia();
    struct Caso { QString codigo; QStringList mensagens; };
    // A missing NCM alone brings two messages, one naming the product and a general one. When the
    // unit is missing as well, a single message names both gaps.
    const QList<Caso> casos{
        {QStringLiteral("7891000000052"), {QStringLiteral("O produto 5-FEIJAO CARIOCA 1KG está sem Unidade de Medida.")}},
        {kArroz, {QStringLiteral("O produto 4-ARROZ BRANCO TIPO 1 5KG está sem NCM."), QStringLiteral("O produto não tem NCM.")}},
        {QStringLiteral("7891000000113"),
         {QStringLiteral("O produto 9-PRODUTO SEM CADASTRO FISCAL está sem Unidade de Medida e NCM.")}},
    };
    for (const Caso &c : casos) {
        dlg.clear();
        escaneia(c.codigo);
        EXPECT_EQ(dlg.texts(Kind::Message), c.mensagens);
    }
    EXPECT_EQ(contagem("CUPOM_ITENS"), 0);
}

TEST_F(CadNFCeTest, APriceIsAskedForAProductWithoutOne)
{
    abre();
    inicia();
    // Stores item 1 first, so the checks below can show that an abandoned price neither adds a row
    // nor uses up number 2.
    escaneia(kCafe);
    dlg.clear();
    dlg.cancelInput();
    escaneia(kBala);
    ASSERT_EQ(dlg.shown().size(), 1);
    EXPECT_EQ(dlg.shown()[0].caption, QStringLiteral("TRAVEK - Valor "));
    EXPECT_EQ(dlg.shown()[0].text, QStringLiteral("Produto sem valor. Insira o valor do produto"));
    EXPECT_EQ(numerosNoBanco(), QList<int>{1}) << "a cancelled price stores nothing";

    // A text instead of a price gives an error, and the item is dropped just as with a cancelled
    // prompt.
    dlg.answerInput(QStringLiteral("abc"));
    escaneia(kBala);
    EXPECT_EQ(numerosNoBanco(), QList<int>{1});
    EXPECT_EQ(dlg.texts(Kind::Error).size(), 1);

    dlg.answerInput(QStringLiteral("2,35"));
    escaneia(kBala);
    EXPECT_EQ(numerosNoBanco(), (QList<int>{1, 2})) << "the next item takes the abandoned item's number";
    EXPECT_FLOAT_EQ(itensNoBanco()[1].value("VALOR_UNITARIO").toFloat(), 2.35f);
    // 18.90 + 2.35.
    EXPECT_EQ(tela->lblTotal->text(), QStringLiteral("21,25"));
}

TEST_F(CadNFCeTest, CancellingItemsLeavesGapsAndRecomputesTheTotals)
{
    abre();
    inicia();
    escaneia(kCafe);
    escaneia(kCafePo);
    escaneia(kArroz);
    dlg.answerInput(QStringLiteral("2"));
    QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F5);
    EXPECT_EQ(dlg.shown().last().caption, QStringLiteral("TRAVEK - Cancelamento de Item "));
    EXPECT_EQ(dlg.shown().last().text, QStringLiteral("Insira o Item a ser cancelado"));
    escaneia(kCafePo);
    // Items keep their numbers: after 2 is cancelled the next scan becomes 4, not 2, so a number
    // already seen by the customer does not change its meaning. The total is 18.90 + 24.90 + 9.99
    // = 53.79.
    EXPECT_EQ(numerosNoBanco(), (QList<int>{1, 3, 4}));
    EXPECT_EQ(numerosNaGrade(), (QList<int>{1, 3, 4}));
    EXPECT_EQ(tela->lblTotal->text(), QStringLiteral("53,79"));

    // An item number that does not exist, a text and an empty answer change nothing.
    dlg.clear();
    // An unknown number gives an information message, a text gives an error and an empty answer is
    // silent, hence one message of each kind at the end.
    dlg.answerInput(QStringLiteral("9"));
    QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F5);
    dlg.answerInput(QStringLiteral("dois"));
    QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F5);
    dlg.answerInput(QString());
    QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F5);
    EXPECT_EQ(numerosNoBanco(), (QList<int>{1, 3, 4}));
    EXPECT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_EQ(dlg.texts(Kind::Information).size(), 1);
}

TEST_F(CadNFCeTest, CancellingTheOnlyItemShowsZeroTotals)
{
    abre();
    inicia();
    escaneia(kCafe);
    dlg.answerInput(QStringLiteral("1"));
    QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F5);
    // With no item left the labels and the stored total must go to zero and not keep the last
    // 18.90.
    EXPECT_EQ(tela->lblTotal->text(), QStringLiteral("0,00"));
    EXPECT_EQ(tela->lblQuantidade->text(), QStringLiteral("0,00"));
    EXPECT_EQ(tela->venda().cupom().value("VALOR_TOTAL").toDouble(), 0.0);
    EXPECT_TRUE(tela->itens().isEmpty());
}

TEST_F(CadNFCeTest, DiscountsByAmountPercentageAndForEveryItem)
{
    produto(1, {{"VALOR_VENDA", 10.0}});
    abre();
    inicia();
    escaneia(kCafe);
    // F8 asks for the item and then for the value, so both answers are queued in that order. "@"
    // as the item means all items.
    auto desconto = [&](const QString &item, const QString &valor) {
        dlg.answerInput(item);
        dlg.answerInput(valor);
        QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F8);
    };
    // Takes the row by position, which equals the item number only because this test cancels no
    // item. A missing row gives an empty one.
    auto item = [&](int n) { return itensNoBanco().value(n - 1); };
    desconto("1", "%10");
    EXPECT_FLOAT_EQ(item(1).value("DESCONTO").toFloat(), 1.0f);
    EXPECT_FLOAT_EQ(item(1).value("VALOR_TOTAL").toFloat(), 9.0f);
    // 9.00 x 0.1528 is 1.3752, rounded to 1.38, so the tax follows the discounted value.
    EXPECT_FLOAT_EQ(item(1).value("VLR_APROX_IMPOSTOS").toFloat(), 1.38f) << "IBPT 15,28 % of 9,00";
    // The percentage is taken from the current total, 10 % of 9.00 = 0.90, but the result replaces
    // the old discount instead of adding to it: 10.00 - 0.90 = 9.10.
    desconto("1", "%10");
    EXPECT_FLOAT_EQ(item(1).value("DESCONTO").toFloat(), 0.9f);
    EXPECT_FLOAT_EQ(item(1).value("VALOR_TOTAL").toFloat(), 9.1f);

    escaneia(kCafePo);
    escaneia(kLeite);
    // One full real off each item, not one shared among them: 10.00, 9.99 and 5.79 become 9.00,
    // 8.99 and 4.79, together 22.78. Item 1 loses its earlier 0.90 discount.
    desconto("@", "1,00");
    EXPECT_FLOAT_EQ(item(1).value("VALOR_TOTAL").toFloat(), 9.0f);
    EXPECT_FLOAT_EQ(item(2).value("VALOR_TOTAL").toFloat(), 8.99f);
    EXPECT_FLOAT_EQ(item(3).value("VALOR_TOTAL").toFloat(), 4.79f);
    // The milk's NCM has no IBPT row: its own 12,5 %, as at the scan, now of 4,79.
    EXPECT_FLOAT_EQ(item(3).value("VLR_APROX_IMPOSTOS").toFloat(), 0.60f) << "own rate, as at the scan";
    EXPECT_EQ(tela->lblTotal->text(), QStringLiteral("22,78"));
    const CupomTotals t = sumCupomItens(db(), 1, tela->venda().codCupom());
    EXPECT_DOUBLE_EQ(t.desconto, 3.0);

    // A discount larger than the item makes it negative; no limit.
    desconto("3", "10,00");
    EXPECT_FLOAT_EQ(item(3).value("VALOR_TOTAL").toFloat(), -4.21f);

    // Bad answers change nothing.
    dlg.clear();
    // A text as the item, a text as the value, a negative amount and a percentage with a point:
    // one error each.
    for (auto [i, v] : {std::pair{"x", "1,00"}, {"1", "abc"}, {"1", "-1"}, {"1", "%1.5"}})
        desconto(i, v);
    EXPECT_EQ(dlg.texts(Kind::Error).size(), 4);
    EXPECT_FLOAT_EQ(item(1).value("VALOR_TOTAL").toFloat(), 9.0f);
    // A well-formed number of an item that is not in the sale gives an information message, not an
    // error.
    dlg.answerInput("7");
    dlg.answerInput("1,00");
    QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F8);
    EXPECT_EQ(dlg.texts(Kind::Information).size(), 1);
}

TEST_F(CadNFCeTest, TheItemsOfACancelledSaleNeverReappear)
{
    abre();
    inicia();
    escaneia(kCafe);
    escaneia(kArroz);
    const int numero = tela->venda().codCupom();
    // A "no" to the question must leave the sale open.
    dlg.answerConfirm(false);
    QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F7);
    EXPECT_EQ(statusVenda, QStringLiteral("S"));
    EXPECT_EQ(dlg.texts(Kind::Confirm), QStringList{QStringLiteral("Deseja cancelar essa venda?")});
    dlg.answerConfirm(true);
    QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F7);
    EXPECT_EQ(statusVenda, QStringLiteral("N"));
    EXPECT_EQ(tela->lblTotal->text(), QStringLiteral("0,00"));
    EXPECT_EQ(contagem("CUPOM"), 0);
    EXPECT_EQ(contagem("CUPOM_ITENS"), 0);

    inicia();
    // The next sale gets the cancelled sale's number, so any item row left under that number would
    // turn up in the new sale. This is why F7 has to delete the items along with the header.
    EXPECT_EQ(tela->venda().codCupom(), numero) << "the number is given again";
    EXPECT_TRUE(itensNoBanco().isEmpty());
    escaneia(kCafePo);
    EXPECT_EQ(numerosNoBanco(), QList<int>{1});

    // With no sale open, F7 says so after the authorisation.
    tela->reiniciaVenda();
    dlg.clear();
    QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F7);
    EXPECT_EQ(dlg.texts(Kind::Message), QStringList{QStringLiteral("Venda não inicializada!")});
}

TEST_F(CadNFCeTest, AnOrdinaryUserNeedsAnAdministrator)
{
    abre(2); // CAIXA
    inicia();
    escaneia(kCafe);
    struct Caso { QList<std::optional<QString>> respostas; bool cancela; QStringList erros; };
    // An ordinary user is asked for an administrator's code and password before the item. The
    // cases are: cancelled at the code, cancelled at the password, a wrong password, a right
    // password of a user who is no administrator, and a proper one followed by item 1. All cases
    // share one scanned item, so the one that cancels it must stay last.
    const QList<Caso> casos{
        {{std::nullopt}, false, {}},
        {{QStringLiteral("1"), std::nullopt}, false, {}},
        {{QStringLiteral("1"), QStringLiteral("errada")}, false, {QStringLiteral("Usuário administrador inválido.")}},
        {{QStringLiteral("2"), QStringLiteral("caixa")}, false, {QStringLiteral("Usuário administrador inválido.")}},
        {{QStringLiteral("1"), QStringLiteral("admin"), QStringLiteral("1")}, true, {}},
    };
    for (const Caso &c : casos) {
        dlg.clear();
        for (const auto &r : c.respostas)
            r ? dlg.answerInput(*r) : dlg.cancelInput();
        QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F5);
        EXPECT_EQ(dlg.texts(Kind::Error), c.erros);
        // The item may be gone only in the case that passed the authorisation.
        EXPECT_EQ(itensNoBanco().isEmpty(), c.cancela);
        EXPECT_TRUE(dlg.scriptUsed());
    }
}

TEST_F(CadNFCeTest, ImportingAnOrder)
{
    abre();
    // Order 50 gets two lines; order 51 gets none and serves the last part of the test.
    sql::insertRow(db(), "PEDIDOS", {{"SEQUENCIAL", 1}, {"COD_PEDIDO", 50}, {"COD_GERENCIADOR", 1}});
    sql::insertRow(db(), "PEDIDOS", {{"SEQUENCIAL", 2}, {"COD_PEDIDO", 51}, {"COD_GERENCIADOR", 1}});
    // Description, unit and price differ from those of product 1, so the checks can tell that the
    // order's own values are used.
    sql::insertRow(db(), "PEDIDOS_PRODUTOS",
                   {{"SEQUENCIAL", 1}, {"COD_PEDIDO", 50}, {"COD_GERENCIADOR", 1}, {"NRO_ITEM", 1}, {"COD_PRODUTO", 1},
                    {"DESCRICAO", "CAFE DO PEDIDO"}, {"UNIDADE", "PC"}, {"QUANTIDADE", 2.0}, {"VALOR_UNITARIO", 5.0},
                    {"DESCONTO", 1.0}, {"NCM", "09012100"}});
    // Product 999 is not in the catalogue; the line must still be imported from what the order
    // holds.
    sql::insertRow(db(), "PEDIDOS_PRODUTOS",
                   {{"SEQUENCIAL", 2}, {"COD_PEDIDO", 50}, {"COD_GERENCIADOR", 1}, {"NRO_ITEM", 2}, {"COD_PRODUTO", 999},
                    {"DESCRICAO", "PRODUTO QUE SAIU DO CADASTRO"}, {"UNIDADE", "UN"}, {"QUANTIDADE", 1.0},
                    {"VALOR_UNITARIO", 3.0}, {"DESCONTO", 0.0}, {"NCM", "07133319"}});

    // With the order field empty there is only an information message and no question.
    tela->btnImportar->click();
    EXPECT_EQ(dlg.texts(Kind::Information), QStringList{QStringLiteral("Insira um pedido.")});
    dlg.clear();
    tela->edtPedido->setText("77");
    dlg.answerConfirm(true);
    tela->btnImportar->click();
    EXPECT_EQ(dlg.texts(Kind::Information), QStringList{QStringLiteral("Pedido não cadastrado.")});
    dlg.clear();
    tela->edtPedido->setText("50");
    // A declined import must not even start a sale.
    dlg.answerConfirm(false);
    tela->btnImportar->click();
    EXPECT_EQ(contagem("CUPOM"), 0);

    // CPF prompt cancelled and no sale open: nothing imported.
    dlg.answerConfirm(true);
    dlg.cancelInput();
    tela->btnImportar->click();
    EXPECT_EQ(contagem("CUPOM_ITENS"), 0);

    dlg.clear();
    dlg.answerConfirm(true);
    // The empty CPF answer lets the import start the sale by itself, without F2.
    dlg.answerInput(QString());
    tela->btnImportar->click();
    EXPECT_EQ(dlg.texts(Kind::Confirm), QStringList{QStringLiteral("Deseja importar esse Pedido?")});
    const QList<sql::Row> itens = itensNoBanco();
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(itens[0].value("DESCRICAO").toString(), QStringLiteral("CAFE DO PEDIDO"));
    EXPECT_EQ(itens[0].value("UNIDADE_MEDIDA").toString(), QStringLiteral("PC"));
    // 2 x 5.00 - 1.00 = 9.00, and the tax is 15.28 % of that, 1.3752, rounded to 1.38. With the
    // second line of 3.00 the sale comes to 12.00.
    EXPECT_FLOAT_EQ(itens[0].value("VALOR_TOTAL").toFloat(), 9.0f);
    EXPECT_FLOAT_EQ(itens[0].value("DESCONTO").toFloat(), 1.0f);
    EXPECT_EQ(itens[0].value("COD_BARRAS").toString(), kCafe) << "barcode from the product";
    EXPECT_EQ(itens[0].value("CSOSN").toString(), QStringLiteral("102"));
    EXPECT_FLOAT_EQ(itens[0].value("VLR_APROX_IMPOSTOS").toFloat(), 1.38f);
    EXPECT_FLOAT_EQ(itens[1].value("VALOR_TOTAL").toFloat(), 3.0f);
    EXPECT_EQ(tela->lblTotal->text(), QStringLiteral("12,00"));
    EXPECT_EQ(numerosNaGrade(), (QList<int>{1, 2}));

    // An order without lines: error, the new empty sale stays open.
    dlg.clear();
    tela->edtPedido->setText("51");
    dlg.answerConfirm(true);
    dlg.answerInput(QString());
    tela->btnImportar->click();
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList{QStringLiteral("Pedido sem produtos")});
    EXPECT_EQ(statusVenda, QStringLiteral("S"));
    EXPECT_TRUE(itensNoBanco().isEmpty());
}

TEST_F(CadNFCeTest, EscAndSairAreRefusedDuringASaleAndMinimiseAfterIt)
{
    abre();
    // This pointer can be kept for the whole test because Esc only minimises this screen and does
    // not destroy it.
    auto *sub = qobject_cast<QMdiSubWindow *>(tela->parentWidget());
    inicia();
    escaneia(kCafe);
    // The key and the click follow one rule.
    const QList<std::pair<const char *, std::function<void()>>> saidas{
        {"Esc", [&] { QTest::keyClick(tela->edtCodigoBarras, Qt::Key_Escape); }},
        {"Sair (ESC)", [&] { QTest::mouseClick(tela->lblSair, Qt::LeftButton); }},
    };
    for (const auto &[nome, sai] : saidas) {
        SCOPED_TRACE(nome);
        dlg.clear();
        sai();
        EXPECT_EQ(dlg.texts(Kind::Error), QStringList{QStringLiteral("Venda em andamento!")});
        EXPECT_FALSE(sub->isMinimized());
    }

    // Minimised by the window frame, the screen keeps its open sale.
    sub->showMinimized();
    principal->actNFCe->trigger();
    EXPECT_EQ(frmCadNFCe.data(), tela.data()) << "the same window comes back";
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_EQ(statusVenda, QStringLiteral("S"));
    EXPECT_EQ(tela->lblTotal->text(), QStringLiteral("18,90"));
    EXPECT_EQ(numerosNaGrade(), QList<int>{1});

    tela->reiniciaVenda();
    for (const auto &[nome, sai] : saidas) {
        SCOPED_TRACE(nome);
        // The previous exit left the window minimised, so it is maximised again; otherwise the
        // check would pass without the exit doing anything.
        sub->showMaximized();
        sai();
        EXPECT_TRUE(sub->isMinimized());
    }
}

TEST_F(CadNFCeTest, TheLogoChangeStoresOnlyAnImage)
{
    abre();
    // The name ends in .png but the content is text, so the refusal must come from trying to load
    // the picture and not from the extension.
    const QString texto = inst.file("nao-imagem.png");
    QFile f(texto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("isto não é uma imagem");
    // Closing writes the buffered text out before the screen opens the file.
    f.close();
    dlg.answerFile(texto);
    QTest::mouseDClick(tela->imgLogo, Qt::LeftButton);
    EXPECT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(principal->campoGerenciador("CAMINHO_LOGOTIPO_NFCE").toString().isEmpty());

    const QString png = inst.file("logo.png");
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(png));
    dlg.answerFile(png);
    QTest::mouseDClick(tela->imgLogo, Qt::LeftButton);
    // The path must reach both the database and the main window's copy of the company record,
    // which would otherwise stay at the old value until it is read again.
    EXPECT_EQ(sql::scalar(db(), "select CAMINHO_LOGOTIPO_NFCE from GERENCIADOR where COD_GERENCIADOR = 1").toString(), png);
    EXPECT_EQ(principal->campoGerenciador("CAMINHO_LOGOTIPO_NFCE").toString(), png);
    EXPECT_FALSE(tela->imgLogo->pixmap().isNull());
}

TEST_F(CadNFCeTest, TheProductSearchAddsTheChosenProduct)
{
    abre();
    inicia();
    // Without a barcode the product is found by name: Return in the search box lists the matches,
    // and Return in the grid takes the current row.
    QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F6);
    ASSERT_FALSE(frmPesquisaProdutos.isNull());
    QTest::keyClicks(frmPesquisaProdutos->edtPesquisa, QStringLiteral("PAO"));
    QTest::keyClick(frmPesquisaProdutos->edtPesquisa, Qt::Key_Return);
    QTest::keyClick(frmPesquisaProdutos->grdPesquisa, Qt::Key_Return);
    // Lets the closed search window be deleted before the result is checked.
    flushDeletes();
    const QList<sql::Row> itens = itensNoBanco();
    ASSERT_EQ(itens.size(), 1);
    EXPECT_EQ(itens[0].value("DESCRICAO").toString(), QStringLiteral("PAO FRANCES"));
    EXPECT_TRUE(itens[0].value("COD_BARRAS").isNull());
    // This shared variable passes the choice from the search window to the sale screen. It must be
    // empty again, so that the same product is not taken a second time.
    EXPECT_TRUE(produtoSemCodigo.isEmpty());
}

// A sale left open when the till closed (header and items stored, never finalised) is offered at
// the next opening of the sale screen: "Sim" resumes it where it stopped, "Não" cancels it
// (header and items gone).
TEST_F(CadNFCeTest, ASaleLeftOpenIsResumedOrCancelledAtTheNextOpening)
{
    struct Caso {
        const char *nome;
        bool retoma;
    };
    for (const Caso &c : {Caso{"resume", true}, Caso{"cancel", false}}) {
        SCOPED_TRACE(c.nome);
        // The first pass leaves its resumed sale in the tables. Without this, the next abre would
        // ask about that sale before the test has queued an answer.
        sql::exec(db(), "delete from CUPOM_ITENS");
        sql::exec(db(), "delete from CUPOM");
        abre();
        inicia(QStringLiteral("52998224725"));
        escaneia(kCafe);
        escaneia(kArroz);
        const int cupom = tela->venda().codCupom();
        ASSERT_EQ(itensNoBanco(cupom).size(), 2);
        // Destroying the main window neither finalises nor cancels the sale, so the header and
        // both items stay stored, as after a till that just stopped.
        principal.reset();  // the till closes with the sale open
        flushDeletes();

        dlg.clear();
        // The question comes up while the screen opens, so its answer has to be queued before
        // abre.
        dlg.answerConfirm(c.retoma);
        abre();
        ASSERT_EQ(dlg.texts(Kind::Confirm).size(), 1);
        // The question must name the sale's number and count its stored items, so the cashier
        // knows what is being decided.
        EXPECT_TRUE(dlg.texts(Kind::Confirm)[0].contains(QStringLiteral("cupom nº %1, com 2 item(ns)").arg(cupom)))
            << dlg.texts(Kind::Confirm)[0].toStdString();
        EXPECT_EQ(dlg.unexpected(), 0);
        if (c.retoma) {
            EXPECT_EQ(statusVenda, QStringLiteral("S"));
            EXPECT_EQ(tela->lblCupom->text(), QString::number(cupom));
            EXPECT_EQ(tela->lblCPF->text(), QStringLiteral("52998224725"));
            EXPECT_EQ(numerosNaGrade(), (QList<int>{1, 2}));
            // 18.90 + 24.90, worked out from the stored items, as the screen is a new one.
            EXPECT_EQ(tela->lblTotal->text(), QStringLiteral("43,80"));
            escaneia(kCafePo);  // the sale goes on under its number
            // Numbering continues after the two stored items, and no second CUPOM row appears.
            EXPECT_EQ(numerosNoBanco(), (QList<int>{1, 2, 3}));
            EXPECT_EQ(contagem("CUPOM"), 1);
        } else {
            EXPECT_EQ(statusVenda, QStringLiteral("N"));
            EXPECT_FALSE(tela->venda().aberta());
            EXPECT_EQ(contagem("CUPOM"), 0);
            EXPECT_EQ(contagem("CUPOM_ITENS"), 0);
            EXPECT_TRUE(tela->itens().isEmpty());
        }
        // Closes the window before the next pass empties the tables it works on.
        principal.reset();
        flushDeletes();
    }
}

} // namespace
} // namespace tkavlo::test
