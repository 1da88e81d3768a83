#pragma once

namespace tkavlo {

// Registers "frmCadPedidos" and "frmCadOrcamentos" with the main window's opener, and their
// finalisations "frmCadNfeFinalizaPedido" and "frmCadFinalizaOrcamento" with the entry windows'.
void registerOrderForms();

} // namespace tkavlo
