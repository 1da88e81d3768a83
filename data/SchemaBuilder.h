#pragma once
#include <QSqlDatabase>
#include <QStringList>

namespace tkavlo {

// Creates what the database lacks of the till's tables: missing tables, columns,
// keys, unique numbers, indexes and the triggers that delete a document's items
// with it. Never drops or changes what exists. Returns one line per change made.
QStringList applySchema(QSqlDatabase db);

} // namespace tkavlo
