#include "Sql.h"
#include "DbError.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace tkavlo::sql {

namespace {

bool isUniqueViolation(const QSqlError &e)
{
    // -803: violation of PRIMARY or UNIQUE KEY constraint (isc_no_dup / isc_unique_key_violation).
    const QString text = e.databaseText();
    return e.nativeErrorCode() == QLatin1String("-803")
        || text.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY constraint"), Qt::CaseInsensitive);
}

[[noreturn]] void fail(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    throw DbError(QStringLiteral("Erro no banco de dados: %1").arg(text), isUniqueViolation(e));
}

QSqlQuery run(QSqlDatabase db, const QString &statement, const QVariantList &params, bool forwardOnly)
{
    if (!db.isOpen() && !db.open())
        throw DbError(QStringLiteral("Não foi possível conectar ao banco de dados: %1")
                          .arg(db.lastError().databaseText().trimmed()));
    QSqlQuery q(db);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(statement))
        fail(q);
    for (const QVariant &p : params)
        q.addBindValue(p);
    // The driver commits a statement's own transaction right after executing it and
    // still answers true when that commit fails (deferred DDL work, a lost
    // connection): the error it records is the real outcome.
    if (!q.exec() || q.lastError().isValid())
        fail(q);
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
