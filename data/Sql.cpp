/*
 * Wraps statement execution over one connection: everything here that touches the database goes
 * through fb::run. select, execReturning and scalar shape its result into maps or a single value.
 * The row helpers build their SQL from maps, checking table and column names with
 * requireIdentifier and passing the values as parameters.
 */
#include "Sql.h"
#include "DbError.h"
#include "FbStatements.h"

#include <QRegularExpression>
#include <QStringList>

namespace tkavlo::sql {

namespace {

Row rowOf(const fb::Result &r, qsizetype at)
{
    Row row;
    const QVariantList &values = r.rows.at(at);
    // The map is keyed by column name, so of two result columns with the same name only the later
    // value remains; such columns need aliases.
    for (qsizetype i = 0; i < r.columns.size(); ++i)
        row.insert(r.columns.at(i), values.at(i));
    return row;
}

QString whereClause(const Row &where, QVariantList &params)
{
    QStringList parts;
    // Each pass adds one placeholder and one parameter, which keeps them in step. Parameters are
    // appended behind those already in the list, so SET values stay ahead. A null value matches no
    // row, since `= ?` is not true for null.
    for (auto it = where.cbegin(); it != where.cend(); ++it) {
        requireIdentifier(it.key());
        parts << it.key() + QStringLiteral(" = ?");
        params << it.value();
    }
    return parts.join(QStringLiteral(" and "));
}

// Runs `statement` restricted by `where` and answers the number of rows it changed.
int execCounting(QSqlDatabase db, QString statement, const Row &where, QVariantList &params)
{
    // An empty `where` adds no clause, so the update or delete covers the whole table.
    if (!where.isEmpty())
        statement += QStringLiteral(" where ") + whereClause(where, params);
    return fb::run(db, statement, params).affected;
}

} // namespace

bool isPlainIdentifier(const QString &name)
{
    // A letter or underscore plus up to 62 more characters; `$` is accepted after the first, and
    // an empty name is refused.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]{0,62}$"));
    return re.match(name).hasMatch();
}

void requireIdentifier(const QString &name)
{
    if (!isPlainIdentifier(name))
        throw DbError(QStringLiteral("Nome de tabela ou campo inválido: \"%1\"").arg(name));
}

void exec(QSqlDatabase db, const QString &statement, const QVariantList &params)
{
    fb::run(db, statement, params);
}

QList<Row> select(QSqlDatabase db, const QString &statement, const QVariantList &params)
{
    const fb::Result r = fb::run(db, statement, params);
    QList<Row> rows;
    rows.reserve(r.rows.size());
    for (qsizetype i = 0; i < r.rows.size(); ++i)
        rows << rowOf(r, i);
    return rows;
}

Row execReturning(QSqlDatabase db, const QString &statement, const QVariantList &params)
{
    const fb::Result r = fb::run(db, statement, params);
    // Rows after the first are ignored, and no row gives an empty map.
    return r.rows.isEmpty() ? Row() : rowOf(r, 0);
}

QVariant scalar(QSqlDatabase db, const QString &statement, const QVariantList &params)
{
    const fb::Result r = fb::run(db, statement, params);
    return r.rows.isEmpty() || r.rows.first().isEmpty() ? QVariant() : r.rows.first().first();
}

void insertRow(QSqlDatabase db, const QString &table, const Row &values)
{
    requireIdentifier(table);
    QStringList cols, marks;
    QVariantList params;
    // One loop fills all three lists, so the nth column, mark and parameter belong together.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        requireIdentifier(it.key());
        cols << it.key();
        marks << QStringLiteral("?");
        params << it.value();
    }
    exec(db, QStringLiteral("insert into %1 (%2) values (%3)").arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
         params);
}

int updateRows(QSqlDatabase db, const QString &table, const Row &values, const Row &where)
{
    requireIdentifier(table);
    QStringList sets;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        requireIdentifier(it.key());
        sets << it.key() + QStringLiteral(" = ?");
        params << it.value();
    }
    // Setting B to 5 where A is 1 gives `update T set B = ? where A = ?` with parameters 5 and 1.
    return execCounting(db, QStringLiteral("update %1 set %2").arg(table, sets.join(QLatin1Char(','))), where, params);
}

int deleteRows(QSqlDatabase db, const QString &table, const Row &where)
{
    requireIdentifier(table);
    QVariantList params;
    return execCounting(db, QStringLiteral("delete from %1").arg(table), where, params);
}

} // namespace tkavlo::sql
