// The status query window and the history's DANFE reprint against sefaz-sim over TLS, with
// a document issued by the NFC-e road of the finalisation.
#include "HistoricoFixture.h"
#include "NfceFixture.h"

#include "checkout/NfceFalha.h"
#include "checkout/NfceIssue.h"
#include "ui/GradeModel.h"
#include "history/ConsultaNFCe.h"
#include "ui/GradeModel.h"
#include "history/XmlArmazenado.h"
#include "key/chave.hpp"
#include "PrintTestKit.h"
#include "reports/ReportPageView.h"
#include "reports/ReportPreviewDialog.h"
#include "settings/IniFile.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>

using namespace tkavlo;
using namespace tkavlo::test;

namespace {

// Sells one item, has it authorised by the simulator, and then presses the buttons of the query
// window and of the history's NFC-e page against that document. The fixture for the authorised
// cases leaves the outcome in saida and collects prints in impressos; the reprint fixture lends
// the same recorder to the history, so both windows add to one list. The cases with a lost answer
// start from a sale left undecided and build their own installation. Results are read from the
// dialogs kept in dlg, the recorded prints, the simulator's request counts, the rows and the
// files.
class NfceAutorizada : public HistoricoFixture {
protected:
    // The order matters: the NFC-e installation is built on the inst prepared by the base, and the
    // sale is issued before abre() and the query window. A failed ASSERT here makes gtest skip the
    // test body, so the tests can rely on an authorised saida and a live window.
    void SetUp() override
    {
        HistoricoFixture::SetUp();
        fiscal = std::make_unique<NfceInstallation>(inst, "100");
        // Two units at 9.50 make the 19.00 handed to emitir below.
        const int cupom = fiscal->novaVenda({{1, 2, 9.5}});
        checkout::NfceIssue issue(fiscal->db(), fiscal->gerenciador(), fiscal->local());
        saida = issue.emitir({1, cupom, 19.0});
        ASSERT_TRUE(saida.autorizada);
        abre();
        principal->CriaForm("frmConsultaNFCe");
        consulta = frmConsultaNFCe;
        ASSERT_FALSE(consulta.isNull());
        // Records instead of printing: it keeps the report's plain text and answers true. The
        // lambda holds this, so it may only run while the fixture lives.
        consulta->imprimirDanfe = [this](const reports::RenderedReport &r, const reports::PrintOptions &) {
            impressos << r.plainText();
            return true;
        };
    }
    void TearDown() override
    {
        // The base is torn down while the simulator still exists; with fiscal released first,
        // anything the base still has to close would lose it.
        HistoricoFixture::TearDown();
        fiscal.reset();
    }
    int consultasAoSimulador() { return fiscal->sim().requisicoes("consSitNFe"); }

    std::unique_ptr<NfceInstallation> fiscal;
    checkout::NfceOutcome saida;
    // Turns null by itself when the form is deleted, so a test that deletes the window must assign
    // frmConsultaNFCe again after CriaForm.
    QPointer<TfrmConsultaNFCe> consulta;
    QStringList impressos;
};

TEST_F(NfceAutorizada, KeyQueryShowsTheAnswerAndPrintsTheStoredDocument)
{
    EXPECT_EQ(consulta->windowTitle(), "TRAVEK - Consulta NFC-e");
    consulta->edtChave->setText(saida.chave);
    consulta->btnConsultaChave->click();

    EXPECT_EQ(dlg.texts(Kind::Error), QStringList());
    ASSERT_EQ(dlg.texts(Kind::Message).size(), 1);
    const QString resposta = dlg.texts(Kind::Message).first();
    EXPECT_TRUE(resposta.startsWith("100 - ")) << resposta.toStdString();
    EXPECT_TRUE(resposta.contains("Protocolo: " + saida.protocolo)) << resposta.toStdString();
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_TRUE(impressos.first().contains(saida.protocolo)) << impressos.first().toStdString();
    EXPECT_TRUE(QFile::exists(consulta->ultimoPdf())) << consulta->ultimoPdf().toStdString();
    EXPECT_TRUE(consulta->ultimoPdf().startsWith(consulta->settings().pdfFolder));
}

TEST_F(NfceAutorizada, XmlQueryFindsTheMonthsDocument)
{
    consulta->edtChave->setText(saida.chave);
    consulta->btnConsultaXML->click();
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList());
    ASSERT_EQ(dlg.texts(Kind::Message).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Message).first().contains(saida.protocolo));
    EXPECT_EQ(impressos.size(), 1);
}

TEST_F(NfceAutorizada, UnknownKeyShowsTheAnswerAndPrintsNothing)
{
    // Another number of the same issuer, with its own check digit.
    QString outra = saida.chave.left(43);
    // In the 44-digit key the number takes nine digits from offset 25, after state (2), year and
    // month (4), CNPJ (14), model (2) and series (3). left(43) has dropped the old check digit,
    // which belongs to the old number.
    outra.replace(25, 9, "000099999");
    outra += QChar::fromLatin1(fiscal::Modulo11(outra.toStdString()));
    consulta->edtChave->setText(outra);
    const int antes = consultasAoSimulador();
    consulta->btnConsultaChave->click();
    EXPECT_EQ(consultasAoSimulador(), antes + 1);
    ASSERT_EQ(dlg.texts(Kind::Message).size() + dlg.texts(Kind::Error).size(), 1);
    const QString resposta = (dlg.texts(Kind::Message) + dlg.texts(Kind::Error)).first();
    EXPECT_FALSE(resposta.startsWith("100 - ")) << resposta.toStdString();
    EXPECT_TRUE(impressos.isEmpty());
}

TEST_F(NfceAutorizada, InvalidKeyIsRefusedBeforeAnyRequest)
{
    QString errada = saida.chave;
    // Writing 0 unless a 0 is there already makes sure the digit really changes, whatever key was
    // issued.
    errada[43] = errada[43] == '0' ? '1' : '0';  // wrong check digit
    struct Caso {
        QString chave;
        const char *motivo;
    };
    for (const auto &[chave, motivo] : {Caso{errada, "inválida"}, Caso{"1234", "inválida"},
                                        Caso{QString(), "Nenhuma Nota Fiscal Eletrônica ou Chave Informada"}}) {
        dlg.clear();
        consulta->edtChave->setText(chave);
        const int antes = consultasAoSimulador();
        consulta->btnConsultaChave->click();
        EXPECT_EQ(consultasAoSimulador(), antes) << chave.toStdString();
        ASSERT_EQ(dlg.texts(Kind::Error).size(), 1) << chave.toStdString();
        EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(QString::fromUtf8(motivo)))
            << dlg.texts(Kind::Error).first().toStdString();
    }
    EXPECT_TRUE(impressos.isEmpty());
}

TEST_F(NfceAutorizada, OpenedFileIsQueriedAndCancelledDialogDoesNothing)
{
    consulta->btnConsultaOpen->click();  // no file chosen
    EXPECT_TRUE(dlg.texts(Kind::Message).isEmpty());
    dlg.answerFile(saida.arquivoXml);
    consulta->btnConsultaOpen->click();
    ASSERT_EQ(dlg.texts(Kind::Message).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Message).first().contains(saida.protocolo));
    // One print after two clicks: the cancelled one added nothing.
    EXPECT_EQ(impressos.size(), 1);
}

class ReimpressaoDanfe : public NfceAutorizada {
protected:
    // Opens the history, turns to the NFC-e page and searches from inicio; the end date stays as
    // the window sets it. The tests then press buttons that act on the row this search has listed.
    TfrmHistoricoVendas *pesquisa(const QDate &inicio)
    {
        TfrmHistoricoVendas *w = historico();
        w->pgcHistorico->setCurrentIndex(TfrmHistoricoVendas::AbaNfce);
        w->imprimirDanfe = consulta->imprimirDanfe;
        w->dtpNfceInicial->setDate(inicio);
        w->btnNfcePesquisar->click();
        return w;
    }
};

TEST_F(ReimpressaoDanfe, ReprintsFromTheStoredAuthorisedXml)
{
    TfrmHistoricoVendas *w = pesquisa(QDate::currentDate());
    ASSERT_EQ(w->nfces().size(), 1);
    w->btnNfceReimprimir->click();
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList());
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_TRUE(impressos.first().contains(saida.protocolo)) << impressos.first().toStdString();
}

TEST_F(ReimpressaoDanfe, ReprintsADocumentOfAnEarlierMonthWhateverItsCase)
{
    // The sale belongs to last month: its document lives in that month's folder, copied there
    // from another system with an upper-case extension.
    const QDate mesPassado = QDate::currentDate().addMonths(-1);
    const QString destino = QDir(inst.path()).filePath("Danfes/" + mesPassado.toString("yyyyMM") + "/NFCe");
    ASSERT_TRUE(QDir().mkpath(destino));
    // Moved, not copied, so the folder the document was issued into no longer holds it. The row's
    // date is changed next, so that the sale's month leads to the new folder.
    ASSERT_TRUE(QFile::rename(saida.arquivoXml, destino + "/" + saida.chave + "-nfe.XML"));
    sql::updateRows(db(), "NFCE", {{"DATA_LANCAMENTO", mesPassado}}, {{"NOTA_FISCAL_CHAVE", saida.chave}});

    // The search starts one day before the sale. On 31 March of a common year, for example,
    // addMonths(-1) gives 28 February, the folder name ends in 02 and the search starts on the
    // 27th.
    TfrmHistoricoVendas *w = pesquisa(mesPassado.addDays(-1));
    ASSERT_EQ(w->nfces().size(), 1);
    w->btnNfceReimprimir->click();
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList());
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_TRUE(impressos.first().contains(saida.protocolo));
}

TEST_F(ReimpressaoDanfe, ThermalPrinterOfTheLocalSettingsTakesTheReprint)
{
    const QString porta = QDir(inst.path()).filePath("termica.bin");
    // PORTA names a plain file, so the bytes meant for the printer can be read back. It is written
    // before the history opens, so the setting is there whenever it is read.
    ASSERT_TRUE(IniFile(inst.settingsFile()).writeString("DANFE_POS", "PORTA", porta));
    TfrmHistoricoVendas *w = pesquisa(QDate::currentDate());
    w->btnNfceReimprimir->click();
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList());
    EXPECT_TRUE(impressos.isEmpty()) << "not on the system printer";
    QFile f(porta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains(saida.protocolo.toLatin1()));
    // The length is given because these are raw bytes: GS (1D), V, 1 and a line feed. GS V 1 is
    // the partial cut; the hex escape ends before V, which is no hex digit.
    EXPECT_TRUE(bytes.endsWith(QByteArray("\x1DV\x01\n", 4))) << "ESC/POS, cut at the end";
}

TEST_F(ReimpressaoDanfe, XmlMissingFromThisTillIsWrittenBackFromTheDatabase)
{
    // Authorised on another till: this one's folder has no file, the shared database has it.
    ASSERT_TRUE(QFile::remove(saida.arquivoXml));
    TfrmHistoricoVendas *w = pesquisa(QDate::currentDate());
    w->btnNfceReimprimir->click();
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList());
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_TRUE(impressos.first().contains(saida.protocolo));
    QFile f(saida.arquivoXml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(saida.protocolo.toLatin1()));
}

TEST_F(ReimpressaoDanfe, XmlNowhereShowsTheLoadErrorAndPrintsNothing)
{
    // Both sources have to go, the file and the XML_NFCE column; with the column still filled the
    // reprint would succeed, as in the test above.
    ASSERT_TRUE(QFile::remove(saida.arquivoXml));
    // A row recorded before the database kept the document.
    sql::updateRows(db(), "NFCE", {{"XML_NFCE", QVariant()}}, {{"NOTA_FISCAL_CHAVE", saida.chave}});
    TfrmHistoricoVendas *w = pesquisa(QDate::currentDate());
    w->btnNfceReimprimir->click();
    ASSERT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(saida.chave)) << dlg.texts(Kind::Error).first().toStdString();
    EXPECT_TRUE(impressos.isEmpty());
}

// "Transmissão" on an NFC-e whose answer never came: settled through the reconciliation, with
// no new number, whether the authority had authorised it (the answer lost on the way back) or
// never received it (the same signed document goes again).
struct SemResposta {
    // Scenario the simulator follows for the first send. With "corte" the document is authorised
    // and the answer lost; with "lento-antes" it is never received.
    const char *cenario;
    int envios;  // requests to the authority's sending service, the first one included
};

// Starts from the plain history fixture because no authorised document may exist yet; the test
// body builds fiscal with the scenario of its parameter.
class TransmissaoPeloHistorico : public HistoricoFixture, public ::testing::WithParamInterface<SemResposta> {
protected:
    void TearDown() override
    {
        HistoricoFixture::TearDown();
        fiscal.reset();
    }
    std::unique_ptr<NfceInstallation> fiscal;
};

TEST_P(TransmissaoPeloHistorico, SettlesTheDocumentWithoutANewNumber)
{
    fiscal = std::make_unique<NfceInstallation>(inst, GetParam().cenario);
    const int cupom = fiscal->novaVenda({{1, 2, 9.5}});
    try {
        // emitir has to throw here. FAIL() ends the test if it returns, and a failure of another
        // class than Indefinida ends it too, since the rest needs an undecided document.
        checkout::NfceIssue(fiscal->db(), fiscal->gerenciador(), fiscal->local()).emitir({1, cupom, 19.0});
        FAIL() << "the answer was expected to be lost";
    } catch (const checkout::FalhaNfce &f) {
        ASSERT_EQ(f.classe, checkout::FalhaNfce::Classe::Indefinida) << f.what();
    }
    // From here on the simulator answers normally, so the outcome depends on what it did with the
    // first send.
    fiscal->sim().definirCenario("100");
    // Read after the failed issue: the two units must leave when the document is settled. A stock
    // of 10 here has to end at 8.
    const double estoque = fiscal->estoque(1);
    const QString chave = sql::scalar(db(), "select NOTA_FISCAL_CHAVE from NFCE").toString();

    abre();
    TfrmHistoricoVendas *w = historico();
    w->pgcHistorico->setCurrentIndex(TfrmHistoricoVendas::AbaNfce);
    w->dtpNfceInicial->setDate(QDate::currentDate());
    w->btnNfcePesquisar->click();
    const history::GradeModel *m = w->modeloNfce();
    ASSERT_EQ(m->rowCount(), 1);
    const int situacao = m->columnCount() - 1;
    EXPECT_EQ(m->texto(0, situacao), "Pendente");

    w->btnNfceTransmissao->click();
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList());
    EXPECT_EQ(dlg.texts(Kind::Message), QStringList{"NFC-e nº 1: autorizada e registrada."});
    ASSERT_EQ(m->rowCount(), 1) << "the list shows the outcome";
    EXPECT_EQ(m->texto(0, situacao), "Autorizada");

    const QList<sql::Row> nfces = sql::select(db(), "select * from NFCE");
    ASSERT_EQ(nfces.size(), 1) << "no new number";
    EXPECT_EQ(nfces[0].value("NOTA_FISCAL_CHAVE").toString(), chave);
    EXPECT_EQ(nfces[0].value("STATUS").toInt(), 1);
    EXPECT_EQ(nfces[0].value("CSTAT").toInt(), 100);
    const QString protocolo = nfces[0].value("NOTA_FISCAL_PROTOCOLO").toString();
    EXPECT_EQ(protocolo.size(), 15);
    EXPECT_NEAR(fiscal->estoque(1), estoque - 2, 1e-4);
    EXPECT_EQ(fiscal->contar("select count(*) from FLUXO_DE_CAIXA"), 1);
    // One request when the authority already held the document and only had to be asked; two when
    // the signed document had to be sent again.
    EXPECT_EQ(fiscal->sim().requisicoes("enviNFe"), GetParam().envios);

    // The stored document carries the authorisation; its DANFE PDF prints the protocol.
    const QString pasta = inst.path() + "/Danfes/" + QDate::currentDate().toString("yyyyMM") + "/NFCe/";
    QFile xml(pasta + chave + "-nfe.xml");
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray conteudo = xml.readAll();
    EXPECT_TRUE(conteudo.contains("<nfeProc")) << conteudo.left(200).constData();
    EXPECT_TRUE(conteudo.contains("<nProt>" + protocolo.toUtf8() + "</nProt>"));
    EXPECT_TRUE(pdfText(pasta + chave + "-nfe.pdf").contains(protocolo));

    // Settled: a second press only asks the authority, and changes nothing.
    dlg.clear();
    w->btnNfceTransmissao->click();
    ASSERT_EQ(dlg.texts(Kind::Message).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Message).first().startsWith("100 - ")) << dlg.texts(Kind::Message).first().toStdString();
    EXPECT_EQ(fiscal->sim().requisicoes("enviNFe"), GetParam().envios);
    EXPECT_EQ(fiscal->contar("select count(*) from FLUXO_DE_CAIXA"), 1);
}

INSTANTIATE_TEST_SUITE_P(SemResposta, TransmissaoPeloHistorico,
                         ::testing::Values(SemResposta{"corte", 1}, SemResposta{"lento-antes", 2}),
                         [](const ::testing::TestParamInfo<SemResposta> &i) {
                             // The scenario text cannot serve as the name: gtest refuses the
                             // hyphen of "lento-antes".
                             return std::string(i.param.envios == 1 ? "AutorizadaRespostaPerdida" : "NuncaRecebida");
                         });

} // namespace

// A machine without the company's printer: the reprint, the status query's reprint and the
// cancelled DANFE each go to the preview window (as the sale's DANFE does), after the work.
TEST_F(ReimpressaoDanfe, WithoutThePrinterEveryDanfeGoesToThePreview)
{
    if (reports::printerExists(QStringLiteral("TKAVLO_IMPRESSORA_INEXISTENTE")))
        GTEST_SKIP();
    empresa("IMPRESSORA_NFCE", QStringLiteral("TKAVLO_IMPRESSORA_INEXISTENTE"));
    // The windows as the till opens them: their own output, no recorder.
    delete consulta.data();
    // The recorder went with the deleted window; the new one keeps the output it was created with.
    principal->CriaForm("frmConsultaNFCe");
    consulta = frmConsultaNFCe;
    ASSERT_FALSE(consulta.isNull());
    // historico() is called directly because pesquisa() would replace the history's own output
    // with the query window's.
    TfrmHistoricoVendas *w = historico();
    w->pgcHistorico->setCurrentIndex(TfrmHistoricoVendas::AbaNfce);
    w->btnNfcePesquisar->click();
    ASSERT_EQ(w->nfces().size(), 1);

    struct Caso {
        const char *nome;
        std::function<void()> acao;
        const char *textoDoPreview;
    } casos[] = {
        {"Re-Imprimir", [&] { w->btnNfceReimprimir->click(); }, "Consulte pela Chave de Acesso"},
        {"consulta de situação", [&] {
             consulta->edtChave->setText(saida.chave);
             consulta->btnConsultaChave->click();
         }, "Consulte pela Chave de Acesso"},
        {"cancelamento", [&] {
             dlg.answerInput("Cliente desistiu da compra no caixa");
             w->btnNfceCancelar->click();
         }, "NFC-e CANCELADA"},
    };
    // The cancellation has to stay last: once cancelled, the document reprints as a cancelled
    // DANFE and the sale's text would be missing.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        dlg.clear();
        QString preview;
        QTimer vigia;
        // The click does not return while the preview is open, because the modal dialog runs its
        // own event loop. The timer fires inside that loop, copies the text and accepts the dialog
        // to let the click finish. Other modal windows fail the cast and are left alone.
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<reports::ReportPreviewDialog *>(QApplication::activeModalWidget())) {
                preview = d->view()->report().plainText();
                d->accept();
            }
        });
        vigia.start(20);
        c.acao();
        vigia.stop();
        EXPECT_EQ(dlg.texts(Kind::Error), QStringList());
        EXPECT_TRUE(preview.contains(QString::fromUtf8(c.textoDoPreview))) << preview.toStdString();
    }
    EXPECT_TRUE(QFile::exists(consulta->ultimoPdf())) << "the status query's PDF is written all the same";
    EXPECT_EQ(w->modeloNfce()->data(w->modeloNfce()->index(0, 5)).toString(), "Cancelada");
}

TEST_F(ReimpressaoDanfe, CancelsTheCurrentNfcePrintsItsCancellationAndShowsItCancelledEverywhere)
{
    TfrmHistoricoVendas *w = pesquisa(QDate::currentDate());
    ASSERT_EQ(w->nfces().size(), 1);
    dlg.answerInput("desistiu");  // too short: asked again
    dlg.answerInput("Cliente desistiu da compra no caixa");
    w->btnNfceCancelar->click();

    EXPECT_EQ(dlg.texts(Kind::Error), QStringList());
    // The queued answers are used in order. NF-e asks for a reason of at least 15 characters: the
    // first has 8 and brings the one warning, the second has 35 and passes.
    EXPECT_EQ(dlg.texts(Kind::Warning).size(), 1);
    ASSERT_EQ(dlg.texts(Kind::Information).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Information).first().contains("cancelada, protocolo"))
        << dlg.texts(Kind::Information).first().toStdString();
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_TRUE(impressos.first().contains("NFC-e CANCELADA")) << impressos.first().toStdString();
    EXPECT_TRUE(impressos.first().contains("DOCUMENTO CANCELADO"));
    ASSERT_EQ(w->nfces().size(), 1);
    EXPECT_EQ(w->modeloNfce()->data(w->modeloNfce()->index(0, 5)).toString(), "Cancelada");

    // The status query reports it cancelled, with the cancellation's protocol, and prints nothing.
    const QString protocolo = w->nfces().first().value("PROTOCOLO_CANCELAMENTO").toString();
    consulta->edtChave->setText(saida.chave);
    consulta->btnConsultaChave->click();
    // The cancellation spoke through Information, so this single Message is the query's, although
    // dlg was not cleared.
    ASSERT_EQ(dlg.texts(Kind::Message).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Message).first().startsWith("101 - ")) << dlg.texts(Kind::Message).first().toStdString();
    EXPECT_TRUE(dlg.texts(Kind::Message).first().contains(protocolo));
    EXPECT_EQ(impressos.size(), 1);
    // The cancelled DANFE lists the items and carries the cancellation's protocol.
    const QString cancelado = impressos.first().simplified();
    // simplified() has turned line breaks and column padding into single spaces, so the text
    // matches wherever the layout breaks it.
    EXPECT_TRUE(cancelado.contains("Protocolo de Cancelamento: " + protocolo)) << cancelado.toStdString();
    EXPECT_TRUE(cancelado.contains(QRegularExpression("\\b001 \\d+ \\S"))) << cancelado.toStdString();  // item 001

    // Reprinted from the history, a cancelled document is the cancelled DANFE, not a sale's.
    w->btnNfceReimprimir->click();
    EXPECT_EQ(dlg.texts(Kind::Error), QStringList());
    ASSERT_EQ(impressos.size(), 2);
    const QString reimpresso = impressos.last().simplified();
    for (const QString &parte : {QStringLiteral("NFC-e CANCELADA"), "Protocolo de Cancelamento: " + protocolo})
        EXPECT_TRUE(reimpresso.contains(parte)) << parte.toStdString() << "\n" << reimpresso.toStdString();
}
