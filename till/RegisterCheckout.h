#pragma once

namespace tkavlo {

// Registers the finalisation window "frmCadNfeFinaliza" with the main window's opener.
void registerCheckoutForms();

} // namespace tkavlo
