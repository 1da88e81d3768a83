// The report viewer: paging, zoom, export to CAMINHO_RELATORIO, and the report sent by
// e-mail to a loopback SMTP server.
#include "HistoricoFixture.h"
#include "ServidorSmtp.h"

#include "PrintTestKit.h"
#include "history/RelatoriosHistorico.h"
#include "reports/ReportPageView.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tkavlo;
using namespace tkavlo::test;

namespace {

class Relatorio : public HistoricoFixture {
protected:
    // Takes the company from the main window, so abre() must have run. Each order is worth 2.00,
    // which makes 150 rows add up to the 300,00 that the export test looks for.
    reports::Report listagem(int linhas)
    {
        QList<sql::Row> rows;
        for (int i = 1; i <= linhas; ++i)
            rows << sql::Row{{"COD_PEDIDO", i}, {"DATA_EMISSAO", QDate(2024, 3, 2)}, {"TOTAL_PEDIDO", 2.0}};
        return history::pprPedidosListagem({principal->gerenciador(), rows, QDate(2024, 3, 1), QDate(2024, 3, 31)});
    }
    // Points company 1 at the local server and reloads it into the main window. The login is fixed
    // as "loja" and has to match the user given to ServidorSmtp; only the password varies between
    // tests.
    void configuraEmail(int porta, const QString &senha)
    {
        const sql::Row valores{{"EMAIL_HOST", "127.0.0.1"}, {"EMAIL_PORTA", QString::number(porta)},
                               {"EMAIL_USUARIO", "loja"}, {"EMAIL_SENHA", senha}, {"EMAIL_CONEXAO_SSL", "N"},
                               {"EMAIL", "loja@exemplo.com.br"}, {"EMAIL_ASSUNTO", "Relatório da loja"},
                               {"EMAIL_MENSAGEM", "Segue o relatório."}};
        sql::updateRows(db(), "GERENCIADOR", valores, {{"COD_GERENCIADOR", 1}});
        principal->atualizaGerenciador();
    }
};

TEST_F(Relatorio, PagesZoomsAndExportsToTheCompanysFile)
{
    abre();
    TfrmRelatorio *v = mostraRelatorio(*principal, listagem(150));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->windowTitle(), "TRAVEK - Relatório");
    EXPECT_FALSE(v->pnlEmail->isVisible());
    reports::ReportPageView *view = v->view();
    const int paginas = view->pageCount();
    // With two pages, stepping back from the last would already land on page 0, and the step to
    // the first page would prove nothing.
    ASSERT_GE(paginas, 3);

    struct Passo {
        QAction *acao;
        int pagina;
        int zoom;
    };
    // The steps build on one another, so their order matters: each starts from the page and zoom
    // the previous one left. Pages count from 0, zoom moves by 10, and zooming must keep the
    // current page.
    for (const Passo &p : {Passo{v->actUltimo, paginas - 1, 100}, Passo{v->actAnterior, paginas - 2, 100},
                           Passo{v->actPrimeiro, 0, 100}, Passo{v->actProximo, 1, 100}, Passo{v->actMaisZoom, 1, 110},
                           Passo{v->actMenosZoom, 1, 100}, Passo{v->actMenosZoom, 1, 90}}) {
        p.acao->trigger();
        EXPECT_EQ(view->currentPage(), p.pagina) << p.acao->toolTip().toStdString();
        EXPECT_EQ(view->zoom(), p.zoom) << p.acao->toolTip().toStdString();
    }

    QTemporaryDir dir;
    const QString arquivo = dir.filePath("relatorios/listagem.pdf");
    QDir().mkpath(dir.filePath("relatorios"));
    empresa("CAMINHO_RELATORIO", arquivo);
    v->actExportar->trigger();
    ASSERT_TRUE(QFile::exists(arquivo)) << "written to CAMINHO_RELATORIO unchanged";
    EXPECT_EQ(test::pdfPageCount(arquivo), paginas);
    EXPECT_TRUE(test::pdfText(arquivo).contains("300,00"));

    empresa("CAMINHO_RELATORIO", QVariant());
    v->actExportar->trigger();
    // Without a path the export reports an error. The count covers the whole test, so it also
    // shows that the first export reported none.
    EXPECT_EQ(dlg.texts(Kind::Error).size(), 1);

    QTest::keyClick(v, Qt::Key_Escape);
    // The pending deletes are flushed first, because frmRelatorio is expected to be null only once
    // the closed viewer is really gone.
    flushDeletes();
    EXPECT_TRUE(frmRelatorio.isNull());
}

TEST_F(Relatorio, SendsTheShownReportAsAPdfAttachment)
{
    // The server starts first, because its port is known only after the constructor returns and
    // goes into the company's settings.
    ServidorSmtp smtp("loja", "segredo");
    abre();
    configuraEmail(smtp.porta(), "segredo");
    TfrmRelatorio *v = mostraRelatorio(*principal, listagem(3));
    ASSERT_NE(v, nullptr);
    v->actEnviarEmail->trigger();
    EXPECT_FALSE(v->pnlEmail->isHidden());
    EXPECT_EQ(v->edtAssunto->text(), "Relatório da loja");
    v->edtDestinatario->setText("cliente@exemplo.com");
    v->btnEnviar->click();

    EXPECT_EQ(dlg.texts(Kind::Error), QStringList());
    EXPECT_EQ(dlg.texts(Kind::Information), QStringList{"E-mail enviado."});
    EXPECT_EQ(smtp.envelope(1), QStringList({"<loja@exemplo.com.br>", "<cliente@exemplo.com>"}));
    // The attachment is named after the report's template.
    const QByteArray pdf = smtp.anexo(1, "pprPedidosListagem.pdf");
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    QTemporaryDir dir;
    QFile f(dir.filePath("anexo.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    // pdfText() reads from a path, so the bytes go through a file that must be closed, and thereby
    // flushed, before it is read.
    f.close();
    EXPECT_TRUE(test::pdfText(f.fileName()).contains("01/03/2024 até 31/03/2024"));
    const QByteArray mensagem = smtp.mensagem(1);
    // The subject has an accented letter, so the header carries it as a Base64 encoded word and
    // the comparison encodes it the same way.
    EXPECT_TRUE(mensagem.contains("Subject: =?UTF-8?B?" + QString("Relatório da loja").toUtf8().toBase64()));
    EXPECT_FALSE(mensagem.contains("segredo")) << "the password never travels in the message";
}

TEST_F(Relatorio, RefusedLoginIsReported)
{
    ServidorSmtp smtp("loja", "segredo");
    abre();
    configuraEmail(smtp.porta(), "errada");
    TfrmRelatorio *v = mostraRelatorio(*principal, listagem(1));
    v->actEnviarEmail->trigger();
    v->edtDestinatario->setText("cliente@exemplo.com");
    v->btnEnviar->click();
    ASSERT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Error).first().contains("recusados")) << dlg.texts(Kind::Error).first().toStdString();
    // An empty result means that the server stored no message.
    EXPECT_TRUE(smtp.mensagem(1).isEmpty());
}

} // namespace
