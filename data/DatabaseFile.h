#pragma once
#include <QString>

namespace tkavlo {

// Creates an empty Firebird database (dialect 3, UTF8 by default) at `location`.
// Throws DbError with the engine's message when it cannot.
void createDatabaseFile(const QString &location, const QString &charset = QStringLiteral("UTF8"));

// Turns the database's forced (synchronous) writes on or off. Off trades safety
// against a power cut for speed: for scratch databases only.
void setForcedWrites(const QString &location, bool on);

// True when a Firebird database can be attached at `location` (file exists and is a database).
bool databaseExists(const QString &location, QString *error = nullptr);

} // namespace tkavlo
