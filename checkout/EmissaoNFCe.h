#pragma once
// The real NFC-e road of "Finalizar" (TIPO_CUPOM 1), registered at start-up.
#include "reports/RenderedReport.h"
#include "reports/ReportOutput.h"

#include <functional>

namespace tkavlo {

// Where the DANFE NFC-e pages go when printed: the company's IMPRESSORA_NFCE through CUPS by
// default (reports::printReport); tests put a PDF or a failing printer in its place.
using SaidaDanfe = std::function<bool(const reports::RenderedReport &, const reports::PrintOptions &)>;

// Registers with setEstradaNFCe the road that issues the sale's NFC-e through
// checkout::NfceIssue: progress lines to the caller, the DANFE printed with TDANFCeReport on
// the company's printer (no preview) and its PDF written with ViaConsumidor on. Without an
// `imprimir` (the headless sale) nothing goes to paper: only the PDF is written.
void registerNfceRoad(SaidaDanfe imprimir = reports::printReport);

} // namespace tkavlo
