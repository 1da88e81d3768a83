#pragma once

namespace tkavlo {

// Registers the sale screens "frmCadNFCe" and "frmCadNFCe2" (second layout) with the main window's opener.
void registerSaleForms();

} // namespace tkavlo
