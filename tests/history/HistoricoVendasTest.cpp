// The sales history window, offscreen, over the demo database.
#include "HistoricoFixture.h"

#include "history/CampoCodigo.h"
#include "ui/GradeModel.h"
#include "reports/ReportPageView.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

using namespace tkavlo;
using namespace tkavlo::test;

namespace {

class HistoricoVendas : public HistoricoFixture {
protected:
    // Stores one document of today with one line and one payment, all three rows tied together by
    // numero. The amount is 10 times the number, so document 4 is worth 40.00 in each table, and
    // its product is named "PRODUTO 4", which lets a test tell whose details are on screen.
    void nfce(int numero, int status, const QString &chave)
    {
        // An empty chave is stored as NULL, not as an empty string.
        sql::insertRow(db(), "NFCE",
                       {{"SEQUENCIAL", numero}, {"COD_GERENCIADOR", 1}, {"COD_CUPOM", numero}, {"COD_NFCE", numero},
                        {"DATA_LANCAMENTO", QDate::currentDate()}, {"CAIXA", 1}, {"STATUS", status},
                        {"NOTA_FISCAL_CHAVE", chave.isEmpty() ? QVariant() : QVariant(chave)},
                        {"VALOR_TOTAL_NFCE", 10.0 * numero}});
        sql::insertRow(db(), "NFCE_PRODUTOS",
                       {{"SEQUENCIAL", numero}, {"COD_GERENCIADOR", 1}, {"COD_NFCE", numero}, {"COD_ITEM", 1},
                        {"COD_CUPOM", numero}, {"COD_PRODUTO", numero}, {"DESCRICAO_PRODUTO", QStringLiteral("PRODUTO %1").arg(numero)},
                        {"QUANTIDADE", 1.0}, {"VALOR_UNITARIO", 10.0 * numero}, {"VALOR_LIQUIDO", 10.0 * numero}});
        sql::insertRow(db(), "NFCE_PAGAMENTOS",
                       {{"SEQUENCIAL", numero}, {"COD_GERENCIADOR", 1}, {"COD_NFCE", numero}, {"ITEM", 1},
                        {"FORMA_PAGAMENTO", 4}, {"BANDEIRA", 2}, {"VALOR", 10.0 * numero}});
    }
};

TEST_F(HistoricoVendas, OpensOnceFromTheMainWindowWithItsTabs)
{
    abre();
    TfrmHistoricoVendas *w = historico();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(historico(), w) << "the second command brings the same window forward";
    EXPECT_EQ(w->windowTitle(), "TRAVEK - Histórico de Vendas Consumidor");
    ASSERT_EQ(w->pgcHistorico->count(), 3);
    EXPECT_EQ(w->pgcHistorico->tabText(0), " Orçamentos ");
    EXPECT_EQ(w->pgcHistorico->tabText(1), " Pedidos ");
    EXPECT_EQ(w->pgcHistorico->tabText(2), " NFC-e ");
    EXPECT_EQ(w->pgcHistorico->currentIndex(), 0);
    EXPECT_TRUE(principal->actHistoricoVendas->isVisible());
    EXPECT_TRUE(principal->actConsultaNFCe->isVisible());
    EXPECT_TRUE(principal->mnuDiversos->actions().contains(principal->actConsultaNFCe));
}

// The rows are inserted before the window opens, and the search is run by a real click on the
// visible tab. Document n ends up in grid row n - 1.
TEST_F(HistoricoVendas, NfceSearchShowsTheLastRowWithItsLinesAndMarksOutcomes)
{
    nfce(1, 1, "43240112345678000195650010000000011000000011");
    nfce(2, 3, "43240112345678000195650010000000021000000021");
    nfce(3, 0, "43240112345678000195650010000000031000000031");
    nfce(4, 0, {});
    abre();
    TfrmHistoricoVendas *w = historico();
    w->pgcHistorico->setCurrentIndex(TfrmHistoricoVendas::AbaNfce);
    // The rows carry the date of their insertion, so a start of yesterday still takes them in if
    // midnight passes before the search.
    w->dtpNfceInicial->setDate(QDate::currentDate().addDays(-1));
    QTest::mouseClick(w->btnNfcePesquisar, Qt::LeftButton);

    ASSERT_EQ(w->nfces().size(), 4);
    // Row 3 is document 4: the search leaves the last row current, and its line and payment are
    // already loaded without a selection by the user.
    EXPECT_EQ(w->grdNfce->currentIndex().row(), 3);
    ASSERT_EQ(w->produtosNfce().size(), 1);
    EXPECT_EQ(w->produtosNfce().first().value("DESCRICAO_PRODUTO").toString(), "PRODUTO 4");
    ASSERT_EQ(w->pagamentosNfce().size(), 1);
    // The row keeps the NF-e payment code and the card brand: a debit is named a debit, never
    // the shop's form that happens to have the same number.
    EXPECT_EQ(w->pagamentosNfce().first().value("DESCRICAO").toString(), "04 - Cartão de Débito - 02 - Master");

    // Moving the current row reloads the detail lists.
    w->grdNfce->setCurrentIndex(w->modeloNfce()->index(1, 0));
    EXPECT_EQ(w->produtosNfce().first().value("DESCRICAO_PRODUTO").toString(), "PRODUTO 2");

    const history::GradeModel *m = w->modeloNfce();
    // What one grid row must show: red text, a highlighted background, and the wording in the last
    // column.
    struct Linha {
        int row;
        bool vermelha;
        bool destacada;
        const char *situacao;
    };
    // Status alone does not decide the wording. Documents 3 and 4 both have status 0, but the one
    // with a key reads "Pendente" and the one without reads "Não transmitida". Both pending rows
    // are highlighted, while only status 3 is also red.
    for (const Linha &l : {Linha{0, false, false, "Autorizada"}, Linha{1, true, true, "Pendente"},
                           Linha{2, false, true, "Pendente"}, Linha{3, false, false, "Não transmitida"}}) {
        // The model may return an invalid variant for a row without a colour of its own, which
        // counts here as not red.
        const QVariant texto = m->data(m->index(l.row, 0), Qt::ForegroundRole);
        EXPECT_EQ(texto.isValid() && texto.value<QBrush>().color() == QColor(Qt::red), l.vermelha) << l.row;
        EXPECT_EQ(m->data(m->index(l.row, 0), Qt::BackgroundRole).isValid(), l.destacada) << l.row;
        EXPECT_EQ(m->texto(l.row, m->columnCount() - 1), QString::fromUtf8(l.situacao)) << l.row;
    }
}

TEST_F(HistoricoVendas, AFirstLayoutNfceShowsThePaymentsItsDocumentDeclares)
{
    nfce(1, 1, "43240112345678000195650010000000011000000011");
    // With the inserted payment row gone, the list can only be filled from XML_NFCE. The results
    // show the source too: 150.00 instead of the 10.00 that nfce() stored, and a description
    // without code or brand.
    sql::exec(db(), "delete from NFCE_PAGAMENTOS where COD_NFCE = 1");
    QFile amostra(QStringLiteral(TKAVLO_SAMPLES_DIR "/sped-nfe__nfce_com_qrcode.xml"));
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    sql::exec(db(), "update NFCE set XML_NFCE = ? where COD_NFCE = 1", {amostra.readAll()});
    abre();
    TfrmHistoricoVendas *w = historico();
    w->pgcHistorico->setCurrentIndex(TfrmHistoricoVendas::AbaNfce);
    w->dtpNfceInicial->setDate(QDate::currentDate().addDays(-1));
    QTest::mouseClick(w->btnNfcePesquisar, Qt::LeftButton);
    ASSERT_EQ(w->pagamentosNfce().size(), 1);
    EXPECT_EQ(w->pagamentosNfce().first().value("DESCRICAO").toString(), "Cartão de Débito");
    EXPECT_DOUBLE_EQ(w->pagamentosNfce().first().value("VALOR").toDouble(), 150.0);
}

TEST_F(HistoricoVendas, AWeighedQuantityIsShownWithItsThreePlaces)
{
    nfce(1, 1, "43240112345678000195650010000000011000000011");
    // Two decimal places would turn 0.452 into 0,45, so this value shows whether the third place
    // survives.
    sql::exec(db(), "update NFCE_PRODUTOS set QUANTIDADE = 0.452 where COD_NFCE = 1");
    abre();
    TfrmHistoricoVendas *w = historico();
    w->pgcHistorico->setCurrentIndex(TfrmHistoricoVendas::AbaNfce);
    w->dtpNfceInicial->setDate(QDate::currentDate().addDays(-1));
    QTest::mouseClick(w->btnNfcePesquisar, Qt::LeftButton);
    ASSERT_EQ(w->produtosNfce().size(), 1);
    const auto *m = qobject_cast<const history::GradeModel *>(w->grdNfceProdutos->model());
    ASSERT_NE(m, nullptr);
    // The texts of the whole row are gathered, so the check does not depend on where the quantity
    // column stands.
    QStringList textos;
    for (int c = 0; c < m->columnCount(); ++c)
        textos << m->texto(0, c);
    EXPECT_TRUE(textos.contains(QStringLiteral("0,452"))) << textos.join(" | ").toStdString();
}

TEST_F(HistoricoVendas, ButtonsWithoutACurrentRowSayThereIsNothingToPrint)
{
    abre();
    TfrmHistoricoVendas *w = historico();
    // No search has been run, so the lists have no current row. click() needs only an enabled
    // button, which is why buttons on tabs that are not in front can be pressed as well. The
    // dialogs are cleared before each press, so each button must produce exactly one message
    // itself.
    for (QPushButton *b : {w->btnNfceReimprimir, w->btnNfceRelatorio, w->btnNfceEmail, w->btnPedReimprimir,
                           w->btnPedListagem, w->btnOrcReimprimir, w->btnOrcListagem}) {
        dlg.clear();
        b->click();
        EXPECT_EQ(dlg.texts(Kind::Message), QStringList{"Não Existe Registro para Impressão"}) << b->objectName().toStdString();
    }
    dlg.clear();
    // Transmission answers with an error dialog, where the print buttons use a plain message.
    w->btnNfceTransmissao->click();
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList{"Não Existe Registro para Transmissão!"});
    EXPECT_TRUE(frmRelatorio.isNull()) << "nothing was shown";
}

TEST_F(HistoricoVendas, CodeBoxesValidateWhenLeft)
{
    abre();
    TfrmHistoricoVendas *w = historico();
    // Qt gives focus only to visible widgets, and this test works by moving focus in and out of
    // the boxes, so their tab must be in front.
    w->pgcHistorico->setCurrentIndex(TfrmHistoricoVendas::AbaNfce);
    struct Caso {
        CampoCodigo *campo;
        const char *codigo;
        const char *nome;   // expected name, or empty when refused
        const char *erro;
    };
    // Each box gets a known code first and a bad one right after. The refusal must therefore also
    // wipe the name left by the accepted code: after 4 has shown "JOAO CARLOS PEREIRA", 999 has to
    // leave the name empty.
    const QList<Caso> casos{
        {w->edtNfceRepresentante, "4", "JOAO CARLOS PEREIRA", ""},
        {w->edtNfceRepresentante, "999", "", "Representante não Cadastrado"},
        {w->edtNfceCliente, "2", "MARIA APARECIDA DOS SANTOS", ""},
        {w->edtNfceCliente, "abc", "", "Cliente não Cadastrado"},
        {w->edtNfceForma, "6", "PIX", ""},
        {w->edtNfceForma, "77", "", "Forma de pagamento não Cadastrada."},
    };
    for (const Caso &c : casos) {
        dlg.clear();
        c.campo->codigo->setFocus();
        EXPECT_EQ(w->stbHistorico->text(), "F4 - Consulta");
        c.campo->codigo->setText(QString::fromUtf8(c.codigo));
        // Setting the text alone does not validate it; the lookup is expected when focus moves to
        // another field, which also clears the hint in the status bar.
        w->edtNfceCpf->setFocus();  // leaving the box
        EXPECT_EQ(c.campo->nome->text(), QString::fromUtf8(c.nome)) << c.codigo;
        // A non-empty erro marks a refused code. A refused code is erased from its box, an
        // accepted one stays.
        EXPECT_EQ(c.campo->codigo->text().isEmpty(), *c.erro != 0) << c.codigo;
        EXPECT_EQ(dlg.texts(Kind::Error), *c.erro ? QStringList{QString::fromUtf8(c.erro)} : QStringList()) << c.codigo;
        EXPECT_TRUE(w->stbHistorico->text().isEmpty());
    }
}

TEST_F(HistoricoVendas, OrderPrintsOpenInOneReportViewer)
{
    pedido(1, {5.0});
    // This order belongs to till 2 and order 1 to till 1, so filtering on till 2 must leave this
    // one alone, with its two lines.
    pedido(2, {7.5, 2.5}, 2);
    abre();
    TfrmHistoricoVendas *w = historico();
    w->pgcHistorico->setCurrentIndex(TfrmHistoricoVendas::AbaPedidos);
    w->edtPedCaixa->setText("2");
    w->btnPedPesquisar->click();
    ASSERT_EQ(w->pedidos().size(), 1);
    EXPECT_EQ(w->itensPedido().size(), 2);

    w->btnPedListagem->click();
    // A QPointer becomes null when its window is deleted, so a viewer that was closed and replaced
    // would fail the comparison further down instead of leaving a dangling pointer.
    QPointer<TfrmRelatorio> viewer = frmRelatorio;
    ASSERT_FALSE(viewer.isNull());
    EXPECT_EQ(viewer->report()->reportTemplate().name, "pprPedidosListagem");
    EXPECT_TRUE(viewer->view()->report().plainText().contains("CLIENTE 2"));

    w->btnPedReimprimir->click();
    EXPECT_EQ(frmRelatorio.data(), viewer.data()) << "the open viewer is reused";
    // The same window now holds another report, and the template name tells the two apart.
    EXPECT_EQ(viewer->report()->reportTemplate().name, "pprCupomFiscal");
    const QString texto = viewer->view()->report().plainText();
    EXPECT_TRUE(texto.contains("ITEM 2")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("CNPJ: 12.345.678/0001-95")) << texto.toStdString();
}

} // namespace
