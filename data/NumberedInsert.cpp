#include "NumberedInsert.h"
#include "DbError.h"
#include "UnitOfWork.h"

#include <algorithm>

namespace tkavlo {

NumberRule wholeTable(const QString &field) { return {field, {}}; }

NumberRule perCompany(const QString &field) { return {field, {QStringLiteral("COD_GERENCIADOR")}}; }

NumberRule numeroNfce()
{
    return {QStringLiteral("COD_NFCE"), {QStringLiteral("COD_GERENCIADOR")}, QStringLiteral("NFCE_INUTILIZACOES"),
            QStringLiteral("NUMERO_FINAL")};
}

namespace {

// "(select coalesce(max(field), 0) from table where scope...) + 1" (the larger of two such
// maxima when the rule has a table above), its values appended to params.
QString nextNumberQuery(const QString &table, const NumberRule &rule, const sql::Row &values, QVariantList &params)
{
    sql::requireIdentifier(table);
    sql::requireIdentifier(rule.field);
    const auto maior = [&](const QString &campo, const QString &tabela) {
        QString query = QStringLiteral("select coalesce(max(%1), 0) from %2").arg(campo, tabela);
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
    };
    if (rule.aboveTable.isEmpty())
        return QStringLiteral("(%1) + 1").arg(maior(rule.field, table));
    sql::requireIdentifier(rule.aboveTable);
    sql::requireIdentifier(rule.aboveField);
    const QString daTabela = maior(rule.field, table);
    const QString acima = maior(rule.aboveField, rule.aboveTable);
    return QStringLiteral("maxvalue((%1), (%2)) + 1").arg(daTabela, acima);
}

} // namespace

int nextNumber(QSqlDatabase db, const QString &table, const NumberRule &rule, const sql::Row &values)
{
    QVariantList params;
    const QString query = nextNumberQuery(table, rule, values, params);
    return std::max(1, sql::scalar(db, QStringLiteral("select %1 from RDB$DATABASE").arg(query), params).toInt());
}

sql::Row insertNumbered(QSqlDatabase db, const QString &table, sql::Row values,
                        const QList<NumberRule> &rules)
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
    const QString statement = QStringLiteral("insert into %1 (%2) values (%3) returning %4")
                                  .arg(table, cols.join(QLatin1Char(',')), exprs.join(QLatin1Char(',')),
                                       numbered.join(QLatin1Char(',')));
    // Alone, the insert is a unit of work of its own: a number another till took at the
    // same moment makes it run again on fresh data, as any unit does.
    tudoOuNada(db, [&] {
        const sql::Row returned = sql::execReturning(db, statement, params);
        for (const QString &field : numbered)
            values.insert(field, returned.value(field));
    });
    return values;
}

} // namespace tkavlo
