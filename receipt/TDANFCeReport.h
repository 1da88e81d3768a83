#pragma once
// The DANFE NFC-e component: lays out one NFC-e of the engine's document model on the
// 80 mm roll and sends it to a printer, a preview window or a PDF file.
//
//   TDANFCeReport danfe;                      // settings start at their defaults
//   danfe.SetNFeEngine(&engine);              // documents come from engine.NotasFiscais
//   danfe.Impressora = "ROLO80";              // CUPS name; empty = default printer
//   danfe.MostraPreview = false;
//   danfe.ImprimirDANFE();                    // first document of the engine
//   danfe.PathPDF = ".../Danfes/202406/NFCe";
//   danfe.ViaConsumidor = true;
//   danfe.ImprimirDANFEPDF(&nf.NFe);          // <key>-nfe.pdf in PathPDF
//   QString pdf = danfe.ArquivoPDF();
//
// Failures throw reports::ReportError with the Portuguese message ("Componente NFe não
// atribuído", "Impressora \"X\" não encontrada.", ...).
#include "DANFCeSettings.h"

#include "model/nfe.hpp"
#include "reports/ReportOutput.h"
#include "reports/RenderedReport.h"

#include <QIODevice>
#include <QString>

#include <functional>

namespace tkavlo::fiscal {
class NFeEngine;
}

namespace tkavlo::receipt {

class TDANFCeReport : public DANFCeSettings {
public:
    enum class Layout { Venda, Cancelamento };

    void SetNFeEngine(fiscal::NFeEngine *engine) { engine_ = engine; }
    fiscal::NFeEngine *NFeEngine() const { return engine_; }

    void ImprimirDANFE(const fiscal::NFe *nfe = nullptr);
    void ImprimirDANFEResumido(const fiscal::NFe *nfe = nullptr);
    void ImprimirDANFEPDF(const fiscal::NFe *nfe = nullptr);
    void ImprimirDANFEPDF(QIODevice &stream, const fiscal::NFe *nfe = nullptr);
    void ImprimirDANFECancelado(const fiscal::NFe *nfe = nullptr);
    void ImprimirEVENTO(const fiscal::NFe *nfe = nullptr) { ImprimirDANFECancelado(nfe); }
    void ImprimirEVENTOPDF(const fiscal::NFe *nfe = nullptr);

    // Full name of the last PDF written.
    QString ArquivoPDF() const { return arquivoPDF_; }

    // The laid-out receipt (what every output paints).
    reports::RenderedReport Renderizar(const fiscal::NFe &nfe, Layout layout, bool resumido) const;
    // Job title: NomeDocumento, or the key digits [+ "-cancelado"] + "-nfe.xml".
    QString TituloDoTrabalho(const fiscal::NFe &nfe, Layout layout) const;

    // Where printing goes; none sends the pages through CUPS. Replaceable so a caller can route
    // or observe the print job. The printing members (ImprimirDANFE, ImprimirDANFEResumido,
    // ImprimirDANFECancelado) are in tkavlo_receipt_printing.
    std::function<bool(const reports::RenderedReport &, const reports::PrintOptions &)> Imprimir;

private:
    fiscal::NFe Documento(const fiscal::NFe *nfe) const;
    void Saida(const fiscal::NFe &nfe, Layout layout, bool resumido);
    void SaidaPDF(const fiscal::NFe &nfe, Layout layout, QIODevice *stream);

    fiscal::NFeEngine *engine_ = nullptr;
    QString arquivoPDF_;
};

} // namespace tkavlo::receipt
