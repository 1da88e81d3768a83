// A sale of the second layout through the real windows (sale screen, finalisation, payment
// selection), offscreen, on a Firebird server and against sefaz-sim: the authorised XML
// carries every payment and the DANFE prints them.
#include <gtest/gtest.h>

#include "NfceFixture.h"
#include "PrintTestKit.h"
#include "till/CadNfeFinaliza2.h"
#include "checkout/ImpressoraDanfe.h"
#include "checkout/EstradaNfce.h"
#include "till/NfceSelecionaPagamento.h"
#include "till/RegisterCheckout.h"
#include "Finaliza2Kit.h"
#include "data/Conecta.h"
#include "ui/GradeModel.h"
#include "shell/Principal.h"
#include "ui/ProcessValues.h"
#include "ui/ScriptedDialogs.h"
#include "tests/support/FirebirdServer.h"
#include "till/CadNFCe2.h"
#include "ui/PainelPagamentos.h"
#include "till/RegisterLookups.h"
#include "till/RegisterSale.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace tkavlo::test {
namespace {

using Kind = ScriptedDialogs::Kind;

// Drives the second-layout sale through the real windows and then reads the results back from the
// database, the saved XML and the PDF. SetUp builds the chain in dependency order: the Firebird
// installation, the data module made global from it, the fiscal installation on top, the
// registered forms and issue road, and last the main window. The test works through global window
// pointers, while the scripted dialogs answer in the user's place. TearDown undoes the chain from
// the window down to the installation, and it also runs after a skipped SetUp, when the smart
// pointers are still null.
class FinalizaNfce2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!FirebirdServer::available(&why))
            GTEST_SKIP() << why.toStdString();
        FirebirdServer &fb = servidorFirebird();
        qputenv("ISC_USER", "SYSDBA");
        qputenv("ISC_PASSWORD", fb.password().toUtf8());
        inst = instalacaoNoServidor(fb);
        setDmConecta(&inst->module());
        codigo_gerenciador = QStringLiteral("1");
        nfce = std::make_unique<NfceInstallation>(*inst, "100");
        sql::updateRows(db(), "GERENCIADOR", {{"TIPO_CUPOM", 3}, {"TIPO_ATENDIMENTO", 0}}, {{"COD_GERENCIADOR", 1}});
        registerLookupForms();
        registerSaleForms();
        registerCheckoutForms();
        // The sink reports success without printing, so the sale runs its whole course with no
        // printer on the machine.
        registerNfceRoad(
            impressaoNoPapel([](const reports::RenderedReport &, const reports::PrintOptions &) { return true; }));
        const sql::Row usuario = sql::select(db(), "select * from USUARIOS where COD_USUARIO = 2").value(0);
        principal = std::make_unique<TfrmPrincipal>(db(), usuario);
        principal->show();
        principal->activateWindow();
        // Focus only takes effect in an active window, and digita relies on setFocus for each box.
        EXPECT_TRUE(QTest::qWaitForWindowActive(principal.get()));
    }
    void TearDown() override
    {
        principal.reset();
        // Objects queued with deleteLater are destroyed here, while the connection and the
        // installation still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setEstradaNfce({});
        nfce.reset();
        setDmConecta(nullptr);
        inst.reset();
    }
    QSqlDatabase db() { return inst->module().Connection(); }

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<NfceInstallation> nfce;
    ScriptedDialogs dlg;
    std::unique_ptr<TfrmPrincipal> principal;
};

// Returns the text of every element with that exact name in document order, or an empty list when
// there is none. The pattern accepts neither attributes nor child elements, so it suits plain
// leaves: three payments give three tPag values.
QStringList elementos(const QByteArray &xml, const QString &nome)
{
    QStringList l;
    const QRegularExpression re("<" + nome + ">([^<]*)</" + nome + ">");
    for (auto it = re.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
        l << it.next().captured(1);
    return l;
}

} // namespace

TEST_F(FinalizaNfce2Test, DinheiroEDoisCartoesAutorizadosNoXmlENoDanfe)
{
    const double estoque = nfce->estoque(1);
    principal->actNFCe->trigger();
    TfrmCadNFCe2 *tela = frmCadNFCe2.data();
    ASSERT_NE(tela, nullptr);
    // The answer is queued before F2 because the prompt opens while the key is being handled.
    dlg.answerInput(QString());  // F2: no identification
    QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F2);
    for (const char *barras : {"7891000000014", "7891000000045"}) {
        QTest::keyClicks(tela->edtCodigoBarras, QString::fromLatin1(barras));
        QTest::keyClick(tela->edtCodigoBarras, Qt::Key_Return);
    }
    // The number is kept now, since the sale is no longer open after "Finalizar" and the row is
    // looked up by it.
    const int codNfce = tela->codNfce();
    QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F9);
    QTest::qWait(20);
    TfrmCadNfeFinaliza2 *f = frmCadNfeFinaliza2.data();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->painel->edtTotalaPagar->text(), QStringLiteral("43,80"));

    // The payments add up to 20 + 15 + 10 = 45,00 against 43,80, which leaves the 1,20 of change
    // checked below.
    digita(f->edtDinheiro, "20");
    digita(f->edtPagto01, "15");
    escolhe(QStringLiteral("CARTAO DE CREDITO VISA"));
    digita(f->edtPagto02, "10");
    escolhe(QStringLiteral("CARTAO DE DEBITO ELO"));
    EXPECT_EQ(f->painel->lblTroco->text(), QStringLiteral("Troco:"));
    EXPECT_EQ(f->painel->edtTroco->text(), QStringLiteral("1,20"));
    f->grab().save(inst->file("finaliza2.png"));
    // With TKAVLO_CAPTURAS unset or empty no extra copy is written; otherwise it names the
    // directory that receives one.
    if (!qEnvironmentVariableIsEmpty("TKAVLO_CAPTURAS"))
        f->grab().save(qEnvironmentVariable("TKAVLO_CAPTURAS") + "/finaliza2.png");

    f->btnFinalizar->click();
    QTest::qWait(20);
    EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty()) << dlg.texts(Kind::Error).join("\n").toStdString();
    // The guarded pointer turns null only once the window object is destroyed, so this checks more
    // than a hidden window.
    EXPECT_TRUE(frmCadNfeFinaliza2.isNull());
    EXPECT_FALSE(tela->vendaAberta());

    const sql::Row linha =
        sql::select(db(), "select * from NFCE where COD_NFCE = ? and COD_GERENCIADOR = 1", {codNfce}).value(0);
    EXPECT_EQ(linha.value("STATUS").toInt(), 1);
    EXPECT_EQ(linha.value("CSTAT").toInt(), 100);
    const QString chave = linha.value("NOTA_FISCAL_CHAVE").toString();
    const QString pasta = inst->path() + "/Danfes/" + QDate::currentDate().toString("yyyyMM") + "/NFCe/";
    QFile arquivo(pasta + chave + "-nfe.xml");
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << arquivo.fileName().toStdString();
    const QByteArray xml = arquivo.readAll();
    EXPECT_TRUE(xml.contains("<nfeProc"));
    // Lists are compared whole, so order and count matter as well as the values. The cash payment
    // has no card data, hence three tPag but only two tBand and tpIntegra. The vPag sum of 45.00
    // equals vNF 43.80 plus vTroco 1.20.
    EXPECT_EQ(elementos(xml, "tPag"), QStringList({"01", "03", "04"}));
    EXPECT_EQ(elementos(xml, "vPag"), QStringList({"20.00", "15.00", "10.00"}));
    EXPECT_EQ(elementos(xml, "tBand"), QStringList({"01", "06"}));
    EXPECT_EQ(elementos(xml, "tpIntegra"), QStringList({"2", "2"}));
    EXPECT_EQ(elementos(xml, "vTroco"), QStringList({"1.20"}));
    EXPECT_EQ(elementos(xml, "vNF"), QStringList({"43.80"}));
    EXPECT_NEAR(nfce->estoque(1), estoque - 1, 1e-4);  // FINALIZA_ESTOQUE 3 in the demo company

    // Collapsing the white space lets a label and its amount match with one space between them,
    // however far apart the layout puts them.
    const QString danfe = pdfText(pasta + chave + "-nfe.pdf").simplified();
    for (const char *texto : {"Dinheiro 20,00", "Cartão de Crédito Visa 15,00", "Cartão de Débito Elo 10,00", "Troco R$ 1,20"})
        EXPECT_TRUE(danfe.contains(QString::fromUtf8(texto))) << texto << "\n" << danfe.toStdString();
}

} // namespace tkavlo::test
