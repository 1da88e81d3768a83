#pragma once

namespace tkavlo {
// Registers the card-payment console ("FormPrincipal") with the main window's opener.
void registerTefForms();
} // namespace tkavlo
