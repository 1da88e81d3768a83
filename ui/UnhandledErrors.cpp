/*
 * Routes reported errors through one program-wide handler slot, read afresh on each report.
 */
#include "ui/UnhandledErrors.h"
#include "ui/Dialogs.h"

namespace tkavlo {

namespace {
UnhandledErrorHandler &handler()
{
    // Constructed empty on first call, so static initialisation order does not matter.
    static UnhandledErrorHandler h;
    return h;
}
} // namespace

void setUnhandledErrorHandler(UnhandledErrorHandler h) { handler() = std::move(h); }

void reportUnhandledError(const QString &message)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (handler())
        handler()(message);
    else
        dialogs().error(message);
}

} // namespace tkavlo
