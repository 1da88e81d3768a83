#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace tkavlo {

struct ColumnDef {
    QString name;
    QString type;   // integer, float, date, memo, text
    int length = 0; // for text
    // Firebird column type as written in DDL.
    QString sqlType() const;
};

// An index under its own name; a descending one serves max() of its last column.
struct IndexDef {
    QString name;
    bool descending = false;
    QStringList columns;
};

struct TableDef {
    QString name;
    QString key;                 // primary key column, may be empty
    QStringList required;        // NOT NULL besides the key
    QList<QStringList> uniques;  // unique numbers
    QString parentTable;         // item table: deleted with this parent document
    QString parentNumber;        //   joined on COD_GERENCIADOR and this column
    QStringList indexes;         // plain one-column indexes
    QList<IndexDef> namedIndexes;
    QList<ColumnDef> columns;

    bool isRequired(const QString &column) const { return column == key || required.contains(column); }
    const ColumnDef *column(const QString &name) const;
};

// The tables and columns the till uses, as compiled into the program.
const QList<TableDef> &schemaTables();
const TableDef *schemaTable(const QString &name);
// Parses the schema text format; throws std::runtime_error on a malformed line.
QList<TableDef> parseSchema(const QString &text);

} // namespace tkavlo
