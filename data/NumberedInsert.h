#pragma once
#include "Sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QList>

namespace tkavlo {

// One numbering field of a row: the highest existing value plus 1 among the rows
// that share the row's values of `scope` (empty scope: the whole table).
struct NumberRule {
    QString field;
    QStringList scope;
    // Numbers up to the highest `aboveField` of `aboveTable` (same scope) are skipped too.
    QString aboveTable = {};
    QString aboveField = {};
};

// Inserts `values` into `table` after filling each rule's field with its next
// number. Several tills may number the same table at the same moment: the unique
// constraints of the schema refuse the loser's insert, and its unit of work (the
// caller's tudoOuNada, or one of its own) runs again on fresh numbers.
// Returns the row as stored.
sql::Row insertNumbered(QSqlDatabase db, const QString &table, sql::Row values, const QList<NumberRule> &rules);

// The next number for one rule, given the row's scope values.
int nextNumber(QSqlDatabase db, const QString &table, const NumberRule &rule, const sql::Row &values);

// Common rules.
NumberRule wholeTable(const QString &field);
NumberRule perCompany(const QString &field);
// The company's NFC-e number: above its highest NFCE row and above every number recorded as
// voided at the authority (NFCE_INUTILIZACOES), which no sale may use.
NumberRule numeroNfce();

} // namespace tkavlo
