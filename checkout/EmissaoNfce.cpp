/*
 * Wires NFC-e issuing, reconciliation and contingency transmission to their outputs. The
 * registered factory creates a road per request; the road combines the print and PDF callbacks
 * with the caller's progress functions and passes them to NfceIssue. Printing is left wholly to
 * the function given at registration, which receives the job itself, while PDFs are made here from
 * danfeDaTarefa. The two other paths share that PDF writer and set no printer.
 */
#include "checkout/EmissaoNfce.h"
#include "checkout/DanfeDaTarefa.h"
#include "checkout/EstradaNfce.h"
#include "checkout/FaseDaVenda.h"

#include "checkout/NfceIssue.h"
#include "checkout/NfceReconciliation.h"
#include "checkout/TransmissorContingencia.h"
#include "engine.hpp"

#include <memory>
#include "settings/InstallFolder.h"

namespace tkavlo {

namespace {

QString gravaPdfDanfe(const checkout::NfceDanfeJob &job)
{
    // Set first, so a failure while the report is built or written falls under the "pdf" phase.
    checkout::marcaFase("pdf");
    receipt::TDANFCeReport danfe = danfeDaTarefa(job);
    // The job's flag picks the document: the event PDF for a cancelled note, the DANFE for others.
    if (job.cancelada)
        danfe.ImprimirEVENTOPDF(&job.documento);
    else
        danfe.ImprimirDANFEPDF(&job.documento);
    return danfe.ArquivoPDF();
}

class EstradaNfceIssue : public EstradaNfce {
public:
    explicit EstradaNfceIssue(ImpressoraDanfe imprimir) : m_imprimir(std::move(imprimir)) {}

    checkout::NfceOutcome emite(QSqlDatabase db, const VendaFechada &venda, const ProgressoNfce &progresso) override
    {
        checkout::NfceCallbacks cb = saidasDanfe(m_imprimir);
        cb.appendLine = progresso.appendLine;
        cb.replaceText = progresso.replaceText;
        // Settings are read anew for each sale. The callbacks are moved in, so cb must be complete
        // by this point.
        checkout::NfceIssue issue(db, venda.gerenciador,
                                  checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path()),
                                  std::move(cb));
        return issue.emitir(venda);
    }

private:
    ImpressoraDanfe m_imprimir;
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

checkout::NfceCallbacks saidasDanfe(ImpressoraDanfe imprimir)
{
    checkout::NfceCallbacks cb;
    // Stored as given: an empty function leaves printDanfe empty, which is how a run without paper
    // is set up.
    cb.printDanfe = std::move(imprimir);
    cb.writePdf = gravaPdfDanfe;
    return cb;
}

QList<checkout::NfceReconciliada> reconciliaNfce(QSqlDatabase db, std::optional<int> codGerenciador)
{
    return reconciliacao(db).executar(codGerenciador);
}

// Passing codNfce as well narrows the run to one note; the optional result may hold nothing.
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

void registerNfceRoad(ImpressoraDanfe imprimir)
{
    // The lambda keeps its own copy of the function, since the factory is called long after
    // registration has returned.
    setEstradaNfce([imprimir] { return std::make_unique<EstradaNfceIssue>(imprimir); });
}

} // namespace tkavlo
