#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// The record helpers every window uses: next numbers, the statement runner,
// money rounding and the CPF check.
namespace tkavlo {

// Next free value of an integer numbering field over the whole table:
// highest existing value plus 1, or 1 for an empty table (or a highest of 0).
int maxSequencial(QSqlDatabase db, const QString &table, const QString &field);
// The same among the rows of one company (COD_GERENCIADOR = codGerenciador).
int maxSequencialGerenciador(QSqlDatabase db, const QString &table, const QString &field,
                             const QString &codGerenciador);
// Executes one statement that returns no rows; user values go in `params`.
void rodaScript(QSqlDatabase db, const QString &statement, const QVariantList &params = {});

// Half-up rounding at n decimals, deciding on the (n+1)-th digit after a
// pre-rounding to n+5 decimals. Never fails: returns V on any conversion error.
long double RoundFin(int n, long double V);
// The same rounding as an SQL expression over `expression` (computed in double
// precision), for statements that round many rows at once.
QString roundFinSql(int n, const QString &expression);

// True when the first eleven characters are digits forming a valid CPF.
bool validaCPF(const QString &text);

} // namespace tkavlo
