#include "RegisterTef.h"
#include "TFormPrincipal.h"

#include "ui/FormRegistry.h"

namespace tkavlo {

void registerTefForms()
{
    FormRegistry::add(QStringLiteral("FormPrincipal"), [](WindowSession &) -> QWidget * {
        // A window of its own that only hides when closed: the hidden console is
        // shown again rather than a second one made over the same operation file.
        if (tef::TFormPrincipal *aberto = tef::FormPrincipal())
            return aberto;
        return new tef::TFormPrincipal(nullptr);
    });
}

} // namespace tkavlo
