#include "checkout/EmissaoNFCe.h"
#include "checkout/EstradaNFCe.h"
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

// A summary for the operator, in a notice that leaves the focus where it is (a barcode scanned
// meanwhile still reaches the sale); nothing when there is nothing to tell.
void avisa(const QString &resumo, const QString &caption)
{
    if (!resumo.isEmpty())
        dialogs().notice(resumo, caption);
}

// Right after login, then every minute while the main window is open: the company's NFC-e left
// without an answer settled (after login only) and its pending contingency documents sent as soon
// as the authority answers. The exchanges run off the interface thread, on a connection of their
// own, so an unreachable authority never freezes the login or the sale screen. Rejections are told
// at once, deadline warnings at most once an hour.
void vigiaContingencias(TfrmPrincipal &principal)
{
    if (principal.findChild<QTimer *>(QStringLiteral("vigiaContingencias")))
        return;  // a later login of the same window
    auto *timer = new QTimer(&principal);
    timer->setObjectName(QStringLiteral("vigiaContingencias"));
    auto *segundoPlano = new TrabalhoEmSegundoPlano(principal.qryTemp(), timer);
    segundoPlano->setObjectName(QStringLiteral("transmissaoNfce"));
    auto ultimoAviso = std::make_shared<QDateTime>();
    const auto transmite = [&principal, segundoPlano, ultimoAviso](bool reconciliaAntes) {
        const int empresa = principal.gerenciador().value(QStringLiteral("COD_GERENCIADOR")).toInt();
        segundoPlano->inicia([empresa, ultimoAviso, reconciliaAntes](QSqlDatabase db) -> TrabalhoEmSegundoPlano::Continuacao {
            const QString reconciliadas =
                reconciliaAntes ? checkout::NfceReconciliation::resumo(reconciliaNfce(db, empresa)) : QString();
            checkout::ResultadoContingencia r = transmiteContingencias(db, empresa);
            return [reconciliadas, r, ultimoAviso]() mutable {
                const QDateTime agora = QDateTime::currentDateTimeUtc();
                if (!r.avisosDePrazo.isEmpty() && ultimoAviso->isValid() && ultimoAviso->secsTo(agora) < 3600)
                    r.avisosDePrazo.clear();
                else if (!r.avisosDePrazo.isEmpty())
                    *ultimoAviso = agora;
                avisa(reconciliadas, QStringLiteral("TRAVEK - NFC-e pendentes"));
                avisa(checkout::TransmissorContingencia::resumo(r), QStringLiteral("TRAVEK - NFC-e em contingência"));
            };
        });
    };
    QObject::connect(timer, &QTimer::timeout, &principal, [transmite] { transmite(false); });
    timer->start(60 * 1000);
    transmite(true);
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
    // After login the company's NFC-e left without an answer are settled and the offline ones
    // sent, in the background.
    setAfterLogin(vigiaContingencias);
    addAfterLogin(avisaAliquotasIbsCbs);
}

} // namespace tkavlo
