/*
 * Turns the built-in schema text into a list of TableDef and answers look-ups on it. parseSchema
 * reads line by line, and what follows a `table` line is added to that table. schemaTables parses
 * once and keeps the list, which schemaTable searches.
 */
#include "SchemaDefinition.h"

#include <QRegularExpression>
#include <stdexcept>

namespace tkavlo {

extern const char *const kSchemaText; // generated from schema/tables.schema

QString ColumnDef::sqlType() const
{
    if (type == QLatin1String("integer"))
        return QStringLiteral("INTEGER");
    if (type == QLatin1String("float"))
        return QStringLiteral("FLOAT");
    if (type == QLatin1String("date"))
        return QStringLiteral("DATE");
    if (type == QLatin1String("timestamp"))
        return QStringLiteral("TIMESTAMP");
    if (type == QLatin1String("memo"))
        return QStringLiteral("BLOB SUB_TYPE TEXT");
    // Reached by `text` and by a type none of the tests above recognise; `text(40)` becomes
    // VARCHAR(40).
    return QStringLiteral("VARCHAR(%1)").arg(length);
}

const ColumnDef *TableDef::column(const QString &name) const
{
    // The pointer refers into this TableDef's own list, so it lasts only as long as that list
    // stays unchanged.
    for (const ColumnDef &c : columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

QList<TableDef> parseSchema(const QString &text)
{
    // Column names must be upper case and one single space must precede the type. The directives
    // are lower case, so a column can't be mistaken for one.
    static const QRegularExpression colRe(QStringLiteral("^([A-Z0-9_]+) (integer|float|date|timestamp|memo|text\\((\\d+)\\))$"));
    QList<TableDef> tables;
    int lineNo = 0;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        // Counted before blank and `#` lines are skipped, so error messages give the line's place
        // in the text.
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString &w = words.first();
        if (w == QLatin1String("table")) {
            tables.append(TableDef{});
            tables.last().name = words.value(1);
            continue;
        }
        if (tables.isEmpty())
            throw std::runtime_error("schema: column before table at line " + std::to_string(lineNo));
        TableDef &t = tables.last();
        if (w == QLatin1String("key")) {
            t.key = words.value(1);
        } else if (w == QLatin1String("required")) {
            // Several `required` lines add up to one list, whereas each `unique` line below forms
            // a group of its own: `unique A B` is one constraint over both columns.
            t.required += words.mid(1);
        } else if (w == QLatin1String("unique")) {
            t.uniques << words.mid(1);
        } else if (w == QLatin1String("items-of")) {
            t.parentTable = words.value(1);
            t.parentNumber = words.value(2);
        } else if (w == QLatin1String("index") && words.size() == 2) {
            // The word count selects the form: `index A` is a plain index, while `index X desc A
            // B` is a named one with a direction and at least one column.
            t.indexes << words.value(1);
        } else if (w == QLatin1String("index")) {
            const QString direction = words.value(2);
            if (words.size() < 4 || (direction != QLatin1String("asc") && direction != QLatin1String("desc")))
                throw std::runtime_error("schema: bad index at line " + std::to_string(lineNo));
            t.namedIndexes << IndexDef{words.value(1), direction == QLatin1String("desc"), words.mid(3)};
        } else {
            const auto m = colRe.match(line);
            if (!m.hasMatch())
                throw std::runtime_error("schema: bad line " + std::to_string(lineNo));
            ColumnDef c;
            c.name = m.captured(1);
            // For `A text(40)` group 2 is `text(40)`, reduced to `text`, and group 3 is `40`.
            // Other types leave group 3 empty, so the length becomes 0.
            c.type = m.captured(2).startsWith(QLatin1String("text")) ? QStringLiteral("text") : m.captured(2);
            c.length = m.captured(3).toInt();
            t.columns << c;
        }
    }
    return tables;
}

const QList<TableDef> &schemaTables()
{
    // Initialised on the first call; if parsing throws, the exception reaches that caller and the
    // next call parses again.
    static const QList<TableDef> tables = parseSchema(QString::fromUtf8(kSchemaText));
    return tables;
}

const TableDef *schemaTable(const QString &name)
{
    for (const TableDef &t : schemaTables())
        if (t.name == name)
            return &t;
    return nullptr;
}

} // namespace tkavlo
