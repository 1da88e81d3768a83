/*
 * Registers a factory for each of the two sale screens; the factory creates the window and keeps
 * it in the matching global pointer.
 */
#include "RegisterSale.h"
#include "CadNFCe.h"
#include "CadNFCe2.h"

#include "ui/FormRegistry.h"
#include "ui/WindowSession.h"

namespace tkavlo {

void registerSaleForms()
{
    FormRegistry::add(QStringLiteral("frmCadNFCe"), [](WindowSession &p) -> QWidget * {
        return frmCadNFCe = new TfrmCadNFCe(p);
    });
    FormRegistry::add(QStringLiteral("frmCadNFCe2"), [](WindowSession &p) -> QWidget * {
        return frmCadNFCe2 = new TfrmCadNFCe2(p);
    });
}

} // namespace tkavlo
