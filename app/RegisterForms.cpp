/*
 * Calls the registration function of each module in a fixed sequence and gives the NFC-e road a
 * printing function built on reports::printOrPreview, which ties its paper output to the report
 * module.
 */
#include "RegisterForms.h"
#include "AfterLogin.h"

#include "checkout/ImpressoraDanfe.h"
#include "till/RegisterCheckout.h"
#include "history/RegisterHistory.h"
#include "orders/RegisterOrders.h"
#include "reports/ReportPreviewDialog.h"
#include "tef/RegisterTef.h"
#include "till/RegisterLookups.h"
#include "till/RegisterSale.h"

namespace tkavlo {

void registerForms()
{
    registerLookupForms();
    registerSaleForms();
    registerCheckoutForms();
    registerOrderForms();
    registerNfceRoad(impressaoNoPapel(reports::printOrPreview));
    registerHistoryForms();
    registerTefForms();
    registerAfterLogin();
}

} // namespace tkavlo
