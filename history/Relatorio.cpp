/*
 * Shows a finished report in a window with a toolbar and a hidden e-mail panel. setReport keeps
 * the report and hands its rendered pages to the view; exporting, printing and mailing then reuse
 * those same pages, so the output matches the screen. The stored report serves as the "something
 * is loaded" test and supplies the printer and attachment names. Company settings are read from
 * the main session at the moment they are needed, and failures end in a dialog instead of leaving
 * the window.
 */
#include "history/Relatorio.h"

#include "reports/ReportError.h"
#include "reports/ReportPageView.h"
#include "ui/Dialogs.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QBuffer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace tkavlo {

// A QPointer, so it turns null by itself when the window is destroyed; test it before use.
QPointer<TfrmRelatorio> frmRelatorio;

namespace {
// Holds UTF-8 bytes because of the accent, hence the fromUtf8 at each use.
const char *const kCaption = "TRAVEK - Relatório";
}

TfrmRelatorio::TfrmRelatorio(WindowSession &principal)
    : QWidget(principal.widget()), m_principal(principal), m_view(new reports::ReportPageView)
{
    setObjectName(QStringLiteral("frmRelatorio"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setProperty("maximizada", true);
    m_view->setObjectName(QStringLiteral("ppViewer"));

    QStyle *st = style();
    tlbRelatorio = new QToolBar(this);
    tlbRelatorio->setObjectName(QStringLiteral("tlbRelatorio"));
    tlbRelatorio->setFixedHeight(30);
    tlbRelatorio->setIconSize(QSize(24, 24));
    // Builds an icon action whose text and tooltip are the same. "Fechar" does not go through it
    // because it has text and no icon.
    auto botao = [&](const char *nome, const QString &dica, QStyle::StandardPixmap icone) {
        QAction *a = tlbRelatorio->addAction(st->standardIcon(icone), dica);
        a->setObjectName(QLatin1String(nome));
        a->setToolTip(dica);
        return a;
    };
    tlbRelatorio->addSeparator();
    actPrimeiro = botao("actPrimeiro", QStringLiteral("Primeiro"), QStyle::SP_MediaSkipBackward);
    actAnterior = botao("actAnterior", QStringLiteral("Anterior"), QStyle::SP_MediaSeekBackward);
    actProximo = botao("actProximo", QStringLiteral("Próximo"), QStyle::SP_MediaSeekForward);
    actUltimo = botao("actUltimo", QStringLiteral("Último"), QStyle::SP_MediaSkipForward);
    tlbRelatorio->addSeparator();
    actMaisZoom = botao("actMaisZoom", QStringLiteral("Mais Zoom"), QStyle::SP_ArrowUp);
    actMenosZoom = botao("actMenosZoom", QStringLiteral("Menos Zoom"), QStyle::SP_ArrowDown);
    tlbRelatorio->addSeparator();
    actEnviarEmail = botao("actEnviarEmail", QStringLiteral("Enviar E-Mail"), QStyle::SP_DialogYesButton);
    actExportar = botao("actExportar", QStringLiteral("Exportar"), QStyle::SP_DialogSaveButton);
    tlbRelatorio->addSeparator();
    actImprimir = botao("actImprimir", QStringLiteral("Imprimir"), QStyle::SP_FileDialogDetailedView);
    tlbRelatorio->addSeparator();
    actFechar = tlbRelatorio->addAction(QStringLiteral("Fechar"));
    actFechar->setObjectName(QStringLiteral("actFechar"));

    // Paging and zoom go straight to the view; only the actions that need the report or the
    // company record pass through this class.
    connect(actPrimeiro, &QAction::triggered, m_view, &reports::ReportPageView::firstPage);
    connect(actAnterior, &QAction::triggered, m_view, &reports::ReportPageView::previousPage);
    connect(actProximo, &QAction::triggered, m_view, &reports::ReportPageView::nextPage);
    connect(actUltimo, &QAction::triggered, m_view, &reports::ReportPageView::lastPage);
    connect(actMaisZoom, &QAction::triggered, m_view, &reports::ReportPageView::zoomIn);
    connect(actMenosZoom, &QAction::triggered, m_view, &reports::ReportPageView::zoomOut);
    connect(actEnviarEmail, &QAction::triggered, this, &TfrmRelatorio::mostraEmail);
    connect(actExportar, &QAction::triggered, this, &TfrmRelatorio::exportar);
    connect(actImprimir, &QAction::triggered, this, &TfrmRelatorio::imprimirRelatorio);
    connect(actFechar, &QAction::triggered, this, &QWidget::close);

    // The e-mail panel at the left, hidden until "Enviar E-Mail".
    pnlEmail = new QWidget(this);
    pnlEmail->setObjectName(QStringLiteral("pnlEmail"));
    pnlEmail->setFixedWidth(300);
    edtDestinatario = new QLineEdit(pnlEmail);
    edtDestinatario->setObjectName(QStringLiteral("edtDestinatario"));
    edtAssunto = new QLineEdit(pnlEmail);
    edtAssunto->setObjectName(QStringLiteral("edtAssunto"));
    mmCorpo = new QPlainTextEdit(pnlEmail);
    mmCorpo->setObjectName(QStringLiteral("mmCorpo"));
    btnEnviar = new QPushButton(QStringLiteral("&Enviar"), pnlEmail);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    connect(btnEnviar, &QPushButton::clicked, this, &TfrmRelatorio::enviaEmail);
    auto *email = new QVBoxLayout(pnlEmail);
    email->addWidget(new QLabel(QStringLiteral("Destinatário"), pnlEmail));
    email->addWidget(edtDestinatario);
    email->addWidget(new QLabel(QStringLiteral("Assunto"), pnlEmail));
    email->addWidget(edtAssunto);
    email->addWidget(new QLabel(QStringLiteral("Corpo do E-Mail"), pnlEmail));
    email->addWidget(mmCorpo, 1);
    email->addWidget(btnEnviar);
    // An explicit hide keeps the panel closed when the parent window is shown; without it Qt would
    // show the child too.
    pnlEmail->hide();

    auto *corpo = new QHBoxLayout;
    corpo->setContentsMargins(0, 0, 0, 0);
    corpo->addWidget(pnlEmail);
    // The view was created without a parent. It becomes a child of this window, and is deleted
    // with it, once this row is added to the main layout below.
    corpo->addWidget(m_view, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tlbRelatorio);
    layout->addLayout(corpo, 1);
    resize(900, 700);
}

void TfrmRelatorio::setReport(const reports::Report &report)
{
    // Kept beside the rendered pages because the template's name and printer are read from it
    // later.
    m_report = report;
    // A new report closes the panel, but the text typed in its fields stays.
    pnlEmail->hide();
    try {
        m_view->setReport(report.render());
    } catch (const reports::ReportError &e) {
        // render() throws before the view receives anything, so the previous report's pages would
        // still be on screen without this reset.
        m_view->setReport({});
        dialogs().error(e.message(), QString::fromUtf8(kCaption));
    }
}

void TfrmRelatorio::exportar()
{
    if (!m_report)
        return;
    // A full file name is expected in the company record; it is used unchanged.
    const QString arquivo = m_principal.campoGerenciador(QStringLiteral("CAMINHO_RELATORIO")).toString().trimmed();
    // The value was trimmed, so a path made only of blanks also counts as missing.
    if (arquivo.isEmpty()) {
        dialogs().error(QStringLiteral("Informe o arquivo do relatório (CAMINHO_RELATORIO) no cadastro da empresa."),
                        QString::fromUtf8(kCaption));
        return;
    }
    try {
        // Writes the pages already laid out instead of rendering again. Success is silent; only an
        // error opens a dialog.
        reports::writePdf(m_view->report(), arquivo);
    } catch (const reports::ReportError &e) {
        dialogs().error(e.message(), QString::fromUtf8(kCaption));
    }
}

void TfrmRelatorio::imprimirRelatorio()
{
    if (!m_report)
        return;
    reports::PrintOptions options;
    // The template's printer is passed along with the request to ask, so both reach the print
    // function together.
    options.printerName = m_report->reportTemplate().printerName;
    options.askPrinter = true;
    try {
        // A replaceable std::function member. It must hold a target, since calling an empty one
        // throws std::bad_function_call, which is not caught here.
        imprimir(m_view->report(), options);
    } catch (const reports::ReportError &e) {
        dialogs().error(e.message(), QString::fromUtf8(kCaption));
    }
}

void TfrmRelatorio::mostraEmail()
{
    const history::ConfigEmail config = history::ConfigEmail::daEmpresa(m_principal.gerenciador());
    // The company's defaults fill only empty fields, so reopening the panel does not overwrite a
    // subject or body already typed.
    if (edtAssunto->text().isEmpty())
        edtAssunto->setText(config.assunto);
    if (mmCorpo->toPlainText().isEmpty())
        mmCorpo->setPlainText(config.mensagem);
    pnlEmail->show();
    edtDestinatario->setFocus();
}

QString TfrmRelatorio::nomeAnexo() const
{
    // A template named pprNFCe gives "pprNFCe.pdf"; with no report or an unnamed template the
    // result is "relatorio.pdf".
    const QString nome = m_report ? m_report->reportTemplate().name : QString();
    return (nome.isEmpty() ? QStringLiteral("relatorio") : nome) + QStringLiteral(".pdf");
}

void TfrmRelatorio::enviaEmail()
{
    if (!m_report)
        return;
    try {
        // The PDF is built in memory, so no temporary file has to be named or removed.
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        reports::writePdf(m_view->report(), pdf);
        history::Email email{edtDestinatario->text(), edtAssunto->text(), mmCorpo->toPlainText(),
                             {{nomeAnexo(), QStringLiteral("application/pdf"), pdf.data()}}};
        // The history:: qualifier is required: inside this class the plain name finds the member
        // function. The mail settings are read again here, so a change made while the panel was
        // open takes effect.
        history::enviaEmail(history::ConfigEmail::daEmpresa(m_principal.gerenciador()), email);
    } catch (const reports::ReportError &e) {
        dialogs().error(e.message(), QString::fromUtf8(kCaption));
        // Leaving here keeps the panel open with its text, so the user can correct it and send
        // again. The confirmation below is reached only when nothing was thrown.
        return;
    } catch (const history::ErroEmail &e) {
        dialogs().error(QString::fromUtf8(e.what()), QString::fromUtf8(kCaption));
        return;
    }
    dialogs().information(QStringLiteral("E-mail enviado."), QString::fromUtf8(kCaption));
    pnlEmail->hide();
}

void TfrmRelatorio::keyPressEvent(QKeyEvent *event)
{
    // Arrives here when the focused child leaves Escape unhandled; other keys go on to the base
    // class.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

TfrmRelatorio *mostraRelatorio(WindowSession &principal, const reports::Report &report)
{
    auto *viewer = qobject_cast<TfrmRelatorio *>(principal.CriaForm(QStringLiteral("frmRelatorio")));
    // The cast gives null when no form came back or it is of another class; then nothing is shown
    // and the caller receives nullptr.
    if (viewer)
        viewer->setReport(report);
    return viewer;
}

} // namespace tkavlo
