/*
 * Registers a factory for frmCadNfeFinaliza; each call builds a new form and points the
 * frmCadNfeFinaliza variable at it.
 */
#include "RegisterCheckout.h"
#include "CadNfeFinaliza.h"

#include "shell/FormRegistry.h"
#include "shell/Principal.h"

namespace tkavlo {

void registerCheckoutForms()
{
    FormRegistry::add(QStringLiteral("frmCadNfeFinaliza"), [](TfrmPrincipal &p) -> QWidget * {
        return frmCadNfeFinaliza = new TfrmCadNfeFinaliza(p);
    });
}

} // namespace tkavlo
