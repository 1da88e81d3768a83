#pragma once
// The DANFE NFC-e of a document held by a fiscal engine, as the after-sale windows print
// it: the company's printer (the preview when the machine has none), margins top/bottom 0.8
// and left 1.5, quantities and unit prices with two decimals, item lines in "Lucida Console".
#include "reports/ReportPreviewDialog.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

namespace tkavlo::fiscal {
class NFeEngine;
}

namespace tkavlo::history {

struct SaidaDanfe {
    QString impressora;          // IMPRESSORA_NFCE (CUPS name; empty = default printer)
    QString pastaPdf;            // where ImprimirPDF writes <key>-nfe.pdf
    double margemDireita = 1.5;
    // travek.ini: a thermal printer in its [DANFE_POS] section prints instead (ESC/POS).
    QString configuracaoLocal;
    // No such printer on the machine: the preview window.
    std::function<bool(const reports::RenderedReport &, const reports::PrintOptions &)> imprimir =
        reports::printOrPreview;
    // A cancelled document prints the cancelled layout, with the cancellation's protocol and
    // time read from its procEventoNFe (when the file was found).
    bool cancelada = false;
    std::string procEventoCancelamento;
};

// Prints the DANFE of the engine's first document. Throws with the Portuguese reason.
void imprimeDanfe(fiscal::NFeEngine &engine, const SaidaDanfe &saida);
// Writes its PDF into saida.pastaPdf; returns the file's path.
QString gravaDanfePdf(fiscal::NFeEngine &engine, const SaidaDanfe &saida);
// Its PDF as bytes (for an e-mail attachment).
QByteArray danfePdf(fiscal::NFeEngine &engine, const SaidaDanfe &saida);

} // namespace tkavlo::history
