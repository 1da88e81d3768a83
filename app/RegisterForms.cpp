#include "RegisterForms.h"

#include "till/RegisterLookups.h"

namespace tkavlo {

void registerForms()
{
    registerLookupForms();
}

} // namespace tkavlo
