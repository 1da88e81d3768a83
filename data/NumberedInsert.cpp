#include "NumberedInsert.h"
#include "DbError.h"
#include "SchemaDefinition.h"
#include "UnitOfWork.h"

#include <QHash>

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

// Whether the connection's database has the sequence (a database `--init-db` has not
// completed yet numbers as before). Asked once per connection and name.
bool hasSequence(QSqlDatabase db, const QString &name)
{
    thread_local QHash<QString, bool> known; // connections belong to one thread
    const QString key = db.connectionName() + QLatin1Char('/') + db.databaseName() + QLatin1Char('/') + name;
    auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    const bool found =
        sql::scalar(db, QStringLiteral("select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = ?"), {name}).isValid();
    if (found)
        known.insert(key, true); // a missing one may be created meanwhile: asked again
    return found;
}

// The row numbers of a document's items (a scan stores one row) are drawn from their
// sequence a block at a time, per connection: moving a sequence rewrites its page, which with
// forced writes is one more synchronous write in the commit of every scan. Item rows are
// ordered by their item number, never by this key, so numbers of two tills' blocks may
// interleave. A block starts small and doubles up to kMaiorBloco, so a process that stores
// one row leaves no large gap; numbers left unused when the process ends or a unit rolls
// back are only a gap in a row key. Other rows (documents, cash flow) keep one number per
// draw, in the order they were stored.
constexpr qint64 kMaiorBloco = 64;

struct BlocoDeNumeros {
    qint64 proximo = 0, ultimo = -1, tamanho = 1;
};

thread_local QHash<QString, BlocoDeNumeros> t_blocos; // connections belong to one thread

QString chaveDoBloco(const QSqlDatabase &db, const QString &sequence)
{
    return db.connectionName() + QLatin1Char('/') + db.databaseName() + QLatin1Char('/') + sequence;
}

bool numeraEmBlocos(const QString &table)
{
    const TableDef *t = schemaTable(table);
    return t && !t->parentTable.isEmpty();
}

qint64 numeroDoBloco(QSqlDatabase db, const QString &sequence)
{
    BlocoDeNumeros &b = t_blocos[chaveDoBloco(db, sequence)];
    if (b.proximo > b.ultimo) {
        b.tamanho = std::min(kMaiorBloco, b.tamanho * 2);
        b.ultimo = sql::scalar(db, QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE").arg(sequence).arg(b.tamanho))
                       .toLongLong();
        b.proximo = b.ultimo - b.tamanho + 1;
    }
    return b.proximo++;
}

// After a number of the block was met already taken, the next insert draws a fresh block
// (past the highest stored value, once syncSequence moved the sequence there).
void descartaBloco(const QSqlDatabase &db, const QString &sequence) { t_blocos.remove(chaveDoBloco(db, sequence)); }

} // namespace

QString sequenceFor(const QString &table, const QString &field)
{
    const TableDef *t = schemaTable(table);
    if (!t || t->key != field || (field != QLatin1String("SEQUENCIAL") && field != QLatin1String("COD_FLUXO_DE_CAIXA")))
        return {};
    return (QStringLiteral("GEN_") + table).left(31);
}

qint64 syncSequence(QSqlDatabase db, const QString &table, const QString &field)
{
    const QString seq = sequenceFor(table, field);
    if (seq.isEmpty() || !hasSequence(db, seq))
        return 0;
    sql::requireIdentifier(table);
    sql::requireIdentifier(field);
    // gen_id is outside transactions: two tills moving it at once only leave a gap.
    return sql::scalar(db, QStringLiteral("select gen_id(%1, maxvalue(0, (select coalesce(max(%2), 0) from %3) - gen_id(%1, 0))) "
                                          "from RDB$DATABASE")
                               .arg(seq, field, table))
        .toLongLong();
}

qint64 reserveNumbers(QSqlDatabase db, const QString &table, const QString &field, int count)
{
    sql::requireIdentifier(table);
    sql::requireIdentifier(field);
    const QString seq = sequenceFor(table, field);
    if (!seq.isEmpty() && hasSequence(db, seq))
        return sql::scalar(db, QStringLiteral("select gen_id(%1, cast(? as integer)) - cast(? as integer) from RDB$DATABASE").arg(seq), {count, count})
            .toLongLong();
    return sql::scalar(db, QStringLiteral("select coalesce(max(%1), 0) from %2").arg(field, table)).toLongLong();
}

int nextNumber(QSqlDatabase db, const QString &table, const NumberRule &rule, const sql::Row &values)
{
    QVariantList params;
    const QString query = nextNumberQuery(table, rule, values, params);
    return std::max(1, sql::scalar(db, QStringLiteral("select %1 from RDB$DATABASE").arg(query), params).toInt());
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
    QStringList sequenced;
    QList<int> sequencedAt; // where each sequenced number is bound
    for (const NumberRule &rule : rules) {
        cols << rule.field;
        const QString seq = rule.scope.isEmpty() ? sequenceFor(table, rule.field) : QString();
        if (!seq.isEmpty() && hasSequence(db, seq)) {
            sequenced << rule.field;
            if (numeraEmBlocos(table)) {
                exprs << QStringLiteral("?");
                sequencedAt << int(params.size());
                params << QVariant(); // drawn on each attempt of the unit, below
            } else {
                exprs << QStringLiteral("next value for ") + seq;
                sequencedAt << -1;
            }
        } else if (rule.known.isValid()) {
            exprs << QStringLiteral("?");
            params << rule.known;
        } else {
            exprs << QLatin1Char('(') + nextNumberQuery(table, rule, values, params) + QLatin1Char(')');
        }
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
        sql::Row returned;
        QVariantList bound = params;
        for (int i = 0; i < sequenced.size(); ++i)
            if (sequencedAt[i] >= 0)
                bound[sequencedAt[i]] = numeroDoBloco(db, sequenceFor(table, sequenced[i]));
        try {
            returned = sql::execReturning(db, statement, bound);
        } catch (const DbError &e) {
            // A number another program took as "highest + 1": the sequence moves past it
            // and the unit runs again.
            if (e.isUniqueViolation())
                for (const QString &field : sequenced) {
                    descartaBloco(db, sequenceFor(table, field));
                    syncSequence(db, table, field);
                }
            throw;
        }
        for (const QString &field : returning)
            values.insert(field, returned.value(field));
    });
    return values;
}

} // namespace tkavlo
