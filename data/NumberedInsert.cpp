#include "NumberedInsert.h"
#include "DbError.h"

#include <QThread>
#include <QRandomGenerator>

namespace tkavlo {

NumberRule wholeTable(const QString &field) { return {field, {}}; }

NumberRule perCompany(const QString &field) { return {field, {QStringLiteral("COD_GERENCIADOR")}}; }

int nextNumber(QSqlDatabase db, const QString &table, const NumberRule &rule, const sql::Row &values)
{
    sql::requireIdentifier(table);
    sql::requireIdentifier(rule.field);
    QString stmt = QStringLiteral("select max(%1) from %2").arg(rule.field, table);
    QVariantList params;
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
        stmt += QStringLiteral(" where ") + conds.join(QStringLiteral(" and "));
    const QVariant maior = sql::scalar(db, stmt, params);
    const int highest = maior.isNull() ? 0 : maior.toInt();
    return highest <= 0 ? 1 : highest + 1;
}

sql::Row insertNumbered(QSqlDatabase db, const QString &table, sql::Row values,
                        const QList<NumberRule> &rules, int maxAttempts)
{
    for (int attempt = 1;; ++attempt) {
        for (const NumberRule &rule : rules)
            values.insert(rule.field, nextNumber(db, table, rule, values));
        try {
            sql::insertRow(db, table, values);
            return values;
        } catch (const DbError &e) {
            if (!e.isUniqueViolation() || attempt >= maxAttempts)
                throw;
            // Another till took the same number: back off a little and renumber.
            QThread::msleep(QRandomGenerator::global()->bounded(1, 5 + attempt));
        }
    }
}

} // namespace tkavlo
