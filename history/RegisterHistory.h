#pragma once

namespace tkavlo {

// Registers the sales history, the NFC-e status query and the report viewer with the main
// window's opener ("frmHistoricoVendas", "frmConsultaNFCe", "frmRelatorio").
void registerHistoryForms();

} // namespace tkavlo
