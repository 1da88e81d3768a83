#include "checkout/EmissaoNFCe.h"
#include "checkout/EstradaNFCe.h"
#include "checkout/FaseDaVenda.h"
#include "checkout/NfceIbsCbs.h"

#include "checkout/NfceIssue.h"
#include "checkout/NfceReconciliation.h"
#include "checkout/TransmissorContingencia.h"
#include "data/TrabalhoEmSegundoPlano.h"
#include "shell/Dialogs.h"
#include "shell/StartUp.h"
#include "engine.hpp"
#include "receipt/TDANFCeEscPos.h"
#include "receipt/TDANFCeReport.h"
#include "shell/Principal.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTimer>

#include <memory>
#include <QPlainTextEdit>
#include "settings/InstallFolder.h"

namespace tkavlo {

namespace {

// The DANFE component as the first finalisation layout sets it: the engine's document, the
// company's printer, no preview, the month's PDF folder, margins top/bottom 0.8, left 1.5,
// right 0.5; decimals, masks and the item font keep the component's defaults (2, ",0.00",
// "Lucida Console").
receipt::TDANFCeReport danfeDo(const checkout::NfceDanfeJob &job)
{
    receipt::TDANFCeReport danfe;
    danfe.SetNFeEngine(&job.engine);
    danfe.Impressora = job.printerName;
    danfe.MostraPreview = false;
    danfe.PathPDF = job.pdfFolder;
    danfe.ViaConsumidor = job.viaConsumidor;
    danfe.NFeCancelada = job.cancelada;
    danfe.Cancelamento = receipt::cancelamentoDoXml(job.procEventoNFe);
    danfe.MargemSuperior = danfe.MargemInferior = 0.8;
    danfe.MargemEsquerda = 1.5;
    danfe.MargemDireita = 0.5;
    return danfe;
}

QString gravaPdfDanfe(const checkout::NfceDanfeJob &job)
{
    checkout::marcaFase("pdf");
    receipt::TDANFCeReport danfe = danfeDo(job);
    if (job.cancelada)
        danfe.ImprimirEVENTOPDF(&job.documento);
    else
        danfe.ImprimirDANFEPDF(&job.documento);
    return danfe.ArquivoPDF();
}

class EstradaNfceIssue : public EstradaNFCe {
public:
    explicit EstradaNfceIssue(SaidaDanfe imprimir) : m_imprimir(std::move(imprimir)) {}

    checkout::NfceOutcome emite(QSqlDatabase db, const VendaFechada &venda, const ProgressoNfce &progresso) override
    {
        checkout::NfceCallbacks cb = saidasDanfe(m_imprimir);
        cb.appendLine = progresso.appendLine;
        cb.replaceText = progresso.replaceText;
        checkout::NfceIssue issue(db, venda.gerenciador,
                                  checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path()),
                                  std::move(cb));
        return issue.emitir(venda);
    }

private:
    SaidaDanfe m_imprimir;
};

// Reconciliation writes the DANFE PDF of what it finds authorised and prints nothing.
checkout::NfceReconciliation reconciliacao(QSqlDatabase db)
{
    checkout::NfceCallbacks cb;
    cb.writePdf = gravaPdfDanfe;
    return checkout::NfceReconciliation(
        db, checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path()), std::move(cb));
}

} // namespace

checkout::NfceCallbacks saidasDanfe(SaidaDanfe imprimir)
{
    checkout::NfceCallbacks cb;
    if (imprimir) {
        cb.printDanfe = [imprimir](const checkout::NfceDanfeJob &job) {
            // A thermal printer named in travek.ini [DANFE_POS] takes the receipt in ESC/POS.
            const receipt::ImpressaoDanfe impressao{job.cancelada, job.viaConsumidor,
                                                    receipt::cancelamentoDoXml(job.procEventoNFe)};
            if (receipt::imprimirDanfeEscPos(InstallFolder::settingsFile(), &job.engine, &job.documento, impressao))
                return;
            receipt::TDANFCeReport danfe = danfeDo(job);
            danfe.Imprimir = imprimir;
            if (job.cancelada)
                danfe.ImprimirDANFECancelado(&job.documento);
            else
                danfe.ImprimirDANFE(&job.documento);
        };
    }
    cb.writePdf = gravaPdfDanfe;
    return cb;
}

QList<checkout::NfceReconciliada> reconciliaNfce(QSqlDatabase db, std::optional<int> codGerenciador)
{
    return reconciliacao(db).executar(codGerenciador);
}

std::optional<checkout::NfceReconciliada> reconciliaUmaNfce(QSqlDatabase db, int codGerenciador, int codNfce)
{
    return reconciliacao(db).executar(codGerenciador, codNfce);
}

checkout::ResultadoContingencia transmiteContingencias(QSqlDatabase db, std::optional<int> codGerenciador)
{
    checkout::NfceCallbacks cb;
    cb.writePdf = gravaPdfDanfe;
    checkout::TransmissorContingencia t(
        db, checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path()), std::move(cb));
    return t.executar(codGerenciador);
}

namespace {

// Every minute while the main window is open: pending contingency documents sent as soon as the
// authority answers. The exchange runs off the interface thread, on its own connection, so an
// unreachable authority never freezes the sale screen; what is found is told in a notice that
// leaves the focus where it is. Rejections are told at once, deadline warnings at most once an hour.
void vigiaContingencias(TfrmPrincipal &principal)
{
    if (principal.findChild<QTimer *>(QStringLiteral("vigiaContingencias")))
        return;  // a later login of the same window
    auto *timer = new QTimer(&principal);
    timer->setObjectName(QStringLiteral("vigiaContingencias"));
    auto *segundoPlano = new TrabalhoEmSegundoPlano(principal.qryTemp(), timer);
    auto ultimoAviso = std::make_shared<QDateTime>();
    QObject::connect(timer, &QTimer::timeout, &principal, [&principal, segundoPlano, ultimoAviso] {
        const int empresa = principal.gerenciador().value(QStringLiteral("COD_GERENCIADOR")).toInt();
        segundoPlano->inicia([empresa, ultimoAviso](QSqlDatabase db) -> TrabalhoEmSegundoPlano::Continuacao {
            checkout::ResultadoContingencia r = transmiteContingencias(db, empresa);
            return [r, ultimoAviso]() mutable {
                const QDateTime agora = QDateTime::currentDateTimeUtc();
                if (!r.avisosDePrazo.isEmpty() && ultimoAviso->isValid() && ultimoAviso->secsTo(agora) < 3600)
                    r.avisosDePrazo.clear();
                else if (!r.avisosDePrazo.isEmpty())
                    *ultimoAviso = agora;
                const QString resumo = checkout::TransmissorContingencia::resumo(r);
                if (!resumo.isEmpty())
                    dialogs().notice(resumo, QStringLiteral("TRAVEK - NFC-e em contingência"));
            };
        });
    });
    timer->start(60 * 1000);
}


// The administrator is told of an IBS/CBS rate the law has not published for this year (in
// December, for the next one too): until it is set, the NFC-e go without the group.
void avisaAliquotasIbsCbs(TfrmPrincipal &principal)
{
    if (sql::scalar(principal.qryTemp(), QStringLiteral("select TIPO_USUARIO from USUARIOS where COD_USUARIO = ?"),
                    {principal.FCodUsuario})
            .toInt()
        != 1)
        return;
    const QDate hoje = QDate::currentDate();
    QStringList avisos;
    for (int ano = hoje.year(); ano <= hoje.year() + (hoje.month() == 12 ? 1 : 0); ++ano)
        avisos << checkout::avisoAliquotasIbsCbs(principal.gerenciador(), InstallFolder::settingsFile(), ano);
    avisos.removeAll(QString());
    if (!avisos.isEmpty())
        dialogs().warning(avisos.join(QStringLiteral("\n\n")), QStringLiteral("TRAVEK - IBS/CBS"));
}

} // namespace

void registerNfceRoad(SaidaDanfe imprimir)
{
    setEstradaNFCe([imprimir] { return std::make_unique<EstradaNfceIssue>(imprimir); });
    // After login the company's NFC-e left without an answer are settled before any new sale.
    setAfterLogin([](TfrmPrincipal &principal) {
        const QString resumo = checkout::NfceReconciliation::resumo(
            reconciliaNfce(principal.qryTemp(), principal.gerenciador().value(QStringLiteral("COD_GERENCIADOR")).toInt()));
        if (!resumo.isEmpty())
            dialogs().information(resumo, QStringLiteral("TRAVEK - NFC-e pendentes"));
        vigiaContingencias(principal);
        const QString contingencia = checkout::TransmissorContingencia::resumo(transmiteContingencias(
            principal.qryTemp(), principal.gerenciador().value(QStringLiteral("COD_GERENCIADOR")).toInt()));
        if (!contingencia.isEmpty())
            dialogs().information(contingencia, QStringLiteral("TRAVEK - NFC-e em contingência"));
    });
    addAfterLogin(avisaAliquotasIbsCbs);
}

} // namespace tkavlo
