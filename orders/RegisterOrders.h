#pragma once

namespace tkavlo {

// Registers "frmCadPedidos", "frmCadNfeFinalizaPedido", "frmCadOrcamentos" and
// "frmCadFinalizaOrcamento" with the main window's opener.
void registerOrderForms();

} // namespace tkavlo
