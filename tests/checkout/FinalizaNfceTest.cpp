// "Finalizar" with TIPO_CUPOM 1 through the real windows (sale screen, finalisation),
// offscreen, against sefaz-sim over real TLS: the registered NFC-e road end to end.
#include "tests/till/SaleFixture.h"

#include "NfceFixture.h"
#include "PrintTestKit.h"
#include "till/CadNfeFinaliza.h"
#include "checkout/ImpressoraDanfe.h"
#include "checkout/EstradaNfce.h"
#include "checkout/ModoContingencia.h"
#include "checkout/NfceIssue.h"
#include "checkout/SaleNfceState.h"
#include "till/RegisterCheckout.h"
#include "app/AfterLogin.h"
#include "fiscal/exchange/Validador.h"
#include "reports/ReportError.h"
#include "reports/ReportPageView.h"
#include "reports/ReportPreviewDialog.h"
#include "settings/IniFile.h"
#include "data/TrabalhoEmSegundoPlano.h"
#include "shell/StartUp.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace tkavlo::test {
namespace {

namespace teste = fiscal::exchange::teste;

// Sells one coffee through the real windows and follows the NFC-e to its row, files, receipt,
// stock and cash flow. SetUp adds the fiscal installation and the issue road to the sale fixture;
// vendeUmCafe then carries the common sale, and each test varies the simulator's scenario, the
// printer or the settings around it. Two sinks matter: the recording one fills impressoes, and
// others are registered to force a preview or a print failure. The last test leaves the sale
// windows aside and exercises the transmission that starts after login.
class FinalizaNfceTest : public SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        nfce = std::make_unique<NfceInstallation>(inst, "100");
        registerCheckoutForms();
        registerNfceRoad(impressaoNoPapel(impressoraGravadora()));
    }
    void TearDown() override
    {
        // The registered road holds a sink that captures this fixture, so it is taken out before
        // anything else is torn down.
        setEstradaNfce({});
        SaleFixture::TearDown();
        nfce.reset();
    }
    // The DANFE print sink of these tests: records the job's printer instead of printing.
    SaidaDanfe impressoraGravadora()
    {
        // Captures the fixture itself, so the sink may only be called while the fixture lives.
        // Returning true reports the job as printed; the printer name is recorded even when the
        // page check fails.
        return [this](const reports::RenderedReport &r, const reports::PrintOptions &o) {
            impressoes << o.printerName;
            EXPECT_FALSE(r.pages.isEmpty());
            return true;
        };
    }
    // F2, one coffee (18,90), F9, 20,00 in cash, "Finalizar"; MemoResp's texts while it ran.
    QStringList vendeUmCafe()
    {
        abre();
        inicia();
        escaneia(QStringLiteral("7891000000014"));
        QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F9);
        TfrmCadNfeFinaliza *f = frmCadNfeFinaliza.data();
        EXPECT_NE(f, nullptr);
        // EXPECT_NE does not stop the function, so this return keeps a missing window from being
        // dereferenced.
        if (!f)
            return {};
        f->edtDinheiro->setFocus();
        f->edtDinheiro->setText(QStringLiteral("20"));
        // Enter commits the amount; setting the text alone would not go through the key handling a
        // cashier triggers.
        QTest::keyClick(f->edtDinheiro, Qt::Key_Return);
        QStringList memo;
        // Every change stores the whole text at that moment, not just the added part. The window
        // may be gone when the click returns, so its memo could not be read afterwards.
        QObject::connect(f->MemoResp, &QPlainTextEdit::textChanged, f,
                         [&memo, f] { memo << f->MemoResp->toPlainText(); });
        f->btnFinalizar->click();
        // Runs the pending deletions, so that callers can test the window pointer for null
        // straight away.
        flushDeletes();
        return memo;
    }
    QList<sql::Row> nfces()
    {
        return sql::select(db(), "select * from NFCE where COD_GERENCIADOR = 1 order by COD_NFCE");
    }
    int fluxos() { return nfce->contar("select count(*) from FLUXO_DE_CAIXA"); }
    QString pastaNfce() const
    {
        return inst.path() + "/Danfes/" + QDate::currentDate().toString("yyyyMM") + "/NFCe/";
    }

    std::unique_ptr<NfceInstallation> nfce;
    QStringList impressoes;
};

// Returns the content of the first element with that name, or an empty string when it is absent.
// An optional CDATA wrapper is stripped, so <qrCode><![CDATA[X]]></qrCode> gives X. The lazy match
// stops at the first closing tag, and the dot also covers line breaks.
QString elemento(const QString &xml, const QString &nome)
{
    const QRegularExpressionMatch m =
        QRegularExpression("<" + nome + ">(?:<!\\[CDATA\\[)?(.*?)(?:\\]\\]>)?</" + nome + ">",
                           QRegularExpression::DotMatchesEverythingOption)
            .match(xml);
    return m.captured(1);
}

TEST_F(FinalizaNfceTest, AVendaAutorizadaTerminaComLinhaArquivoDanfeEstoqueEFluxo)
{
    empresa("IMPRESSORA_NFCE", QStringLiteral("ROLO80"));
    // Read before the sale, because the check is on the difference of one unit and not on an
    // absolute quantity.
    const double estoque = nfce->estoque(1);
    const QStringList memo = vendeUmCafe();

    EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty()) << dlg.texts(Kind::Error).join("\n").toStdString();
    EXPECT_TRUE(frmCadNfeFinaliza.isNull()) << "the sale is concluded and the window closed";
    EXPECT_TRUE(tela->itens().isEmpty());
    ASSERT_FALSE(memo.isEmpty());
    // The list is searched for a whole snapshot, so one of them must equal these four lines
    // exactly, including the blank after the last dots.
    EXPECT_TRUE(memo.contains(QStringLiteral("Aguarde a transmissão.\nValidando... OK\nAssinando... OK\n"
                                             "Salvando Arquivo... OK\nTransmitindo... ")));
    EXPECT_TRUE(memo.last().startsWith("<?xml")) << "the file text replaces the progress lines";

    const QList<sql::Row> linhas = nfces();
    // Fatal on purpose: the lines below index the first row.
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0].value("STATUS").toInt(), 1);
    EXPECT_EQ(linhas[0].value("CSTAT").toInt(), 100);
    const QString chave = linhas[0].value("NOTA_FISCAL_CHAVE").toString();
    const QString protocolo = linhas[0].value("NOTA_FISCAL_PROTOCOLO").toString();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(protocolo.size(), 15);
    EXPECT_NEAR(nfce->estoque(1), estoque - 1, 1e-4);
    EXPECT_EQ(fluxos(), 1);
    // Comparing with a one-element list checks the number of jobs and the printer name together.
    EXPECT_EQ(impressoes, QStringList{QStringLiteral("ROLO80")}) << "printed once, on the company's printer";

    // The authorised nfeProc: valid against the schema, its signature verified by xmlsec1.
    const QString arquivoXml = pastaNfce() + chave + "-nfe.xml";
    QFile f(arquivoXml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivoXml.toStdString();
    const QString xml = QString::fromUtf8(f.readAll());
    const auto proc = fiscal::exchange::Schema::carregar(
        fiscal::exchange::localizarSchema(teste::pastaSchemas(), "procNFe", "4.00"));
    // The validator returns its error text, so an empty string means the document fits the schema.
    EXPECT_EQ(proc->validarTexto(xml.toStdString()), "");
    QProcess xmlsec;
    // Without --id-attr xmlsec1 would not know that Id on infNFe is an identifier and could not
    // resolve the signature's reference to it. The test authority's ca.pem is passed as the
    // trusted root for the signing certificate.
    xmlsec.start("xmlsec1", {"--verify", "--id-attr:Id", "infNFe", "--trusted-pem",
                             QString::fromStdString((teste::certificados().pasta / "ca.pem").string()), arquivoXml});
    ASSERT_TRUE(xmlsec.waitForFinished(30000));
    EXPECT_EQ(xmlsec.exitCode(), 0) << xmlsec.readAllStandardError().toStdString();
    // The payment as typed in the window: 20,00 in cash for 18,90, 1,10 of change.
    EXPECT_EQ(elemento(xml, "tPag"), "01");
    EXPECT_EQ(elemento(xml, "vPag"), "20.00");
    EXPECT_EQ(elemento(xml, "vTroco"), "1.10");

    // The consumer's DANFE PDF, read as a person would, and its QR code read back.
    const QString pdf = pastaNfce() + chave + "-nfe.pdf";
    const QString texto = pdfText(pdf);
    QStringList grupos;
    // The receipt prints the key in blocks of four, so 44 digits become 11 groups joined by single
    // blanks.
    for (int i = 0; i < 44; i += 4)
        grupos << chave.mid(i, 4);
    EXPECT_TRUE(texto.contains(grupos.join(' '))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(protocolo));
    EXPECT_TRUE(texto.contains(QStringLiteral("18,90")));
    EXPECT_TRUE(texto.simplified().contains(QStringLiteral("Troco R$ 1,10"))) << texto.toStdString();
    const QString qr = elemento(xml, "qrCode");
    ASSERT_FALSE(qr.isEmpty());
    // The page is rendered to an image and decoded, which proves the printed code is readable.
    // Equality with a one-element list also rules out a second code on the page.
    EXPECT_EQ(qrCodesOnImage(pdfPageToPng(pdf, QDir(inst.path()).filePath("danfe"))), QStringList{qr});
}

TEST_F(FinalizaNfceTest, ComImpressoraTermicaNoTravekIniODanfeSaiEmEscPos)
{
    // An ordinary file stands in for the printer port, so the bytes sent can be read back after
    // the sale.
    const QString porta = QDir(inst.path()).filePath("termica.bin");
    const IniFile ini(inst.settingsFile());
    ASSERT_TRUE(ini.writeString("DANFE_POS", "PORTA", porta));
    ASSERT_TRUE(ini.writeString("DANFE_POS", "COLUNAS", "42"));
    // A system printer is configured as well, to show that the thermal port takes precedence:
    // impressoes must stay empty.
    empresa("IMPRESSORA_NFCE", QStringLiteral("ROLO80"));
    vendeUmCafe();

    EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty()) << dlg.texts(Kind::Error).join("\n").toStdString();
    EXPECT_TRUE(impressoes.isEmpty()) << "the system printer is not used";
    const QList<sql::Row> linhas = nfces();
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0].value("CSTAT").toInt(), 100);
    const QString chave = linhas[0].value("NOTA_FISCAL_CHAVE").toString();
    QFile xml(pastaNfce() + chave + "-nfe.xml");
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray qr = elemento(QString::fromUtf8(xml.readAll()), "qrCode").toUtf8();
    ASSERT_FALSE(qr.isEmpty());

    // Epson commands in code page 850, 42 columns: the QR command carries the authorised
    // document's QR content, the key and the protocol are printed, then the cut.
    QFile f(porta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x1B@\x1Bt\x02", 5)));
    // The length field counts the three bytes "1P0" plus the content and is stored low byte first.
    // A content of 300 bytes gives 303, or 0x12F, written as 0x2F and then 0x01.
    const QByteArray comandoQr = QByteArray("\x1D(k", 3) + char((qr.size() + 3) & 0xFF) + char((qr.size() + 3) >> 8)
                                 + "1P0" + qr;
    EXPECT_TRUE(bytes.contains(comandoQr));
    QStringList grupos;
    for (int i = 0; i < 44; i += 4)
        grupos << chave.mid(i, 4);
    EXPECT_TRUE(bytes.contains(grupos.join(' ').toLatin1()));
    EXPECT_TRUE(bytes.contains(linhas[0].value("NOTA_FISCAL_PROTOCOLO").toString().toLatin1()));
    // Label and value are pushed to opposite margins: 19 characters, 20 blanks and 3 digits fill
    // the 42 columns set above. The change line does the same with 8 + 30 + 4.
    EXPECT_TRUE(bytes.contains("QTD. TOTAL DE ITENS                    001\n"));
    EXPECT_TRUE(bytes.contains("Troco R$                              1,10\n"));
    // Looking at the end of the stream shows that nothing is printed after the cut.
    EXPECT_TRUE(bytes.endsWith(QByteArray("\x1DV\x01\n", 4)));
}

// Runs the same sale three times, with a different outcome each time: refused by the authority,
// authorised with a preview in place of paper, and authorised with a print error. Only the
// authority's answer may decide whether the sale is concluded; the fate of the receipt must not.
TEST_F(FinalizaNfceTest, RejeicaoImpressoraAusenteEImpressoraQueFalhaPelaJanela)
{
    // The exception carries the printer's name, so the third case can check that the message
    // reaches the operator behind the window's own prefix.
    const SaidaDanfe impressoraQueFalha = [](const reports::RenderedReport &, const reports::PrintOptions &o) -> bool {
        throw reports::ReportError(QStringLiteral("Erro ao imprimir na impressora \"%1\".").arg(o.printerName));
    };
    struct Caso {
        std::string cenario;
        QString impressora;
        SaidaDanfe saida;
        QString erro;        // what the window shows (prefix); empty: no error box
        bool autorizada;
        bool preview;        // the DANFE shown in the preview window instead of printed
    } casos[] = {
        {"rejeicao:778:Rejeicao: Informado NCM inexistente", {}, impressoraGravadora(),
         "A NFC-e nº 1 foi rejeitada pela SEFAZ: 778 - Rejeicao: Informado NCM inexistente.", false, false},
        // The till's own output: a printer the machine does not have gives way to the preview.
        {"100", "TKAVLO_IMPRESSORA_INEXISTENTE", reports::printOrPreview, {}, true, true},
        {"100", "ROLO80", impressoraQueFalha,
         "Erro na impressão do DANFE NFC-e: Erro ao imprimir na impressora \"ROLO80\".", true, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cenario + " " + c.impressora.toStdString());
        nfce->sim().definirCenario(c.cenario);
        // Registered again in each round, because the sink belongs to the case.
        registerNfceRoad(impressaoNoPapel(c.saida));
        empresa("IMPRESSORA_NFCE", c.impressora);
        // A rejected sale leaves its windows open, so the main window is rebuilt for each case.
        // The dialogs are cleared after the deletions, which keeps earlier messages out of this
        // round's counts.
        principal.reset();
        flushDeletes();
        dlg.clear();
        sql::exec(db(), "delete from NFCE_PRODUTOS");
        sql::exec(db(), "delete from NFCE");
        // The cash flow is emptied so that fluxos() counts this round alone, either 1 or 0.
        sql::exec(db(), "delete from FLUXO_DE_CAIXA");
        // Number 1 is drawn again: the authority forgets it too (it refuses a second key, 539).
        QDir autorizadas(nfce->home() + "/sim/autorizadas");
        for (const QString &f : autorizadas.entryList(QDir::Files))
            autorizadas.remove(f);
        // Taken anew in each round, since the stock is not put back by the clean-up above and an
        // authorised round lowers it.
        const double estoque = nfce->estoque(1);

        QString tituloPreview;
        int paginasPreview = 0;
        QTimer vigia;
        // The preview is modal and holds vendeUmCafe inside its own event loop, where this timer
        // still fires. It notes the title and page count and accepts the dialog; without it the
        // test would wait for a user. Other modal windows fail the cast and are left alone.
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<reports::ReportPreviewDialog *>(QApplication::activeModalWidget())) {
                tituloPreview = d->view()->report().title;
                paginasPreview = d->view()->pageCount();
                d->accept();
            }
        });
        vigia.start(20);
        vendeUmCafe();
        // Stopped as soon as the sale returns, since the callback writes to variables of this
        // round.
        vigia.stop();

        if (c.erro.isEmpty()) {
            EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty()) << dlg.texts(Kind::Error).join("\n").toStdString();
        } else {
            // Exactly one box is required, so a failure reported twice would be noticed. Only the
            // beginning is compared, which leaves room for further text after the prefix.
            ASSERT_EQ(dlg.texts(Kind::Error).size(), 1);
            EXPECT_TRUE(dlg.texts(Kind::Error).first().startsWith(c.erro)) << dlg.texts(Kind::Error).first().toStdString();
        }
        const QList<sql::Row> linhas = nfces();
        ASSERT_EQ(linhas.size(), 1);
        EXPECT_EQ(linhas[0].value("STATUS").toInt(), c.autorizada ? 1 : 0);
        const QString chave = linhas[0].value("NOTA_FISCAL_CHAVE").toString();
        EXPECT_EQ(chave.size(), 44) << "the key is stored before the send";
        // When no preview is due the title must still be empty, so a preview that opens
        // unexpectedly fails the first and third cases.
        EXPECT_EQ(tituloPreview, c.preview ? chave + "-nfe.xml" : QString()) << "the sale's DANFE in the preview";
        EXPECT_EQ(paginasPreview > 0, c.preview);
        EXPECT_NEAR(nfce->estoque(1), c.autorizada ? estoque - 1 : estoque, 1e-4);
        EXPECT_EQ(fluxos(), c.autorizada ? 1 : 0);
        // A rejected sale stays on screen to be finalised again; an authorised one is concluded
        // even when its receipt could not be printed, and its PDF is still written.
        EXPECT_EQ(frmCadNfeFinaliza.isNull(), c.autorizada);
        EXPECT_EQ(tela->itens().isEmpty(), c.autorizada);
        EXPECT_EQ(QFileInfo::exists(pastaNfce() + chave + "-nfe.pdf"), c.autorizada);
    }
}

// Right after login an authority that does not answer keeps nobody waiting: the offline document
// still pending is handed to the background transmission (the main window is back before any
// answer), and once the authority answers the minute's run sends it and tells the operator in a
// notice that leaves the focus where it is.
TEST_F(FinalizaNfceTest, AposOLoginATransmissaoDeContingenciaNaoEsperaPelaSefaz)
{
    // The contingency mode is one object for the whole process, so it is left here and again at
    // the end, which keeps this test independent of its neighbours.
    checkout::ModoContingencia::doProcesso().sair(1);
    nfce->sim().definirCenario("fora-do-ar");
    const int cupom = nfce->novaVenda({{1, 1, 10.0}});
    checkout::NfceCallbacks cb;
    cb.writePdf = gravaDanfeEmPdf;
    // Issued directly, without the windows, while the simulator is out of reach. This produces the
    // pending offline document that the rest of the test needs.
    const checkout::NfceOutcome out = checkout::NfceIssue(db(), nfce->gerenciador(), nfce->local(), cb).emitir({1, cupom, 10.0});
    ASSERT_TRUE(out.contingencia);
    // Reads the row again on every call, looking it up by key, so each check sees what the
    // background work has stored by then.
    const auto situacao = [&] {
        return checkout::situacaoDaLinha(
            sql::select(db(), "select * from NFCE where NOTA_FISCAL_CHAVE = ?", {out.chave}).value(0));
    };
    nfce->sim().definirCenario("lento-antes");  // holds the send past the client's time-out

    registerAfterLogin();
    abrePrincipal();
    // From here on the recorded dialogs are those of the login step, which must show none.
    dlg.clear();
    runAfterLogin(*principal);
    auto *segundoPlano = principal->findChild<TrabalhoEmSegundoPlano *>(QStringLiteral("transmissaoNfce"));
    ASSERT_NE(segundoPlano, nullptr);
    // The work still being busy after runAfterLogin has returned shows that the login did not wait
    // for the answer.
    EXPECT_TRUE(segundoPlano->ocupado());
    EXPECT_EQ(situacao(), checkout::SituacaoNfce::Contingencia);
    EXPECT_TRUE(dlg.shown().isEmpty());
    const auto aguarda = [&] {
        // Waits at most 600 rounds of 100 ms, about a minute. QTest::qWait keeps the event loop
        // running, so results queued for this thread are delivered meanwhile.
        for (int i = 0; i < 600 && segundoPlano->ocupado(); ++i)
            QTest::qWait(100);
        ASSERT_FALSE(segundoPlano->ocupado());
    };
    aguarda();
    // A send that timed out must leave the document pending, or the next run would have nothing to
    // transmit.
    EXPECT_EQ(situacao(), checkout::SituacaoNfce::Contingencia);
    EXPECT_GE(nfce->sim().requisicoes("enviNFe"), 1);  // the first run did try

    nfce->sim().definirCenario("100");
    auto *minuto = principal->findChild<QTimer *>(QStringLiteral("vigiaContingencias"));
    ASSERT_NE(minuto, nullptr);
    // An interval of zero makes the watch fire on the next pass of the event loop instead of after
    // its usual wait.
    minuto->start(0);
    // Waits for the run to begin, about six seconds at most. Calling aguarda at once could find
    // the work idle and return before it had started.
    for (int i = 0; i < 600 && !segundoPlano->ocupado(); ++i)
        QTest::qWait(10);
    // Stopped once a run is under way, since a timer at zero would keep firing while the test
    // waits for the result.
    minuto->stop();
    aguarda();
    EXPECT_EQ(situacao(), checkout::SituacaoNfce::Autorizada);
    const QStringList avisos = dlg.texts(Kind::Notice);
    // One document was pending, so one notice with a count of 1 is expected. It must be a notice
    // and not an information box.
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains("agora autorizadas pela SEFAZ: 1")) << avisos[0].toStdString();
    EXPECT_TRUE(dlg.texts(Kind::Information).isEmpty());
    checkout::ModoContingencia::doProcesso().sair(1);
}

} // namespace
} // namespace tkavlo::test
