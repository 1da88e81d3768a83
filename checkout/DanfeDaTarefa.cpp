/*
 * Copies a print job's settings into a report that is ready to print or write to PDF.
 */
#include "checkout/DanfeDaTarefa.h"

namespace tkavlo {

receipt::TDANFCeReport danfeDaTarefa(const checkout::NfceDanfeJob &job)
{
    receipt::TDANFCeReport danfe;
    // Passed by address: keep the job alive while the returned report is in use.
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

} // namespace tkavlo
