#pragma once
// The real NFC-e road of "Finalizar" (TIPO_CUPOM 1), registered at start-up.
#include "checkout/NfceReconciliation.h"
#include "reports/RenderedReport.h"
#include "reports/ReportOutput.h"

#include <QList>
#include <QSqlDatabase>

#include <functional>
#include <optional>

namespace tkavlo {

namespace checkout {
struct NfceReconciliada;
struct ResultadoContingencia;
struct NfceCallbacks;
struct NfceDanfeJob;
}

// Where the DANFE NFC-e pages go when printed: in the till, the company's IMPRESSORA_NFCE through
// CUPS, or the preview window when the machine has no such printer (reports::printOrPreview, given
// by app/); tests put a PDF or a failing printer in its place.
using SaidaDanfe = std::function<bool(const reports::RenderedReport &, const reports::PrintOptions &)>;

// How the DANFE of a job reaches paper (impressaoNoPapel, in tkavlo_checkout_printing); none: it
// does not.
using ImpressoraDanfe = std::function<void(const checkout::NfceDanfeJob &)>;

// Registers with setEstradaNfce the road that issues the sale's NFC-e through
// checkout::NfceIssue: progress lines to the caller, the DANFE (drawn from the signed XML)
// printed through `imprimir` and its PDF written. Without an `imprimir` (the headless sale)
// nothing goes to paper: only the PDF is written. What the till does with the NFC-e after login
// is registered by app/AfterLogin.
void registerNfceRoad(ImpressoraDanfe imprimir);

// The DANFE outputs of the till: printed through `imprimir` (none: not printed) with the sale or
// the cancellation layout as the job asks, and its PDF written (<key>-nfe.pdf,
// <key>-cancelado-nfe.pdf) in the job's folder.
checkout::NfceCallbacks saidasDanfe(ImpressoraDanfe imprimir);

// Settles the NFC-e with an unknown outcome of one company (every company when none is given):
// authorised ones recorded and their DANFE written as PDF, nothing printed, no number drawn.
QList<checkout::NfceReconciliada> reconciliaNfce(QSqlDatabase db, std::optional<int> codGerenciador = std::nullopt);
// The same for one document (COD_NFCE) of a company; nothing when its outcome is not unknown.
std::optional<checkout::NfceReconciliada> reconciliaUmaNfce(QSqlDatabase db, int codGerenciador, int codNfce);

// Sends the NFC-e issued in contingency of one company (every company with pending ones when none
// is given) once the authority answers, and returns normal issuing when it does; their DANFE
// written as PDF, nothing printed. After login, and then every minute while the till is open (off
// the interface thread, on a connection of its own), the operator is told in a notice of rejected
// documents and of those near the 24-hour deadline.
checkout::ResultadoContingencia transmiteContingencias(QSqlDatabase db, std::optional<int> codGerenciador = std::nullopt);

} // namespace tkavlo
