#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QList>

// Statement helpers over one connection. Values always travel as bound
// parameters ("?" placeholders, in order); outside a unit of work (tudoOuNada) each
// statement commits on its own. Statements are prepared once per connection and reused.
namespace tkavlo::sql {

using Row = QVariantMap;

// Runs a statement that returns no rows; throws DbError.
void exec(QSqlDatabase db, const QString &statement, const QVariantList &params = {});
// Runs a SELECT and returns every row (column name, upper case -> value).
QList<Row> select(QSqlDatabase db, const QString &statement, const QVariantList &params = {});
// Runs an INSERT/UPDATE ... RETURNING and gives its single row.
Row execReturning(QSqlDatabase db, const QString &statement, const QVariantList &params = {});
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(QSqlDatabase db, const QString &statement, const QVariantList &params = {});

// INSERT of one row from column -> value; columns are program constants.
void insertRow(QSqlDatabase db, const QString &table, const Row &values);
// UPDATE of the rows matching every column of `where`; returns the rows changed.
int updateRows(QSqlDatabase db, const QString &table, const Row &values, const Row &where);
// DELETE of the rows matching every column of `where`; returns the rows removed.
int deleteRows(QSqlDatabase db, const QString &table, const Row &where);

// True for a plain SQL identifier (letters, digits, underscore; not starting with a digit).
bool isPlainIdentifier(const QString &name);
// Throws DbError unless the name is a plain identifier.
void requireIdentifier(const QString &name);

} // namespace tkavlo::sql
