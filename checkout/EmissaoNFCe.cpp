/*
 * Connects the sale, reconciliation and contingency code to the DANFE outputs. registerNfceRoad
 * installs a factory; the road it makes builds the callbacks with saidasDanfe, adds the caller's
 * progress functions and lets NfceIssue issue the sale. Reconciliation and contingency
 * transmission get a PDF callback and no printer. Both the paper and the PDF output set up their
 * report through danfeDo, so they share printer, folder and margins.
 */
#include "checkout/EmissaoNFCe.h"
#include "checkout/EstradaNFCe.h"
#include "checkout/FaseDaVenda.h"

#include "checkout/NfceIssue.h"
#include "checkout/NfceReconciliation.h"
#include "checkout/TransmissorContingencia.h"
#include "engine.hpp"
#include "receipt/TDANFCeEscPos.h"
#include "receipt/TDANFCeReport.h"

#include <memory>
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
    // The report receives the address of the job's engine, so the job must outlive it; the callers
    // here use the report within the callback that received the job.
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
    // Marked before the work starts, so the phase already reads "pdf" while the file is being
    // made.
    checkout::marcaFase("pdf");
    receipt::TDANFCeReport danfe = danfeDo(job);
    // A cancelled note gets the event PDF instead of the ordinary DANFE.
    if (job.cancelada)
        danfe.ImprimirEVENTOPDF(&job.documento);
    else
        danfe.ImprimirDANFEPDF(&job.documento);
    // Read after the writing call, when the report has dealt with its file.
    return danfe.ArquivoPDF();
}

// Holds the print function alone; database, sale and progress arrive with each call, so nothing is
// carried from one sale to the next.
class EstradaNfceIssue : public EstradaNFCe {
public:
    explicit EstradaNfceIssue(SaidaDanfe imprimir) : m_imprimir(std::move(imprimir)) {}

    checkout::NfceOutcome emite(QSqlDatabase db, const VendaFechada &venda, const ProgressoNfce &progresso) override
    {
        checkout::NfceCallbacks cb = saidasDanfe(m_imprimir);
        cb.appendLine = progresso.appendLine;
        cb.replaceText = progresso.replaceText;
        // The local settings are read for each issue, so a change in the file applies from the
        // next sale without a restart.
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
    // With an empty function printDanfe stays unset, and the PDF callback is still supplied below.
    if (imprimir) {
        // Captured by copy because the callback outlives this call.
        cb.printDanfe = [imprimir](const checkout::NfceDanfeJob &job) {
            // A thermal printer named in travek.ini [DANFE_POS] takes the receipt in ESC/POS.
            const receipt::ImpressaoDanfe impressao{job.cancelada, job.viaConsumidor,
                                                    receipt::cancelamentoDoXml(job.procEventoNFe)};
            // A true result means the receipt has been handled in ESC/POS, so the page report is
            // skipped; otherwise printing falls through to it.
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

// Without a codGerenciador the empty optional is passed on as it is.
QList<checkout::NfceReconciliada> reconciliaNfce(QSqlDatabase db, std::optional<int> codGerenciador)
{
    return reconciliacao(db).executar(codGerenciador);
}

std::optional<checkout::NfceReconciliada> reconciliaUmaNfce(QSqlDatabase db, int codGerenciador, int codNfce)
{
    return reconciliacao(db).executar(codGerenciador, codNfce);
}

// Like reconciliation, supplies writePdf and leaves printDanfe unset, so this path sends nothing
// to paper.
checkout::ResultadoContingencia transmiteContingencias(QSqlDatabase db, std::optional<int> codGerenciador)
{
    checkout::NfceCallbacks cb;
    cb.writePdf = gravaPdfDanfe;
    checkout::TransmissorContingencia t(
        db, checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path()), std::move(cb));
    return t.executar(codGerenciador);
}

void registerNfceRoad(SaidaDanfe imprimir)
{
    // Each request for a road builds a new object with its own copy of the print function.
    setEstradaNFCe([imprimir] { return std::make_unique<EstradaNfceIssue>(imprimir); });
}

} // namespace tkavlo
