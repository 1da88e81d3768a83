#pragma once

namespace tkavlo {

// Registers the first sale screen "frmCadNFCe" with the main window's opener.
void registerSaleForms();

} // namespace tkavlo
