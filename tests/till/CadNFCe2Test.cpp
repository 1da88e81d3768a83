/*
 * Drives the second NFC-e sale screen with key presses and scripted dialog answers, then compares
 * its labels, grid and messages with the rows in NFCE and NFCE_PRODUTOS. A test opens the window
 * with abre2, starts a sale with inicia2 and adds items with escaneia2. An answer has to be queued
 * in dlg before the key or click that asks for it, because the prompt is answered while that event
 * is being handled. Each scan or change is expected in the database at once, so the tests query it
 * without any saving step.
 */
#include "SaleFixture.h"

#include "settings/IniFile.h"
#include "settings/LocalSettings.h"
#include "ui/FormRegistry.h"
#include "till/CadNFCe2.h"
#include "ui/Finalizacoes.h"

#include <QComboBox>
#include <QMdiSubWindow>

#include <functional>
#include <QPushButton>
#include <QTableView>

namespace tkavlo::test {
namespace {

const QString kCafe = QStringLiteral("7891000000014");   // 18,90
const QString kRefri = QStringLiteral("7891000000069");  // 9,49, tax substitution

// The second sale screen of company 1 switched to TIPO_CUPOM 3, opened by "NFC-e".
class CadNFCe2Test : public SaleFixture {
protected:
    // The company's settings are written before the main window opens, and the action then picks
    // the layout from TIPO_CUPOM. The window is reached through the global frmCadNFCe2, which the
    // action fills.
    void abre2(int atendimento = 1)
    {
        empresa("TIPO_CUPOM", 3);
        empresa("TIPO_ATENDIMENTO", atendimento);
        // Starts without a finalisation under this name, so F9 reports it as unavailable until a
        // test registers one.
        Finalizacoes::remove(QStringLiteral("frmCadNfeFinaliza2"));
        abrePrincipal();
        principal->actNFCe->trigger();
        tela2 = frmCadNFCe2;
        ASSERT_FALSE(tela2.isNull());
    }
    // The default argument is an empty answer, which starts a sale without a CPF. It differs from
    // a cancelled prompt, which starts none.
    void inicia2(const QString &cpf = QString())
    {
        dlg.answerInput(cpf);
        QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_F2);
    }
    // Return ends the code and triggers the lookup, as the end of a scan does.
    void escaneia2(const QString &codigo)
    {
        QTest::keyClicks(tela2->edtCodigoBarras, codigo);
        QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_Return);
    }
    // F4 goes to the quantity box. It is cleared first because typed keys would otherwise join the
    // text already there. The quantity applies to the next scan.
    void quantidade2(const QString &q)
    {
        QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_F4);
        tela2->edtQuantidade->clear();
        QTest::keyClicks(tela2->edtQuantidade, q);
        QTest::keyClick(tela2->edtQuantidade, Qt::Key_Return);
    }
    // Types into a field and leaves it with Enter.
    void digitaESai(QLineEdit *campo, const QString &texto)
    {
        // Enter leaves the field only if the focus is in it, so that a check made on leaving can
        // run.
        campo->setFocus();
        campo->setText(texto);
        QTest::keyClick(campo, Qt::Key_Return);
        QCoreApplication::processEvents(); // a refused code takes the focus back
    }
    // Reads the row of the sale now on the screen. With no such row, value(0) gives an empty Row,
    // so a field check fails with a plain mismatch instead of an index out of range.
    sql::Row nfce()
    {
        return sql::select(db(), "select * from NFCE where COD_NFCE = ? and COD_GERENCIADOR = 1", {tela2->codNfce()}).value(0);
    }
    // Ordered by item number so that list positions are predictable. The NFC-e number is a
    // parameter, which lets the rows be read after the window is gone.
    QList<sql::Row> produtosNoBanco(int codNfce)
    {
        return sql::select(db(), "select * from NFCE_PRODUTOS where COD_NFCE = ? and COD_GERENCIADOR = 1 order by COD_ITEM",
                           {codNfce});
    }
    // Finds the column by its heading, so tests do not depend on column order. If no heading
    // matches, c stops at columnCount(), one past the last column.
    QStringList coluna(const QString &titulo)
    {
        const QAbstractItemModel *m = tela2->grdItens->model();
        int c = 0;
        while (c < m->columnCount() && m->headerData(c, Qt::Horizontal).toString() != titulo)
            ++c;
        QStringList valores;
        for (int r = 0; r < m->rowCount(); ++r)
            valores << m->index(r, c).data().toString();
        return valores;
    }

    // Becomes null by itself when the window is destroyed; the closing test relies on this.
    QPointer<TfrmCadNFCe2> tela2;
};

TEST_F(CadNFCe2Test, TipoCupom3OpensTheSecondLayout)
{
    // 2 differs from the default 1, so the selection checked below must come from the company's
    // setting.
    abre2(2);
    EXPECT_TRUE(frmCadNFCe.isNull()) << "not the first layout";
    EXPECT_EQ(tela2->windowTitle(), QStringLiteral("TRAVEK - NFC-e"));
    // The MDI area wraps the screen in a sub-window, so the maximised state belongs to the parent
    // and not to tela2.
    auto *sub = qobject_cast<QMdiSubWindow *>(tela2->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());
    QStringList botoes;
    for (const char *nome : {"btnConsProdutos", "btnProdSemCodigo", "btnAlteraNome"})
        botoes << tela2->findChild<QPushButton *>(QString::fromLatin1(nome))->text();
    EXPECT_EQ(botoes, (QStringList{"&Cons.Produtos\n(F3)", "&Prod.S/Código\n(F6)", "&Altera Nome\n(F10)"}));
    QStringList atendimentos;
    for (int i = 0; i < tela2->cbTipoAtendimento->count(); ++i)
        atendimentos << tela2->cbTipoAtendimento->itemText(i);
    EXPECT_EQ(atendimentos, (QStringList{"0 - Não Presencial", "1 - Presencial", "2 - Presencial - Sem PIN pad"}));
    EXPECT_EQ(tela2->tipoAtendimento(), 2) << "the company's TIPO_ATENDIMENTO";
    EXPECT_EQ(tela2->imgStatusNFCe->property("imagem").toInt(), 17);
    EXPECT_EQ(tela2->lblUsuario->text(), QStringLiteral("ADMIN"));

    // Triggering the action with the window open must bring back the same object, not make a
    // second one.
    principal->actNFCe->trigger();
    EXPECT_EQ(frmCadNFCe2.data(), tela2.data()) << "one instance";
}

TEST_F(CadNFCe2Test, ASaleIsStoredAsAnNfceWhileItIsEntered)
{
    // Stored before the screen opens, since the sale is expected to take over this representative
    // when it starts.
    IniFile(inst.settingsFile()).writeString(ini::Representante, ini::Codigo, QStringLiteral("4"));
    // Seven digits instead of eight: this product is refused as having an invalid NCM when it is
    // scanned below.
    sql::updateRows(db(), "PRODUTOS", {{"NCM", "0901210"}}, {{"COD_PRODUTO", 3}});
    abre2();
    escaneia2(kCafe);
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList{QStringLiteral("Venda não inicializada!")});
    dlg.clear();

    inicia2(QStringLiteral("52998224725"));
    const sql::Row cabecalho = nfce();
    EXPECT_EQ(cabecalho.value("COD_NFCE").toInt(), 1);
    EXPECT_EQ(cabecalho.value("MODELO").toInt(), 65);
    EXPECT_EQ(cabecalho.value("SERIE").toInt(), 1);
    EXPECT_EQ(cabecalho.value("STATUS").toInt(), 0);
    EXPECT_EQ(cabecalho.value("COD_CUPOM").toInt(), 1);
    EXPECT_EQ(cabecalho.value("CAIXA").toInt(), cod_caixa);
    EXPECT_EQ(cabecalho.value("CPF").toString(), QStringLiteral("52998224725"));
    EXPECT_EQ(cabecalho.value("DATA_LANCAMENTO").toDate(), QDate::currentDate());
    EXPECT_EQ(tela2->lblCupom->text(), QStringLiteral("1"));
    EXPECT_EQ(tela2->comprador(), QStringLiteral("52998224725"));
    EXPECT_EQ(tela2->edtRepresentante->text(), QStringLiteral("4")) << "the representative of the last sale";
    EXPECT_EQ(tela2->nomeRepresentante(), QStringLiteral("JOAO CARLOS PEREIRA"));

    dlg.clear();
    // F2 during an open sale must be refused before the CPF prompt, and no second NFCE row may
    // appear.
    QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_F2);
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList{QStringLiteral("Venda já inicializada!")});
    EXPECT_EQ(dlg.texts(Kind::Input), QStringList()) << "no CPF prompt";
    EXPECT_EQ(contagem("NFCE"), 1);
    dlg.clear();

    escaneia2(kCafe);
    quantidade2(QStringLiteral("2"));
    escaneia2(kRefri);
    escaneia2(QStringLiteral("7891000000038"));
    EXPECT_EQ(dlg.texts(Kind::Message),
              QStringList{QStringLiteral("O produto 3-DESCAFEINADO SOLUVEL 100G está com NCM inválido.")});
    // Three scans but two rows, as the product with the bad NCM is not stored. The total is 18.90
    // + 2 x 9.49 = 37.88 and the quantity 1 + 2 = 3, so the 2 typed after the first scan affected
    // only the soft drink.
    QList<sql::Row> itens = produtosNoBanco(1);
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(itens[1].value("CSOSN").toString(), QStringLiteral("500"));
    EXPECT_EQ(tela2->lblTotal->text(), QStringLiteral("37,88"));
    EXPECT_EQ(tela2->lblQuantidade->text(), QStringLiteral("3,00"));

    // F10 changes the selected item's description, without an administrator.
    dlg.clear();
    tela2->grdItens->selectRow(0);
    dlg.answerInput(QStringLiteral("CAFE DA CASA"));
    QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_F10);
    ASSERT_EQ(dlg.shown().size(), 1);
    EXPECT_EQ(dlg.shown()[0].caption, QStringLiteral("TRAVEK - Alteração de descrição:"));
    EXPECT_EQ(dlg.shown()[0].text, QStringLiteral("Descrição:"));
    EXPECT_EQ(produtosNoBanco(1)[0].value("DESCRICAO_PRODUTO").toString(), QStringLiteral("CAFE DA CASA"));
    // A cancelled prompt must keep the description already stored, not empty it.
    dlg.cancelInput();
    QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_F10);
    EXPECT_EQ(produtosNoBanco(1)[0].value("DESCRICAO_PRODUTO").toString(), QStringLiteral("CAFE DA CASA"));

    // F8 on one item; F5 cancels another.
    dlg.answerInput(QStringLiteral("2"));
    // F8 asks for the item and then for the discount; a leading % makes it a percentage. 10 % of
    // 18.98 is 1.898, rounded to 1.90, which leaves 17.08.
    dlg.answerInput(QStringLiteral("%10"));
    QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_F8);
    dlg.answerInput(QStringLiteral("1"));
    QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_F5);
    // Item 1 is gone, so the discounted item 2 is now at position 0.
    itens = produtosNoBanco(1);
    ASSERT_EQ(itens.size(), 1);
    EXPECT_FLOAT_EQ(itens[0].value("DESCONTO").toFloat(), 1.9f);
    EXPECT_FLOAT_EQ(itens[0].value("VALOR_LIQUIDO").toFloat(), 17.08f);
    EXPECT_EQ(tela2->lblTotal->text(), QStringLiteral("17,08"));
    EXPECT_EQ(coluna(QStringLiteral("Vlr Total")), QStringList{QStringLiteral("17,08")});
    EXPECT_TRUE(dlg.scriptUsed());
}

// The open NFC-e is the fiscal record itself: once it was sent without a verdict, authorised,
// issued offline, denied or cancelled, the screen neither changes nor deletes it; a rejected one
// is corrected and sent again under its number.
TEST_F(CadNFCe2Test, AnNfceTheAuthorityHasSeenIsNeitherChangedNorCancelled)
{
    const QString chave = QStringLiteral("43261212345678000195650010000000011000000010");
    struct Caso {
        const char *nome;
        QVariantMap linha;  // as the NFC-e road leaves the row
        QString motivo;     // part of the refusal; empty: the item is added
    };
    // STATUS alone does not decide. STATUS 0 with a key and no CSTAT means no verdict yet and is
    // locked, while STATUS 0 with CSTAT 778 was rejected and can be edited. STATUS 1 with
    // CONTINGENCIA set must give the offline reason, not the authorised one.
    const Caso casos[] = {
        {"sem veredito", {{"NOTA_FISCAL_CHAVE", chave}, {"STATUS", 0}, {"CSTAT", QVariant()}}, "ainda não confirmou"},
        {"autorizada", {{"NOTA_FISCAL_CHAVE", chave}, {"STATUS", 1}, {"CSTAT", 100}}, "já foi autorizada"},
        {"contingência", {{"NOTA_FISCAL_CHAVE", chave}, {"STATUS", 1}, {"CONTINGENCIA", 1}}, "contingência"},
        {"denegada", {{"NOTA_FISCAL_CHAVE", chave}, {"STATUS", 3}, {"CSTAT", 301}}, "denegado"},
        {"cancelada", {{"NOTA_FISCAL_CHAVE", chave}, {"STATUS", 2}, {"CSTAT", 101}}, "cancelada"},
        {"rejeitada", {{"NOTA_FISCAL_CHAVE", chave}, {"STATUS", 0}, {"CSTAT", 778}}, ""},
    };
    abre2();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        dlg.clear();
        // Takes the previous case's sale off the screen; with it still open, F2 would be refused
        // and no new NFC-e would start.
        tela2->reiniciaVenda();
        inicia2();
        escaneia2(kCafe);
        const int codNfce = nfce().value("COD_NFCE").toInt();
        // Changes the row behind the screen's back, so the refusal has to come from what the
        // database holds and not from what the screen remembers.
        sql::updateRows(db(), "NFCE", c.linha, {{"COD_NFCE", codNfce}});
        dlg.clear();
        escaneia2(kRefri);
        dlg.answerInput(QStringLiteral("1"));
        QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_F5);  // the first item cancelled
        const QStringList erros = dlg.texts(Kind::Error);
        if (c.motivo.isEmpty()) {
            EXPECT_TRUE(erros.isEmpty()) << erros.join(" | ").toStdString();
            // One item is left in both branches: here 1 + 1 - 1, in the refused cases the
            // untouched first one. The count cannot tell them apart alone; the error list does.
            EXPECT_EQ(produtosNoBanco(codNfce).size(), 1) << "scanned, then the first item cancelled";
        } else {
            // Must stop here when the list is empty, because first() needs at least one element.
            ASSERT_FALSE(erros.isEmpty());
            EXPECT_TRUE(erros.first().contains(c.motivo)) << erros.first().toStdString();
            EXPECT_EQ(produtosNoBanco(codNfce).size(), 1) << "nothing added, nothing cancelled";
        }
    }
}

TEST_F(CadNFCe2Test, CustomerRepresentativeAndTheBuyerLabel)
{
    abre2();
    inicia2();
    EXPECT_EQ(tela2->lblCPF->text(), QStringLiteral("Sem Identificação"));

    digitaESai(tela2->edtCliente, QStringLiteral("2"));
    EXPECT_EQ(tela2->nomeCliente(), QStringLiteral("MARIA APARECIDA DOS SANTOS"));
    EXPECT_EQ(tela2->lblCPF->text(), QStringLiteral("52998224725")) << "a customer with a CPF is the buyer";
    EXPECT_EQ(nfce().value("CPF").toString(), QStringLiteral("52998224725"));
    EXPECT_EQ(nfce().value("COD_CLIENTE").toInt(), 2);

    // This customer has a CNPJ, so the CPF taken from the previous customer stays as the buyer
    // even though the customer code changes.
    digitaESai(tela2->edtCliente, QStringLiteral("3"));
    EXPECT_EQ(tela2->nomeCliente(), QStringLiteral("PADARIA SAO JORGE LTDA"));
    EXPECT_EQ(tela2->lblCPF->text(), QStringLiteral("52998224725")) << "a CNPJ leaves the buyer";
    EXPECT_EQ(tela2->codCliente().toInt(), 3);

    // An unknown code gives a message and takes the focus back, while the sale keeps customer 3.
    digitaESai(tela2->edtCliente, QStringLiteral("99"));
    EXPECT_EQ(dlg.texts(Kind::Message), QStringList{QStringLiteral("Cliente Não Cadastrado")});
    EXPECT_TRUE(tela2->edtCliente->hasFocus());
    EXPECT_EQ(tela2->codCliente().toInt(), 3);
    // A valid code is entered again so that the field can be left; otherwise the refused one would
    // be checked again when the focus moves on.
    digitaESai(tela2->edtCliente, QStringLiteral("3"));
    dlg.clear();

    digitaESai(tela2->edtRepresentante, QStringLiteral("99"));
    EXPECT_EQ(dlg.texts(Kind::Message), QStringList{QStringLiteral("Representante Não Cadastrado")});
    EXPECT_TRUE(tela2->edtRepresentante->hasFocus());
    // The settings file holds the typed code even though no such representative exists.
    EXPECT_EQ(IniFile(inst.settingsFile()).readString(ini::Representante, ini::Codigo), QStringLiteral("99"));
    digitaESai(tela2->edtRepresentante, QStringLiteral("5"));
    EXPECT_EQ(tela2->nomeRepresentante(), QStringLiteral("ANA PAULA FERREIRA"));
    EXPECT_EQ(nfce().value("COD_REPRESENTANTE").toInt(), 5);

    // Cancelling the sale empties the customer and representative.
    dlg.clear();
    // F7 asks for confirmation; on yes the NFCE row is deleted as well.
    dlg.answerConfirm(true);
    QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_F7);
    EXPECT_EQ(contagem("NFCE"), 0);
    EXPECT_EQ(tela2->nomeCliente(), QString());
    EXPECT_EQ(tela2->nomeRepresentante(), QString());
    EXPECT_FALSE(tela2->vendaAberta());
}

TEST_F(CadNFCe2Test, AnImportedOrderSpreadsItsFreightOverTheLines)
{
    // Two orders with equal lines: 3 x 30 plus 10 of freight is 100 each. Till 9 stands apart from
    // the screen's own, so the check on CAIXA shows which one was stored.
    for (const int pedido : {60, 61}) {
        sql::insertRow(db(), "PEDIDOS", {{"SEQUENCIAL", pedido}, {"COD_PEDIDO", pedido}, {"COD_GERENCIADOR", 1},
                                         {"FRETE_VALOR", 10.0}, {"TOTAL_PEDIDO", 100.0}, {"CAIXA", 9}});
        // pedido * 10 + n keeps SEQUENCIAL unique over both orders: 601 to 603 and 611 to 613.
        for (int n = 1; n <= 3; ++n)
            sql::insertRow(db(), "PEDIDOS_PRODUTOS",
                           {{"SEQUENCIAL", pedido * 10 + n}, {"COD_PEDIDO", pedido}, {"COD_GERENCIADOR", 1}, {"NRO_ITEM", n},
                            {"COD_PRODUTO", n}, {"DESCRICAO", QStringLiteral("LINHA %1").arg(n)}, {"UNIDADE", "UN"},
                            {"QUANTIDADE", 1.0}, {"VALOR_UNITARIO", 30.0}, {"DESCONTO", 0.0}, {"VALOR_TOTAL", 30.0}});
    }
    abre2();
    tela2->edtPedido->setText(QStringLiteral("60"));
    // Yes to the import, then the CPF prompt is cancelled. Without a sale there is nothing to hang
    // the lines on, so none may be stored.
    dlg.answerConfirm(true);
    dlg.cancelInput();
    tela2->btnImportar->click();
    EXPECT_EQ(contagem("NFCE_PRODUTOS"), 0) << "no sale started: nothing imported";

    dlg.answerConfirm(true);
    dlg.answerInput(QString());
    tela2->btnImportar->click();
    // 10 / 3 is 3.33, which makes 9.99 over three lines; the missing cent goes to the first line,
    // so the parts add up to the freight again.
    EXPECT_EQ(coluna(QStringLiteral("Desp. Acess.")), (QStringList{"3,34", "3,33", "3,33"}));
    EXPECT_EQ(tela2->lblTotal->text(), QStringLiteral("100,00"));
    EXPECT_EQ(nfce().value("CAIXA").toInt(), 9) << "the order's till";
    EXPECT_FLOAT_EQ(nfce().value("DESPESAS_ACESSORIAS").toFloat(), 10.f);

    // The same order again is refused: it is billed once.
    dlg.clear();
    // Only a confirmation is queued: with a sale open there is no CPF prompt. The order is refused
    // as already billed and the total stays.
    dlg.answerConfirm(true);
    tela2->btnImportar->click();
    EXPECT_EQ(dlg.texts(Kind::Error),
              (QStringList{QStringLiteral("Venda já inicializada!"),
                           QStringLiteral("O pedido nº 60 já foi importado em uma venda que não foi cancelada: ele não é "
                                          "importado de novo.")}));
    EXPECT_EQ(tela2->lblTotal->text(), QStringLiteral("100,00"));

    // Another order goes to the open sale; each order's lines carry that order's freight.
    dlg.clear();
    // The "already initialised" message does not stop the import here. The lines join the open
    // sale, and each order's freight is split over its own three lines, not over all six.
    tela2->edtPedido->setText(QStringLiteral("61"));
    dlg.answerConfirm(true);
    tela2->btnImportar->click();
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList{QStringLiteral("Venda já inicializada!")});
    EXPECT_EQ(coluna(QStringLiteral("Desp. Acess.")), (QStringList{"3,34", "3,33", "3,33", "3,34", "3,33", "3,33"}));
    EXPECT_EQ(tela2->lblTotal->text(), QStringLiteral("200,00"));
    EXPECT_TRUE(dlg.scriptUsed());
}

TEST_F(CadNFCe2Test, F9PostsTheNfceAndOpensTheFinalisationWhenThereIsOne)
{
    abre2();
    QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_F9);
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList{QStringLiteral("Venda não inicializada!")});
    dlg.clear();
    inicia2();
    escaneia2(kCafe);
    // No finalisation is registered, so an error is shown, yet the total must already be in the
    // NFCE row by then.
    QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_F9);
    ASSERT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(QStringLiteral("não está disponível")));
    EXPECT_FLOAT_EQ(nfce().value("VALOR_TOTAL_NFCE").toFloat(), 18.9f) << "posted for the finalisation";

    TelaEntradaVenda *entregue = nullptr;
    Finalizacoes::registra(QStringLiteral("frmCadNfeFinaliza2"), [&entregue](WindowSession &p, TelaEntradaVenda &tela) -> QWidget * {
        entregue = &tela;
        auto *w = new QWidget(p.widget());
        w->setObjectName(QStringLiteral("frmCadNfeFinaliza2"));
        return w;
    });
    dlg.clear();
    QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_F9);
    // Removed before the test ends because the registered function refers to the local variable
    // entregue.
    Finalizacoes::remove(QStringLiteral("frmCadNfeFinaliza2"));
    // The cast turns the window's address into that of its TelaEntradaVenda base, so both sides
    // compare the same kind of pointer.
    EXPECT_EQ(entregue, static_cast<TelaEntradaVenda *>(tela2.data())) << "the screen hands its own NFC-e over";
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList());
    EXPECT_NE(principal->findForm(QStringLiteral("frmCadNfeFinaliza2")), nullptr);
}

TEST_F(CadNFCe2Test, ClosingDestroysTheWindowAndLeavesTheNfceStored)
{
    abre2();
    inicia2();
    escaneia2(kCafe);
    // The key and the click follow one rule: refused while the NFC-e is open.
    const QList<std::pair<const char *, std::function<void()>>> saidas{
        {"Esc", [&] { QTest::keyClick(tela2->edtCodigoBarras, Qt::Key_Escape); }},
        {"Sair (ESC)", [&] { QTest::mouseClick(tela2->lblSair, Qt::LeftButton); }},
    };
    for (const auto &[nome, sai] : saidas) {
        SCOPED_TRACE(nome);
        dlg.clear();
        sai();
        // Runs pending deletions first, so a window that had closed in spite of the refusal would
        // show up as null in the next checks.
        flushDeletes();
        EXPECT_EQ(dlg.texts(Kind::Error), QStringList{QStringLiteral("Venda em andamento!")});
        ASSERT_FALSE(tela2.isNull());
        EXPECT_TRUE(tela2->vendaAberta());
    }

    // Closed by its window frame, the window goes and the open NFC-e stays stored.
    tela2->fecha();
    flushDeletes();
    EXPECT_TRUE(tela2.isNull());
    EXPECT_TRUE(frmCadNFCe2.isNull());
    EXPECT_EQ(produtosNoBanco(1).size(), 1) << "the open NFC-e stays as it is";

    principal->actNFCe->trigger();
    tela2 = frmCadNFCe2;
    ASSERT_FALSE(tela2.isNull());
    EXPECT_FALSE(tela2->vendaAberta()) << "a new window, no sale open";
    EXPECT_EQ(tela2->lblTotal->text(), QStringLiteral("0,00"));

    // After the finalisation's reset Esc, or the click, closes the window.
    for (const auto &[nome, sai] : saidas) {
        SCOPED_TRACE(nome);
        // On the first pass this finds the window opened above; on the second it opens a new one,
        // since the first exit destroyed it.
        principal->actNFCe->trigger();
        tela2 = frmCadNFCe2;
        ASSERT_FALSE(tela2.isNull());
        inicia2();
        // With the sale off the screen the rule that blocked both exits no longer applies.
        tela2->reiniciaVenda();
        EXPECT_EQ(tela2->lblCupom->text(), QString());
        sai();
        flushDeletes();
        EXPECT_TRUE(frmCadNFCe2.isNull());
    }
}

} // namespace
} // namespace tkavlo::test
