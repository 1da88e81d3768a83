#pragma once
#include <QString>
#include <functional>

namespace tkavlo {

// "tkavlo --init-db": prepares the installation folder and creates or completes the
// database named by its travek.ini (writing a default travek.ini for the embedded
// demo database when there is none), then loads the demo data into an empty database.
// Reports each step through `say` as it happens; throws DbError (or
// std::runtime_error) with the reason when a step fails.
void runInitCommand(const std::function<void(const QString &)> &say);

} // namespace tkavlo
