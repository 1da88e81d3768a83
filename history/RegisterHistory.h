#pragma once
#include <QDate>

namespace tkavlo {

// Registers the sales history, the NFC-e status query and the report viewer with the main
// window's opener ("frmHistoricoVendas", "frmConsultaNFCe", "frmRelatorio").
void registerHistoryForms();

class WindowSession;
// Before the 10th of the month of `hoje`: warns of the company's gaps beside last month's sales,
// which must be voided by then. Nothing from the 10th on, or when there are none.
void lembraLacunas(WindowSession &principal, const QDate &hoje);

} // namespace tkavlo
