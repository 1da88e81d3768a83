/*
 * Lays a document out as pages and writes them as a PDF. The public calls resolve the document
 * through Documento, and SaidaPDF renders it with Renderizar, then writes to the given stream or
 * to a file under PathPDF.
 */
#include "TDANFCeReport.h"

#include "BlocosDanfe.h"
#include "DocumentoDanfe.h"
#include "LayoutsDanfe.h"

#include "reports/ReportError.h"
#include "reports/ReportLayout.h"

#include <QDir>
#include <QFileInfo>

namespace tkavlo::receipt {

fiscal::NFe TDANFCeReport::Documento(const fiscal::NFe *nfe) const { return documentoDanfe(nfe, engine_); }

QString TDANFCeReport::TituloDoTrabalho(const fiscal::NFe &nfe, Layout layout) const
{
    if (!NomeDocumento.trimmed().isEmpty())
        return NomeDocumento.trimmed();
    return chaveAcesso(nfe) + (layout == Layout::Cancelamento ? QStringLiteral("-cancelado") : QString())
           + QStringLiteral("-nfe.xml");
}

reports::RenderedReport TDANFCeReport::Renderizar(const fiscal::NFe &nfe, Layout layout, bool resumido) const
{
    const EnderecosDanfe e = enderecosDanfe(nfe, engine_);
    // Turning ImprimeItens off forces the summary form, whatever the caller asked.
    const DadosDanfe dados{nfe, e.qrCode, e.urlChave, resumido || !ImprimeItens};
    // The same metrics serve the template builder and the layout, so both measure text alike.
    reports::TextMetrics metrics;
    const reports::ReportTemplate tpl = layout == Layout::Venda ? layoutVenda(dados, *this, metrics)
                                                                : layoutCancelamento(dados, *this, metrics);
    // No pipelines are filled: the template was built from the document itself, and only the print
    // time is added.
    reports::ReportData data;
    data.printedAt = QDateTime::currentDateTime();
    reports::RenderedReport out = reports::ReportLayout(metrics).layout(tpl, data);
    out.title = TituloDoTrabalho(nfe, layout);
    return out;
}

// A stream takes precedence and leaves arquivoPDF_ as it was. For a file, only the last extension
// of the title is replaced, so a NomeDocumento of "cupom.v2.xml" gives cupom.v2.pdf.
void TDANFCeReport::SaidaPDF(const fiscal::NFe &nfe, Layout layout, QIODevice *stream)
{
    const reports::RenderedReport pages = Renderizar(nfe, layout, false);
    if (stream) {
        reports::writePdf(pages, *stream);
        return;
    }
    // The job title with its extension replaced: <key>-nfe.pdf, <key>-cancelado-nfe.pdf.
    const QString nome = QFileInfo(pages.title).completeBaseName() + QStringLiteral(".pdf");
    const QString arquivo = QDir(PathPDF.trimmed().isEmpty() ? QDir::currentPath() : PathPDF).filePath(nome);
    reports::writePdf(pages, arquivo);
    // Recorded after writing, so an exception from writePdf keeps the name of the previous PDF.
    arquivoPDF_ = QFileInfo(arquivo).absoluteFilePath();
}

void TDANFCeReport::ImprimirDANFEPDF(const fiscal::NFe *nfe) { SaidaPDF(Documento(nfe), Layout::Venda, nullptr); }
void TDANFCeReport::ImprimirDANFEPDF(QIODevice &stream, const fiscal::NFe *nfe)
{
    SaidaPDF(Documento(nfe), Layout::Venda, &stream);
}
void TDANFCeReport::ImprimirEVENTOPDF(const fiscal::NFe *nfe)
{
    SaidaPDF(Documento(nfe), Layout::Cancelamento, nullptr);
}

} // namespace tkavlo::receipt
