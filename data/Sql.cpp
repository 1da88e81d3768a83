#include "Sql.h"
#include "DbError.h"
#include "DbFailure.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace tkavlo::sql {

namespace {

// The statement is released before the error is raised: a lost connection is closed then.
[[noreturn]] void fail(QSqlDatabase db, QSqlQuery &q)
{
    const QSqlError error = q.lastError();
    q = QSqlQuery();
    raiseDbError(db, error);
}

QSqlQuery run(QSqlDatabase db, const QString &statement, const QVariantList &params, bool forwardOnly)
{
    ensureOpen(db);
    QSqlQuery q(db);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(statement))
        fail(db, q);
    for (const QVariant &p : params)
        q.addBindValue(p);
    // The driver commits a statement's own transaction right after executing it and
    // still answers true when that commit fails (deferred DDL work, a lost
    // connection): the error it records is the real outcome.
    if (!q.exec() || q.lastError().isValid())
        fail(db, q);
    return q;
}

QString whereClause(const Row &where, QVariantList &params)
{
    QStringList parts;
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
    if (!where.isEmpty())
        statement += QStringLiteral(" where ") + whereClause(where, params);
    QSqlQuery q = run(db, statement, params, true);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

} // namespace

bool isPlainIdentifier(const QString &name)
{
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
    QSqlQuery q = run(db, statement, params, true);
    q.finish();
}

QList<Row> select(QSqlDatabase db, const QString &statement, const QVariantList &params)
{
    QSqlQuery q = run(db, statement, params, true);
    QList<Row> rows;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        Row row;
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i).toUpper(), rec.value(i));
        rows << row;
    }
    q.finish(); // ends the statement's transaction
    return rows;
}

Row execReturning(QSqlDatabase db, const QString &statement, const QVariantList &params)
{
    // The driver serves a RETURNING row again on every next(): read it once.
    QSqlQuery q = run(db, statement, params, true);
    Row row;
    if (q.next()) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i).toUpper(), rec.value(i));
    }
    q.finish();
    return row;
}

QVariant scalar(QSqlDatabase db, const QString &statement, const QVariantList &params)
{
    QSqlQuery q = run(db, statement, params, true);
    QVariant v;
    if (q.next())
        v = q.value(0);
    q.finish();
    return v;
}

void insertRow(QSqlDatabase db, const QString &table, const Row &values)
{
    requireIdentifier(table);
    QStringList cols, marks;
    QVariantList params;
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
    return execCounting(db, QStringLiteral("update %1 set %2").arg(table, sets.join(QLatin1Char(','))), where, params);
}

int deleteRows(QSqlDatabase db, const QString &table, const Row &where)
{
    requireIdentifier(table);
    QVariantList params;
    return execCounting(db, QStringLiteral("delete from %1").arg(table), where, params);
}

} // namespace tkavlo::sql
