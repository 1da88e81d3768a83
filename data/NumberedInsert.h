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
    // The number itself, when the caller knows it (the highest it stored + 1): no read of the
    // highest value. Another writer that took it meanwhile makes the unique key refuse the insert.
    QVariant known = {};
};

// Inserts `values` into `table` after filling each rule's field with its next
// number. Several tills may number the same table at the same moment: the unique
// constraints of the schema refuse the loser's insert, and its unit of work (the
// caller's tudoOuNada, or one of its own) runs again on fresh numbers.
// Returns the row with its numbers, and the columns of `storedValues` as the table stored them.
sql::Row insertNumbered(QSqlDatabase db, const QString &table, sql::Row values, const QList<NumberRule> &rules,
                        const QStringList &storedValues = {});

// The next number for one rule, given the row's scope values.
int nextNumber(QSqlDatabase db, const QString &table, const NumberRule &rule, const sql::Row &values);

// Common rules.
NumberRule wholeTable(const QString &field);
NumberRule perCompany(const QString &field);
// The company's NFC-e number: above its highest NFCE row and above every number recorded as
// voided at the authority (NFCE_INUTILIZACOES), which no sale may use.
NumberRule numeroNfce();

// A table's own row number (its key, numbered over the whole table) draws from a Firebird
// sequence named after the table, so tills never take the same one. `tkavlo --init-db`
// creates it; the suite's other programs still number such rows as "highest + 1", so a
// number they took is skipped when met: the sequence moves past the highest value and the
// unit runs again. Numbers scoped by company or document (document numbers, item numbers)
// stay "highest + 1" and gapless. Empty when the table's key has no sequence.
QString sequenceFor(const QString &table, const QString &field);
// Reserves `count` consecutive row numbers of `table`.`field` for one statement that
// numbers several rows ("base + row_number()"); returns the base (first number - 1). Draws
// from the table's sequence when it has one, else reads the highest stored number. A
// unique-key refusal of that statement should call syncSequence before the unit runs again.
qint64 reserveNumbers(QSqlDatabase db, const QString &table, const QString &field, int count);
// Moves the sequence past the highest value of its column (never back); returns its value
// (0 when the table has no sequence in this database).
qint64 syncSequence(QSqlDatabase db, const QString &table, const QString &field);

} // namespace tkavlo
