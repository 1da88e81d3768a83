#include "TDANFCeReport.h"

#include "BlocosDanfe.h"
#include "LayoutsDanfe.h"

#include "engine.hpp"
#include "reports/BrazilianMasks.h"
#include "reports/ReportError.h"
#include "reports/ReportLayout.h"
#include "reports/ReportPreviewDialog.h"

#include <QDir>
#include <QFileInfo>

namespace tkavlo::receipt {
namespace {

// QR content and consultation address: from the document's supplementary group, else
// asked of the attached engine.
struct Enderecos {
    QString qrCode, urlChave;
};

Enderecos enderecos(const fiscal::NFe &n, fiscal::NFeEngine *engine)
{
    Enderecos e{qs(n.infNFeSupl.qrCode), qs(n.infNFeSupl.urlChave)};
    if (!engine)
        return e;
    fiscal::QRCodeNFCe qr = engine->QRCode();
    if (e.qrCode.isEmpty()) {
        const std::string destinatario = !n.dest.idEstrangeiro.empty()
                                             ? n.dest.idEstrangeiro
                                             : reports::digitsOf(qs(n.dest.CNPJCPF)).toStdString();
        e.qrCode = QString::fromStdString(qr.GetURLQRCode(n.ide.cUF, n.ide.tpAmb, chaveAcesso(n).toStdString(),
                                                          destinatario, n.ide.dEmi, n.total.icmsTot.vNF,
                                                          n.total.icmsTot.vICMS, n.signature.DigestValue,
                                                          n.infNFe.versao));
    }
    if (e.urlChave.isEmpty())
        e.urlChave = QString::fromStdString(qr.GetURLConsultaNFCe(n.ide.cUF, n.ide.tpAmb, n.infNFe.versao));
    return e;
}

} // namespace

const fiscal::NFe &TDANFCeReport::Documento(const fiscal::NFe *nfe) const
{
    if (nfe)
        return *nfe;
    if (engine_ && engine_->NotasFiscais.Count() > 0)
        return engine_->NotasFiscais.Items(0).NFe;
    throw reports::ReportError(QStringLiteral("Componente NFe não atribuído"));
}

QString TDANFCeReport::TituloDoTrabalho(const fiscal::NFe &nfe, Layout layout) const
{
    if (!NomeDocumento.trimmed().isEmpty())
        return NomeDocumento.trimmed();
    return chaveAcesso(nfe) + (layout == Layout::Cancelamento ? QStringLiteral("-cancelado") : QString())
           + QStringLiteral("-nfe.xml");
}

reports::RenderedReport TDANFCeReport::Renderizar(const fiscal::NFe &nfe, Layout layout, bool resumido) const
{
    const Enderecos e = enderecos(nfe, engine_);
    const DadosDanfe dados{nfe, e.qrCode, e.urlChave, resumido || !ImprimeItens};
    reports::TextMetrics metrics;
    const reports::ReportTemplate tpl = layout == Layout::Venda ? layoutVenda(dados, *this, metrics)
                                                                : layoutCancelamento(dados, *this, metrics);
    reports::ReportData data;
    data.printedAt = QDateTime::currentDateTime();
    reports::RenderedReport out = reports::ReportLayout(metrics).layout(tpl, data);
    out.title = TituloDoTrabalho(nfe, layout);
    return out;
}

void TDANFCeReport::Saida(const fiscal::NFe &nfe, Layout layout, bool resumido)
{
    const reports::RenderedReport pages = Renderizar(nfe, layout, resumido);
    reports::PrintOptions options;
    options.printerName = Impressora.trimmed();
    options.copies = NumCopias;
    options.jobTitle = pages.title;
    options.askPrinter = !MostraPreview && options.printerName.isEmpty();
    if (MostraPreview) {
        reports::ReportPreviewDialog dialog(pages, options);
        dialog.exec();
        return;
    }
    Imprimir(pages, options);
}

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
    arquivoPDF_ = QFileInfo(arquivo).absoluteFilePath();
}

void TDANFCeReport::ImprimirDANFE(const fiscal::NFe *nfe) { Saida(Documento(nfe), Layout::Venda, false); }
void TDANFCeReport::ImprimirDANFEResumido(const fiscal::NFe *nfe) { Saida(Documento(nfe), Layout::Venda, true); }
void TDANFCeReport::ImprimirDANFEPDF(const fiscal::NFe *nfe) { SaidaPDF(Documento(nfe), Layout::Venda, nullptr); }
void TDANFCeReport::ImprimirDANFEPDF(QIODevice &stream, const fiscal::NFe *nfe)
{
    SaidaPDF(Documento(nfe), Layout::Venda, &stream);
}
void TDANFCeReport::ImprimirDANFECancelado(const fiscal::NFe *nfe)
{
    Saida(Documento(nfe), Layout::Cancelamento, false);
}
void TDANFCeReport::ImprimirEVENTOPDF(const fiscal::NFe *nfe)
{
    SaidaPDF(Documento(nfe), Layout::Cancelamento, nullptr);
}

} // namespace tkavlo::receipt
