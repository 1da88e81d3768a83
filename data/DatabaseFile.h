#pragma once
#include <QString>

namespace tkavlo {

// Creates an empty Firebird database (dialect 3, UTF8 by default) at `location`.
// Throws DbError with the engine's message when it cannot.
void createDatabaseFile(const QString &location, const QString &charset = QStringLiteral("UTF8"));

// Turns the database's forced (synchronous) writes on or off. Off trades safety
// against a power cut for speed: for scratch databases only.
void setForcedWrites(const QString &location, bool on);

// What attaching `location` found: a database, no file at all (the engine, local or the
// server's, says the file does not exist), or anything else (not a database, a server that
// is down, refused credentials), with the engine's message in `error`.
enum class DatabaseState { Exists, Missing, Unusable };
DatabaseState probeDatabase(const QString &location, QString *error = nullptr);

} // namespace tkavlo
