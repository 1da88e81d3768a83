/*
 * Compares the declared tables with Firebird's own catalogue (the RDB$ tables) and issues DDL for
 * what is absent, collecting one report line per outcome. applySchema drives it in three passes:
 * tables with their columns, constraints and indexes, then the delete triggers, then the
 * sequences. The steps look in the catalogue before they create, so a repeated run skips what is
 * already there. Constraints, indexes and sequences turn a refused statement into an AVISO line,
 * while a failed table, column or trigger statement throws DbError out of applySchema and ends the
 * run.
 */
#include "SchemaBuilder.h"
#include "DbError.h"
#include "NumberedInsert.h"
#include "SchemaDefinition.h"
#include "Sql.h"

#include <QMap>
#include <QSet>

namespace tkavlo {

namespace {

QSet<QString> existingTables(QSqlDatabase db)
{
    QSet<QString> names;
    // Catalogue names can come padded with blanks, so without trim() the contains() test in
    // applySchema would miss existing tables. A null system flag counts as 0, that is, a user's
    // table.
    for (const auto &row : sql::select(db, QStringLiteral(
             "select trim(RDB$RELATION_NAME) as N from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0")))
        names.insert(row.value(QStringLiteral("N")).toString());
    return names;
}

QSet<QString> existingColumns(QSqlDatabase db, const QString &table)
{
    QSet<QString> names;
    // The table name is matched as stored in the catalogue, so its letter case must agree with the
    // schema's spelling.
    for (const auto &row : sql::select(db, QStringLiteral(
             "select trim(RDB$FIELD_NAME) as N from RDB$RELATION_FIELDS where RDB$RELATION_NAME = ?"), {table}))
        names.insert(row.value(QStringLiteral("N")).toString());
    return names;
}

bool exists(QSqlDatabase db, const QString &statement, const QString &name)
{
    // The statements passed here select the constant 1, so a valid QVariant means that a row was
    // found and an invalid one that there was none.
    return sql::scalar(db, statement, {name}).isValid();
}

bool constraintExists(QSqlDatabase db, const QString &name)
{
    return exists(db, QStringLiteral("select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = ?"), name);
}

bool hasPrimaryKey(QSqlDatabase db, const QString &table)
{
    return exists(db, QStringLiteral("select 1 from RDB$RELATION_CONSTRAINTS where RDB$RELATION_NAME = ? "
                                     "and RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"), table);
}

// Firebird 3 names are at most 31 characters.
QString objectName(const QString &prefix, const QString &table, const QString &suffix = QString())
{
    QString name = prefix + table + suffix;
    // Only the table part is shortened, so the suffix that tells a table's constraints apart
    // survives. With prefix `UQ_`, a table name of 30 characters and suffix `_1` the full name has
    // 35 characters; the table keeps 31 - 3 - 2 = 26 and the result has exactly 31.
    if (name.size() > 31)
        name = prefix + table.left(31 - prefix.size() - suffix.size()) + suffix;
    return name;
}

// A constraint that existing rows break is reported, not forced.
void tryDdl(QSqlDatabase db, const QString &ddl, const QString &done, QStringList &report)
{
    try {
        sql::exec(db, ddl);
        report << done;
    } catch (const DbError &e) {
        // Only DbError is turned into a report line; the run then goes on with the next object.
        // Other exceptions pass through.
        report << QStringLiteral("AVISO: %1 não aplicado: %2").arg(done, e.message());
    }
}

void createTable(QSqlDatabase db, const TableDef &t, QStringList &report)
{
    QStringList cols;
    // isRequired() is also true for the key column, so the key is declared NOT NULL without being
    // listed under `required`.
    for (const ColumnDef &c : t.columns)
        cols << c.name + QLatin1Char(' ') + c.sqlType() + (t.isRequired(c.name) ? QStringLiteral(" NOT NULL") : QString());
    if (!t.key.isEmpty())
        cols << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)").arg(objectName(QStringLiteral("PK_"), t.name), t.key);
    // Runs outside tryDdl on purpose of order: the constraint, index, trigger and sequence steps
    // that follow need this table, so a failure has to stop the run.
    sql::exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, cols.join(QStringLiteral(", "))));
    report << QStringLiteral("Tabela %1 criada (%2 colunas)").arg(t.name).arg(t.columns.size());
}

void completeColumns(QSqlDatabase db, const TableDef &t, QStringList &report)
{
    const QSet<QString> have = existingColumns(db, t.name);
    for (const ColumnDef &c : t.columns) {
        if (have.contains(c.name))
            continue;
        // Unlike in createTable, the column is added without NOT NULL even when the schema
        // requires it, because rows already stored have no value for it.
        sql::exec(db, QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(t.name, c.name, c.sqlType()));
        report << QStringLiteral("Coluna %1.%2 criada").arg(t.name, c.name);
    }
}

void completeConstraints(QSqlDatabase db, const TableDef &t, QStringList &report)
{
    // The key is searched by table and constraint type, not by name, so one made under another
    // name is kept. It also finds the key createTable has just made.
    if (!t.key.isEmpty() && !hasPrimaryKey(db, t.name))
        tryDdl(db, QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (%3)")
                       .arg(t.name, objectName(QStringLiteral("PK_"), t.name), t.key),
               QStringLiteral("Chave primária de %1 criada").arg(t.name), report);
    for (int i = 0; i < t.uniques.size(); ++i) {
        // The name comes from the position in the list: the first unique group ends in `_1`, the
        // second in `_2`. A name already present is skipped without comparing its columns, so a
        // new group belongs after the existing ones; inserted earlier, it would take over a name
        // in use and not be created.
        const QString name = objectName(QStringLiteral("UQ_"), t.name, QStringLiteral("_%1").arg(i + 1));
        if (constraintExists(db, name))
            continue;
        tryDdl(db, QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 UNIQUE (%3)")
                       .arg(t.name, name, t.uniques[i].join(QLatin1Char(','))),
               QStringLiteral("Numeração única de %1 (%2) criada").arg(t.name, t.uniques[i].join(QStringLiteral(", "))), report);
    }
    for (const QString &col : t.indexes) {
        const QString name = objectName(QStringLiteral("IX_"), t.name, QLatin1Char('_') + col);
        if (exists(db, QStringLiteral("select 1 from RDB$INDICES where RDB$INDEX_NAME = ?"), name))
            continue;
        tryDdl(db, QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, t.name, col),
               QStringLiteral("Índice %1 criado").arg(name), report);
    }
}

// "D:COL1,COL2" for every index of the table, active or not, to recognise one the
// suite already made under another name.
QSet<QString> existingIndexShapes(QSqlDatabase db, const QString &table)
{
    QMap<QString, QString> shapes;
    for (const auto &row : sql::select(db, QStringLiteral(
             "select trim(i.RDB$INDEX_NAME) as N, coalesce(i.RDB$INDEX_TYPE, 0) as D, trim(s.RDB$FIELD_NAME) as C "
             "from RDB$INDICES i join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
             "where i.RDB$RELATION_NAME = ? order by i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION"), {table})) {
        // operator[] starts a new index with an empty string, so its first segment writes the
        // direction and later ones only a comma and the column. A descending index over A and B
        // grows from `1:A` to `1:A,B`. The query's ordering by field position matters, since (A,B)
        // and (B,A) are different indexes.
        QString &shape = shapes[row.value(QStringLiteral("N")).toString()];
        shape += (shape.isEmpty() ? row.value(QStringLiteral("D")).toString() + QLatin1Char(':') : QStringLiteral(","))
               + row.value(QStringLiteral("C")).toString();
    }
    return QSet<QString>(shapes.cbegin(), shapes.cend());
}

// The indexes behind the till's look-ups and numbers. Building one only reads the rows.
void completeNamedIndexes(QSqlDatabase db, const TableDef &t, QStringList &report)
{
    if (t.namedIndexes.isEmpty())
        return;
    const QSet<QString> shapes = existingIndexShapes(db, t.name);
    for (const IndexDef &ix : t.namedIndexes) {
        const QString shape = QString::number(ix.descending ? 1 : 0) + QLatin1Char(':') + ix.columns.join(QLatin1Char(','));
        // An equal shape means that an index with this direction and these columns in this order
        // already serves, whatever its name. The name is tested as well, since CREATE INDEX would
        // be refused if another index held it.
        if (shapes.contains(shape)
            || exists(db, QStringLiteral("select 1 from RDB$INDICES where RDB$INDEX_NAME = ?"), ix.name))
            continue;
        // DDL takes no bound parameters, so these names go into the statement text. The check
        // stands outside tryDdl: an invalid name throws and ends the run instead of becoming a
        // warning line.
        sql::requireIdentifier(ix.name);
        for (const QString &col : ix.columns)
            sql::requireIdentifier(col);
        tryDdl(db, QStringLiteral("CREATE %1 INDEX %2 ON %3 (%4)")
                       .arg(ix.descending ? QStringLiteral("DESCENDING") : QStringLiteral("ASCENDING"), ix.name, t.name,
                            ix.columns.join(QLatin1Char(','))),
               QStringLiteral("Índice %1 criado (%2)").arg(ix.name, ix.columns.join(QStringLiteral(", "))), report);
    }
}

// Item rows go with their document, so a reused document number never shows
// the items of a cancelled one.
void completeItemTrigger(QSqlDatabase db, const TableDef &t, QStringList &report)
{
    if (t.parentTable.isEmpty())
        return;
    const QString name = objectName(QStringLiteral("TRG_"), t.name, QStringLiteral("_DEL"));
    if (exists(db, QStringLiteral("select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = ?"), name))
        return;
    // The trigger sits on the parent table, and the same number column name is used on both sides.
    // IS NOT DISTINCT FROM treats two nulls as equal, so deleting a document with a null
    // COD_GERENCIADOR also removes its items that have null there; a plain `=` would leave them.
    sql::exec(db, QStringLiteral(
        "CREATE TRIGGER %1 FOR %2 AFTER DELETE POSITION 10 AS BEGIN "
        "DELETE FROM %3 WHERE COD_GERENCIADOR IS NOT DISTINCT FROM OLD.COD_GERENCIADOR AND %4 = OLD.%5; END")
        .arg(name, t.parentTable, t.name, t.parentNumber, t.parentNumber));
    report << QStringLiteral("Itens de %1 passam a ser excluídos com o documento (%2)").arg(t.name, t.parentTable);
}

// The sequence of a table's row numbers, started past the highest number stored.
void completeSequence(QSqlDatabase db, const TableDef &t, QStringList &report)
{
    const QString seq = sequenceFor(t.name, t.key);
    if (seq.isEmpty())
        return;
    if (!exists(db, QStringLiteral("select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = ?"), seq))
        tryDdl(db, QStringLiteral("create sequence %1").arg(seq), QStringLiteral("Sequência %1 criada").arg(seq), report);
    // Runs for a sequence that already existed too, so each applySchema also catches up with
    // numbers stored without drawing from it.
    try {
        syncSequence(db, t.name, t.key);
    } catch (const DbError &e) {
        report << QStringLiteral("AVISO: sequência %1 não ajustada: %2").arg(seq, e.message());
    }
}

} // namespace

QStringList applySchema(QSqlDatabase db)
{
    QStringList report;
    // Read once before the loop; tables created during the run need not be added.
    const QSet<QString> tables = existingTables(db);
    for (const TableDef &t : schemaTables()) {
        if (tables.contains(t.name))
            completeColumns(db, t, report);
        else
            createTable(db, t, report);
        // Constraints and indexes name columns, so they come after the columns have been
        // completed.
        completeConstraints(db, t, report);
        completeNamedIndexes(db, t, report);
    }
    // A separate pass, because an item table may be declared before its parent, and the trigger
    // can only be created once both tables exist.
    for (const TableDef &t : schemaTables())
        completeItemTrigger(db, t, report);
    for (const TableDef &t : schemaTables())
        completeSequence(db, t, report);
    return report;
}

} // namespace tkavlo
