#include "RegisterSale.h"
#include "CadNFCe.h"

#include "shell/FormRegistry.h"
#include "shell/Principal.h"

namespace tkavlo {

void registerSaleForms()
{
    FormRegistry::add(QStringLiteral("frmCadNFCe"), [](TfrmPrincipal &p) -> QWidget * {
        return frmCadNFCe = new TfrmCadNFCe(p);
    });
}

} // namespace tkavlo
