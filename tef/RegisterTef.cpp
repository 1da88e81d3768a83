#include "RegisterTef.h"
#include "TFormPrincipal.h"

#include "shell/FormRegistry.h"

namespace tkavlo {

void registerTefForms()
{
    FormRegistry::add(QStringLiteral("FormPrincipal"), [](TfrmPrincipal &) -> QWidget * {
        // A window of its own: it stays on top and outlives its closing (it only hides).
        return new tef::TFormPrincipal(nullptr);
    });
}

} // namespace tkavlo
