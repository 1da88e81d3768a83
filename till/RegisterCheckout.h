#pragma once

namespace tkavlo {

// Registers the finalisation windows "frmCadNfeFinaliza" and "frmCadNfeFinaliza2" with the sale
// screens' opener (and the second with the main window's), and the payment selection.
void registerCheckoutForms();

} // namespace tkavlo
