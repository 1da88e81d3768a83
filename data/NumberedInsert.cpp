#include "NumberedInsert.h"
#include "DbError.h"
#include "UnitOfWork.h"

#include <algorithm>

namespace tkavlo {

NumberRule wholeTable(const QString &field) { return {field, {}}; }

NumberRule perCompany(const QString &field) { return {field, {QStringLiteral("COD_GERENCIADOR")}}; }

namespace {

// "select coalesce(max(field), 0) + 1 from table where scope...", its values appended to params.
QString nextNumberQuery(const QString &table, const NumberRule &rule, const sql::Row &values, QVariantList &params)
{
    sql::requireIdentifier(table);
    sql::requireIdentifier(rule.field);
    QString query = QStringLiteral("select coalesce(max(%1), 0) + 1 from %2").arg(rule.field, table);
    QStringList conds;
    for (const QString &col : rule.scope) {
        sql::requireIdentifier(col);
        const QVariant v = values.value(col);
        if (v.isNull()) {
            conds << col + QStringLiteral(" is null");
        } else {
            conds << col + QStringLiteral(" = ?");
            params << v;
        }
    }
    if (!conds.isEmpty())
        query += QStringLiteral(" where ") + conds.join(QStringLiteral(" and "));
    return query;
}

} // namespace

int nextNumber(QSqlDatabase db, const QString &table, const NumberRule &rule, const sql::Row &values)
{
    QVariantList params;
    const QString query = nextNumberQuery(table, rule, values, params);
    return std::max(1, sql::scalar(db, query, params).toInt());
}

sql::Row insertNumbered(QSqlDatabase db, const QString &table, sql::Row values,
                        const QList<NumberRule> &rules, const QStringList &storedValues)
{
    sql::requireIdentifier(table);
    // Numbers are read and the row inserted by one statement, in one transaction.
    QStringList cols, exprs, numbered;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (std::any_of(rules.cbegin(), rules.cend(), [&](const NumberRule &r) { return r.field == it.key(); }))
            continue;
        sql::requireIdentifier(it.key());
        cols << it.key();
        exprs << QStringLiteral("?");
        params << it.value();
    }
    for (const NumberRule &rule : rules) {
        cols << rule.field;
        exprs << QLatin1Char('(') + nextNumberQuery(table, rule, values, params) + QLatin1Char(')');
        numbered << rule.field;
    }
    QStringList returning = numbered;
    for (const QString &col : storedValues) {
        sql::requireIdentifier(col);
        if (!returning.contains(col))
            returning << col;
    }
    const QString statement = QStringLiteral("insert into %1 (%2) values (%3) returning %4")
                                  .arg(table, cols.join(QLatin1Char(',')), exprs.join(QLatin1Char(',')),
                                       returning.join(QLatin1Char(',')));
    // Alone, the insert is a unit of work of its own: a number another till took at the
    // same moment makes it run again on fresh data, as any unit does.
    tudoOuNada(db, [&] {
        const sql::Row returned = sql::execReturning(db, statement, params);
        for (const QString &field : returning)
            values.insert(field, returned.value(field));
    });
    return values;
}

} // namespace tkavlo
