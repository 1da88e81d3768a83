#pragma once
#include <QString>

#include <functional>

namespace tkavlo {

// Where an error that escapes an event handler is told. By default an error box; a module may
// install its own handler while it is open (the card-payment console logs its own errors).
using UnhandledErrorHandler = std::function<void(const QString &message)>;

// nullptr / empty restores the error box.
void setUnhandledErrorHandler(UnhandledErrorHandler handler);
void reportUnhandledError(const QString &message);

} // namespace tkavlo
