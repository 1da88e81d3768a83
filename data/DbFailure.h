#pragma once
#include "DbError.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace tkavlo {

// What a driver error means for the caller: a refused number, a row another
// connection holds, a connection that is gone, or anything else.
DbError::Kind classifyDbError(const QSqlError &error);

// Throws the DbError for a failed statement or transaction step. A lost connection
// is closed first (a dead Firebird connection still reports itself open), so the
// next statement opens it again.
[[noreturn]] void raiseDbError(QSqlDatabase db, const QSqlError &error);

// Opens the connection when it is closed (first use, or after it was lost).
void ensureOpen(QSqlDatabase db);

} // namespace tkavlo
