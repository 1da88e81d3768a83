/*
 * Queries the state of one NFC-e and prints it when authorised. The three buttons differ in how
 * they reach a document: by key with the stored file if there is one, by the stored file alone, or
 * by a file picked in a dialog; the last two share one routine. All of them work on the same
 * engine, whose settings are applied at construction and again at each showing, and whose loaded
 * document is what gets printed, so printing must follow the query directly.
 */
#include "history/ConsultaNFCe.h"

#include "history/ConsultaSituacao.h"
#include "history/DanfeHistorico.h"
#include "history/XmlArmazenado.h"

#include "settings/InstallFolder.h"
#include "engine.hpp"
#include "ui/Dialogs.h"
#include "ui/KeyboardHelpers.h"
#include "ui/WindowSession.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tkavlo {

// A QPointer turns null by itself when the window is destroyed, so it can be tested before use.
QPointer<TfrmConsultaNFCe> frmConsultaNFCe;

namespace {

const char *const kCaption = "TRAVEK - Consulta NFC-e";

void erro(const QString &texto) { dialogs().error(texto, QString::fromUtf8(kCaption)); }

} // namespace

// The engine exists before the body runs because configura(), called at the end, already writes to
// it.
TfrmConsultaNFCe::TfrmConsultaNFCe(WindowSession &principal)
    : QWidget(principal.widget()), m_principal(principal), m_engine(std::make_unique<fiscal::NFeEngine>())
{
    setObjectName(QStringLiteral("frmConsultaNFCe"));
    setWindowTitle(QString::fromUtf8(kCaption));

    lblChave = new QLabel(QStringLiteral("Chave"), this);
    edtChave = new QLineEdit(this);
    edtChave->setObjectName(QStringLiteral("edtChave"));
    edtChave->setFixedWidth(345);
    // Longer than the 44 digits of an access key, so one pasted with spaces around it still fits;
    // the queries trim it.
    edtChave->setMaxLength(60);
    lblChave->setBuddy(edtChave);
    btnConsultaOpen = new QPushButton(QStringLiteral("ConsultaOpen"), this);
    btnConsultaOpen->setObjectName(QStringLiteral("btnConsultaOpen"));
    btnConsultaChave = new QPushButton(QStringLiteral("ConsultaChave"), this);
    btnConsultaChave->setObjectName(QStringLiteral("btnConsultaChave"));
    btnConsultaXML = new QPushButton(QStringLiteral("ConsultaXML"), this);
    btnConsultaXML->setObjectName(QStringLiteral("btnConsultaXML"));
    // The buttons keep the suite's captions; what each does is said in words an operator reads.
    const std::pair<QPushButton *, QString> dicas[] = {
        {btnConsultaOpen, QStringLiteral("Escolher o arquivo XML de uma NFC-e, consultar sua situação na SEFAZ e imprimir o DANFE")},
        {btnConsultaChave, QStringLiteral("Consultar na SEFAZ a situação da NFC-e pela chave de acesso digitada")},
        {btnConsultaXML, QStringLiteral("Consultar a NFC-e desta chave pelo XML guardado na pasta do mês e imprimir o DANFE")},
    };
    for (const auto &[botao, dica] : dicas)
        botao->setToolTip(dica);
    // A plain QWidget has no status bar area of its own, so this one is placed through the layout.
    stbConsulta = new QStatusBar(this);
    stbConsulta->setSizeGripEnabled(false);

    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnConsultaOpen);
    botoes->addWidget(btnConsultaChave);
    botoes->addWidget(btnConsultaXML);
    botoes->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblChave);
    layout->addWidget(edtChave);
    layout->addLayout(botoes);
    layout->addStretch();
    layout->addWidget(stbConsulta);
    // Tab goes from the key to the two buttons that use it and reaches ConsultaOpen last, although
    // that button stands first on screen.
    setTabOrder(edtChave, btnConsultaChave);
    setTabOrder(btnConsultaChave, btnConsultaXML);
    setTabOrder(btnConsultaXML, btnConsultaOpen);

    connect(btnConsultaChave, &QPushButton::clicked, this, &TfrmConsultaNFCe::consultaChave);
    connect(btnConsultaXML, &QPushButton::clicked, this, &TfrmConsultaNFCe::consultaXML);
    connect(btnConsultaOpen, &QPushButton::clicked, this, &TfrmConsultaNFCe::consultaOpen);
    EnterMovesFocus::install(this);
    configura();
}

// Defined here, where engine.hpp makes NFeEngine a complete type; the header only declares it, and
// the unique_ptr could not delete it there.
TfrmConsultaNFCe::~TfrmConsultaNFCe() = default;

// Rereads the local settings file on each call, so a change made there takes effect at the next
// showing. The result also supplies the folder consultaOpen() starts in and the one the PDF goes
// to.
void TfrmConsultaNFCe::configura()
{
    m_settings = history::configuraConsulta(
        *m_engine, m_principal.gerenciador(),
        checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path()), hoje());
}

void TfrmConsultaNFCe::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The folders follow the month of the day the window is shown.
    configura();
}

// The query itself is made either way; a stored file only decides whether there is something to
// print. Exceptions become an error dialog here, since Qt does not support letting them leave a
// slot.
void TfrmConsultaNFCe::consultaChave()
{
    const QString chave = edtChave->text().trimmed();
    try {
        // With the document the engine stored, the answer is attached to it and it can be
        // printed; otherwise only the answer is shown.
        const std::optional<QString> arquivo = history::localizaXmlNfce(InstallFolder::path(), chave, hoje());
        const history::RespostaConsulta r =
            arquivo ? history::consultaArquivo(*m_engine, *arquivo) : history::consultaChave(*m_engine, chave);
        stbConsulta->showMessage(QStringLiteral("%1 - %2").arg(r.cStat).arg(r.xMotivo));
        dialogs().message(r.texto(), QString::fromUtf8(kCaption));
        // A query by key alone leaves the collection empty, so status 100 without a stored file
        // shows the answer and prints nothing.
        if (r.autorizada() && m_engine->NotasFiscais.Count() > 0)
            imprimeAutorizada();
    } catch (const std::exception &e) {
        erro(QString::fromUtf8(e.what()));
    }
}

// Never falls back to a query by key: without a stored file, the failed load is reported as an
// error.
void TfrmConsultaNFCe::consultaXML()
{
    const QString chave = edtChave->text().trimmed();
    // The month of the key when today's folder does not hold it; the load names the file of
    // today's folder when neither does.
    const QString arquivo = history::localizaXmlNfce(InstallFolder::path(), chave, hoje())
                                .value_or(history::caminhoXmlNfce(InstallFolder::path(), chave, hoje()));
    consultaDocumento(arquivo);
}

void TfrmConsultaNFCe::consultaOpen()
{
    const QString arquivo = dialogs().openFileName(
        QStringLiteral("Selecione a NFE"), m_settings.saveFolder,
        QStringLiteral("Arquivos NFE (*-nfe.xml *-nfe.XML);;Arquivos XML (*.xml *.XML);;Todos os Arquivos (*)"));
    // An empty name means the dialog was cancelled; the engine and its document stay untouched.
    if (arquivo.isEmpty())
        return;
    consultaDocumento(arquivo);
}

// No count check is needed before printing, unlike in consultaChave(): consultaArquivo() throws
// when nothing was loaded. The answer is shown first, so an error while printing appears after it
// and does not hide it.
void TfrmConsultaNFCe::consultaDocumento(const QString &arquivo)
{
    try {
        const history::RespostaConsulta r = history::consultaArquivo(*m_engine, arquivo);
        stbConsulta->showMessage(QStringLiteral("%1 - %2").arg(r.cStat).arg(r.xMotivo));
        dialogs().message(r.texto(), QString::fromUtf8(kCaption));
        if (r.autorizada())
            imprimeAutorizada();
    } catch (const std::exception &e) {
        erro(QString::fromUtf8(e.what()));
    }
}

// Expects the authorised document to be loaded in the engine. The printer is read from the company
// record at each call, while the PDF folder comes from the last configura(). If writing the PDF
// throws, m_ultimoPdf keeps the previous path.
void TfrmConsultaNFCe::imprimeAutorizada()
{
    history::SaidaDanfe saida;
    saida.impressora = m_principal.campoGerenciador(QStringLiteral("IMPRESSORA_NFCE")).toString();
    saida.configuracaoLocal = InstallFolder::settingsFile();
    saida.pastaPdf = m_settings.pdfFolder;
    saida.margemDireita = 0.5;
    saida.imprimir = imprimirDanfe;
    // The PDF first: printing comes after it and never prevents it.
    m_ultimoPdf = history::gravaDanfePdf(*m_engine, saida);
    history::imprimeDanfe(*m_engine, saida);
}

void TfrmConsultaNFCe::keyPressEvent(QKeyEvent *event)
{
    // Esc closes a QDialog by default but not a plain QWidget, so it is handled here.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tkavlo
