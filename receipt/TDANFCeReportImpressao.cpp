/*
 * Sends the rendered receipt to one of three places: the preview window if MostraPreview is set,
 * else the Imprimir callback if there is one, else printReport. The public methods differ only in
 * the layout and summary flag they pass to Saida.
 */
#include "TDANFCeReport.h"

#include "reports/ReportPreviewDialog.h"

// The DANFE on paper or in the preview window: apart from the PDF, which needs no windows.
namespace tkavlo::receipt {

void TDANFCeReport::Saida(const fiscal::NFe &nfe, Layout layout, bool resumido)
{
    const reports::RenderedReport pages = Renderizar(nfe, layout, resumido);
    reports::PrintOptions options;
    options.printerName = Impressora.trimmed();
    options.copies = NumCopias;
    options.jobTitle = pages.title;
    // The operator is asked for a printer only when a direct print has a blank Impressora.
    options.askPrinter = !MostraPreview && options.printerName.isEmpty();
    if (MostraPreview) {
        reports::ReportPreviewDialog dialog(pages, options);
        dialog.exec();
        return;
    }
    if (Imprimir)
        Imprimir(pages, options);
    else
        reports::printReport(pages, options);
}

void TDANFCeReport::ImprimirDANFE(const fiscal::NFe *nfe) { Saida(Documento(nfe), Layout::Venda, false); }
void TDANFCeReport::ImprimirDANFEResumido(const fiscal::NFe *nfe) { Saida(Documento(nfe), Layout::Venda, true); }
void TDANFCeReport::ImprimirDANFECancelado(const fiscal::NFe *nfe)
{
    Saida(Documento(nfe), Layout::Cancelamento, false);
}

} // namespace tkavlo::receipt
